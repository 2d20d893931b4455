/*
 * Runs the round clock from waiting or countdown through play to the end and the restart. Start
 * takes the master's or the follower's way in, and both lead to m_Reference, the round's start on
 * the shared clock. OnFixedUpdate derives the time left from it and calls FinishRound when it has
 * run out. The result travels separately through the room properties and may arrive before or
 * after the local end, so ApplyResult acts only once both are there. The end countdown then leads
 * to FinishGame, which shows the summary or resets the state for another round.
 */
#include "match/match_time_manager.h"

#include <cmath>

#include "match/account_link.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_finish.h"
#include "match/game_manager.h"
#include "match/game_texts.h"
#include "match/match_statistics.h"
#include "match/match_messages.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "match/room_menu.h"
#include "match/room_settings.h"
#include "match/ui_references.h"
#include "platform/core/device.h"
#include "platform/text/format_text.h"
#include "runtime/event_handler.h"

using platform::net::Table;
using platform::net::Value;

namespace {
struct TimerState {
  platform::Ref<zt_MatchTimeManager> instance;
};

// Without game data the countdown is on and, by CountDownTime, lasts 7 seconds.
bool UseCountDown() {
  zt_GameData* data = zt_GameData::Instance();
  return data ? data->useCountDownOnStart : true;
}

int CountDownTime() {
  zt_GameData* data = zt_GameData::Instance();
  return data ? data->CountDownTime : 7;
}

}  // namespace

// Awake registers the clock as well; the scene search serves callers that ask before it has run or
// after the remembered object is gone.
zt_MatchTimeManager* zt_MatchTimeManager::Instance() {
  auto& state = platform::Device::Current().State<TimerState>();
  if (!state.instance)
    state.instance = platform::Ref<zt_MatchTimeManager>(platform::Device::Current().scene().FindObjectOfType<zt_MatchTimeManager>(true));
  return state.instance.get();
}

// True implies a client that is in a room. Code behind this test, as in SetTimeState, DecideResult
// and OnFixedUpdate, uses the client without a null check and relies on that.
bool zt_MatchTimeManager::IsMaster() const {
  auto* c = client();
  return c && c->InRoom() && c->IsMasterClient();
}

double zt_MatchTimeManager::Now() const {
  auto* c = client();
  return c ? c->ServerTime() : 0.0;
}

// Starts from the RoundDuration held now, so outside a room the last known length stays in force.
float zt_MatchTimeManager::RoomDuration() const {
  auto* c = client();
  int seconds = RoundDuration;
  if (c && c->InRoom()) c->CurrentRoom().CustomProperties().Get(PropertiesKeys::TimeRoomKey).TryGetInt(seconds);
  return static_cast<float>(seconds);
}

// Writes to out only on success. With a 300 second round and the shared clock at 1000, starts from
// 580 (1000 - 300 - 120) to 1010 pass.
bool zt_MatchTimeManager::PlausibleStart(const Value& v, double& out) const {
  if (!v.IsNumber()) return false;
  const double start = v.ToDouble();
  const double now = Now();
  // The finite test is needed for NaN: both comparisons are false for it, so it would otherwise
  // pass as a start time.
  if (!std::isfinite(start) || start > now + kStartAheadSeconds || start < now - RoomDuration() - kStartOverSeconds) return false;
  out = start;
  return true;
}

// On false, out keeps its value. GetTime and OnFixedUpdate pass m_Reference straight in and ignore
// the return value, so a failed read leaves the clock on the start it had.
bool zt_MatchTimeManager::ReadStartTime(double& out) const {
  // Once a notice from the master has been accepted, its value wins over the room's stored one,
  // which another client may have overwritten since.
  if (masterStart_) {
    out = *masterStart_;
    return true;
  }
  auto* c = client();
  return c && c->InRoom() && PlausibleStart(c->CurrentRoom().CustomProperties().Get(StartTimeKey), out);
}

void zt_MatchTimeManager::WriteStartTime(double reference) {
  if (auto* c = client(); c && c->InRoom()) c->SetRoomProperties(Table{{StartTimeKey, Value(reference)}});
}

// --- lifecycle ---

