/*
 * Drives the owned player's capsule from two clocks that share m_Jump, m_MoveDir and State. The
 * frame update latches key presses, detects landings and eases the posture; the physics step
 * consumes the latched jump, computes a velocity and moves the capsule. Ladder triggers switch the
 * physics step over to ClimbStep, and a scripted ladder move suspends it through MoveToStarted
 * until the sequence ends. The movement arithmetic itself is delegated to zt_FirstPersonStep,
 * while this code keeps the state between calls and raises the sounds and events.
 */
#include "movement/first_person_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "match/game_data.h"
#include "match/match_time_manager.h"
#include "match/ui_references.h"
#include "movement/ladder.h"
#include "movement/movement_input.h"
#include "platform/core/device.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/presentation/audio_source.h"
#include "runtime/event_handler.h"

namespace {

using platform::Vec2;
using platform::Vec3;

// Scripted ladder moves: the share of the way covered grows by the step time over this many
// seconds; the landing bump of a move onto the top comes at 0.6 and the move ends after 0.7.
constexpr float kLadderMoveSeconds = 1.5f;
constexpr float kLadderImpactAt = 0.6f;
constexpr float kLadderMoveEnd = 0.7f;
// How hard a jump off a ladder pushes away from it, for the one step it lasts.
constexpr float kLadderJumpOffPush = 30.f;
constexpr float kFootstepRay = 5.f;

std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Drops the vertical part and restores unit length, so a tilted transform does not shorten the
// horizontal move.
Vec3 Flat(const Vec3& v) { return platform::Normalized(Vec3(v.x, 0.f, v.z)); }

}  // namespace

// --- lifecycle ---

void zt_FirstPersonController::Awake() {
  platform::NetworkView* view = networkView();
  // A character without a network view counts as owned, so the legs also work where nothing is
  // replicated.
  owner_ = !view || view->isMine();
  controller_ = platform::Ref<platform::CharacterController>(GetComponent<platform::CharacterController>());
  audio_ = platform::Ref<platform::AudioSource>(GetComponent<platform::AudioSource>());
  if (!owner_) return;  // replication moves this copy; it takes no frame work
  zt_ManagedBehaviour::Awake();
  // The standing camera height is taken before ApplyPosture first moves the camera; each later
  // posture is derived from it.
  if (CameraRoot) defaultCameraHeight_ = CameraRoot->transform().localPosition().y;
  lastJumpTime = Now();
  RunFov = 0.f;
  const zt_MatchTimeManager* clock = zt_MatchTimeManager::Instance();
  // A player who spawns into a running match gets control at once; otherwise the onMatchStart
  // handler grants it.
  isControlable = clock && clock->TimeState == RoomTimeState::Started;
}

void zt_FirstPersonController::OnEnable() {
  if (!owner_) return;
  zt_ManagedBehaviour::OnEnable();
  // Guards against a second enable adding the same handlers twice, since only one subscription of
  // each kind is kept for removal.
  if (subscribed_) return;
  subscribed_ = true;
  roundEnd_ = zt_EventHandler::OnRoundEnd().Add([this] { Finish = true; });
  changeWeapon_ = zt_EventHandler::OnChangeWeapon().Add([this](int id) {
    if (const zt_GameData* data = zt_GameData::Instance()) WeaponWeight = data->GetWeapon(id).Weight;
  });
  matchStart_ = zt_EventHandler::onMatchStart().Add([this] { isControlable = true; });
  zt_MovementInput& input = InputRecord();
  touchCrouch_ = input.OnCrouch.Add([this] { OnCrouchClicked(); });
  touchJump_ = input.OnJump.Add([this] { OnJump(); });
}

void zt_FirstPersonController::OnDisable() {
  if (!owner_) return;
  zt_ManagedBehaviour::OnDisable();
  // Sequences stop with the object; a ladder move cut short must not leave the legs locked.
  MoveToStarted = false;
  if (!subscribed_) return;
  subscribed_ = false;
  zt_EventHandler::OnRoundEnd().Remove(roundEnd_);
  zt_EventHandler::OnChangeWeapon().Remove(changeWeapon_);
  zt_EventHandler::onMatchStart().Remove(matchStart_);
  zt_MovementInput& input = InputRecord();
  input.OnCrouch.Remove(touchCrouch_);
  input.OnJump.Remove(touchJump_);
}

