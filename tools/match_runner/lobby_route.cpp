/*
 * Drives devices through the lobby's own screens into a match and back, and keeps the list of
 * stages each one passed. An index is a device's place in devices_, and an unknown one throws
 * through at(). The methods enter the device's scope with Run and look its screens up there; where
 * a screen is absent they do nothing or return false, so callers repeat the questions between
 * simulation steps. Create, Join, ReadyUp and Start follow each other in that order. Observe fills
 * routes_ meanwhile, and WentTheWholeWay judges it at the end.
 */
#include "tools/match_runner/lobby_route.h"

#include <algorithm>

#include "assembly/device_assembly.h"
#include "lobby/kick_votation.h"
#include "lobby/lobby.h"
#include "lobby/lobby_ui.h"
#include "lobby/waiting_room.h"
#include "match/game_data.h"
#include "match/game_finish.h"
#include "match/game_manager.h"
#include "match/room_menu.h"
#include "match/ui_references.h"
#include "platform/replication/network_bridge.h"

namespace runner {
namespace {

// The lobby's scene, as the game settings of the current device name it.
std::string LobbyScene() {
  const zt_GameData* data = zt_GameData::Instance();
  // OpenLobby loads this scene and Stage compares against it, so both take the name from here. It
  // must be called within a device's scope.
  return data ? data->MainMenuScene : std::string("MainMenu");
}

}  // namespace

// Both lists grow together, so one index serves both. The device is held by pointer and has to
// outlive its use here.
void LobbyRoute::Add(platform::Device& device) {
  devices_.push_back(&device);
  routes_.push_back(nlohmann::json::array());
}

void LobbyRoute::OpenLobby(int i) {
  platform::Device& d = *devices_.at(static_cast<std::size_t>(i));
  // The nickname is set before the scene loads, since the lobby connects by itself from there.
  sim_.client(d).SetNickname(d.name());
  d.Run([&] { d.LoadSceneNow(LobbyScene()); });
}

// The network client and the loaded scene must agree; one without the other means the device is
// still on its way.
bool LobbyRoute::InLobby(int i) {
  platform::Device& d = *devices_.at(static_cast<std::size_t>(i));
  return sim_.client(d).InLobby() && d.Run([] { return zt_Lobby::Instance() != nullptr; });
}

bool LobbyRoute::InWaitingRoom(int i) {
  platform::Device& d = *devices_.at(static_cast<std::size_t>(i));
  return sim_.client(d).InRoom() && d.Run([] {
    auto* ui = zt_WaitingRoomUI::Instance();
    return ui && ui->shown;
  });
}

// Looks in the lobby's room cache, whereas Join goes by the rows on the screen.
bool LobbyRoute::Lists(int i) {
  return devices_.at(static_cast<std::size_t>(i))->Run([] {
    zt_Lobby* lobby = zt_Lobby::Instance();
    return lobby && lobby->roomCache.count("zt-match") > 0;
  });
}

void LobbyRoute::Create(int i) {
  platform::Device& d = *devices_.at(static_cast<std::size_t>(i));
  d.Run([&] {
    zt_Lobby* lobby = zt_Lobby::Instance();
    zt_LobbyUI* screen = zt_LobbyUI::Instance();
    zt_GameData* data = zt_GameData::Instance();
    // Nothing is reported when a screen is missing; the caller notices only because the creator
    // never reaches the waiting room.
    if (!lobby || !screen || !data) return;
    // The pickers, set to the run's choices as a player would turn them.
    for (std::size_t n = 0; n < lobby->GameModes.size() && lobby->GetSelectedGameMode()->gameMode != o_.mode; ++n) screen->ChangeGameMode(true);
    // The counter allows one step per scene, so a map that is not among them ends the loop after a
    // full turn instead of spinning forever.
    for (std::size_t n = 0; n < data->AllScenes.size() && lobby->GetSelectedScene()->RealSceneName != plan_.sceneName; ++n) screen->ChangeMap(true);
    // The run's size, time and goal need not be among the pickers' steps: they become the only step.
    lobby->maxPlayers = {o_.maxPlayers};
    // Each replaced list has a single entry, so its index goes back to 0; one left over from the
    // old steps could point past the end.
    lobby->players = 0;
    lobby->RoomTime = {o_.timeSeconds};
    lobby->r_Time = 0;
    lobby->MaxPing = {1000};
    lobby->CurrentMaxPing = 0;
    // This depends on the mode picker having been turned already, because the goal goes into the
    // options of the mode selected now.
    lobby->GameModes[static_cast<std::size_t>(lobby->CurrentGameMode)].GameGoalsOptions = {plan_.goal};
    lobby->CurrentGameGoal = 0;
    screen->ChangeGamePerRound(o_.roundStyle == RoundStyle::Rounds);
    screen->ChangeAutoTeamSelection(plan_.autoTeams);
    screen->ChangeWithBots(plan_.withBots);
    screen->ChangeRoomName("zt-match");
    screen->passwordField = o_.password;
    screen->CreateRoom();
  });
}

// True means that a join was asked for, not that it worked: the outcome shows later, as the
// waiting room or match on the device or as a refusal from the service.
bool LobbyRoute::Join(int i) {
  platform::Device& d = *devices_.at(static_cast<std::size_t>(i));
  return d.Run([&] {
    zt_Lobby* lobby = zt_Lobby::Instance();
    zt_LobbyUI* screen = zt_LobbyUI::Instance();
    if (!lobby || !screen) return false;
    const zt_RoomInfo* row = nullptr;
    // The loop doesn't stop at a match, so the last matching row is the one used.
    for (const auto& r : screen->roomRows)
      if (r.room.name == "zt-match" || r.room.name == lobby->justCreatedRoomName) row = &r;
    if (!row) {
      // Not listed (a closed room leaves the list): asking by name lets the service say why.
      if (!sim_.client(d).InLobby()) return false;
      platform::net::RoomInfo byName;
      byName.name = "zt-match";
      lobby->JoinRoom(byName);
      return true;
    }
    // Copied before joining, so the row stays usable even if the join changes roomRows and leaves
    // the pointer dangling.
    const zt_RoomInfo chosen = *row;
    chosen.JoinRoom();
    // The password follows JoinRoom within the same Run, with no simulation step in between.
    if (chosen.PrivateUI) screen->OnEnterPassworld(o_.password);
    return true;
  });
}

// Made to be called repeatedly: a device already marked is not marked again, and the result is the
// master's own count, which may trail behind the marks.
bool LobbyRoute::ReadyUp(const std::vector<int>& inRoom) {
  int master = -1;
  for (int i : inRoom) {
    platform::Device& d = *devices_.at(static_cast<std::size_t>(i));
    if (sim_.client(d).IsMasterClient()) {
      master = i;
      continue;
    }
    d.Run([] {
      auto* room = zt_WaitingRoom::Instance();
      if (room && !room->isLocalReady) zt_WaitingRoomUI::Instance()->SetLocalReady();
    });
  }
  if (master < 0) return false;
  platform::Device& m = *devices_.at(static_cast<std::size_t>(master));
  const std::size_t ready = m.Run([] {
    auto* room = zt_WaitingRoom::Instance();
    return room ? room->readyPlayers.size() : 0u;
  });
  // The master is skipped above, so it is added here: with four in the room, three ready players
  // suffice (3 + 1 >= 4), and a master alone passes at once.
  return ready + 1 >= inRoom.size();
}

void LobbyRoute::Start(int master) {
  devices_.at(static_cast<std::size_t>(master))->Run([] {
    if (auto* ui = zt_WaitingRoomUI::Instance()) ui->MasterStartTheGame();
  });
}

void LobbyRoute::Leave(int i) {
  devices_.at(static_cast<std::size_t>(i))->Run([] {
    if (auto* ui = zt_UIReferences::Instance()) {
      ui->LeftRoom(false);
      ui->LeftRoom(true);
    }
  });
}

void LobbyRoute::ReturnToLobby(int i) {
  devices_.at(static_cast<std::size_t>(i))->Run([] {
    // The finish screen's exit is used only while its content is shown. Otherwise, as in round
    // play, the room menu's exit is taken.
    if (auto* finish = zt_GameFinish::Instance(); finish && finish->contentShown) {
      finish->GoToLobby();
    } else if (auto* menu = zt_RoomMenu::Instance()) {
      menu->LeftOfRoom();
    }
  });
}

void LobbyRoute::RequestVote(int requester, int target) {
  platform::Device& d = *devices_.at(static_cast<std::size_t>(requester));
  // The actor number is what both clients share: it is read from the target's client, and the
  // requester's client turns it into its own player object.
  const int actor = sim_.client(*devices_.at(static_cast<std::size_t>(target))).LocalActorNumber();
  d.Run([&] {
    if (auto* vote = zt_KickVotation::Instance()) vote->RequestKick(platform::NetworkBridge::Current().client().GetPlayer(actor));
  });
}

void LobbyRoute::VoteNo(int i) {
  devices_.at(static_cast<std::size_t>(i))->Run([] {
    if (auto* vote = zt_KickVotation::Instance()) vote->SendVote(false);
  });
}

bool LobbyRoute::VoteOpen(int i) {
  return devices_.at(static_cast<std::size_t>(i))->Run([] {
    auto* vote = zt_KickVotation::Instance();
    return vote && vote->IsOpen;
  });
}

// An empty result means neither a lobby nor a match was found, as can happen between scenes;
// Observe skips it.
std::string LobbyRoute::Stage(int i) {
  platform::Device& d = *devices_.at(static_cast<std::size_t>(i));
  // Read after every step: the lobby is looked for only in its own scene, since a scene without
  // one would be searched through, object by object, on every look.
  const bool lobbyScene = d.Run([&] { return d.sceneName() == LobbyScene(); });
  if (lobbyScene && d.Run([] { return zt_Lobby::Instance() != nullptr; })) return InWaitingRoom(i) ? "waiting room" : "lobby";
  if (d.Run([] { return zt_GameManager::Instance() != nullptr; })) return "match";
  return {};
}

// Only a change is appended, so 500 steps in the lobby add one entry. A stage that begins and ends
// between two calls is missed.
void LobbyRoute::Observe() {
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    const std::string stage = Stage(static_cast<int>(i));
    if (stage.empty()) continue;
    auto& route = routes_[i];
    if (route.empty() || route.back() != stage) route.push_back(stage);
  }
}

// The stages must appear in order, but others may lie between them: lobby, waiting room, lobby,
// waiting room, match, lobby still counts, since `next` advances only on the stage it awaits.
bool LobbyRoute::WentTheWholeWay(int i) const {
  static const std::vector<std::string> kWay{"lobby", "waiting room", "match", "lobby"};
  std::size_t next = 0;
  const auto& route = routes_.at(static_cast<std::size_t>(i));
  for (const auto& stage : route)
    if (next < kWay.size() && stage == kWay[next]) ++next;
  // A late joiner goes from the lobby straight to the match.
  if (next == kWay.size()) return true;
  std::size_t late = 0;
  static const std::vector<std::string> kLateWay{"lobby", "match", "lobby"};
  for (const auto& stage : route)
    if (late < kLateWay.size() && stage == kLateWay[late]) ++late;
  // The last stage must be the lobby too, so lobby, match, lobby, match fails. Testing `late`
  // first keeps back() from running on an empty route.
  return late == kLateWay.size() && route.back() == "lobby";
}

}  // namespace runner