void zt_MatchTimeManager::Awake() {
  platform::Device::Current().State<TimerState>().instance = platform::Ref<zt_MatchTimeManager>(this);
  // Kept because OnEnable and Start test it: a clock that is sending the device back to the menu
  // must neither subscribe nor start a round.
  connected_ = isConnected();
  if (!connected_) {
    zt_GameData* data = zt_GameData::Instance();
    device().LoadScene(data ? data->MainMenuScene : std::string("MainMenu"));
    return;
  }
  zt_NetworkHelper::Awake();
  Pause = false;
  networkView()->RegisterRpc<zt_CountDownMessage>(*this, [this](const zt_CountDownMessage& m, const platform::RpcInfo&) { RpcCountDown(m.count); });
  networkView()->RegisterRpc<zt_StartTimeMessage>(*this, [this](const zt_StartTimeMessage& m, const platform::RpcInfo&) { RpcStartTime(m.wait); });
}

void zt_MatchTimeManager::OnEnable() {
  if (!connected_) return;
  zt_NetworkHelper::OnEnable();
  auto& relay = zt_NetworkCallbacks::Instance();
  // The handlers capture this, so the three subscriptions are kept for OnDisable to remove;
  // otherwise the relay would go on calling a disabled clock.
  masterSwitched_ = relay.onMasterClientSwitched.Add([this](const platform::net::Player& p) { OnMasterSwitched(p); });
  roomProps_ = relay.onRoomPropertiesWritten.Add([this](const Table& t, const platform::net::PropertiesWriter& w) { OnRoomPropertiesChanged(t, w); });
  refused_ = relay.onPropertiesRefused.Add([this](const platform::net::PropertiesRefusal& r) {
    // The scores changed under the master's result, or an earlier one stood there: decide again
    // from the room as this client now knows it.
    if (r.targetActor == 0 && r.attempted.Contains(PropertiesKeys::MatchResult)) DecideResult();
  });
}

void zt_MatchTimeManager::OnDisable() {
  zt_NetworkHelper::OnDisable();
  auto& relay = zt_NetworkCallbacks::Instance();
  relay.onMasterClientSwitched.Remove(masterSwitched_);
  relay.onRoomPropertiesWritten.Remove(roomProps_);
  relay.onPropertiesRefused.Remove(refused_);
}

void zt_MatchTimeManager::Start() {
  if (!connected_) return;
  if (IsMaster())
    Init();
  else
    RemoteInit();
  // Comes after Init or RemoteInit because AcceptResult compares the result's start with
  // m_Reference. While that is still 0, the result of an older round would not look old and would
  // end the running round at once.
  ReadRoomResult();
}

// --- starting ---

void zt_MatchTimeManager::Init() {
  auto* gm = zt_GameManager::Instance();
  // While the room waits for players, only the text is set and no start time is written;
  // InitAfterWait can start the clock later.
  if (gm && gm->GameMatchState == MatchState::Waiting) {
    auto* c = client();
    if (auto* ui = zt_UIReferences::Instance())
      ui->SetWaitingText(platform::Format(zt_GameTexts::WaitingPlayers, c ? static_cast<int>(c->PlayerList().size()) : 0, gm->WaitingPlayersAmount));
    return;
  }
  if (UseCountDown()) {
    StartCountDown();
    return;
  }
  SetTimeState(RoomTimeState::Started, true);
  GetTime(true);
}

void zt_MatchTimeManager::RemoteInit() {
  auto* c = client();
  if (!c || !c->InRoom()) return;
  int state = 0;
  // No stored state means the master has not started anything yet. The clock then stays
  // uninitialized until a remote call or a property notice starts it.
  if (!c->CurrentRoom().CustomProperties().Get(PropertiesKeys::TimeState).TryGetInt(state)) return;
  TimeState = static_cast<RoomTimeState>(state);
  // Read before SetTimeState, which raises the match start event: its listeners then find the
  // reference and duration already set.
  if (TimeState == RoomTimeState::Started) GetTime(false);
  SetTimeState(TimeState, false);
}

void zt_MatchTimeManager::InitAfterWait() {
  if (!IsMaster()) return;
  // The start is fixed and stored before the call goes out, so GetTime(false) in StartTime finds
  // it on the master.
  GetTime(true);
  networkView()->RPC(zt_StartTimeMessage{3}, platform::net::RpcTarget::AllBuffered);
}

// Only the master asked to reset picks a new start. A master that does not reset keeps
// m_Reference, and a follower reads the master's start whatever ResetReference says. The first
// call also moves the game to Playing; later rounds skip that because Initialized stays true.
void zt_MatchTimeManager::GetTime(bool ResetReference) {
  auto* c = client();
  RoundDuration = static_cast<int>(RoomDuration());
  if (IsMaster()) {
    if (ResetReference) {
      m_Reference = Now();
      WriteStartTime(m_Reference);
    }
  } else if (c && c->InRoom()) {
    ReadStartTime(m_Reference);
  }
  if (!Initialized) {
    if (auto* gm = zt_GameManager::Instance()) gm->SetGameState(MatchState::Playing);
    Initialized = true;
  }
}

