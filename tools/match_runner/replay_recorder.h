#pragma once
// Records a match for the replay page: the map as its file lays it out, and, at a fixed rate, what
// the master client sees of the room (it runs the bots and hears every player, so it sees the room
// best): where every live player and bot stands and faces, who fired, the kill feed, the
// scoreboard, the round clock and what happened to the match. Only the master's own view is read;
// nothing is sent or changed, so a recorded match plays as it would unrecorded.
//
// The document (version 1) the page reads; times are simulated seconds, positions metres on the
// ground plane (x right, z forward, seen from above), yaw degrees clockwise from +z:
//   match    {mode, map, show_name, seed, goal, time, players, bots, round_style}
//   teams    one entry per team code (0 None, 1 Team1, 2 Team2, 3 All): {name, colour}
//   map      {bounds [minX, minZ, maxX, maxZ], boxes [{name, top, corners}], spawns [[team, x, z, yaw]],
//            flags [[team, x, z]], points [[name, x, z, radius]], sites [[name, x, z, radius]],
//            ladders [[x, z, yaw, height]], jumps [[x, z, radius]], damage [{kind, top, corners}],
//            kits [[type, x, z]], cover [[x, z]], gun_order [weapon names of gun race]}
//   actors   [{name, bot}]: an actor's index is its id in the frames and shots
//   frames   [[t, clock, id, x, z, yaw, team, id, x, z, yaw, team, ...]]: the live actors at t and
//            the round's remaining seconds
//   shots    [[t, id, fromX, fromZ, toX, toZ]]: the actor fired, once or more, since the last
//            frame, along its facing to the first thing that line meets
//   kills    [[t, killer, victim, weapon, headshot, victimX, victimZ, killerX, killerZ]]: names as the
//            feed shows them; a position is null when that actor was not seen
//   events   [[t, kind, text]]: state, round_end, join, leave, master, feed, gun (gun race steps)
//   scores   [[t, {team_scores, players, bots}]]: the scoreboard whenever it changed, rows as in the
//            runner's summary
//   start, end   the first and the last frame's time
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/device.h"
#include "platform/core/object_ref.h"
#include "tools/match_runner/device_setup.h"
#include "tools/match_runner/match_plan.h"
#include "tools/match_runner/runner_options.h"

class zt_KillFeedUI;
namespace platform {
class Simulation;
}  // namespace platform

namespace runner {

class ReplayRecorder {
 public:
  static constexpr double kSamplesPerSecond = 10.0;

  ReplayRecorder(const RunnerOptions& options, const MatchPlan& plan);

  // Called after every simulation step; takes a frame when one is due.
  void Observe(platform::Simulation& sim);
  // Takes the last frame, as the run stops, and hands over the document.
  nlohmann::json Finish(platform::Simulation& sim);

 private:
  struct Actor {
    std::string name;
    bool bot = false;
    platform::Ref<platform::GameObject> object;  // the character last seen under this name
    int shots = 0;                               // its shot counter when last read
    bool seen = false;
    double x = 0.0, z = 0.0;                     // where it was last seen alive
  };

  void Sample(platform::Simulation& sim);
  platform::Device* Master(platform::Simulation& sim) const;
  void ReadMap(platform::Device& device);
  void ReadActors(platform::Device& device, nlohmann::json& frame);
  void ReadKillFeed(platform::Device& device);
  void ReadRoom(platform::Device& device);
  void ReadScores(platform::Device& device);
  int ActorId(const std::string& name, bool bot);
  void Event(const std::string& kind, const std::string& text);

  RunnerOptions options_;
  MatchPlan plan_;
  double now_ = 0.0;
  double nextSample_ = 0.0;
  bool started_ = false;
  nlohmann::json doc_;
  std::vector<Actor> actors_;
  std::map<std::string, int> ids_;
  // What the master showed when last read.
  platform::Device* master_ = nullptr;
  std::vector<platform::Ref<zt_KillFeedUI>> feedSeen_;
  std::set<std::string> players_;
  ArrivalWatcher arrivals_;
  std::optional<int> matchState_;
  bool endShown_ = false;
  std::string scoreKey_;
  nlohmann::json lastScores_;
  double lastFrame_ = -1.0;
};

}  // namespace runner