void zt_FirstPersonController::OnDestroy() {
  // Copies that are not owned returned from Awake before the base class was set up, so the base
  // teardown is skipped for them too.
  if (!owner_) return;
  zt_ManagedBehaviour::OnDestroy();
}

// --- helpers ---

zt_MovementInput& zt_FirstPersonController::InputRecord() const { return zt_MovementInput::Of(gameObject().device()); }

double zt_FirstPersonController::Now() const { return gameObject().device().time().time; }

bool zt_FirstPersonController::InputBlocked() const {
  platform::Device& d = gameObject().device();
  if (d.State<zt_CursorState>().visible) return true;
  const zt_GameData* data = zt_GameData::Instance();
  return data && data->isChating;
}

platform::CharacterController* zt_FirstPersonController::characterController() const { return controller_.get(); }

bool zt_FirstPersonController::isGrounded() const { return controller_ && controller_->isGrounded(); }

// _speed holds the speed after the weapon's weight is applied, not the value passed in. A weapon
// change therefore shows only at the next call, which GetInput makes on each step where input is
// not blocked.
void zt_FirstPersonController::SetSpeed(float value) { _speed = zt_FirstPersonStep::EffectiveSpeed(value, WeaponWeight); }

void zt_FirstPersonController::PlaySound(const std::string& clip, float volume) {
  if (clip.empty()) return;
  // Without an active audio source the clip is played at the character's position instead, so the
  // sound is not lost.
  if (audio_ && audio_->isActiveAndEnabled()) audio_->PlayOneShot(clip, volume);
  else platform::PlayClipAtPoint(gameObject().device(), clip, transform().position(), volume);
}

// --- touch buttons and platforms ---

void zt_FirstPersonController::OnCrouchClicked() { SetCrouched(!Crounching); }

void zt_FirstPersonController::OnJump() {
  if (m_Jump || Crounching) return;
  // The request stays latched until a physics step takes off or jumps off a ladder, because a
  // press may fall between two steps.
  m_Jump = true;
}

void zt_FirstPersonController::PlatformJump(float force) {
  // Nothing moves here: the next ground step hands the force to Move, which decides the take-off.
  // JumpInmune outlives that take-off and is used up when the landing is evaluated.
  PlatformJumpForce = force;
  hasPlatformJump = true;
  JumpInmune = true;
}

void zt_FirstPersonController::SetCrouched(bool crouched) {
  // Listeners hear only real changes; OnUpdate calls this every frame with the wanted posture, so
  // without the test the event would fire constantly.
  if (Crounching == crouched) return;
  Crounching = crouched;
  State = crouched ? PlayerState::Crouching : PlayerState::Idle;
  onCrouchChanged.Fire(crouched);
}

// --- per physics step ---

void zt_FirstPersonController::GetInput() {
  if (!isControlable) {
    // Only the input and speed are cleared; the caller still runs the rest of the step, so gravity
    // is still passed to Move before the match starts.
    m_Input = Vec2(0.f);
    SetSpeed(0.f);
    return;
  }
  zt_MovementInput& record = InputRecord();
  record.Refresh(gameObject().device());
  const zt_FirstPersonStep::InputSample sample{record.Axis, record.Run, record.isMobile};
  const auto out = zt_FirstPersonStep::ReadInput(*this, State, isGrounded(), Crounching, sample);
  State = out.state;
  m_Input = out.input;
  SetSpeed(out.baseSpeed);
  if (RunFovEffect) RunFov = zt_FirstPersonStep::EaseRunFov(RunFov, State == PlayerState::Running, gameObject().device().time().deltaTime);
}

