/*
 * Runs a room's vote to kick a player, and lets a client remove itself when it stays idle or its
 * ping stays too high. The request, the votes and the end of a vote go to all clients as RPCs, and
 * each client builds its own copy of the tally from them. Only the master client turns a majority
 * or the time limit into an end message; the others wait for it, or close when the target leaves.
 * The window only displays what the vote object tells it. The idle and ping checks are separate
 * components that share no state with the vote.
 */
#include "lobby/kick_votation.h"

#include <algorithm>

#include "lobby/lobby_messages.h"
#include "match/game_data.h"
#include "match/game_texts.h"
#include "match/network_callbacks.h"
#include "match/network_facade.h"
#include "match/ui_references.h"
#include "platform/core/device.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/replication/network_bridge.h"
#include "platform/text/format_text.h"

namespace {

struct VoteStatics {
  platform::Ref<zt_KickVotation> instance;
};

platform::net::NetworkClient* Client() {
  auto* bridge = platform::NetworkBridge::Find(platform::Device::Current());
  return bridge ? &bridge->client() : nullptr;
}

// Gives an empty name when the client is outside a room or the actor is no longer in it.
std::string NameOf(int actor) {
  auto* c = Client();
  if (!c || !c->InRoom()) return {};
  const auto p = c->GetPlayer(actor);
  return p.IsValid() ? p.NickName() : std::string();
}

}  // namespace

// The reference is kept per device, not per process. Awake normally fills it; the scene search
// covers a call that comes before that or after the held object is gone.
zt_KickVotation* zt_KickVotation::Instance() {
  auto& s = platform::Device::Current().State<VoteStatics>();
  if (!s.instance) s.instance = platform::Ref<zt_KickVotation>(platform::Device::Current().scene().FindObjectOfType<zt_KickVotation>(true));
  return s.instance.get();
}

zt_KickVotationUI* zt_KickVotation::ui() const { return GetComponent<zt_KickVotationUI>(); }

void zt_KickVotation::Awake() {
  zt_NetworkHelper::Awake();
  platform::Device::Current().State<VoteStatics>().instance = platform::Ref<zt_KickVotation>(this);
  if (auto* u = ui()) u->Hide();
  // Without a view nothing below is registered, and both unsubscribe functions stay empty, which
  // is why OnDestroy tests them before calling.
  auto* view = networkView();
  if (!view) return;
  view->RegisterRpc<zt_RequestKickMessage>(*this, [this](const zt_RequestKickMessage& m, const platform::RpcInfo& info) { OnRequest(m.target, info.senderActor); });
  view->RegisterRpc<zt_ReceiveVoteMessage>(*this, [this](const zt_ReceiveVoteMessage& m, const platform::RpcInfo& info) { OnVote(m.yes, m.target, info.senderActor); });
  view->RegisterRpc<zt_EndVotationMessage>(*this, [this](const zt_EndVotationMessage& m, const platform::RpcInfo&) { OnEnd(m.kicked, m.target); });
  auto& relay = zt_NetworkCallbacks::Instance();
  const auto left = relay.onPlayerLeftRoom.Add([this](const Player& p) { OnPlayerLeft(p); });
  unsubscribeLeft_ = [&relay, left] { relay.onPlayerLeftRoom.Remove(left); };
  const auto master = relay.onMasterClientSwitched.Add([this](const Player&) {
    // The new master decides from here on, the time limit included.
    auto* c = client();
    // Each client has kept openedAt_ and the votes, so a new master can carry on: 12 seconds into
    // a vote it waits kVoteSeconds minus 12, and never less than zero. Votes are counted at once
    // because a majority may already stand without an end having been sent.
    if (!IsOpen || !c || !c->IsMasterClient()) return;
    ScheduleTimeout(std::max(0.0, openedAt_ + kVoteSeconds - device().time().time));
    CountVotes();
  });
  unsubscribeMaster_ = [&relay, master] { relay.onMasterClientSwitched.Remove(master); };
}

