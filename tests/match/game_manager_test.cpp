/*
 * Plays matches of one to four simulated clients and checks how zt_GameManager spawns players,
 * tracks the other actors, picks teams and spawn points, and follows the match state set by the
 * master. A typical test calls StartMatch, joins teams, and then lets sim.RunFor carry the network
 * traffic before it reads the other clients. Work that depends on the current device or client
 * goes through On(i, ...), while gm(i), ui(i), menu(i) and timer(i) reach one client's objects
 * directly. Client 0 is the master at the start, which decides whose match calls are obeyed.
 */
#include <gtest/gtest.h>

#include "match/player_character.h"
#include "match/spawn_point.h"
#include "tests/match/match_fixture.h"

namespace match_test {
namespace {

using platform::net::Value;

class ControllerTest : public MatchFixture {};

TEST_F(ControllerTest, JoiningATeamSpawnsACharacterNamedAfterItsOwnerThatEveryClientRegisters) {
  StartMatch(2, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht));
  EXPECT_TRUE(device(0).log().Contains("Game Mode: Team Death Match"));
  JoinTeam(0, 1);
  JoinTeam(1, 2);
  // Both spawns have to reach the other client before its registry is read further down.
  sim.RunFor(0.5);

  platform::GameObject* mine = gm(0)->LocalPlayer.get();
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->name(), "p0");
  EXPECT_EQ(On(0, [] { return zt_Extensions::GetPlayerTeam(platform::NetworkBridge::Current().client().LocalPlayer()); }), Team::Team1);
  EXPECT_EQ(gm(0)->LocalPlayerTeam, Team::Team1);
  EXPECT_TRUE(gm(0)->EnterInGamePlay);
  EXPECT_TRUE(On(0, [] { return zt_GameManager::statics().isLocalAlive; }));
  EXPECT_EQ(On(0, [] { return zt_GameManager::statics().LocalPlayerViewID; }), mine->GetComponent<platform::NetworkView>()->viewId());
  // Team1 characters start near a Team1 point, within its scatter and 0.55 above it.
  bool nearTeamPoint = false;
  for (auto* point : device(0).scene().FindObjectsOfType<zt_SpawnPoint>())
    if (point->m_Team == Team::Team1) {
      // Any Team1 point may have been used, so one match is enough and |= keeps an earlier hit.
      // Height is compared with the fixed 0.55 offset and the scatter only in the horizontal
      // plane, each with a small float tolerance.
      const platform::Vec3 d = mine->transform().position() - point->transform().position();
      nearTeamPoint |= std::abs(d.y - 0.55f) < 1e-4f && std::hypot(d.x, d.z) <= point->SpawnSpace + 1e-4f;
    }
  EXPECT_TRUE(nearTeamPoint);
  EXPECT_FALSE(gm(0)->m_RoomCamera->activeSelf());
  EXPECT_FALSE(ui(0)->menuShown);
  EXPECT_TRUE(menu(0)->isPlaying);
  EXPECT_FALSE(On(0, [] { return zt_CursorState::Current().visible; }));

  // The other client sees p0's character under p0's name and keeps it in its registry.
  const SceneActors* remote = gm(1)->FindActor(std::string("p0"));
  ASSERT_NE(remote, nullptr);
  EXPECT_TRUE(remote->isAlive);
  EXPECT_TRUE(remote->isRealPlayer);
  // The view id is read from client 0's copy and looked up on client 1, so it must be the same on
  // both. Lookups by view id and by network player give a transform, whereas the lookup by name
  // gives the registry entry itself.
  EXPECT_EQ(gm(1)->FindActor(mine->GetComponent<platform::NetworkView>()->viewId()), remote->transform());
  EXPECT_EQ(gm(1)->FindActor(client(0).LocalPlayer()), remote->transform());
  // Its own character is found through the local entry.
  EXPECT_EQ(gm(0)->FindActor(std::string("p0")), &gm(0)->LocalActor);
}

TEST_F(ControllerTest, ARespawnedRemoteActorKeepsOneRegistryEntry) {
  StartMatch(2, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht));
  JoinTeams({1, 2});
  // The registry of others leaves out the client's own character, so two players make one entry.
  // It must stay at one through death and respawn: the entry is marked dead, then reused for the
  // new character.
  ASSERT_EQ(gm(1)->OthersActorsInScene.size(), 1u);
  // A respawn removes the old character (the registry marks it dead) and makes a new one.
  On(0, [] { zt_GameManager::Instance()->DestroyPlayer(true); });
  sim.RunFor(0.3);
  ASSERT_EQ(gm(1)->OthersActorsInScene.size(), 1u);
  EXPECT_FALSE(gm(1)->OthersActorsInScene[0].isAlive);
  EXPECT_TRUE(gm(0)->m_RoomCamera->activeSelf());
  On(0, [] { zt_GameManager::Instance()->SpawnPlayer(Team::Team1); });
  sim.RunFor(0.3);
  ASSERT_EQ(gm(1)->OthersActorsInScene.size(), 1u);
  EXPECT_TRUE(gm(1)->OthersActorsInScene[0].isAlive);
  EXPECT_NE(gm(1)->OthersActorsInScene[0].Actor.get(), nullptr);
}