void zt_FirstPersonController::OnFixedUpdate() {
  platform::CharacterController* cc = controller_.get();
  // A scripted ladder move writes the position itself, so the capsule must not be moved by this
  // step at the same time.
  if (Finish || !cc || !cc->isActiveAndEnabled() || !cc->isInWorld() || MoveToStarted) return;
  if (InputBlocked()) m_Input = Vec2(0.f);
  else GetInput();

  const float dt = gameObject().device().time().deltaTime;
  if (isClimbing) {
    ClimbStep(dt);
    return;
  }

  platform::PhysicsWorld& world = platform::PhysicsWorld::Of(gameObject().device());
  zt_FirstPersonStep::MoveQuery q;
  q.forward = Flat(transform().forward());
  q.right = Flat(transform().right());
  q.input = m_Input;
  q.speed = _speed;
  q.grounded = cc->isGrounded();
  // The ground's slope under the middle of the capsule, reaching the ground it rests on (its skin
  // and a slope's rise included). A ray does it: a sphere a tenth of the capsule's radius finds the
  // same surface, at many times the cost.
  const float reach = cc->height() * 0.5f + cc->skinWidth() + 0.3f;
  if (auto hit = world.Raycast(cc->WorldCenter(), Vec3(0.f, -1.f, 0.f), reach, platform::kAllLayers, platform::QueryTriggerInteraction::Ignore))
    q.groundNormal = hit->normal;
  q.gravity = world.gravity();
  q.dt = dt;
  q.heldToGround = heldToGround_;
  q.jumpPending = m_Jump;
  q.platformJumpPending = hasPlatformJump;
  q.platformJumpForce = PlatformJumpForce;

  const auto out = zt_FirstPersonStep::Move(*this, m_MoveDir, q);
  desiredMove = out.desiredMove;
  m_MoveDir = out.moveDir;
  if (q.grounded) hasTouchGround = true;
  // Remembers for the next step whether this one began on the ground and stayed there; a take-off
  // breaks the hold at once.
  heldToGround_ = q.grounded && !out.tookOff;
  // One take-off consumes both the key jump and the platform jump, so a request pending beside the
  // other cannot cause a second jump in the air.
  if (out.tookOff) {
    PlaySound(m_JumpSound, 1.f);
    m_Jump = false;
    hasPlatformJump = false;
    m_Jumping = true;
    State = PlayerState::Jumping;
    lastJumpTime = Now();
  }
  // m_MoveDir is in units per second, so it is scaled by the step time only here and keeps its
  // meaning between steps.
  cc->Move(m_MoveDir * dt);
}

void zt_FirstPersonController::ClimbStep(float dt) {
  zt_Ladder* ladder = m_Ladder.get();
  if (!ladder) {
    // The ladder went away under the player: let go instead of hanging in the air.
    StopClimbing();
    return;
  }
  // A move the ladder still has pending comes before climbing. It locks the legs, and climbing
  // resumes once MoveTo has cleared HasPending.
  if (ladder->HasPending && !MoveToStarted) {
    StartMoveTo(ladder->GetCurrent(), false);
    return;
  }
  m_MoveDir = ladder->ClimbDirection() * (m_Input.y * m_ClimbSpeed);
  if (m_Jump) {
    m_Jump = false;
    // StopClimbing sets State to Idle, so it has to run before State becomes Jumping below.
    StopClimbing();
    ladder->JumpOut();
    m_MoveDir = ladder->AwayDirection() * kLadderJumpOffPush;
    // The upward speed replaces whatever vertical part the push had. With a 0.02 s step, the push
    // of 30 moves the player 0.6 units away from the ladder.
    m_MoveDir.y = m_JumpSpeed;
    m_Jumping = true;
    State = PlayerState::Jumping;
    lastJumpTime = Now();
    PlaySound(m_JumpSound, 1.f);
  }
  controller_->Move(m_MoveDir * dt);
}

// --- ladders ---

void zt_FirstPersonController::StartClimbing() {
  isClimbing = true;
  State = PlayerState::Climbing;
  m_MoveDir = Vec3(0.f);
  onClimbingChanged.Fire(true);
}

void zt_FirstPersonController::StopClimbing() {
  isClimbing = false;
  State = PlayerState::Idle;
  onClimbingChanged.Fire(false);
}

void zt_FirstPersonController::OnTriggerEnter(platform::Collider& other) {
  if (!owner_ || Finish) return;
  platform::Transform* parent = other.transform().parent();
  if (!parent) return;
  // The ladder component sits on the parent of its trigger colliders, and the trigger's name tells
  // which end was touched. Touching an end while off the ladder starts the climb; touching it
  // while climbing ends it.
  zt_Ladder* ladder = parent->gameObject().GetComponent<zt_Ladder>();
  if (!ladder || !ladder->CanUse()) return;
  m_Ladder = platform::Ref<zt_Ladder>(ladder);
  ladder->InsertionPoint = platform::Ref<platform::Collider>(other);
  const std::string& trigger = other.gameObject().name();
  if (trigger == zt_Ladder::kBottomTriggerName) {
    if (!isClimbing) {
      ladder->ToBottom();
      StartClimbing();
    } else {
      StopClimbing();
      // Reaching the bottom ends the climb, so a leftover pending move is dropped with it.
      ladder->HasPending = false;
    }
  } else if (trigger == zt_Ladder::kTopTriggerName) {
    if (!isClimbing) {
      ladder->ToMiddle();
      StartClimbing();
    } else {
      // The top must be selected before GetCurrent() is read, as that position is the target of
      // the move.
      ladder->SetToTop();
      if (!MoveToStarted) StartMoveTo(ladder->GetCurrent(), true);
      StopClimbing();
    }
  }
}