// The subscribed callbacks capture this object, so they must be removed before it goes away.
void zt_KickVotation::OnDestroy() {
  if (unsubscribeLeft_) unsubscribeLeft_();
  if (unsubscribeMaster_) unsubscribeMaster_();
  auto& s = platform::Device::Current().State<VoteStatics>();
  // Clears the shared reference only if it still names this object, so that a successor which has
  // already registered itself is kept.
  if (s.instance.get() == this) s.instance = {};
  zt_NetworkHelper::OnDestroy();
}

void zt_KickVotation::ResetVotation() {
  YesCount = 0;
  NoCount = 0;
  isAgainMy = false;
  Voted = false;
  votes.clear();
}

// Only asks for a vote; no state changes here. The requester opens its vote in OnRequest like
// everyone else. Three players are needed because with two there is one voter, half rounds down to
// 0, and a single yes would decide.
void zt_KickVotation::RequestKick(const Player& player) {
  auto* c = client();
  if (!player.IsValid() || IsOpen || !c || !c->InRoom()) return;
  if (c->CurrentRoom().PlayerCount() < 3) {
    device().log().Info("there are not enough players.");
    return;
  }
  if (player.IsLocal()) {
    device().log().Info("You can not send a vote for yourself.");
    return;
  }
  networkView()->RPC(zt_RequestKickMessage{player.ActorNumber()}, platform::net::RpcTarget::All);
}

// The first valid request opens the vote, and further ones are ignored until it closes.
void zt_KickVotation::OnRequest(int target, int sender) {
  auto* c = client();
  if (IsOpen || !c || !c->InRoom()) return;
  if (!c->GetPlayer(target).IsValid() || !c->GetPlayer(sender).IsValid() || target == sender) return;
  // The reset must come first: it clears isAgainMy, which is set below, and the old votes, which
  // Recount would otherwise count again.
  ResetVotation();
  TargetPlayer = target;
  Recount();
  isAgainMy = target == c->LocalActorNumber();
  openedAt_ = device().time().time;
  IsOpen = true;
  if (auto* u = ui()) u->OpenVotatation(NameOf(target), NameOf(sender), isAgainMy);
  if (c->IsMasterClient()) ScheduleTimeout(kVoteSeconds);
}

// Replaces a timeout that is already pending. Mastership is tested again when it fires, since it
// may have moved in the meantime; running out of time ends the vote as not kicked.
void zt_KickVotation::ScheduleTimeout(double seconds) {
  CancelInvoke("VoteTimeout");
  Invoke("VoteTimeout", [this] {
    auto* c = client();
    if (IsOpen && c && c->IsMasterClient()) networkView()->RPC(zt_EndVotationMessage{false, TargetPlayer}, platform::net::RpcTarget::All);
  }, seconds);
}

void zt_KickVotation::Update() {
  if (!IsOpen || isAgainMy || Voted || TargetPlayer == 0) return;
  platform::Input& input = platform::Input::Of(device());
  if (input.GetKeyDown(YesKey))
    SendVote(true);
  else if (input.GetKeyDown(NoKey))
    SendVote(false);
}

void zt_KickVotation::SendVote(bool yes) {
  if (!IsOpen || isAgainMy || Voted || TargetPlayer == 0) return;
  // Set before sending, so a second key press cannot send another vote. The tally itself changes
  // only in OnVote.
  Voted = true;
  networkView()->RPC(zt_ReceiveVoteMessage{yes, TargetPlayer}, platform::net::RpcTarget::All);
  if (auto* u = ui()) u->OnSendLocalVote(yes);
}

void zt_KickVotation::OnVote(bool yes, int target, int voter) {
  auto* c = client();
  // A vote counts once, from a player in the room other than the target, for the vote that runs.
  if (!IsOpen || target != TargetPlayer || voter == TargetPlayer || !c || !c->GetPlayer(voter).IsValid() || votes.count(voter)) return;
  votes[voter] = yes;
  Recount();
  if (auto* u = ui()) u->OnReceiveVote(YesCount, NoCount);
  if (c->IsMasterClient()) CountVotes();
}

