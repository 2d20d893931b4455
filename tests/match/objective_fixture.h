#pragma once
// Objective matches on the map that carries flags and control points: devices with health and
// replication, so each device's copy of another player's character follows it and a character can
// fall. Nothing moves a character but the test, which places it where it should stand.
#include <gtest/gtest.h>

#include <string>

#include "combat/player_health_manager.h"
#include "match/capture_of_flag.h"
#include "match/cover_point.h"
#include "match/extensions_modes.h"
#include "tests/match/match_fixture.h"

namespace match_test {

inline MatchOptions ObjectiveOptions() {
  MatchOptions o;
  o.countdown = false;
  o.parts = zt_DeviceAssembly::Contents{.combat = true, .replication = true};
  return o;
}

class ObjectiveTest : public MatchFixture {
 protected:
  // Players on the given team ids (1 or 2, 0 for none), the round clock running.
  void Play(const std::string& mode, const std::vector<int>& teams, int goal = 0) {
    StartMatch(static_cast<int>(teams.size()), MatchRoom(mode, 600, goal > 0 ? goal : mode == "CP" ? 200 : 3, RoundStyle::OneMacht, "Outpost"),
               ObjectiveOptions());
    for (std::size_t i = 0; i < teams.size(); ++i)
      if (teams[i] != 0) JoinTeam(static_cast<int>(i), teams[i]);
    sim.RunFor(0.5);
    ASSERT_TRUE(sim.RunUntil([&] {
      for (std::size_t i = 0; i < teams.size(); ++i)
        if (!ClockRunning(static_cast<int>(i))) return false;
      return true;
    }, 15.0));
    // The clock's start respawns everyone after its short wait; then the spawn protection runs out.
    sim.RunFor(3.5);
    ASSERT_TRUE(sim.RunUntil([&] { return !AnyProtected(); }, 10.0)) << "still protected after its spawn";
  }
  bool AnyProtected() {
    for (std::size_t i = 0; i < devices.size(); ++i) {
      platform::GameObject* own = Own(static_cast<int>(i));
      if (own && On(static_cast<int>(i), [&] { return own->GetComponent<zt_PlayerHealthManager>()->isProtectionEnable(); })) return true;
    }
    return false;
  }
  // A late player joins and takes a team.
  void JoinLate(const std::string& nickname, int team) {
    AddPlayer(nickname, ObjectiveOptions());
    const int i = static_cast<int>(devices.size()) - 1;
    Join(i);
    if (team != 0) JoinTeam(i, team);
    sim.RunFor(0.5);
    ASSERT_TRUE(sim.RunUntil([&] { return !AnyProtected(); }, 10.0));
  }

  platform::GameObject* Own(int i) { return gm(i)->LocalPlayer.get(); }
  int Actor(int i) { return client(i).LocalActorNumber(); }
  void Place(int i, const platform::Vec3& position) {
    On(i, [&] {
      ASSERT_NE(Own(i), nullptr) << "device " << i << " has no character";
      Own(i)->transform().SetPosition(position);
    });
  }
  void Fall(int i) {
    On(i, [&] { Own(i)->GetComponent<zt_PlayerHealthManager>()->Suicide(); });
  }
  // Device i's copy of the flag of `team`.
  zt_FlagPoint* Flag(int i, Team team) {
    return On(i, [&] { return zt_CaptureOfFlag::Instance() ? zt_CaptureOfFlag::Instance()->GetFlag(team) : nullptr; });
  }
  zt_CaptureOfFlag* Ctf(int i) { return On(i, [] { return zt_CaptureOfFlag::Instance(); }); }
  zt_CoverPoint* Cp(int i) { return On(i, [] { return zt_CoverPoint::Instance(); }); }
  int RoomScore(int i, Team t) { return zt_Extensions::GetRoomScore(client(i).CurrentRoom(), t); }
  int PlayerScore(int i, int of) { return zt_Extensions::GetPlayerScore(client(i).CurrentRoom().GetPlayer(Actor(of))); }
  int Lines(int i, const std::string& text) {
    int n = 0;
    for (const auto& line : device(i).log().Lines())
      if (line.text == text) ++n;
    return n;
  }
  void Weather(double latency, double jitter = 0.0, double loss = 0.0) {
    SetWeather(platform::net::LinkWeather{.latency = latency, .jitter = jitter, .loss = loss});
  }
};

// Where things are on the map: the flags' homes, and a place away from everything.
inline const platform::Vec3 kTeam1FlagHome{0.0f, 0.0f, -54.0f};
inline const platform::Vec3 kTeam2FlagHome{0.0f, 0.0f, 54.0f};
inline const platform::Vec3 kStanding{0.0f, 1.0f, 0.0f};
inline platform::Vec3 StandAt(const platform::Vec3& p) { return p + kStanding; }

}  // namespace match_test