TEST_F(ControllerTest, ACharacterReplacedInOneFrameStaysAliveInTheRegistry) {
  StartMatch(2, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht));
  JoinTeams({1, 2});
  // A spawn over a living character (a round start): the new copy may be announced before the old
  // one goes; the old one's going must not mark the new one dead.
  On(0, [] { zt_GameManager::Instance()->SpawnPlayer(Team::Team1); });
  sim.RunFor(0.5);
  ASSERT_EQ(gm(1)->OthersActorsInScene.size(), 1u);
  // Both checks are needed: the entry must be alive and must also point to a character that still
  // exists, not to the one just removed.
  EXPECT_TRUE(gm(1)->OthersActorsInScene[0].isAlive);
  EXPECT_NE(gm(1)->OthersActorsInScene[0].Actor.get(), nullptr);
}

TEST_F(ControllerTest, SpawnIsRefusedWhileQueuedSpectatingOrAfterTheMatch) {
  StartMatch(1, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht));
  zt_GameManager* controller = gm(0);
  // Each block raises one obstacle and clears it before the next, so every refusal has a single
  // cause. The successful spawn at the end shows that nothing else was in the way.
  controller->spawnInQueque = true;
  EXPECT_FALSE(On(0, [&] { return controller->SpawnPlayer(Team::Team1); }));
  controller->spawnInQueque = false;
  menu(0)->SpectatorMode = true;
  EXPECT_FALSE(On(0, [&] { return controller->SpawnPlayer(Team::Team1); }));
  EXPECT_TRUE(menu(0)->WaitForSpectator);
  menu(0)->SpectatorMode = false;
  controller->GameFinish = true;
  // Switched off by hand so that the check below proves the refused spawn turns the room camera
  // back on.
  controller->m_RoomCamera->SetActive(false);
  EXPECT_FALSE(On(0, [&] { return controller->SpawnPlayer(Team::Team1); }));
  EXPECT_TRUE(controller->m_RoomCamera->activeSelf());
  EXPECT_EQ(controller->LocalPlayer.get(), nullptr);
  controller->GameFinish = false;
  EXPECT_TRUE(On(0, [&] { return controller->SpawnPlayer(Team::Team2); }));
}

TEST_F(ControllerTest, SequentialSpawnPicksStartAtTheSecondPoint) {
  StartMatch(1, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht));
  zt_GameManager* controller = gm(0);
  On(0, [&] {
    ASSERT_EQ(controller->DeltaSpawnPoint.size(), 2u);
    // The cursor moves on before it is used: from 0 to 1, then past the end of the two points back
    // to 0.
    EXPECT_EQ(controller->GetAnTeamSpawnPoint(Team::Team1, true), controller->DeltaSpawnPoint[1]);
    EXPECT_EQ(controller->GetAnTeamSpawnPoint(Team::Team1, true), controller->DeltaSpawnPoint[0]);
    // Team2 and the all-points list share one cursor.
    EXPECT_EQ(controller->GetAnTeamSpawnPoint(Team::Team2, true), controller->ReconSpawnPoint[1]);
    // The Team2 pick moved the shared cursor from 0 to 1, so this one moves it to 2 and reads the
    // third of all points.
    EXPECT_EQ(controller->GetAnTeamSpawnPoint(Team::All, true), controller->AllSpawnPoints[2]);
    // With a single point left, the step from 0 wraps straight back to 0, so both picks give the
    // same point. The list of all points is separate and keeps its 5 entries.
    controller->ReconSpawnPoint.resize(1);
    controller->currentReconSpawnPoint = 0;
    EXPECT_EQ(controller->GetAnTeamSpawnPoint(Team::Team2, true), controller->ReconSpawnPoint[0]);
    EXPECT_EQ(controller->GetAnTeamSpawnPoint(Team::Team2, true), controller->ReconSpawnPoint[0]);
    EXPECT_EQ(controller->AllSpawnPoints.size(), 5u);
  });
}