// Rebuilds the totals from the vote map instead of adjusting them, so they stay right when a
// leaver's vote is erased. The target has no vote: five players give AllVoters 4.
void zt_KickVotation::Recount() {
  auto* c = client();
  YesCount = 0;
  NoCount = 0;
  for (const auto& [voter, yes] : votes) (yes ? YesCount : NoCount)++;
  AllVoters = c && c->InRoom() ? std::max(0, c->CurrentRoom().PlayerCount() - 1) : 0;
}

// Needs more than half of all who may vote, not of those who did. With 4 voters half is 2, so 3
// equal votes decide, while 2 against 2 stays open until someone leaves or time runs out.
void zt_KickVotation::CountVotes() {
  auto* c = client();
  if (!IsOpen || !c || !c->IsMasterClient()) return;
  const int half = AllVoters / 2;
  if (YesCount > half) {
    // The kick comes while TargetPlayer still names the player; closing the vote sets it to 0.
    zt_NetworkFacade::KickPlayer(c->GetPlayer(TargetPlayer));
    networkView()->RPC(zt_EndVotationMessage{true, TargetPlayer}, platform::net::RpcTarget::All);
  } else if (NoCount > half) {
    networkView()->RPC(zt_EndVotationMessage{false, TargetPlayer}, platform::net::RpcTarget::All);
  }
}

void zt_KickVotation::OnEnd(bool kicked, int target) {
  // A close for a vote that is not the running one (a late copy) changes nothing.
  if (!IsOpen || target != TargetPlayer) return;
  Close(kicked);
}

void zt_KickVotation::Close(bool kicked) {
  CancelInvoke("VoteTimeout");
  IsOpen = false;
  Voted = true;
  if (auto* u = ui()) u->OnFinish(kicked);
  TargetPlayer = 0;
  votes.clear();
}

void zt_KickVotation::OnPlayerLeft(const Player& player) {
  if (!IsOpen) return;
  // A target who leaves counts as kicked, whatever the reason. An end message that arrives
  // afterwards finds the vote closed and is dropped by OnEnd.
  if (player.ActorNumber() == TargetPlayer) {
    // Every client closes on its own: the room's order brings the leave to all of them.
    Close(true);
    return;
  }
  // A departure can decide the vote by lowering the threshold: with 2 yes out of 4 voters nothing
  // happens, but when a non-voter leaves, 3 remain, half becomes 1 and the 2 yes votes win.
  votes.erase(player.ActorNumber());
  Recount();
  if (auto* u = ui()) u->OnReceiveVote(YesCount, NoCount);
  CountVotes();
}

// --- the window ---

void zt_KickVotationUI::RequestVotation() {
  auto* references = zt_UIReferences::Instance();
  auto* votation = zt_KickVotation::Instance();
  auto* c = Client();
  if (!references || !votation || !c || !c->InRoom() || references->PlayerPopUp == 0) return;
  votation->RequestKick(c->GetPlayer(references->PlayerPopUp));
  references->scoreboardPopUpShown = false;
}

void zt_KickVotationUI::OpenVotatation(const std::string& target, const std::string& requester, bool isTarget) {
  // A hide still pending from the previous vote would otherwise close this new window.
  CancelInvoke("Hide");
  // Kept for OnFinish, which may run after the target has left and can no longer be looked up by
  // name.
  CacheTargetName = target;
  TitleText = platform::Format(zt_GameTexts::VoteBy, requester);
  VotingText = platform::Format(zt_GameTexts::KickQuestion, target);
  YesText = "0";
  NoText = "0";
  VoteConfirmation.clear();
  KeyInfoUI = !isTarget;
  Window = true;
}

void zt_KickVotationUI::OnSendLocalVote(bool yes) {
  KeyInfoUI = false;
  VoteConfirmation = platform::Format(zt_GameTexts::YouVote, yes ? "<color=green>YES</color>" : "<color=red>NO</color>");
}

void zt_KickVotationUI::OnReceiveVote(int yes, int no) {
  YesText = std::to_string(yes);
  NoText = std::to_string(no);
}

