/*
 * Holds the bomb's state machine, the manager that runs the local player's part in it each frame,
 * and the sound, look and beep helpers. A local action does not change the bomb directly: the
 * manager raises an event, and on arrival OnEventReceived checks it with Refusal before PickUp,
 * Drop, Plant or Defuse applies it. A drawn carrier is the exception and is set by
 * OnSelectPlayerToCarrieBomb. The countdown is computed from the server time stamp of the plant,
 * so devices agree without sending ticks. The detonator at the end keeps its own progress and
 * leaves the bomb's state alone.
 */
#include "match/demolition_bomb.h"

#include <algorithm>
#include <cmath>

#include "match/demolition.h"
#include "match/extensions_modes.h"
#include "match/extensions_properties.h"
#include "match/game_manager.h"
#include "match/kill_feed_message.h"
#include "platform/core/bindings.h"
#include "platform/core/device.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/replication/network_bridge.h"
#include "platform/text/format_text.h"
#include "runtime/event_handler.h"

using platform::Vec3;

namespace {

struct ManagerState {
  platform::Ref<zt_DemolitionBombManager> instance;
};

// The defenders' look ray meets the bomb within this distance of its centre.
constexpr float kBombRadius = 0.4f;
// The bomb's centre above the place it lies on.
constexpr float kBombHeight = 0.15f;
// A plant or defuse stamped further than this from this device's clock is no action of this round.
constexpr double kClockSlack = 5.0;
// The master gives the attackers the round this long after zero (the explosion is seen first).
constexpr double kResultAfterZero = 1.0;

zt_Demolition* Mode() { return zt_Demolition::Instance(); }

// Points the bomb's forward axis along the surface normal, so that its pose follows the surface it
// lies on.
platform::Quat GroundRotation(const platform::RaycastHit& hit) { return platform::LookRotation(hit.normal, platform::kUp); }

// The weapon interface is an optional binding; where nothing is bound, planting and defusing go on
// without blocking.
void BlockWeapons() {
  if (auto* hands = platform::Bound<zt_IWeaponBlock>()) hands->BlockAllWeapons();
}
void ReleaseWeapons(bool takeFirst) {
  if (auto* hands = platform::Bound<zt_IWeaponBlock>()) hands->ReleaseWeapons(takeFirst);
}

}  // namespace

// --- named sounds ---

zt_AudioBank zt_VirtualAudioController::DemolitionBank() {
  // PlayClip finds entries by their exact name. The planted loop does not end by itself, so Defuse
  // and the round's end stop it by name.
  zt_AudioBank bank;
  bank.entries = {{"bomb planted", "bomb_planted", 1.5f, 1.0f, true, false},
                  {"planted loop", "planted_loop", 1.0f, 0.6f, true, true},
                  {"bomb defuse", "bomb_defuse", 2.0f, 1.0f, true, false}};
  return bank;
}

void zt_VirtualAudioController::Initialized() {
  // Repeated calls keep the voices already playing. At least one voice is created, so
  // currentInstance 0 is a valid index.
  if (isInit) return;
  isInit = true;
  audioInstances.assign(static_cast<std::size_t>(std::max(numberOfAudioInstances, 1)), zt_AudioInstance{});
  currentInstance = 0;
}

zt_AudioInstance* zt_VirtualAudioController::PlayClip(const std::string& name) {
  auto entry = std::find_if(audioBank.entries.begin(), audioBank.entries.end(), [&](const zt_AudioBank::Entry& e) { return e.Name == name; });
  if (entry == audioBank.entries.end()) {
    platform::Device::Current().log().Warning("Clip: " + name + " not found");
    return nullptr;
  }
  // Tries the current voice, then the first free one, and grows the pool when all are busy, so a
  // new sound cuts none off. The returned pointer leads into the vector and may dangle after a
  // later call that grows it.
  Initialized();
  zt_AudioInstance* chosen = nullptr;
  if (!audioInstances[static_cast<std::size_t>(currentInstance)].playing) {
    chosen = &audioInstances[static_cast<std::size_t>(currentInstance)];
  } else {
    for (std::size_t i = 0; i < audioInstances.size() && !chosen; ++i)
      if (!audioInstances[i].playing) {
        chosen = &audioInstances[i];
        currentInstance = static_cast<int>(i);
      }
  }
  if (!chosen) {
    audioInstances.push_back(audioInstances.front());
    // Taken only after push_back, which may move the whole vector. The copied front voice is just
    // a placeholder and is overwritten next.
    chosen = &audioInstances.back();
  }
  *chosen = zt_AudioInstance{true, true, entry->Name, entry->Volume, entry->SpacialAudio ? 1.0f : 0.0f, entry->Loop, now_ + entry->ClipLength};
  played.push_back(entry->Name);
  return chosen;
}