TEST_F(ControllerTest, AnEmptySpawnListIsAnErrorNotACrash) {
  StartMatch(1, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht));
  zt_GameManager* controller = gm(0);
  // Team1 draws from this list, so emptying it is enough to make the spawn fail; it must then
  // return false and leave no local player.
  controller->DeltaSpawnPoint.clear();
  EXPECT_FALSE(On(0, [&] { return controller->SpawnPlayer(Team::Team1); }));
  EXPECT_TRUE(device(0).log().Contains(platform::LogLevel::Error, "no spawn point for Team1"));
  EXPECT_EQ(controller->LocalPlayer.get(), nullptr);
}

TEST_F(ControllerTest, AutomaticTeamChoiceFillsTheSmallerTeamAndTiesGoToTeam1) {
  StartMatch(4, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht));
  // One after another, each seeing the teams the earlier ones took: 0-0, 1-0, 1-1, 2-1.
  const Team expected[] = {Team::Team1, Team::Team2, Team::Team1, Team::Team2};
  for (int i = 0; i < 4; ++i) {
    On(i, [] { zt_GameManager::Instance()->SelectTeamAutomatically(); });
    // The new team has to reach the other clients before the next one counts. Without this pause
    // the second player could still see 0-0 and also take Team1.
    sim.RunFor(0.3);
    EXPECT_EQ(gm(i)->LocalPlayerTeam, expected[i]) << "player " << i;
    EXPECT_NE(gm(i)->LocalPlayer.get(), nullptr);
  }
}

TEST_F(ControllerTest, RoomsWithAutomaticTeamsChooseForThePlayerAfterThreeSeconds) {
  StartMatch(1, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht, "ArenaSmall", true));
  EXPECT_TRUE(ui(0)->autoTeamLook);
  EXPECT_FALSE(ui(0)->menuShown);
  EXPECT_EQ(gm(0)->LocalPlayer.get(), nullptr);
  // Up to here the player has neither menu nor character; the choice and the spawn both come from
  // the timer, without any call from the test.
  sim.RunFor(3.0);
  EXPECT_FALSE(ui(0)->autoTeamLook);
  EXPECT_EQ(gm(0)->LocalPlayerTeam, Team::Team1);
  EXPECT_NE(gm(0)->LocalPlayer.get(), nullptr);
}

TEST_F(ControllerTest, PlayersFromTheWaitingRoomSpawnWithTheirTeamAfterTwoSeconds) {
  AddPlayer("p0", MatchOptions{.join = LobbyJoinMethod::WaitingRoom});
  // The waiting room gave the player its team before the map loaded.
  client(0).SetLocalPlayerProperties({{PropertiesKeys::TeamKey, Value("Team2")}});
  // Hosting comes last because the map reads the team when it starts the player. The player must
  // already exist and carry Team2 by then.
  Host(0, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht));
  EXPECT_FALSE(ui(0)->autoTeamLook);
  EXPECT_EQ(gm(0)->LocalPlayer.get(), nullptr);
  sim.RunFor(2.0);
  EXPECT_EQ(gm(0)->LocalPlayerTeam, Team::Team2);
  ASSERT_NE(gm(0)->LocalPlayer.get(), nullptr);
  EXPECT_FALSE(menu(0)->showMenu);
  EXPECT_TRUE(menu(0)->isPlaying);
}

TEST_F(ControllerTest, NewcomerGetsTheMatchStateFromTheMaster) {
  StartMatch(2, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht), MatchOptions{.countdown = false});
  sim.RunFor(2.0);
  ASSERT_EQ(gm(0)->GameMatchState, MatchState::Playing);
  AddPlayer("late", MatchOptions{.countdown = false});
  // The newcomer is the third player added, hence index 2. It joins only once the master is
  // Playing, so the state it ends up with must have been sent to it.
  Join(2);
  sim.RunFor(0.5);
  EXPECT_TRUE(device(0).log().Contains("Player connected: late"));
  EXPECT_TRUE(device(2).log().Contains("Game sync by master, match state: Playing"));
  EXPECT_EQ(gm(2)->GameMatchState, MatchState::Playing);
  client(2).LeaveRoom();
  sim.RunFor(0.5);
  EXPECT_TRUE(device(1).log().Contains("Player disconnected: late"));
}