void zt_KickVotationUI::OnFinish(bool kicked) {
  VotingText = platform::Format(kicked ? zt_GameTexts::KickConfirmation : zt_GameTexts::KickFailed, CacheTargetName);
  KeyInfoUI = false;
  Invoke("Hide", [this] { Hide(); }, kHideDelay);
}

void zt_KickVotationUI::Hide() { Window = false; }

// --- idle kick ---

void zt_AFK::Awake() {
  zt_GameData* data = zt_GameData::Instance();
  if (data) AFKTimeLimit = data->AFKTimeLimit;
  lastInput = device().time().time;
  oldMousePosition = platform::Input::Of(device()).mousePosition();
  // Also switches the check off when there is no game data to read the limit from.
  if (!data || !data->DetectAFK) SetEnabled(false);
}

// Idle time is measured from lastInput. With a limit of 60 seconds, Watching starts after 30, the
// countdown shows after 50 and the client leaves after 60.
void zt_AFK::Update() {
  const double t = device().time().time;
  platform::Input& input = platform::Input::Of(device());
  auto* c = Client();
  const platform::Vec2 mouse = input.mousePosition();
  // Being outside a room counts as activity, so the idle time starts afresh on joining.
  bool active = !c || !c->InRoom() || input.anyKey() || !input.touches().empty();
  if (!active) {
    const platform::Vec2 d = mouse - oldMousePosition;
    active = d.x * d.x + d.y * d.y >= 1e-10f;
  }
  if (active) {
    lastInput = t;
    if (Watching) {
      AFKTextShown = false;
      Watching = false;
    }
  } else if (t - lastInput > AFKTimeLimit * 0.5) {
    Watching = true;
  }
  oldMousePosition = mouse;
  const double left = AFKTimeLimit - (t - lastInput);
  if (lastInput + AFKTimeLimit - 10.0 < t && left >= 0.0) {
    AFKTextShown = true;
    AFKText = platform::Format(zt_GameTexts::AFKWarning, platform::Format("{0:0.00}", left));
  }
  // Leaving makes this happen once, though the condition stays true in later frames.
  if (lastInput + AFKTimeLimit < t && !Leaving) {
    input.SetCursorLocked(false);
    zt_NetworkFacade::Instance().hasAFKKick = true;
    LeaveMatch();
    Leaving = true;
  }
}

// While connected it only leaves the room and loads no scene itself; the menu is loaded directly
// only when there is no connection.
void zt_AFK::LeaveMatch() {
  auto* c = Client();
  if (c && c->IsConnected()) {
    if (c->InRoom()) c->LeaveRoom();
    return;
  }
  zt_GameData* data = zt_GameData::Instance();
  device().LoadScene(data ? data->MainMenuScene : std::string("MainMenu"));
}

// --- ping kick ---

void zt_PingKick::Awake() {
  auto* c = Client();
  if (c && c->InRoom()) c->CurrentRoom().CustomProperties().Get(PropertiesKeys::MaxPing).TryGetInt(MaxRoomPing);
}

void zt_PingKick::OnEnable() {
  // A limit below 1 means no ping check at all.
  if (MaxRoomPing >= 1) InvokeRepeating("CheckPing", [this] { CheckPing(); }, kCheckEvery, kCheckEvery);
}

// A kick needs the ping to be at or above the limit at each check for kKickAfter seconds. With a
// limit of 200, a reading of 200 starts the delay and a later 199 cancels it; further high
// readings do not restart it.
void zt_PingKick::CheckPing() {
  auto* c = Client();
  if (!c || !c->InRoom()) return;
  if (c->RoundTripTimeMs() < MaxRoomPing) {
    PingUI = false;
    if (startKickingByPing) {
      CancelInvoke("StartPingKick");
      startKickingByPing = false;
    }
    return;
  }
  PingUI = true;
  if (!startKickingByPing) {
    Invoke("StartPingKick", [this] { StartPingKick(); }, kKickAfter);
    startKickingByPing = true;
  }
}

void zt_PingKick::StartPingKick() {
  zt_NetworkFacade::Instance().OnPingKick();
  if (auto* c = Client(); c && c->InRoom()) c->LeaveRoom();
}