void zt_FirstPersonController::StartMoveTo(const Vec3& target, bool downward) {
  // Set before the sequence is launched, so the legs are locked no matter when its body first
  // runs.
  MoveToStarted = true;
  m_MoveDir = Vec3(0.f);
  moveSequence_ = StartSequence(MoveTo(target, downward, m_Ladder));
}

// The parameters are copies because the coroutine outlives the call and m_Ladder may change
// meanwhile. `downward` only switches on the landing bump, and is passed as true for the move onto
// the top.
platform::Sequence zt_FirstPersonController::MoveTo(Vec3 target, bool downward, platform::Ref<zt_Ladder> ladder) {
  MoveToStarted = true;
  float t = 0.f;
  bool impacted = false;
  for (;;) {
    co_await platform::WaitPhysicsStep{};
    t += gameObject().device().time().deltaTime / kLadderMoveSeconds;
    // The blend starts from the current position each time, so the approach compounds and is
    // practically complete well before t reaches 1. With 0.02 s steps t grows by about 0.0133,
    // giving the bump after about 0.9 s and the end of the loop after 53 steps, about 1.06 s.
    transform().SetPosition(platform::Lerp(transform().position(), target, std::min(t, 1.f)));
    if (downward && !impacted && t >= kLadderImpactAt) {
      impacted = true;
      zt_EventHandler::OnSmallImpactEvent();
    }
    if (t >= kLadderMoveEnd) break;
  }
  co_await platform::WaitPhysicsStep{};
  // The ladder may have gone during the wait, hence the test. The pending flag is cleared before
  // the legs unlock, or ClimbStep would start the same move again.
  if (ladder) ladder->HasPending = false;
  MoveToStarted = false;
}

// --- per frame ---

void zt_FirstPersonController::OnUpdate() {
  platform::CharacterController* cc = controller_.get();
  if (!cc) return;
  // Read before the early return below, so the published velocity stays current while input is
  // blocked or the round is over.
  Velocity = cc->velocity();
  VelocityMagnitude = glm::length(Velocity);
  if (Finish || InputBlocked()) return;

  const double now = Now();
  zt_MovementInput& record = InputRecord();
  if (!record.isMobile) {
    record.Refresh(gameObject().device());
    if (!m_Jump && State != PlayerState::Crouching && now - lastJumpTime > JumpMinRate && record.JumpDown) m_Jump = true;
    if (State != PlayerState::Jumping && State != PlayerState::Climbing) {
      // With KeepToCrouch the posture follows the held key; otherwise each press flips it and
      // frames without a press keep it as it is.
      const bool wanted = KeepToCrouch ? record.Crouch : (record.CrouchDown ? !Crounching : Crounching);
      SetCrouched(wanted);
    }
  }

  const bool grounded = cc->isGrounded();
  const float height = transform().position().y;
  // Landing is the change from airborne last frame to grounded now, so m_PreviouslyGrounded may be
  // updated only at the end of this method.
  if (!m_PreviouslyGrounded && grounded) Land(height);
  if (isClimbing || MoveToStarted) {
    // A ladder carries the player; a fall begins only where the ladder is left.
    Fall.isFalling = false;
  } else if (!grounded && !Fall.isFalling) {
    zt_FirstPersonStep::BeginFall(Fall, height, now);
  }
  zt_FirstPersonStep::TrackFall(Fall, height);
  // Stops downward speed from building up at rest. m_Jumping is tested because the capsule can
  // still report ground just after a take-off, and clearing the speed then would cancel the jump.
  if (grounded && !m_Jumping && m_PreviouslyGrounded) m_MoveDir.y = 0.f;

  const float frameTime = gameObject().device().time().deltaTime;
  ApplyPosture(frameTime);
  ProgressSteps(frameTime);
  lastCrouchState = Crounching;
  m_PreviouslyGrounded = grounded;
}

