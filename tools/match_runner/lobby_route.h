#pragma once
// The runner's way through the real lobby: every simulated phone starts in the lobby scene and
// connects from there; the first creates the room through the lobby's create flow with the run's
// options, the others find it in the room list and join (through its password when it is private),
// the waiting room gathers them with ready marks, the master starts, and at the end every device
// goes back to the lobby. Each device's route (lobby, waiting room, match, lobby) is recorded for
// the summary.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/device.h"
#include "platform/sim/simulation.h"
#include "tools/match_runner/match_plan.h"
#include "tools/match_runner/runner_options.h"

namespace runner {


class LobbyRoute {
 public:
  LobbyRoute(platform::Simulation& sim, const RunnerOptions& options, const MatchPlan& plan) : sim_(sim), o_(options), plan_(plan) {}

  // Adds a device to the route; call in device order.
  void Add(platform::Device& device);
  // Opens the lobby scene on device i; it connects by itself.
  void OpenLobby(int i);
  bool InLobby(int i);
  bool InWaitingRoom(int i);
  // The creator's lobby creates the room with the run's choices.
  void Create(int i);
  // True when device i listed the room and asked to join it (by the list, with the password when
  // the room is private); false while it is not listed yet.
  bool Join(int i);
  // Device i's lobby lists the room.
  bool Lists(int i);
  // Marks every non-master in the waiting room ready; true once the master sees them all ready.
  bool ReadyUp(const std::vector<int>& inRoom);
  void Start(int master);
  // Leaves through the room menu's leave button, as a player does.
  void Leave(int i);
  // The summary's "go to lobby" on every device still in the room.
  void ReturnToLobby(int i);
  // Device `requester` asks for a vote against `target`; every other player votes no.
  void RequestVote(int requester, int target);
  void VoteNo(int i);
  bool VoteOpen(int i);
  // Records where each device is now (call every step).
  void Observe();
  nlohmann::json Route(int i) const { return routes_.at(static_cast<std::size_t>(i)); }
  // True once the device went lobby, waiting room, match and back to the lobby, in that order.
  bool WentTheWholeWay(int i) const;

 private:
  std::string Stage(int i);

  platform::Simulation& sim_;
  RunnerOptions o_;
  MatchPlan plan_;
  std::vector<platform::Device*> devices_;
  std::vector<nlohmann::json> routes_;
};

}  // namespace runner