// The sync flag has effect only on the master; anyone else changes just the local state. The start
// event is raised on each call with Started, even if that was the state already, so listeners must
// cope with repeats.
void zt_MatchTimeManager::SetTimeState(RoomTimeState state, bool sync) {
  auto* c = client();
  if (sync && IsMaster()) c->SetRoomProperties(Table{{PropertiesKeys::TimeState, Value(static_cast<int>(state))}});
  TimeState = state;
  if (state == RoomTimeState::Started) zt_EventHandler::CallOnMatchStart();
}

void zt_MatchTimeManager::StartCountDown() {
  if (!IsMaster()) return;
  countDown = CountDownTime();
  SetTimeState(RoomTimeState::Countdown, true);
  // A second timer left running would decrement countDown as well and make the countdown run at
  // double speed.
  CancelInvoke("SetCountDown");
  InvokeRepeating("SetCountDown", [this] { SetCountDown(); }, 1.0, 1.0);
}

// Runs on the master only, as StartCountDown sets the timer there. From 7, the first tick after
// one second sends 6 and the seventh sends 0, which starts the round.
void zt_MatchTimeManager::SetCountDown() {
  --countDown;
  networkView()->RPC(zt_CountDownMessage{countDown}, platform::net::RpcTarget::All);
}

void zt_MatchTimeManager::RpcCountDown(int count) {
  const bool master = IsMaster();
  // The master already lowered its own countDown in SetCountDown, so it does not take the value
  // from the message.
  if (!master) countDown = count;
  auto* ui = zt_UIReferences::Instance();
  if (countDown > 0) {
    if (ui) ui->ShowCountdown(countDown);
    return;
  }
  RoundDuration = static_cast<int>(RoomDuration());
  m_Reference = Now();
  if (master) {
    CancelInvoke("SetCountDown");
    // The start goes out before the Started state, so that followers who begin their clock on the
    // state change can already have the new start.
    WriteStartTime(m_Reference);
    SetTimeState(RoomTimeState::Started, true);
  } else {
    // The master writes the start time as it ends its countdown, so what this client holds now
    // is an older round's; it keeps its own reading until the new one arrives.
    SetTimeState(RoomTimeState::Started, false);
  }
  if (!Initialized)
    if (auto* gm = zt_GameManager::Instance()) gm->SetGameState(MatchState::Playing);
  Initialized = true;
  Pause = false;
  if (ui) ui->ShowCountdown(countDown);
}

void zt_MatchTimeManager::RpcStartTime(int wait) {
  auto* gm = zt_GameManager::Instance();
  // A player without a team must not be spawned by StartTime. Its clock is started from the room
  // properties instead, in OnRoomPropertiesChanged.
  if (!gm || gm->LocalPlayerTeam == Team::None) return;
  SetTimeState(RoomTimeState::Started, IsMaster());
  if (auto* ui = zt_UIReferences::Instance()) ui->SetWaitingText("STARTING MATCH...");
  Invoke("StartTime", [this] { StartTime(); }, static_cast<double>(wait));
}

void zt_MatchTimeManager::SpawnWithCurrentTeam() {
  if (auto* gm = zt_GameManager::Instance()) gm->SpawnPlayer(zt_Extensions::GetPlayerTeam(client()->LocalPlayer()));
}

void zt_MatchTimeManager::StartTime() {
  // With a countdown, this does nothing on followers: StartCountDown returns at once for them and
  // the master's ticks lead them. Without one, the master keeps its reference and followers read
  // it.
  if (UseCountDown())
    StartCountDown();
  else
    GetTime(false);
  Pause = false;
  if (auto* ui = zt_UIReferences::Instance()) ui->HideWaitingText();
  SpawnWithCurrentTeam();
}

void zt_MatchTimeManager::RestartTime() {
  RoundDuration = static_cast<int>(RoomDuration());
  // A follower runs on its own reading only until the master's write arrives as a notice and
  // replaces it.
  m_Reference = Now();
  if (IsMaster()) WriteStartTime(m_Reference);
}