void zt_FirstPersonController::Land(float height) {
  Fall.isFalling = false;
  // haslanding is set further down, so the first landing, such as settling after a spawn, only
  // plays the sound and cannot hurt.
  if (FallDamage && hasTouchGround && haslanding) EvaluateFall(height);
  else PlaySound(m_LandSound, 1.f);
  Fall.JumpDirection = 0;
  m_MoveDir.y = 0.f;
  m_Jumping = false;
  haslanding = true;
  State = PlayerState::Idle;
  zt_EventHandler::OnSmallImpactEvent();
}

void zt_FirstPersonController::EvaluateFall(float height) {
  // The immunity covers a single evaluated landing and is spent here, whatever the height of the
  // fall.
  if (JumpInmune) {
    JumpInmune = false;
    return;
  }
  const auto damage = zt_FirstPersonStep::FallDamageOf(*this, Fall, height, Now());
  if (!damage) return;
  // The fall is measured from its highest point, not from where the feet left the ground: jumping
  // from 2 up to 3.2 and landing at 0 counts as 3.2.
  LastFallHeight = Fall.HigherPointOnJump - height;
  LastFallDamage = *damage;
  ++FallDamageCount;
  if (zt_IFallDamageReceiver* health = platform::Bound<zt_IFallDamageReceiver>()) {
    health->OnFallDamage(gameObject(), *damage);
  } else {
    gameObject().device().log().Info("Fall damage " + Format("%.1f", *damage) + " after a fall of " + Format("%.2f", LastFallHeight) +
                                     " m on '" + gameObject().name() + "' (no health component takes it).");
  }
}

void zt_FirstPersonController::ApplyPosture(float frameTime) {
  const auto posture = zt_FirstPersonStep::PostureFor(Crounching, defaultCameraHeight_);
  // The capsule takes the new height and center at once; only the camera is eased, so the view
  // glides while the collision shape is already right.
  controller_->SetHeight(posture.height);
  controller_->SetCenter(posture.center);
  if (!CameraRoot) return;
  platform::Transform& camera = CameraRoot->transform();
  Vec3 local = camera.localPosition();
  local.y = platform::LerpFloat(local.y, posture.cameraHeight, zt_FirstPersonStep::PostureEase(frameTime));
  camera.SetLocalPosition(local);
}

// --- footsteps ---

void zt_FirstPersonController::ProgressSteps(float frameTime) {
  const bool onGround = isGrounded() || isClimbing;
  if (!onGround) return;
  // Vertical travel counts only on a ladder, so slopes and small bumps do not speed up the
  // footsteps.
  const float moved = glm::length(Vec3(Velocity.x, isClimbing ? Velocity.y : 0.f, Velocity.z)) * frameTime;
  if (moved <= 0.f) return;
  stepCycle_ += moved;
  if (stepCycle_ < nextStep_) return;
  // The next step is counted from the distance actually reached. With an interval of 2, crossing
  // the mark at 10.1 puts the next one at 12.1.
  nextStep_ = stepCycle_ + (State == PlayerState::Running ? m_RunStepInterval : m_StepInterval);
  PlayFootStepAudio();
}

void zt_FirstPersonController::PlayFootStepAudio() {
  std::vector<std::string>* set = &FootstepsDefault;
  platform::PhysicsWorld& world = platform::PhysicsWorld::Of(gameObject().device());
  if (auto hit = world.Raycast(transform().position(), Vec3(0.f, -1.f, 0.f), kFootstepRay, platform::kAllLayers,
                               platform::QueryTriggerInteraction::Ignore);
      hit && hit->gameObject) {
    const std::string& tag = hit->gameObject->tag();
    if (tag == "Water") set = &FootstepsWater;
    else if (tag == "Metal") set = &FootstepsMetal;
    else if (tag == "Dirt") set = &FootstepsDirt;
  }
  // An empty set means silence, and a single clip is played directly, because the draw below needs
  // at least one entry besides the first.
  if (set->empty()) return;
  if (set->size() == 1) {
    PlaySound(set->front(), FootStepVolume);
    return;
  }
  const int n = gameObject().device().random().Range(1, static_cast<int>(set->size()));
  // The first entry was played last, so the draw starts at index 1 and swaps its pick to the
  // front. From A, B, C a draw of 2 plays C and leaves C, B, A, so the next step chooses between B
  // and A.
  std::swap((*set)[0], (*set)[static_cast<std::size_t>(n)]);
  PlaySound(set->front(), FootStepVolume);
}