TEST_F(ControllerTest, MasterOnlyCallsFromAnyoneElseAreIgnored) {
  StartMatch(2, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht), MatchOptions{.countdown = false});
  JoinTeams({1, 2});
  sim.RunFor(1.0);
  ASSERT_EQ(gm(0)->GameMatchState, MatchState::Playing);
  // Taken before the calls go out; after 4 seconds the clock must read 4 less. A restarted or
  // paused clock would miss that by more than the 0.1 allowed.
  const float before = timer(0)->CurrentTime;
  struct Call {
    bool onClock;
    const char* method;
    // The arguments are well formed, so the sender is the only ground for refusal: client 1 is
    // actor 2 and not the master.
    int arg;
  } const calls[] = {{false, "RPCMatchState", static_cast<int>(MatchState::Finishing)},
                     {false, "RPCSyncGame", static_cast<int>(MatchState::Waiting)},
                     {true, "RpcCountDown", 0},
                     {true, "RpcStartTime", 3}};
  for (const Call& c : calls)
    On(1, [&] {
      platform::NetworkView* view = c.onClock ? zt_MatchTimeManager::Instance()->networkView() : zt_GameManager::Instance()->networkView();
      // RpcTarget::All includes the sender, so client 1 must refuse its own calls too. That is why
      // the checks below run on both devices.
      client(1).Rpc(view->viewId(), c.method, platform::net::RpcTarget::All, {Value(c.arg)});
    });
  sim.RunFor(4.0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(gm(i)->GameMatchState, MatchState::Playing);
    for (const Call& c : calls)
      EXPECT_TRUE(device(i).log().Contains(platform::LogLevel::Warning, std::string("Refused ") + c.method + " from actor 2 on '"))
          << c.method << " on " << i;
    EXPECT_NE(ui(i)->waitingText.text, "STARTING MATCH...");
    EXPECT_NEAR(timer(i)->CurrentTime, before - 4.0f, 0.1f);
  }
}

TEST_F(ControllerTest, MalformedMatchCallsFromTheMasterAreRefusedWithALogLine) {
  StartMatch(2, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht), MatchOptions{.countdown = false});
  JoinTeams({1, 2});
  sim.RunFor(1.0);
  ASSERT_EQ(gm(1)->GameMatchState, MatchState::Playing);
  struct Call {
    bool onClock;
    const char* method;
    platform::net::ValueList args;
    // Part of the expected log text, which ties each refusal to its own fault: a wrong type, a
    // value above the range, a missing argument and a value below the range.
    const char* why;
  } const calls[] = {{false, "RPCMatchState", {Value("Finishing")}, "'state' must be"},
                     {false, "RPCSyncGame", {Value(9)}, "'state' must be within 0 .. 3, got 9"},
                     {true, "RpcCountDown", {}, "expected 1 argument, got 0"},
                     {true, "RpcStartTime", {Value(-5)}, "'wait' must be within 0 .. 3600, got -5"}};
  for (const Call& c : calls)
    On(0, [&] {
      platform::NetworkView* view = c.onClock ? zt_MatchTimeManager::Instance()->networkView() : zt_GameManager::Instance()->networkView();
      // Sent by the master, so the sender check passes and only the arguments can cause the
      // refusal.
      client(0).Rpc(view->viewId(), c.method, platform::net::RpcTarget::All, c.args);
    });
  sim.RunFor(1.0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(gm(i)->GameMatchState, MatchState::Playing);
    for (const Call& c : calls) {
      EXPECT_TRUE(device(i).log().Contains(platform::LogLevel::Warning, std::string("Refused ") + c.method + " from actor 1 on '")) << c.method << " on " << i;
      EXPECT_TRUE(device(i).log().Contains(platform::LogLevel::Warning, c.why)) << c.method << " on " << i;
    }
  }
}

TEST_F(ControllerTest, MasterChangeIsLoggedAndToldInTheChat) {
  StartMatch(3, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht), MatchOptions{.countdown = false});
  // With room for one line, the announcement has to push "older line" out. A size of 1 with the
  // new text in front shows both that the limit holds and that the oldest line goes first.
  ui(1)->maxChatLines = 1;
  ui(1)->AddChatLine("older line");
  client(0).LeaveRoom();
  sim.RunFor(0.5);
  EXPECT_TRUE(device(1).log().Contains("The old masterclient left, we have a new masterclient: p1"));
  ASSERT_EQ(ui(1)->chatLines.size(), 1u);
  EXPECT_EQ(ui(1)->chatLines.front(), "We have a new masterclient: p1");
}

TEST_F(ControllerTest, ALostConnectionGoesToTheDisconnectScene) {
  StartMatch(1, MatchRoom("TDM", 120, 50, RoundStyle::OneMacht));
  client(0).Disconnect();
  sim.RunFor(0.5);
  // Only the fixed start of the message is matched, as the cause follows it.
  EXPECT_TRUE(device(0).log().Contains("Clean up a bit after server quit, cause: "));
  EXPECT_EQ(device(0).sceneName(), "MainMenu");
}

}  // namespace
}  // namespace match_test