// Ignores case, unlike PlayClip and IsPlaying, and stops only the first matching voice if the same
// clip plays twice.
void zt_VirtualAudioController::StopClip(const std::string& name) {
  auto same = [&](const std::string& a) {
    return a.size() == name.size() && std::equal(a.begin(), a.end(), name.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
  };
  for (zt_AudioInstance& i : audioInstances)
    if (i.playing && same(i.entry)) {
      i.playing = i.active = false;
      return;
    }
}

void zt_VirtualAudioController::Update(double now) {
  // PlayClip reads this stored time to set the end of a clip: started at 10 with a length of 1.5,
  // it is freed by the first update at 11.5 or later. Loops are skipped.
  now_ = now;
  for (zt_AudioInstance& i : audioInstances)
    if (i.playing && !i.loop && now >= i.stopsAt) i.playing = i.active = false;
}

bool zt_VirtualAudioController::IsPlaying(const std::string& name) const {
  return std::any_of(audioInstances.begin(), audioInstances.end(), [&](const zt_AudioInstance& i) { return i.playing && i.entry == name; });
}

// --- look trigger ---

void zt_CameraRay::AddTrigger(const std::string& objectName, std::function<void(bool)> callback, std::uint8_t id) {
  // One trigger per object name. A second one is refused with its id, and the first callback stays
  // in force.
  if (std::any_of(triggers_.begin(), triggers_.end(), [&](const auto& t) { return t.first == objectName; })) {
    platform::Device::Current().log().Warning("This trigger already list.");
    return;
  }
  triggers_.emplace_back(objectName, std::move(callback));
  ids_.push_back(id);
}

void zt_CameraRay::RemoveTrigger(const std::string& objectName, std::uint8_t id) {
  const bool had = std::erase_if(triggers_, [&](const auto& t) { return t.first == objectName; }) > 0;
  if (auto it = std::find(ids_.begin(), ids_.end(), id); it != ids_.end()) ids_.erase(it);
  // With no ids left the earlier hit is forgotten, so a trigger added later does not begin with a
  // stale "lost" call. Removal itself calls no callback.
  if (had && ids_.empty()) hitBefore_ = false;
}

void zt_CameraRay::Frame(const std::function<std::optional<std::string>(float)>& hit) {
  // The counter advances only while checking is on, and one frame in CheckFrameRate does the test:
  // at 5, frames 5, 10 and so on. The max keeps a zero rate from dividing by zero.
  if (!Checking() || ++frame_ % std::max(CheckFrameRate, 1) != 0) return;
  const std::optional<std::string> name = hit(DistanceCheck);
  if (name) {
    for (const auto& [object, callback] : triggers_)
      if (object == *name) {
        hitBefore_ = true;
        // A callback may remove triggers: take a copy of the one to call.
        auto call = callback;
        call(true);
        return;
      }
    // A hit on something without a trigger changes nothing; only an empty result counts as losing
    // sight.
    return;
  }
  if (!hitBefore_) return;
  // The loss is reported once, to all triggers and not just the one that was hit. The list is
  // copied because a callback may change it.
  hitBefore_ = false;
  auto callbacks = triggers_;
  for (auto& [object, callback] : callbacks) callback(false);
}

// --- effects ---

void zt_DemolitionBombEffects::Enable(bool on) {
  // Enabling effects that already run must not restart the beep in progress.
  if (on == enabled) return;
  enabled = on;
  rate = sequenceRate;
  d = 0.0f;
  lightIntensity = 0.0f;
}

void zt_DemolitionBombEffects::Frame(float dt, float detonationTime, float detonationTotal) {
  if (!enabled) return;
  // The beeps speed up in the second half. With 30 seconds in total and 15 left, the rate is
  // halfway from sequenceRate to 0.1; with 6 left it is 80 percent of the way, and at zero it is
  // 0.1.
  if (detonationTime <= detonationTotal / 2.0f) {
    const float finalShare = detonationTotal > 0.0f && detonationTime > 0.0f ? detonationTime / detonationTotal : 0.0f;
    rate = sequenceRate + (0.1f - sequenceRate) * std::clamp(1.0f - finalShare, 0.0f, 1.0f);
  }
  d += dt / std::max(rate, 0.01f);
  const float span = 2.0f * maxLightIntensity;
  // A triangle wave over one beep: d of 0 gives 0, 0.25 half the maximum, 0.5 the maximum, and 1
  // is dark again.
  lightIntensity = maxLightIntensity - std::fabs(std::fmod(span * std::min(d, 1.0f), span) - maxLightIntensity);
  if (d >= 1.0f) {
    // Any overshoot is dropped, so a long frame counts one beep at most.
    d = 0.0f;
    ++beeps;
  }
}

// --- the bomb ---

void zt_DemolitionBomb::Place(const Vec3& position, const platform::Quat& rotation) {
  // Detached first, so the pose set below is not tied to a former parent.
  transform().SetParent(nullptr);
  transform().SetPosition(position);
  transform().SetRotation(rotation);
}

void zt_DemolitionBomb::ResetToInit() {
  // The transitions counter marks each change of the bomb's state. LocalPickUp compares it with
  // its last request, so raising it here allows a new request in the new round.
  ++transitions;
  bombStatus = BombStatus::Initial;
  Place(InitialPosition, platform::Euler(InitialRotation));
  bombModelShown = true;
  SetColliderActive(true);
  bombEffects.Enable(false);
  plantedTime = 0.0;
  plantedZone.clear();
  zt_Demolition* mode = Mode();
  auto& c = platform::NetworkBridge::Current().client();
  visibleForLocal = mode && zt_Extensions::GetPlayerTeam(c.LocalPlayer()) == mode->terroristsTeam;
}

std::string zt_DemolitionBomb::Refusal(const zt_DMBombEvent& e, const zt_EventInfo& info) const {
  // An empty result means the event is accepted; otherwise the text is the reason for the log.
  // Each check uses this device's own bomb state, so order of arrival decides: after one pick-up
  // is applied, a second finds the bomb Carried and is refused.
  zt_Demolition* mode = Mode();
  auto* manager = zt_DemolitionBombManager::Instance();
  if (!mode || !manager) return "no demolition here";
  if (!mode->RoundOpen() || e.round != mode->CurrentRound)
    return "it belongs to round " + std::to_string(e.round) + ", this device plays round " + std::to_string(mode->CurrentRound) + (mode->RoundOpen() ? "" : ", which is over");
  const Team team = mode->AliveTeam(info.senderActor);
  const std::string status = "the bomb is " + ToString(bombStatus);
  switch (e.type) {
    case BombStatus::Carried:
      if (bombStatus != BombStatus::Initial && bombStatus != BombStatus::Droped) return status;
      if (*e.carrierID != info.senderActor) return "a player picks the bomb up only for itself";
      if (team != mode->terroristsTeam) return "only a living attacker picks the bomb up";
      return {};
    case BombStatus::Droped:
      if (bombStatus != BombStatus::Carried) return status;
      // The master may also drop it, because a carrier who has left the room can no longer do so;
      // OnCarrierLeft relies on this.
      if (info.senderActor != manager->carrierActorNumber && !info.senderWasMaster) return "only the carrier drops the bomb";
      return {};
    case BombStatus::Actived: {
      if (bombStatus != BombStatus::Carried) return status;
      if (info.senderActor != manager->carrierActorNumber) return "only the carrier plants the bomb";
      if (!mode->FindZone(*e.zone)) return "there is no bomb site '" + *e.zone + "'";
      auto& c = platform::NetworkBridge::Current().client();
      // plantedTime is taken from this stamp, so a wrong one would shift the whole countdown. With
      // the server clock at 100, stamps from 95 to 105 pass.
      if (std::fabs(*e.time - c.ServerTime()) > kClockSlack) return "its time is no time of this round";
      return {};
    }
    case BombStatus::Defused:
      // The finishing stamp counts, not the arrival. Planted at 100 with 30 seconds, a defuse
      // stamped 129.9 still passes when it arrives at 130.5, because the bomb stays Actived and
      // the result waits until 131. One stamped 130 is refused.
      if (bombStatus != BombStatus::Actived) return status;
      if (team != mode->Defenders()) return "only a living defender defuses the bomb";
      // Zero is final: every device compares the same two stamps.
      if (!e.time || *e.time >= plantedTime + mode->DetonationTime) return "the defuse finished after the detonation";
      return {};
    default:
      return "no bomb action";
  }
}

void zt_DemolitionBomb::OnEventReceived(const zt_DMBombEvent& e, const zt_EventInfo& info) {
  const std::string why = Refusal(e, info);
  if (!why.empty()) {
    device().log().Warning("Refused bomb event " + std::to_string(static_cast<int>(e.type)) + " from actor " + std::to_string(info.senderActor) + ": " + why);
    // A refused event leaves the bomb exactly as it was.
    return;
  }
  switch (e.type) {
    case BombStatus::Carried: PickUp(e); break;
    case BombStatus::Droped: Drop(e); break;
    case BombStatus::Actived: Plant(e); break;
    case BombStatus::Defused: Defuse(); break;
    default: break;
  }
}

void zt_DemolitionBomb::PickUp(const zt_DMBombEvent& e) {
  ++transitions;
  auto* manager = zt_DemolitionBombManager::Instance();
  zt_Demolition* mode = Mode();
  bombStatus = BombStatus::Carried;
  manager->carrierActorNumber = *e.carrierID;
  auto& c = platform::NetworkBridge::Current().client();
  if (*e.carrierID == c.LocalActorNumber()) {
    mode->UI.BombCarrierUI = true;
    bombModelShown = false;
  } else if (!manager->FindPlayerView(*e.viewID)) {
    // The bomb still counts as carried here; only its model stays visible, as there is no
    // character to take it.
    device().log().Error("Couldn't find the carrier view");
  } else {
    bombModelShown = false;
  }
  SetColliderActive(false);
  mode->UI.pickUpIndicationUI = false;
  bombEffects.Enable(false);
  // The carrier may already stand in a site.
  if (*e.carrierID == c.LocalActorNumber() && mode->isLocalInZone) {
    // LocalZones reports only a change from outside to inside, which has already happened here.
    // Replaying the entry gives the new carrier its prompt and fires EnterInZone again.
    for (zt_DemolitionBombZone* zone : device().scene().FindObjectsOfType<zt_DemolitionBombZone>())
      if (auto* gm = zt_GameManager::Instance(); gm && gm->LocalPlayer && zone->Contains(gm->LocalPlayer->transform().position())) {
        mode->OnEnterInZone(true, *zone);
        break;
      }
  }
}

void zt_DemolitionBomb::Drop(const zt_DMBombEvent& e) {
  ++transitions;
  auto* manager = zt_DemolitionBombManager::Instance();
  zt_Demolition* mode = Mode();
  bombModelShown = true;
  Place(*e.position, *e.rotation);
  bombStatus = BombStatus::Droped;
  // Here -1 means dropped, while 0 stands for a fresh or planted bomb. Both fail the "greater than
  // zero" test for a carrier.
  manager->carrierActorNumber = -1;
  bombEffects.Enable(false);
  SetColliderActive(true);
  mode->UI.BombCarrierUI = false;
  mode->canPlant = false;
  mode->UI.ShowPlantGuide(false, mode->plantKey);
}

void zt_DemolitionBomb::Plant(const zt_DMBombEvent& e) {
  ++transitions;
  auto* manager = zt_DemolitionBombManager::Instance();
  zt_Demolition* mode = Mode();
  bombStatus = BombStatus::Actived;
  // The planted bomb is nobody's: the planter's later death drops nothing.
  manager->carrierActorNumber = 0;
  bombModelShown = true;
  plantedTime = *e.time;
  plantedZone = *e.zone;
  Place(*e.position, *e.rotation);
  // Rearms the explosion and the result. The time left comes from plantedTime, so an event that
  // arrives late does not lengthen the countdown.
  manager->StartDetonationCountDown(true);
  bombEffects.Enable(true);
  mode->UI.onPlantText = platform::Format("BOMB HAS BEEN PLANTED IN <b>{0}</b>", *e.zone) + "\n" +
                         platform::Format("<size=8>{0} SECONDS BEFORE DETONATION</size>", mode->DetonationTime);
  mode->UI.onPlantUI = true;
  mode->UI.BombCarrierUI = false;
  mode->canPlant = false;
  mode->UI.ShowPlantGuide(false, mode->plantKey);
  SetColliderActive(true);
  mode->virtualAudioController.PlayClip("bomb planted");
  mode->virtualAudioController.PlayClip("planted loop");
}

void zt_DemolitionBomb::Defuse() {
  ++transitions;
  auto* manager = zt_DemolitionBombManager::Instance();
  zt_Demolition* mode = Mode();
  bombStatus = BombStatus::Defused;
  bombEffects.Enable(false);
  // A finished defuse stops the countdown: nothing explodes any more.
  manager->StartDetonationCountDown(false);
  // The player who finished has already left the defusing state; this ends the progress of another
  // defender still working on the same bomb.
  manager->CancelDefuse(true);
  mode->UI.onPlantUI = false;
  mode->virtualAudioController.StopClip("planted loop");
  mode->virtualAudioController.PlayClip("bomb defuse");
  mode->MasterFinish(mode->Defenders(), zt_RoundEnd::Defuse);
}

std::optional<int> zt_DrawCarrier(const std::vector<int>& livingAttackers, platform::Random& random) {
  if (livingAttackers.empty()) return std::nullopt;
  // The upper bound has to be exclusive for the index to stay valid: three attackers give 0, 1 or
  // 2.
  return livingAttackers[static_cast<std::size_t>(random.Range(0, static_cast<int>(livingAttackers.size())))];
}

// --- the manager ---

zt_DemolitionBombManager* zt_DemolitionBombManager::Instance() {
  auto& state = platform::Device::Current().State<ManagerState>();
  if (!state.instance)
    state.instance = platform::Ref<zt_DemolitionBombManager>(platform::Device::Current().scene().FindObjectOfType<zt_DemolitionBombManager>(true));
  return state.instance.get();
}

void zt_DemolitionBombManager::Awake() {
  zt_NetworkHelper::Awake();
  // The manager registers itself here, so Instance need not search the scene once it is awake.
  platform::Device::Current().State<ManagerState>().instance = platform::Ref<zt_DemolitionBombManager>(this);
}

double zt_DemolitionBombManager::Now() const {
  auto* c = client();
  return c ? c->ServerTime() : 0.0;
}

bool zt_DemolitionBombManager::isLocalPlayerTheCarrier() const {
  auto* c = client();
  // The test above zero keeps the "nobody" values 0 and -1 from matching an actor.
  return c && carrierActorNumber > 0 && carrierActorNumber == c->LocalActorNumber();
}

bool zt_DemolitionBombManager::canLocalPlant() const {
  zt_Demolition* mode = Mode();
  return mode && mode->isLocalInZone && mode->canPlant;
}

float zt_DemolitionBombManager::getFinalCountPercentage() const {
  zt_Demolition* mode = Mode();
  // The share of time left: 12 of 30 seconds gives 0.4. It is zero when no countdown runs, and a
  // zero DetonationTime never divides.
  return detonationTime > 0.0f && mode && mode->DetonationTime > 0 ? detonationTime / static_cast<float>(mode->DetonationTime) : 0.0f;
}

platform::GameObject* zt_DemolitionBombManager::LocalCharacter() const {
  auto* gm = zt_GameManager::Instance();
  zt_Demolition* mode = Mode();
  auto* c = client();
  // Only a player alive in this round acts on the bomb, whatever is left of its character.
  if (!gm || !gm->LocalPlayer || !zt_GameManager::statics().isLocalAlive || !mode || !c || mode->AliveTeam(c->LocalActorNumber()) == Team::None)
    return nullptr;
  return gm->LocalPlayer.get();
}

void zt_DemolitionBombManager::Raise(zt_DMBombEvent event) {
  zt_Demolition* mode = Mode();
  if (!mode) return;
  // Refusal drops an event whose round differs from the current one, so a late action cannot reach
  // into the next round.
  event.round = mode->CurrentRound;
  zt_NetworkFacade::Send(event);
}

void zt_DemolitionBombManager::OnUpdate() {
  zt_Demolition* mode = Mode();
  if (!mode || !mode->bound() || !Bomb) return;
  // Sounds, the carried bomb and the countdown go on after the round closes; local actions do not.
  // Site and sight are refreshed before the input is read, so a key press is judged by this
  // frame's flags.
  mode->virtualAudioController.Update(device().time().time);
  FollowCarrier();
  Countdown();
  if (!mode->RoundOpen()) return;
  LocalZones();
  LocalPickUp();
  LookAtBomb();
  InputControl();
}

void zt_DemolitionBombManager::FollowCarrier() {
  if (Bomb->bombStatus != BombStatus::Carried || carrierActorNumber <= 0) return;
  auto* c = client();
  const platform::net::Player carrier = c->GetPlayer(carrierActorNumber);
  if (!carrier) return;
  if (platform::GameObject* character = FindPlayerObject(carrier)) {
    lastCarrierPosition_ = character->transform().position();
    // The bomb's position is kept current while carried, because OnCarrierLeft drops it there once
    // the character may be gone. If the character cannot be found, the last position stands.
    Bomb->transform().SetPosition(lastCarrierPosition_);
  }
}

void zt_DemolitionBombManager::StartDetonationCountDown(bool start) {
  countdownRunning_ = start;
  exploded_ = false;
  resultRaised_ = false;
  if (!start) detonationTime = 0.0f;
}

void zt_DemolitionBombManager::Countdown() {
  zt_Demolition* mode = Mode();
  if (!countdownRunning_ || Bomb->bombStatus != BombStatus::Actived) return;
  // Recomputed from the stamp each frame instead of counted down, so slow frames cause no drift.
  // Planted at 100 with 30 seconds, a clock of 112 leaves 18. The shown time stops at zero, while
  // left goes negative to time the result.
  const double left = Bomb->plantedTime + mode->DetonationTime - Now();
  detonationTime = static_cast<float>(std::max(left, 0.0));
  Bomb->bombEffects.Frame(device().time().deltaTime, detonationTime, static_cast<float>(mode->DetonationTime));
  if (left > 0.0) return;
  if (!exploded_) {
    exploded_ = true;
    Bomb->bombEffects.Enable(false);
    mode->UI.onPlantUI = false;
    CancelDefuse(true);
    // Copied now, so that moving the bomb later does not move the explosions. They come at 0, 0.5
    // and 1 second, each up to 5 units away on the ground plane, and StopAll cancels those still
    // pending.
    const Vec3 at = Bomb->transform().position();
    for (int i = 0; i < 3; ++i)
      Invoke("Explosion", [this, at] {
        const glm::vec3 r = device().random().InsideUnitSphere();
        explosionPositions.push_back(Vec3(at.x + 5.0f * r.x, at.y, at.z + 5.0f * r.z));
        ++explosionsSpawned;
      }, 0.5 * i);
  }
  // With zero at 130, the result is raised from 131 on. The flag limits it to one call per
  // countdown.
  if (left <= -kResultAfterZero && !resultRaised_ && mode->RoundOpen()) {
    resultRaised_ = true;
    mode->MasterFinish(mode->terroristsTeam, zt_RoundEnd::Detonation);
  }
}

void zt_DemolitionBombManager::StopAll() {
  // The bomb's status and the exploded_ and resultRaised_ flags stay as they are;
  // StartDetonationCountDown resets the two flags before the next use.
  CancelInvoke();
  countdownRunning_ = false;
  detonationTime = 0.0f;
  if (Bomb) Bomb->bombEffects.Enable(false);
}

void zt_DemolitionBombManager::LocalZones() {
  zt_Demolition* mode = Mode();
  platform::GameObject* character = LocalCharacter();
  // Without a living character this stays null, so dying inside a site counts as leaving it. Where
  // sites overlap, the last one found wins.
  zt_DemolitionBombZone* inside = nullptr;
  if (character)
    for (zt_DemolitionBombZone* zone : device().scene().FindObjectsOfType<zt_DemolitionBombZone>())
      if (zone->Contains(character->transform().position())) inside = zone;
  if (inside && !mode->isLocalInZone) mode->OnEnterInZone(true, *inside);
  if (!inside && mode->isLocalInZone) {
    // The call needs some zone, but OnEnterInZone does not read it when leaving. plantingZone is
    // set only for a carrier, so others fall back to the first site.
    zt_DemolitionBombZone* last = mode->plantingZone.get();
    auto zones = device().scene().FindObjectsOfType<zt_DemolitionBombZone>();
    if (!last && !zones.empty()) last = zones.front();
    if (last) mode->OnEnterInZone(false, *last);
  }
  // The carrier who took the bomb inside a site may plant there at once.
  if (inside && !mode->canPlant && isLocalPlayerTheCarrier() && Bomb->isAvailableToPlant()) {
    // This also serves a carrier drawn by the master while standing in a site, since the
    // assignment does not replay the entry.
    mode->plantingZone = platform::Ref<zt_DemolitionBombZone>(*inside);
    mode->canPlant = true;
    mode->UI.ShowPlantGuide(true, mode->plantKey);
  }
}

void zt_DemolitionBombManager::LocalPickUp() {
  zt_Demolition* mode = Mode();
  platform::GameObject* character = LocalCharacter();
  if (!character || (Bomb->bombStatus != BombStatus::Initial && Bomb->bombStatus != BombStatus::Droped)) return;
  auto* c = client();
  if (mode->AliveTeam(c->LocalActorNumber()) != mode->terroristsTeam) return;
  if (glm::distance(character->transform().position(), Bomb->transform().position()) > zt_DemolitionBomb::kPickUpRadius + 1.0f) return;
  // One request per bomb lying free: the room's first valid one wins on every device.
  if (pickUpAskedAt_ == Bomb->transitions) return;
  // Suppose the counter is 7: one request goes out, and none follows while it stays 7. A pick-up
  // makes it 8 and a drop 9, so the player may ask again.
  pickUpAskedAt_ = Bomb->transitions;
  platform::NetworkView* view = GetNetworkView(*character);
  zt_DMBombEvent e;
  e.type = BombStatus::Carried;
  e.carrierID = c->LocalActorNumber();
  e.viewID = view ? view->viewId() : 1;
  Raise(e);
  ++Bomb->pickUpSounds;
}

void zt_DemolitionBombManager::LookAtBomb() {
  platform::GameObject* character = LocalCharacter();
  if (!character) return;
  platform::Transform* eye = &character->transform();
  for (platform::Transform* child : character->transform().children())
    if (child->gameObject().name() == "CameraRoot") eye = child;
  // Without a CameraRoot child the look starts 0.7 above the character's origin instead.
  const Vec3 origin = eye == &character->transform() ? eye->position() + Vec3(0.f, 0.7f, 0.f) : eye->position();
  const Vec3 forward = glm::normalize(eye->forward());
  const Vec3 centre = Bomb->transform().position() + Vec3(0.f, kBombHeight, 0.f);
  cameraRay.Frame([&](float reach) -> std::optional<std::string> {
    // A carried bomb is hidden and cannot be looked at.
    if (!Bomb->bombModelShown) return std::nullopt;
    const Vec3 to = centre - origin;
    // Splits the way to the bomb into a part along the look and a sideways rest. A bomb 2 units
    // ahead and 0.3 aside is hit if the reach allows; at 0.5 aside it exceeds the radius of 0.4. A
    // negative value means it is behind the viewer.
    const float along = glm::dot(to, forward);
    if (along < 0.0f || along > reach) return std::nullopt;
    if (glm::length(to - along * forward) > kBombRadius) return std::nullopt;
    return std::string(zt_DemolitionBomb::kModelName);
  });
}

void zt_DemolitionBombManager::InputControl() {
  zt_Demolition* mode = Mode();
  platform::Input* input = device().Find<platform::Input>();
  const float dt = device().time().deltaTime;
  const bool held = input && input->GetKey(mode->plantKey);
  // A new action needs a fresh press, so walking into a site with the key already held starts
  // nothing. Once started, it needs the key held on every frame.
  const bool pressed = input && input->GetKeyDown(mode->plantKey);
  // Any release ends the action, wherever the player stands or looks.
  if (planting) {
    if (!held || !isLocalPlayerTheCarrier() || Bomb->bombStatus != BombStatus::Carried) {
      CancelPlant(false);
      return;
    }
    // Frame time over the duration: with 5 seconds, a frame of 0.02 adds 0.004, so 250 frames fill
    // the bar. The max protects against a zero duration.
    progress += dt / static_cast<float>(std::max(mode->plantDuration, 1));
    mode->UI.BarImg = progress;
    if (progress >= 1.0f) {
      // Cleared before the event is raised, so a later CancelPlant finds nothing to undo.
      planting = false;
      mode->UI.ProgressUI = false;
      OnLocalPlant();
    }
    return;
  }
  if (defusing) {
    if (!held || Bomb->bombStatus != BombStatus::Actived) {
      CancelDefuse(false);
      return;
    }
    progress += dt / static_cast<float>(std::max(mode->defuseDuration, 1));
    // The defuse bar empties while the plant bar fills. Both share progress, which works because
    // the two actions cannot run together.
    mode->UI.BarImg = 1.0f - progress;
    if (progress >= 1.0f) {
      defusing = false;
      mode->UI.ProgressUI = false;
      OnLocalDefuse();
    }
    return;
  }
  if (!pressed || !LocalCharacter()) return;
  if (canLocalPlant() && isLocalPlayerTheCarrier() && Bomb->bombStatus == BombStatus::Carried)
    PlantBomb();
  else if (mode->bombInSight && Bomb->bombStatus == BombStatus::Actived && mode->AliveTeam(client()->LocalActorNumber()) == mode->Defenders())
    DefuseBomb();
}

void zt_DemolitionBombManager::PlantBomb() {
  zt_Demolition* mode = Mode();
  // Only local progress starts here; the other devices hear nothing until OnLocalPlant raises the
  // event.
  planting = true;
  progress = 0.0f;
  mode->UI.BarImg = 0.0f;
  mode->UI.ProgressUI = true;
  mode->UI.ShowPlantGuide(false, mode->plantKey);
  BlockWeapons();
}

void zt_DemolitionBombManager::CancelPlant(bool byDeath) {
  zt_Demolition* mode = Mode();
  const bool was = planting;
  planting = false;
  // Callers may cancel at any time: with no plant running, neither the interface nor the weapons
  // are touched.
  if (!was) return;
  progress = 0.0f;
  mode->UI.ProgressUI = false;
  mode->UI.BarImg = 0.0f;
  // After a death or a round's end the weapons are not handed back here and the prompt stays
  // hidden. Releasing the key early does both, with the prompt only if planting is still possible.
  if (byDeath) return;
  ReleaseWeapons(true);
  if (canLocalPlant()) mode->UI.ShowPlantGuide(true, mode->plantKey);
}

void zt_DemolitionBombManager::DefuseBomb() {
  zt_Demolition* mode = Mode();
  defusing = true;
  progress = 0.0f;
  mode->UI.BarImg = 1.0f;
  mode->UI.ProgressUI = true;
  mode->UI.ShowDefuseGuide(false, mode->plantKey);
  BlockWeapons();
}

void zt_DemolitionBombManager::CancelDefuse(bool byDeath) {
  zt_Demolition* mode = Mode();
  const bool was = defusing;
  defusing = false;
  if (!was) return;
  progress = 0.0f;
  mode->UI.ProgressUI = false;
  mode->UI.ShowDefuseGuide(false, mode->plantKey);
  if (byDeath) return;
  ReleaseWeapons(true);
  // The prompt returns only while the bomb is still in view, as DefuseBomb hid it at the start.
  if (mode->bombInSight) mode->UI.ShowDefuseGuide(true, mode->plantKey);
}

void zt_DemolitionBombManager::OnLocalPlant() {
  zt_Demolition* mode = Mode();
  platform::GameObject* character = LocalCharacter();
  if (!character || !mode->plantingZone) return;
  platform::Transform* eye = &character->transform();
  for (platform::Transform* child : character->transform().children())
    if (child->gameObject().name() == "CameraRoot") eye = child;
  auto& world = platform::PhysicsWorld::Of(device());
  const Vec3 forward = eye->forward();
  // Looks for a surface up to 3 units ahead, such as a wall or the floor in view. Failing that, a
  // second ray drops up to 10 units from a point one unit ahead.
  std::optional<platform::RaycastHit> hit = world.Raycast(eye->position(), forward, 3.0f, platform::kAllLayers, platform::QueryTriggerInteraction::Ignore);
  if (!hit) hit = world.Raycast(eye->position() + forward, Vec3(0.f, -1.f, 0.f), 10.0f, platform::kAllLayers, platform::QueryTriggerInteraction::Ignore);
  zt_DMBombEvent e;
  e.type = BombStatus::Actived;
  // Nothing to lay it on within reach: it goes where the planter stands, never to the world's origin.
  e.position = hit ? hit->point : character->transform().position();
  e.rotation = hit ? GroundRotation(*hit) : platform::Quat(1.f, 0.f, 0.f, 0.f);
  // The countdown starts from this moment, when the bar is full, and not from when the event
  // arrives.
  e.time = Now();
  e.zone = mode->plantingZone->ZoneName;
  Raise(e);
  auto* c = client();
  zt_KillFeedMessage::SendTeamHighlightMessage(LocalName(), platform::Format("has planted the bomb in <b>{0}</b>", e.zone.value()),
                                               zt_Extensions::GetPlayerTeam(c->LocalPlayer()));
  ReleaseWeapons(false);
}

void zt_DemolitionBombManager::OnLocalDefuse() {
  // Uses the same comparison as Refusal, so a defuse that is too late is neither sent nor
  // announced.
  zt_Demolition* mode = Mode();
  // A defuse that ends after zero is no defuse: the bomb has gone off.
  if (Now() >= Bomb->plantedTime + mode->DetonationTime) {
    CancelDefuse(true);
    return;
  }
  zt_DMBombEvent e;
  e.type = BombStatus::Defused;
  e.time = Now();
  Raise(e);
  zt_KillFeedMessage::SendTeamHighlightMessage(LocalName(), "has defuse the bomb!", zt_Extensions::GetPlayerTeam(client()->LocalPlayer()));
  ReleaseWeapons(false);
}

void zt_DemolitionBombManager::OnLocalDeath() {
  CancelPlant(true);
  CancelDefuse(true);
  platform::GameObject* character = LocalCharacter();
  auto* gm = zt_GameManager::Instance();
  // LocalCharacter gives null once the player no longer counts as alive, but the drop still needs
  // a place, so the remaining character object is used.
  if (!character && gm && gm->LocalPlayer) character = gm->LocalPlayer.get();
  if (!isLocalPlayerTheCarrier() || !Bomb || Bomb->bombStatus != BombStatus::Carried || !character) return;
  const Vec3 at = character->transform().position();
  const auto hit = platform::PhysicsWorld::Of(device()).Raycast(at, Vec3(0.f, -1.f, 0.f), 5.0f, platform::kAllLayers, platform::QueryTriggerInteraction::Ignore);
  zt_DMBombEvent e;
  e.type = BombStatus::Droped;
  // The bomb falls to the ground up to 5 units below, or stays at the character's position if
  // nothing is there.
  e.position = hit ? hit->point : at;
  e.rotation = hit ? GroundRotation(*hit) : platform::Quat(1.f, 0.f, 0.f, 0.f);
  Raise(e);
}

void zt_DemolitionBombManager::OnCarrierLeft(int actor) {
  auto* c = client();
  // Only the master acts, otherwise each remaining device would send its own drop. Refusal accepts
  // it because of the sender's master role.
  if (!c || !c->IsMasterClient() || !Bomb || Bomb->bombStatus != BombStatus::Carried || actor != carrierActorNumber) return;
  zt_DMBombEvent e;
  e.type = BombStatus::Droped;
  e.position = Bomb->transform().position();
  e.rotation = platform::Quat(1.f, 0.f, 0.f, 0.f);
  Raise(e);
}

void zt_DemolitionBombManager::OnSelectPlayerToCarrieBomb(const zt_DemolitionEvent& data) {
  zt_Demolition* mode = Mode();
  // An assignment does not pass through Refusal, so it checks the round itself. The draw may also
  // be out of date: the chosen attacker can have died before the event arrived.
  if (!mode || !Bomb || data.round != mode->CurrentRound || !mode->RoundOpen() || !data.carrier) return;
  if (mode->AliveTeam(data.carrier->actorNumber) != mode->terroristsTeam) {
    device().log().Warning("Ignored a bomb carrier who is no living attacker: actor " + std::to_string(data.carrier->actorNumber));
    return;
  }
  // The drawn attacker carries the bomb: it is in its hands, ready to plant.
  carrierActorNumber = data.carrier->actorNumber;
  Bomb->bombStatus = BombStatus::Carried;
  // Counts as a change of state like a pick-up, so a request made before the assignment does not
  // block one after a later drop.
  ++Bomb->transitions;
  Bomb->SetColliderActive(false);
  Bomb->bombModelShown = false;
  mode->UI.pickUpIndicationUI = false;
  if (isLocalPlayerTheCarrier()) mode->UI.BombCarrierUI = true;
}

// --- the planting animation companion ---

void zt_BombDetonator::OnEnable() {
  if (zt_Demolition* mode = zt_Demolition::Instance()) zone_ = mode->EnterInZone.Add([this](bool enter) { EnterInZone(enter); });
  // Death is treated as leaving the site. Both callbacks capture this, so OnDisable has to remove
  // them.
  death_ = zt_EventHandler::onLocalPlayerDeath().Add([this] { EnterInZone(false); });
  bar = 0.0f;
}

void zt_BombDetonator::OnDisable() {
  if (zt_Demolition* mode = zt_Demolition::Instance()) mode->EnterInZone.Remove(zone_);
  zt_EventHandler::onLocalPlayerDeath().Remove(death_);
}

void zt_BombDetonator::EnterInZone(bool enter) {
  isInZone = enter;
  // A finished plant stays finished: coming back to a site shows no prompt again.
  promptShown = enter && !isPlanted;
  if (!enter) {
    progressShown = false;
    planting_ = false;
    bar = 0.0f;
  }
}

void zt_BombDetonator::Update() {
  if (!isInZone || isPlanted) return;
  platform::Input* input = device().Find<platform::Input>();
  if (!input) return;
  // The frame of the key press goes on to the lines below and already adds its time to the bar.
  if (!planting_ && input->GetKeyDown(kKey)) {
    planting_ = true;
    ++animationPlays;
    promptShown = false;
    progressShown = true;
    bar = 0.0f;
  }
  if (!planting_) return;
  // Letting go loses all progress, so the next press starts from zero.
  if (!input->GetKey(kKey)) {
    planting_ = false;
    progressShown = false;
    promptShown = true;
    bar = 0.0f;
    return;
  }
  // With a PlantTime of 4, a frame of 0.02 adds 0.005. The bar is then capped at exactly 1.
  bar += device().time().deltaTime / PlantTime;
  if (bar >= 1.0f) {
    bar = 1.0f;
    progressShown = false;
    isPlanted = true;
    planting_ = false;
  }
}