// Unlike FinishGame, this neither resets the players' match properties nor saves statistics, so
// scores carry on into the new round.
void zt_MatchTimeManager::StartNewRoundAndKeepData() {
  if (UseCountDown()) {
    StartCountDown();
  } else {
    GetTime(true);
    Pause = false;
  }
  isFinish = false;
  if (auto* menu = zt_RoomMenu::Instance()) {
    menu->isFinish = false;
    menu->isPlaying = false;
  }
  zt_RoomMenu::LockCursor(false);
  SpawnWithCurrentTeam();
}

// --- following the master ---

void zt_MatchTimeManager::OnRoomPropertiesChanged(const Table& changed, const platform::net::PropertiesWriter& writer) {
  // Handled before the role check because the master needs it too: DecideResult only writes the
  // property, and result_ is set when the notice of that write comes back.
  if (const Value* result = changed.Find(PropertiesKeys::MatchResult)) OnResultNotice(*result, writer);
  const Value* start = changed.Find(StartTimeKey);
  // The master's own write returns equal to m_Reference and is left alone; without that comparison
  // each write would trigger the next. A removed or non-numeric start fails the test and is
  // written again. Before Initialized there is no start of its own to restore.
  if (IsMaster()) {
    // The room keeps whatever was written last; a newcomer must read this clock's start.
    if (start && Initialized && !(start->IsNumber() && start->ToDouble() == m_Reference)) WriteStartTime(m_Reference);
    return;
  }
  if (!writer.wasMaster) {
    if (start || changed.Contains(PropertiesKeys::TimeState))
      device().log().Warning("Ignored the round clock written by actor " + std::to_string(writer.actor) + ", who is not the master client.");
    return;
  }
  // A new start time (a countdown ended, a match restarted) replaces whatever this client held.
  if (start) {
    double reference = 0.0;
    if (PlausibleStart(*start, reference)) {
      masterStart_ = reference;
      m_Reference = reference;
      RoundDuration = static_cast<int>(RoomDuration());
    } else {
      device().log().Warning("Ignored the master's round start " + start->ToString() + ": it is no time of this round.");
    }
  }
  // Comes after the start time because GetTime below reads masterStart_: when one notice carries
  // both keys, the new start must be stored first.
  if (const Value* v = changed.Find(PropertiesKeys::TimeState)) {
    int state = 0;
    if (v->TryGetInt(state)) TimeState = static_cast<RoomTimeState>(state);
    // A newcomer that had not picked its team when the master's start call came has no clock yet:
    // the round runs for it all the same, or it would never see the end.
    if (TimeState == RoomTimeState::Started && !Initialized) GetTime(false);
  }
}

void zt_MatchTimeManager::OnMasterSwitched(const platform::net::Player& newMaster) {
  if (!newMaster.IsLocal()) return;
  // The ticks came from the old master's timer, so a new one is needed here. It begins again from
  // the full time: if 3 was showing and the setting is 7, the next tick shows 6.
  if (TimeState == RoomTimeState::Countdown) StartCountDown();
  if (TimeState == RoomTimeState::Started && !Initialized) GetTime(false);
  // The old master may have left before it told the end or decided the result.
  if (isFinish) {
    if (auto* gm = zt_GameManager::Instance()) gm->SetGameState(MatchState::Finishing);
    if (!result_) ScheduleDecision();
  }
}

// --- the result ---

void zt_MatchTimeManager::ScheduleDecision() {
  // Keeps a single decision pending, timed from the latest request.
  CancelInvoke("DecideResult");
  Invoke("DecideResult", [this] { DecideResult(); }, kResultSettleSeconds);
}

void zt_MatchTimeManager::DecideResult() {
  auto* c = client();
  // The call arrives late, by timer or after a refused write. By then this client may have lost
  // the master role, begun another round or received a result, and in each case there is nothing
  // left to decide.
  if (!IsMaster() || !isFinish || result_) return;
  auto* gm = zt_GameManager::Instance();
  zt_MatchResult result = gm ? gm->DecideResult() : zt_MatchResult::NoWinner();
  // The start time identifies the round, so that AcceptResult can tell a late result from the
  // current one.
  result.roundStart = m_Reference;
  const platform::net::Room room = c->CurrentRoom();
  // The write holds only while these values still stand. If Team1Score was 4 when the winner was
  // chosen and is 5 when the write is checked, it is refused, and the handler set in OnEnable
  // decides again with the new score.
  Table expected;
  for (const char* key : {PropertiesKeys::MatchResult, PropertiesKeys::Team1Score, PropertiesKeys::Team2Score})
    expected.Set(key, room.CustomProperties().Get(key));
  c->SetRoomProperties(Table{{PropertiesKeys::MatchResult, result.Encode()}}, expected);
}

