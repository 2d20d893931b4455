/*
 * Runs capture the flag across the network. Each client watches its own player for touches and
 * captures, while the master client decides drops and returns. These decisions travel as buffered
 * calls, and a flag changes hands or state when a call is applied, not when it is sent. A newcomer
 * holds such calls back until it has the master's snapshot or gives up waiting. The mode object
 * writes the team scores to the room and finishes the round once a score reaches the goal.
 */
#include "match/capture_of_flag.h"

#include "match/character_health.h"
#include "match/extensions_modes.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/game_texts.h"
#include "match/kill_feed_message.h"
#include "match/map_objects.h"
#include "match/match_time_manager.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "match/room_settings.h"
#include "match/score_modes.h"
#include "match/score_modes_ui.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/replication/network_bridge.h"
#include "platform/text/format_text.h"

using platform::net::Player;
using platform::net::Table;

namespace {

// Held in the device's state, so the instance belongs to the running device and not to the whole
// process.
struct FlagModeState {
  platform::Ref<zt_CaptureOfFlag> instance;
};

FlagModeState& ModeState() { return platform::Device::Current().State<FlagModeState>(); }

// Leaves height out; CheckTouch limits the height separately, which makes the touch zone an
// upright cylinder.
float Across(const platform::Vec3& a, const platform::Vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

}  // namespace

// Missing data counts as alive: without a health service, or for a character it has no value for,
// a carrier neither drops its flag nor loses its capture.
bool zt_CharacterAlive(const platform::GameObject& character) {
  const zt_ICharacterHealth* health = platform::Bound<zt_ICharacterHealth>();
  if (!health) return true;
  const std::optional<float> h = health->HealthOf(character);
  return !h || *h > 0.0f;
}

// --- the score panel ---

void zt_CaptureOfFlagUI::SetScores(int team1, int team2) {
  Team1ScoreText = std::to_string(team1);
  Team2ScoreText = std::to_string(team2);
}

void zt_CaptureOfFlagUI::ShowUp() {
  contentShown = true;
  Team1ScoreColor = FlagImg1 = zt_Extensions::GetTeamColor(Team::Team1);
  Team2ScoreColor = FlagImg2 = zt_Extensions::GetTeamColor(Team::Team2);
}

// --- a flag ---

void zt_FlagPoint::Awake() {
  zt_NetworkHelper::Awake();
  // The map's data must be read before the colour below, which depends on FlagTeam.
  if (auto* placed = gameObject().GetComponent<zt_MapFlag>()) {
    FlagTeam = placed->data.team;
    ReturnTime = placed->data.ReturnTime;
  }
  IconColor = zt_Extensions::GetTeamColor(FlagTeam);
  // Home is where the object stands at this moment, so it must already be in place when Awake
  // runs.
  m_HomePosition = transform().position();
  if (platform::NetworkView* view = networkView()) {
    // Hold returns true when it has stored the call, and the handler then does nothing more.
    // Message and info are captured by value because a stored call runs long after this handler
    // has returned.
    view->RegisterRpc<zt_FlagStateMessage>(*this, [this](const zt_FlagStateMessage& m, const platform::RpcInfo& info) {
      if (!Hold([this, m, info] { OnChangeFlagState(m, info); })) OnChangeFlagState(m, info);
    });
    view->RegisterRpc<zt_DropFlagMessage>(*this, [this](const zt_DropFlagMessage& m, const platform::RpcInfo& info) {
      if (!Hold([this, m, info] { OnDropFlag(m, info); })) OnDropFlag(m, info);
    });
    // Not offered to Hold, since the snapshot is what ends the waiting.
    view->RegisterRpc<zt_FlagSnapshotMessage>(*this, [this](const zt_FlagSnapshotMessage& m, const platform::RpcInfo& info) { OnSnapshot(m, info); });
  }
  auto* c = client();
  // Whoever is alone in the room, or runs it, knows the flag's whole story already.
  awaitingSnapshot_ = c && c->InRoom() && !c->IsMasterClient();
  awaitingSince_ = device().time().time;
}

void zt_FlagPoint::OnEnable() {
  zt_NetworkHelper::OnEnable();
  auto& relay = zt_NetworkCallbacks::Instance();
  // The master answers each newcomer with the flag's present picture, sent to that player alone.
  entered_ = relay.onPlayerEnteredRoom.Add([this](const Player& p) {
    auto* c = client();
    if (!c || !c->IsMasterClient()) return;
    zt_FlagSnapshotMessage snapshot;
    // The carrier number outranks State: a carried flag is sent as PickUp, and a PickUp without a
    // carrier is sent as InHome, so the two fields always agree on whether the flag is carried.
    snapshot.state = m_CarryingActor ? FlagState::PickUp : State == FlagState::PickUp ? FlagState::InHome : State;
    snapshot.carrier = m_CarryingActor;
    snapshot.position = transform().position();
    // Only a dropped flag has a running timer; -1 stands for none.
    snapshot.returnTimer = snapshot.state == FlagState::Dropped ? std::max(m_ReturnTimer, 0.0f) : -1.0f;
    if (platform::NetworkView* view = networkView()) view->RPC(snapshot, p);
  });
  // Only the master could have sent the picture: a newcomer whose master left goes by its history.
  master_ = relay.onMasterClientSwitched.Add([this](const Player&) { StopWaiting(); });
}

void zt_FlagPoint::OnDisable() {
  zt_NetworkHelper::OnDisable();
  auto& relay = zt_NetworkCallbacks::Instance();
  relay.onPlayerEnteredRoom.Remove(entered_);
  relay.onMasterClientSwitched.Remove(master_);
}

bool zt_FlagPoint::Hold(std::function<void()> call) {
  if (!awaitingSnapshot_) return false;
  held_.push_back(std::move(call));
  return true;
}

// Ends the waiting at most once and runs the held calls in the order they arrived, on top of
// whatever state the flag has by then.
void zt_FlagPoint::StopWaiting() {
  if (!awaitingSnapshot_) return;
  awaitingSnapshot_ = false;
  // The list is moved out first, so the loop doesn't walk a member that a call might change.
  std::vector<std::function<void()>> held = std::move(held_);
  held_.clear();
  for (auto& call : held) call();
}

// Goes by position and not by State, so a captured flag put back on its stand is home as well. The
// squared limit of 1e-10 allows an offset of 0.00001 units.
bool zt_FlagPoint::IsHome() const {
  const platform::Vec3 d = transform().position() - m_HomePosition;
  return glm::dot(d, d) < 1e-10f;
}

// At home only the other team may take the flag; away from home both teams pass, and OnPickup
// turns a team-mate's touch into a return. For Team 1's flag at home, Team 1 gets false and Team 2
// true; once it is dropped, both get true.
bool zt_FlagPoint::CanBePickedUpBy(Team team) const {
  if (m_CarryingActor != 0 || (team != Team::Team1 && team != Team::Team2)) return false;
  return IsHome() ? team != FlagTeam : true;
}

// Null has several causes: nobody carries the flag, the carrier is no longer in the room, or its
// character can't be found. CheckCarrier tells them apart.
platform::GameObject* zt_FlagPoint::CarrierCharacter() const {
  auto* c = client();
  auto* gm = zt_GameManager::Instance();
  if (!m_CarryingActor || !c || !gm) return nullptr;
  const Player p = c->CurrentRoom().GetPlayer(m_CarryingActor);
  platform::Transform* t = p ? gm->FindActor(p) : nullptr;
  return t ? &t->gameObject() : nullptr;
}

void zt_FlagPoint::PlaceAt(const platform::Vec3& position) { transform().SetPosition(position); }

// The marks keep the per-frame checks from repeating a call that is still on its way. An applied
// change makes them outdated, so all four are cleared together.
void zt_FlagPoint::Changed() { takeSent_ = captureSent_ = dropSent_ = returnSent_ = false; }

zt_FlagPoint* zt_FlagPoint::OwnFlagOf(Team team) const {
  zt_CaptureOfFlag* mode = zt_CaptureOfFlag::Instance();
  return mode ? mode->GetFlag(team) : nullptr;
}

// Only sends the call; the carrier is cleared in OnDropFlag.
void zt_FlagPoint::DropFlag() {
  auto* c = client();
  if (!c || !c->IsMasterClient() || dropSent_) return;
  dropSent_ = true;
  // The position travels with the call, so every client lays the flag on the master's spot and not
  // where its own copy of the carrier stood.
  if (platform::NetworkView* view = networkView()) view->RPC(zt_DropFlagMessage{transform().position()}, platform::net::RpcTarget::AllBuffered);
}

void zt_FlagPoint::ReturnFlag() {
  auto* c = client();
  if (!c || !c->IsMasterClient() || returnSent_) return;
  returnSent_ = true;
  if (platform::NetworkView* view = networkView()) view->RPC(zt_FlagStateMessage{FlagState::InHome}, platform::net::RpcTarget::AllBuffered);
}

void zt_FlagPoint::ResetForNewMatch() {
  auto* c = client();
  if (!c || !c->IsMasterClient()) return;
  // A carried flag has to be dropped first, because OnChangeFlagState ignores a return for a flag
  // that isn't lying dropped.
  if (m_CarryingActor) DropFlag();
  // Covers both timings: the drop may be applied here already, leaving State as Dropped, or still
  // be on its way, leaving the carrier set.
  if (m_CarryingActor || State == FlagState::Dropped) ReturnFlag();
}

// --- calls ---

void zt_FlagPoint::OnChangeFlagState(const zt_FlagStateMessage& m, const platform::RpcInfo& info) {
  platform::NetworkView* view = networkView();
  switch (m.state) {
    case FlagState::PickUp:
      OnPickup(info);
      return;
    case FlagState::Captured:
      // The zero test matters for a sender number of 0, which would otherwise match a flag that
      // nobody carries.
      if (info.senderActor != m_CarryingActor || m_CarryingActor == 0) {
        if (view) view->Refuse(zt_FlagStateMessage::kName, info, "only the carrier captures a flag");
        return;
      }
      OnCapture(info);
      return;
    case FlagState::InHome:
      if (!info.senderWasMaster) {
        if (view) view->Refuse(zt_FlagStateMessage::kName, info, "only the master client sends a flag home");
        return;
      }
      // A return decided for a dropped flag that somebody took meanwhile, or by a master that was
      // replaced, comes too late: the flag is no longer lying anywhere.
      if (State != FlagState::Dropped) return;
      OnReturn();
      return;
    // A drop needs a position and so has its own message; this state alone changes nothing.
    case FlagState::Dropped:
      return;
  }
}

void zt_FlagPoint::OnPickup(const platform::RpcInfo& info) {
  const Team team = zt_Extensions::GetPlayerTeam(info.sender);
  // The first call applied wins. If players 3 and 5 touch the flag together and 3's call comes
  // first, the carrier becomes 3 and 5's call fails this test.
  if (!info.sender || !CanBePickedUpBy(team)) return;
  auto* c = client();
  if (team == FlagTeam) {
    // A team-mate touched its own dropped flag: the master sends it home.
    if (State == FlagState::Dropped && c && c->IsMasterClient()) ReturnFlag();
    return;
  }
  m_CarryingActor = info.senderActor;
  State = FlagState::PickUp;
  m_ReturnTimer = -1.0f;
  // The sighting belonged to the previous carrier; the new one's character may not have appeared
  // here yet.
  carrierSeen_ = false;
  Changed();
  // Limited to the taker's own client, so one pickup doesn't give a message from each client.
  if (c && info.senderActor == c->LocalActorNumber()) {
    const Team local = zt_Extensions::GetPlayerTeam(c->LocalPlayer());
    zt_KillFeedMessage::SendTeamHighlightMessage(LocalName(),
                                                 platform::Format(zt_GameTexts::ObtainedFlag, zt_Extensions::GetTeamName(zt_CaptureOfFlag::GetOppositeTeam(local))),
                                                 local);
  }
}

void zt_FlagPoint::OnCapture(const platform::RpcInfo& info) {
  // The carrier's own flag must be at home on this device too: the room's order is the same here.
  const Team capturer = zt_Extensions::GetPlayerTeam(info.sender);
  // If the sender's team is neither 1 nor 2, the capturing side is taken to be the one opposite
  // this flag.
  zt_FlagPoint* own = OwnFlagOf(capturer == Team::Team1 || capturer == Team::Team2 ? capturer : zt_CaptureOfFlag::GetOppositeTeam(FlagTeam));
  if (own && (own->m_CarryingActor != 0 || !own->IsHome())) {
    if (platform::NetworkView* view = networkView()) view->Refuse(zt_FlagStateMessage::kName, info, "the carrier's own flag is not at home");
    return;
  }
  m_CarryingActor = 0;
  State = FlagState::Captured;
  m_ReturnTimer = -1.0f;
  PlaceAt(m_HomePosition);
  Changed();
  if (zt_CaptureOfFlag* mode = zt_CaptureOfFlag::Instance()) mode->NoteCapture(info.senderActor, zt_CaptureOfFlag::GetOppositeTeam(FlagTeam));
  auto* c = client();
  // Only the carrier's client awards the points; otherwise one capture would count once per
  // client.
  if (c && info.senderActor == c->LocalActorNumber()) {
    zt_KillFeedMessage::SendTeamHighlightMessage(LocalName(), std::string(zt_GameTexts::CaptureTheFlag), zt_Extensions::GetPlayerTeam(c->LocalPlayer()));
    OnLocalCaptureOne();
  }
  // Home again: a newcomer needs nothing of the flag's past.
  if (c && c->IsMasterClient()) c->RemoveBufferedRpcs(networkView()->viewId());
}

// The caller has already checked that the master sent the call and that the flag is lying dropped.
void zt_FlagPoint::OnReturn() {
  m_CarryingActor = 0;
  State = FlagState::InHome;
  m_ReturnTimer = -1.0f;
  PlaceAt(m_HomePosition);
  Changed();
  auto* c = client();
  if (c && c->IsMasterClient()) c->RemoveBufferedRpcs(networkView()->viewId());
}

void zt_FlagPoint::OnDropFlag(const zt_DropFlagMessage& m, const platform::RpcInfo&) {
  if (m_CarryingActor == 0) return;  // a second drop of the same fall
  State = FlagState::Dropped;
  m_CarryingActor = 0;
  PlaceAt(m.position);
  // A negative ReturnTime becomes 0, since a negative timer would mean none and leave the flag
  // lying. With 0 the master sends it home on its next update.
  m_ReturnTimer = std::max(ReturnTime, 0.0f);
  Changed();
}

void zt_FlagPoint::OnSnapshot(const zt_FlagSnapshotMessage& m, const platform::RpcInfo&) {
  if (!awaitingSnapshot_) return;  // only a newcomer takes the master's picture over its own
  State = m.state;
  m_CarryingActor = m.carrier;
  m_ReturnTimer = m.returnTimer;
  // A flag at home uses this client's own home position, so IsHome holds exactly and doesn't
  // depend on the position sent.
  PlaceAt(m.state == FlagState::InHome || m.state == FlagState::Captured ? m_HomePosition : m.position);
  Changed();
  // Must come last, so that the held calls are applied over the snapshot and not overwritten by
  // it.
  StopWaiting();
}

void zt_FlagPoint::OnLocalCaptureOne() {
  auto* c = client();
  if (!c) return;
  if (auto* gm = zt_GameManager::Instance()) gm->SetPointFromLocalPlayer(1, GameMode::CTF);
  // 500 applies only when there is no mode object to ask.
  const int score = zt_CaptureOfFlag::Instance() ? zt_CaptureOfFlag::Instance()->ScorePerCapture : 500;
  zt_Extensions::PostScore(c->LocalPlayer(), score);
}

// --- every frame ---

void zt_FlagPoint::OnUpdate() {
  auto* c = client();
  if (!c || !c->InRoom()) return;
  // Without this limit, a snapshot that never arrives would keep the flag's calls held for as long
  // as the master stays.
  if (awaitingSnapshot_ && device().time().time - awaitingSince_ > kSnapshotWaitSeconds) StopWaiting();
  const bool master = c->IsMasterClient();
  // Runs first because it moves the flag to its carrier, and the capture, touch and marker steps
  // measure from that position.
  CheckCarrier(master);
  CheckCapture();
  CheckTouch();
  RunReturnTimer(master);
  UpdateMarker();
}

void zt_FlagPoint::CheckCarrier(bool master) {
  if (!m_CarryingActor) return;
  auto* c = client();
  const Player carrier = c->CurrentRoom().GetPlayer(m_CarryingActor);
  platform::GameObject* character = CarrierCharacter();
  if (character) {
    carrierSeen_ = true;
    PlaceAt(character->transform().position() + CarryOffset());
  }
  // Every client moves the flag along with its carrier, but only the master goes on to judge
  // whether it falls.
  if (!master) return;
  // The carrier fell, left the room, or its character went away without a death: the flag lies
  // where it was last seen.
  const bool gone = !carrier || !carrier.IsInRoom();
  const bool fallen = character && !zt_CharacterAlive(*character);
  // Without carrierSeen_, a character that hasn't appeared here yet would look removed and the
  // flag would drop right after the pickup.
  const bool removed = !character && carrierSeen_;
  // DropFlag tests dropSent_ too; testing it here also keeps the log line from repeating each
  // frame.
  if ((gone || fallen || removed) && !dropSent_) {
    device().log().Info("The " + zt_Extensions::GetTeamName(FlagTeam) + " flag drops: its carrier " +
                        (gone ? "left the room" : fallen ? "fell" : "went away") + ".");
    DropFlag();
  }
}

void zt_FlagPoint::CheckCapture() {
  auto* c = client();
  // Only the carrier's own client reports a capture, and only once until a change is applied.
  if (!m_CarryingActor || m_CarryingActor != c->LocalActorNumber() || captureSent_) return;
  platform::GameObject* character = CarrierCharacter();
  if (!character || !zt_CharacterAlive(*character)) return;
  // Only the opposing team can carry a flag, so whoever holds Team 1's flag must bring it to Team
  // 2's.
  zt_FlagPoint* own = OwnFlagOf(zt_CaptureOfFlag::GetOppositeTeam(FlagTeam));
  if (!own || own->m_CarryingActor != 0 || !own->IsHome()) return;
  if (platform::Distance(transform().position(), own->transform().position()) >= kCaptureDistance) return;
  captureSent_ = true;
  device().log().Info("Capture");
  if (platform::NetworkView* view = networkView()) view->RPC(zt_FlagStateMessage{FlagState::Captured}, platform::net::RpcTarget::AllBuffered);
}

void zt_FlagPoint::CheckTouch() {
  auto* gm = zt_GameManager::Instance();
  auto* c = client();
  platform::GameObject* me = gm ? gm->LocalPlayer.get() : nullptr;
  const bool touching = me && zt_GameManager::statics().isLocalAlive && zt_CharacterAlive(*me) &&
                        Across(me->transform().position(), transform().position()) <= kTouchRadius &&
                        std::abs(me->transform().position().y - transform().position().y) <= kTouchHeight;
  if (!touching) {
    takeSent_ = false;  // stepping in again is a new touch
    return;
  }
  // takeSent_ allows one call per touch; stepping away or an applied change opens it again.
  if (takeSent_ || !CanBePickedUpBy(zt_Extensions::GetPlayerTeam(c->LocalPlayer()))) return;
  // Once the match is finished, no new pickup is sent.
  if (auto* timer = zt_MatchTimeManager::Instance(); timer && timer->isFinish) return;
  takeSent_ = true;
  if (platform::NetworkView* view = networkView()) view->RPC(zt_FlagStateMessage{FlagState::PickUp}, platform::net::RpcTarget::AllBuffered);
}

void zt_FlagPoint::RunReturnTimer(bool master) {
  if (State != FlagState::Dropped || m_ReturnTimer < 0.0f) return;
  // Stops at 0 and never goes below, because a negative value means no timer. All clients count,
  // so one that becomes master later finds the timer at 0 and can still send the return.
  m_ReturnTimer = std::max(0.0f, m_ReturnTimer - device().time().deltaTime);
  if (m_ReturnTimer <= 0.0f && master) ReturnFlag();
}

void zt_FlagPoint::UpdateMarker() {
  auto* gm = zt_GameManager::Instance();
  // The view is taken from the local player's object, or from the room camera while there is no
  // such player.
  const platform::GameObject* camera = gm && gm->LocalPlayer ? gm->LocalPlayer.get() : gm ? gm->m_RoomCamera.get() : nullptr;
  iconShown = false;
  if (!camera) return;
  const platform::Transform& eye = camera->transform();
  const platform::Vec3 to = transform().position() + platform::Vec3(0.0f, 2.0f, 0.0f) - eye.position();
  // Leaves the marker hidden for a point beside or behind the eye, which also keeps the division
  // by local.z below away from zero.
  if (glm::dot(to, eye.forward()) <= 0.0f) return;
  // The marker's place on a 1920 x 1080 screen seen through a 60 degree view.
  const platform::Vec3 local = eye.InverseTransformDirection(to);
  // 540 / tan(30°) is about 935. A point 1 to the right and 10 ahead gets a scale of 93.5, so x is
  // about 1053.5 and y stays 540.
  const float scale = 540.0f / std::tan(glm::radians(30.0f)) / local.z;
  const float x = 960.0f + local.x * scale;
  const float y = 540.0f + local.y * scale;
  iconShown = true;
  // y grows upwards while the rectangle counts from the top, hence 1080 - y. The same point gives
  // a left edge of about 1048.5 and a top of 533.
  iconRect = glm::vec4(x - 5.0f, 1080.0f - y - 7.0f, IconSize.x + 13.0f, IconSize.y + 13.0f);
}

// --- the mode ---

zt_CaptureOfFlag* zt_CaptureOfFlag::Instance() {
  auto& state = ModeState();
  // The scene is searched only while no instance is stored, and the result may still be null.
  if (!state.instance) state.instance = platform::Ref<zt_CaptureOfFlag>(platform::Device::Current().scene().FindObjectOfType<zt_CaptureOfFlag>(true));
  return state.instance.get();
}

void zt_CaptureOfFlag::Awake() {
  zt_NetworkHelper::Awake();
  ModeState().instance = platform::Ref<zt_CaptureOfFlag>(this);
  if (isConnected()) Initialize();
}

// Keeps the first flag found for each team and ignores further ones.
void zt_CaptureOfFlag::FindFlags() {
  for (zt_FlagPoint* flag : device().scene().FindObjectsOfType<zt_FlagPoint>(true)) {
    if (flag->FlagTeam == Team::Team1 && !Team1Flag) Team1Flag = platform::Ref<zt_FlagPoint>(flag);
    if (flag->FlagTeam == Team::Team2 && !Team2Flag) Team2Flag = platform::Ref<zt_FlagPoint>(flag);
  }
}

zt_FlagPoint* zt_CaptureOfFlag::GetFlag(Team team) {
  // Searches again as long as either flag is missing, so a flag that appears later is still found.
  if (!Team1Flag || !Team2Flag) FindFlags();
  return team == Team::Team1 ? Team1Flag.get() : Team2Flag.get();
}

void zt_CaptureOfFlag::Initialize() {
  auto* gm = zt_GameManager::Instance();
  bound_ = gm && gm->IsGameMode(GameMode::CTF, this);
  ContentShown = bound_;
  if (!bound_) {
    UI.Hide();
    return;
  }
  gm->WaitForPlayers(2);
  UI.ShowUp();
  // Shows a player who joins mid-match the present score without waiting for the next change.
  RefreshScores();
}

int zt_CaptureOfFlag::CapturesGoal() const {
  auto* settings = zt_RoomSettings::Instance();
  // A room goal of 0 or less, or missing settings, falls back to CapturesToWin.
  return settings && settings->GameGoal > 0 ? settings->GameGoal : CapturesToWin;
}

void zt_CaptureOfFlag::RefreshScores() {
  auto* c = client();
  const auto room = c ? c->CurrentRoom() : platform::net::Room();
  UI.SetScores(zt_Extensions::GetRoomScore(room, Team::Team1), zt_Extensions::GetRoomScore(room, Team::Team2));
}

void zt_CaptureOfFlag::OnLocalPoint(int, Team teamToAddPoint) {
  auto* c = client();
  if (c && (teamToAddPoint == Team::Team1 || teamToAddPoint == Team::Team2)) zt_Extensions::SetTeamScore(c->CurrentRoom(), teamToAddPoint, 1);
}

void zt_CaptureOfFlag::OnRoomPropertiesUpdate(const Table& changed) {
  // A key that is present with a null value means the result was removed; an absent key means it
  // didn't change.
  if (const auto* result = changed.Find(PropertiesKeys::MatchResult); result && result->IsNull()) {
    // The result was cleared for the next match: both flags start it at home.
    captures_.clear();
    for (Team t : {Team::Team1, Team::Team2})
      if (zt_FlagPoint* flag = GetFlag(t)) flag->ResetForNewMatch();
  }
  if (!changed.Contains(PropertiesKeys::Team1Score) && !changed.Contains(PropertiesKeys::Team2Score)) return;
  RefreshScores();
  auto* c = client();
  const auto room = c->CurrentRoom();
  const int goal = CapturesGoal();
  // The goal is tested on the room's scores and not on captures seen here, so each client that
  // receives the update reaches the end by itself.
  if (zt_GoalReached(zt_Extensions::GetRoomScore(room, Team::Team1), goal) || zt_GoalReached(zt_Extensions::GetRoomScore(room, Team::Team2), goal))
    if (auto* timer = zt_MatchTimeManager::Instance()) timer->FinishRound();
}

Team zt_CaptureOfFlag::GetWinnerTeam() const {
  auto* c = client();
  return zt_HigherScoringTeam(c ? c->CurrentRoom() : platform::net::Room());
}

bool zt_CaptureOfFlag::isLocalPlayerWinner() const {
  auto* c = client();
  return c && DecideResult().IsWinner(c->LocalPlayer());
}

// Read from the room's scores at the time of the call, so the answer can change while play goes
// on.
zt_MatchResult zt_CaptureOfFlag::DecideResult() const { return zt_TeamResult(GetWinnerTeam()); }

// Shows the end without a winner's name; OnMatchResult passes the name from the result.
void zt_CaptureOfFlag::OnFinishTime(bool) { zt_ShowScoreModeEnd({}); }

void zt_CaptureOfFlag::OnMatchResult(const zt_MatchResult& result) { zt_ShowScoreModeEnd(result.winnerName); }