void zt_MatchTimeManager::OnResultNotice(const Value& value, const platform::net::PropertiesWriter& writer) {
  if (!writer.wasMaster) {
    device().log().Warning("Ignored a match result written by actor " + std::to_string(writer.actor) + ", who is not the master client.");
    // Newcomers read the room: it must hold the master's result, or none.
    if (IsMaster()) client()->SetRoomProperties(Table{{PropertiesKeys::MatchResult, result_ ? result_->Encode() : Value()}});
    return;
  }
  if (value.IsNull()) return;  // cleared for the next round, which starts here on its own
  std::string why;
  if (std::optional<zt_MatchResult> result = zt_MatchResult::Decode(value, why)) {
    AcceptResult(*result);
  } else {
    device().log().Warning("Ignored the master's match result: " + why);
  }
}

void zt_MatchTimeManager::ReadRoomResult() {
  auto* c = client();
  if (!c || !c->InRoom()) return;
  const Value& value = c->CurrentRoom().CustomProperties().Get(PropertiesKeys::MatchResult);
  if (value.IsNull()) return;
  std::string why;
  if (std::optional<zt_MatchResult> result = zt_MatchResult::Decode(value, why)) AcceptResult(*result);
}

void zt_MatchTimeManager::AcceptResult(const zt_MatchResult& result) {
  // Decided late, after this client began the next round: it is not this round's.
  if (result.roundStart < m_Reference && !isFinish) {
    device().log().Info("Ignored the result of an earlier round.");
    return;
  }
  // Stored before FinishRound, which looks at it twice: to skip scheduling a decision of its own,
  // and to apply the result at its end.
  result_ = result;
  // The master says the match is over: it is over here too, whatever this clock says.
  if (!isFinish)
    FinishRound();
  else
    ApplyResult();
}

void zt_MatchTimeManager::ApplyResult() {
  // Called both when the round ends here and when the result arrives. Whichever comes second finds
  // both conditions met, and the flag keeps a repeated notice from applying the result again.
  if (!result_ || resultApplied_ || !isFinish) return;
  resultApplied_ = true;
  if (auto* gm = zt_GameManager::Instance()) gm->OnMatchResult(*result_);
  if (roundStyle == RoundStyle::OneMacht)
    if (auto* summary = zt_GameFinish::Instance()) summary->CollectData();
}

// --- running ---

bool zt_MatchTimeManager::GetTimeServed() const { return device().time().timeSinceLevelLoad() > kStaleStartSeconds; }

void zt_MatchTimeManager::OnFixedUpdate() {
  if (!Initialized || Pause || isFinish) return;
  // For a start at 1000 and a duration of 300, a shared clock of 1290 leaves 10 seconds.
  const double remaining = m_Reference - Now() + RoundDuration;
  auto* gm = zt_GameManager::Instance();
  const bool modeEndsRounds = gm && gm->ModeEndsRoundsItself();
  if (remaining > 0.0001) {
    CurrentTime = static_cast<float>(remaining);
    // A round mode closes the room before its last round, not in the last seconds of every round.
    if (remaining <= kRoomCloseSeconds && IsMaster() && !roomClose && !modeEndsRounds) {
      roomClose = true;
      client()->SetRoomOpen(false);
      client()->SetRoomVisible(false);
    }
    return;
  }
  // A round that is over this soon after loading is taken for a leftover start time, not a real
  // end. The code below then has the master begin a new one now, while a follower keeps reading
  // until a newer start turns up.
  if (GetTimeServed()) {
    CurrentTime = 0.0f;
    // The mode calls the end itself, so the clock just rests at zero.
    if (modeEndsRounds) return;
    FinishRound();
    return;
  }
  if (IsMaster()) {
    m_Reference = Now();
    WriteStartTime(m_Reference);
  } else {
    ReadStartTime(m_Reference);
  }
}

void zt_MatchTimeManager::OnUpdate() {
  auto* ui = zt_UIReferences::Instance();
  // Exactly zero means that the clock has not run yet or is over; the text is left as it is.
  if (!ui || CurrentTime == 0.0f) return;
  // Rounded up, so that a started second still counts: 124.3 becomes 125 and shows as 02:05, and
  // 00:01 stays until the time is out.
  const int t = static_cast<int>(std::ceil(CurrentTime));
  ui->timeText.shown = true;
  // Unless someone else wrote the text since, it already says what formatting would write.
  if (t == shownSeconds_ && ui->timeText.text == shownText_) return;
  shownText_ = platform::Format("{0:00}:{1:00}", (t / 60) % 60, t % 60);
  shownSeconds_ = t;
  ui->timeText.text = shownText_;
}

// --- ending ---

void zt_MatchTimeManager::FinishRound() {
  if (!isConnected()) return;
  zt_EventHandler::OnRoundEndEvent();
  if (isFinish) return;
  // Set before the steps below: it stops OnFixedUpdate and makes a nested or repeated call return
  // above, so the end countdown is started once per round.
  isFinish = true;
  if (auto* menu = zt_RoomMenu::Instance()) menu->isFinish = true;
  // FinishGame compares this with m_Reference to see whether the master's next start has arrived.
  finishedRoundStart_ = m_Reference;
  auto* gm = zt_GameManager::Instance();
  if (gm) gm->OnGameTimeFinish(roundStyle == RoundStyle::OneMacht);
  auto* ui = zt_UIReferences::Instance();
  if (ui) {
    ui->SetEndCountdown(m_countdown);
    ui->crosshairShown = false;
  }
  CancelInvoke("FinalCountdown");
  InvokeRepeating("FinalCountdown", [this] { FinalCountdown(); }, 1.0, 1.0);
  if (gm) gm->SetGameState(MatchState::Finishing);
  // The summary and the end screen wait for the master's result, unless it is what ended the
  // round here.
  if (IsMaster() && !result_) ScheduleDecision();
  // Does nothing if the result is not here yet; AcceptResult then applies it on arrival.
  ApplyResult();
}

// Ticks once a second from 10, so FinishGame runs ten seconds after the round ended. The counter
// is refilled before that call, ready for the next round.
void zt_MatchTimeManager::FinalCountdown() {
  --m_countdown;
  if (auto* ui = zt_UIReferences::Instance()) ui->SetEndCountdown(m_countdown);
  if (m_countdown > 0) return;
  CancelInvoke("FinalCountdown");
  m_countdown = 10;
  FinishGame();
}

void zt_MatchTimeManager::FinishGame() {
  zt_RoomMenu::LockCursor(false);
  // A single match stops at its summary; the resets below are for round play only.
  if (roundStyle == RoundStyle::OneMacht) {
    if (auto* summary = zt_GameFinish::Instance()) summary->Show();
    return;
  }
  auto* c = client();
  {
    // Each round of a rounds match is saved on its own: the totals start again from zero below.
    const auto local = c->LocalPlayer();
    // Must come before ResetMatchProperties, which clears the totals read here. BeginMatch then
    // opens the next save, since SaveOnce refuses a second one for the same match.
    zt_MatchStatistics::SaveOnce({zt_Extensions::GetPlayerScore(local), zt_Extensions::GetKills(local), zt_Extensions::GetDeaths(local)});
    zt_MatchStatistics::BeginMatch();
  }
  // A result left in place would make DecideResult return early in the next round, and
  // resultApplied_ would keep the next result from being shown.
  result_.reset();
  resultApplied_ = false;
  CancelInvoke("DecideResult");
  // The master stores a new start here; a follower may still read the finished round's one, which
  // the next test detects.
  GetTime(true);
  if (!IsMaster() && m_Reference == finishedRoundStart_) {
    // The master's new start time has not arrived yet: run on this client's own reading of the
    // shared clock until it does, rather than on the finished round's start.
    m_Reference = Now();
  }
  zt_GameData* data = zt_GameData::Instance();
  zt_Extensions::ResetMatchProperties(data && data->lobbyJoinMethod == LobbyJoinMethod::DirectToMap, zt_AccountLink::CurrentTotalScore());
  isFinish = false;
  auto* gm = zt_GameManager::Instance();
  if (gm) {
    gm->GameFinish = false;
    gm->DestroyPlayer(true);
    gm->OnMatchRestart();
  }
  if (auto* menu = zt_RoomMenu::Instance()) {
    menu->isFinish = false;
    menu->isPlaying = false;
  }
  zt_RoomMenu::LockCursor(false);
  if (auto* ui = zt_UIReferences::Instance()) {
    ui->ResetRoundDisplay();
    ui->menuShown = true;
    ui->joinButtonsShown = true;
  }
  m_countdown = 10;
  // Every match closes its room in its own last seconds, not only the first one on this map.
  roomClose = false;
  // Undoes the closing done by OnFixedUpdate near the end of the round, so that players can join
  // again.
  if (IsMaster()) {
    c->SetRoomOpen(true);
    c->SetRoomVisible(true);
  }
}
