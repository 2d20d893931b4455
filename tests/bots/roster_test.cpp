// The bot roster across devices: filling the room, players displacing bots, the statistics a
// newcomer receives, and the master handing over.
#include "match/bot_link.h"
#include "match/game_texts.h"
#include "tests/bots/bots_fixture.h"

namespace {

using bots_test::BotOptions;
using bots_test::BotRoom;

class RosterTest : public bots_test::BotsFixture {};

TEST_F(RosterTest, ATeamRoomForEightStartsWithFourBotsPerTeamAndFourPlacesPerTeam) {
  AddPlayer("p0", BotOptions());
  Host(0, BotRoom("TDM"));
  sim.RunFor(0.5);
  zt_AIMananger* m = roster(0);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->BotsActive);
  EXPECT_EQ(m->NumberOfBots, 8);
  EXPECT_EQ(m->AllBots.size(), 8u);
  EXPECT_EQ(CountTeam(m->BotsStatistics, Team::Team1), 4);
  EXPECT_EQ(CountTeam(m->BotsStatistics, Team::Team2), 4);
  ASSERT_EQ(m->Team1PlayersSlots.size(), 4u);
  ASSERT_EQ(m->Team2PlayersSlots.size(), 4u);
  for (const auto* slots : {&m->Team1PlayersSlots, &m->Team2PlayersSlots})
    for (const PlayersSlots& s : *slots) {
      EXPECT_TRUE(s.Player.empty());
      EXPECT_FALSE(s.Bot.empty());
    }
  // Every bot object carries its name and team, and the actor registry knows it as a bot.
  for (zt_AIShooterAgent* bot : LiveBots(0)) {
    const BotsStats* stat = m->FindStat(bot->AIName());
    ASSERT_NE(stat, nullptr) << bot->AIName();
    EXPECT_EQ(stat->ViewID, bot->ViewID());
    EXPECT_EQ(stat->Team, bot->AITeam);
    EXPECT_EQ(bot->gameObject().name(), bot->AIName());
    const SceneActors* actor = gm(0)->FindActor(bot->AIName());
    ASSERT_NE(actor, nullptr);
    EXPECT_FALSE(actor->isRealPlayer);
  }
  // Blue bots for team one, red for team two.
  for (zt_AIShooterAgent* bot : LiveBots(0)) EXPECT_EQ(bot->AITeam == Team::Team1, bot->transform().position().x < 0.0f) << bot->AIName();
}

TEST_F(RosterTest, FreeForAllForSixSpawnsSixBotsWithDifferentNamesFromThePool) {
  AddPlayer("p0", BotOptions());
  client(0).CreateRoom("room", platform::net::RoomOptions{.maxPlayers = 6, .customProperties = BotRoom("FFA")});
  ASSERT_TRUE(sim.RunUntil([&] { return InMap(0); }, 5.0));
  sim.RunFor(0.5);
  zt_AIMananger* m = roster(0);
  ASSERT_EQ(m->BotsStatistics.size(), 6u);
  const auto names = Names(m->BotsStatistics);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 6u);
  for (const BotsStats& s : m->BotsStatistics) {
    EXPECT_EQ(s.Team, Team::None);
    EXPECT_NE(std::find(zt_GameTexts::RandomNames.begin(), zt_GameTexts::RandomNames.end(), s.Name), zt_GameTexts::RandomNames.end());
    EXPECT_EQ(std::find(m->BotsNames.begin(), m->BotsNames.end(), s.Name), m->BotsNames.end()) << "drawn names leave the pool";
  }
  EXPECT_TRUE(m->Team1PlayersSlots.empty());
}

TEST_F(RosterTest, WithoutBotsNoBotSpawnsAndThePlacesStayEmpty) {
  AddPlayer("p0", BotOptions());
  auto room = BotRoom("TDM");
  room.Set(PropertiesKeys::WithBotsKey, platform::net::Value(false));
  Host(0, room);
  sim.RunFor(0.5);
  zt_AIMananger* m = roster(0);
  EXPECT_FALSE(m->BotsActive);
  EXPECT_TRUE(m->BotsStatistics.empty());
  EXPECT_TRUE(LiveBots(0).empty());
  for (const PlayersSlots& s : m->Team2PlayersSlots) EXPECT_TRUE(s.IsFree());
}

TEST_F(RosterTest, ANewcomerReceivesTheStatisticsAndKnowsEveryBot) {
  AddPlayer("p0", BotOptions());
  AddPlayer("p1", BotOptions());
  Host(0, BotRoom("TDM"));
  sim.RunFor(0.5);
  // Something happened before the newcomer came.
  On(0, [&] { roster(0)->SetBotKill(roster(0)->BotsStatistics[2].Name); });
  Join(1);
  ASSERT_TRUE(sim.RunUntil([&] { return roster(1)->hasMasterInfo; }, 3.0));
  EXPECT_EQ(roster(1)->BotsStatistics, roster(0)->BotsStatistics);
  EXPECT_EQ(roster(1)->BotsStatistics[2].Kills, 1);
  EXPECT_TRUE(device(1).log().Contains("Received bot info count: 8"));
  sim.RunFor(0.2);
  // Every copy has its name and team from the table.
  ASSERT_EQ(LiveBots(1).size(), 8u);
  for (zt_AIShooterAgent* copy : LiveBots(1)) {
    const BotsStats* stat = roster(1)->FindStat(copy->AIName());
    ASSERT_NE(stat, nullptr) << copy->gameObject().name();
    EXPECT_EQ(stat->ViewID, copy->ViewID());
    EXPECT_EQ(copy->AITeam, stat->Team);
  }
}

TEST_F(RosterTest, TheMastersTableTravelsAsOneBarTerminatedRecordPerBot) {
  AddPlayer("p0", BotOptions());
  Host(0, BotRoom("TDM"));
  sim.RunFor(0.5);
  const std::string text = roster(0)->EncodeStatistics();
  EXPECT_EQ(std::count(text.begin(), text.end(), '|'), 8);
  EXPECT_EQ(text.back(), '|');
  EXPECT_EQ(zt_BotsStatsText::Parse(text).entries, roster(0)->BotsStatistics);
}

TEST_F(RosterTest, AMalformedStatisticsRecordDoesNotCrashAClient) {
  AddPlayer("p0", BotOptions());
  AddPlayer("p1", BotOptions());
  Host(0, BotRoom("TDM"));
  Join(1);
  sim.RunFor(0.5);
  const int p1 = client(1).LocalActorNumber();
  const std::string bad = "John,1,2,3,1,1001|,,,|Sarah,zero,0,0,2,1002|Kim,0,0,0,9,1003|" + std::string(5000, ',') + "|Amy,0,1,0,2,1004";
  On(0, [&] {
    auto* view = roster(0)->networkView();
    client(0).RpcToPlayer(view->viewId(), "SyncAllBotsStats", p1, {bad});
    client(0).RpcToPlayer(view->viewId(), "SyncAllBotsStats", p1, {platform::net::Value(42)});
    client(0).Rpc(view->viewId(), "SyncBotStat", platform::net::RpcTarget::Others, {platform::net::Value("John"), platform::net::Value(0), platform::net::Value(7)});
  });
  sim.RunFor(0.5);
  const auto names = Names(roster(1)->BotsStatistics);
  EXPECT_EQ(names, (std::vector<std::string>{"John", "Amy"}));
  EXPECT_TRUE(device(1).log().Contains(platform::LogLevel::Warning, "Sarah,zero"));
  EXPECT_TRUE(device(1).log().Contains(platform::LogLevel::Warning, "Team 9"));
  EXPECT_TRUE(device(1).log().Contains(platform::LogLevel::Warning, "SyncAllBotsStats: 'stats' must be a string, got 42"));
  EXPECT_TRUE(device(1).log().Contains(platform::LogLevel::Warning, "SyncBotStat: 'command' must be a byte"));
  EXPECT_TRUE(device(1).log().Contains("Received bot info count: 2"));
}

TEST_F(RosterTest, OnlyTheMasterMayReplaceTheTableOrRemoveABot) {
  AddPlayer("p0", BotOptions());
  AddPlayer("p1", BotOptions());
  AddPlayer("p2", BotOptions());
  Host(0, BotRoom("TDM"));
  Join(1);
  Join(2);
  sim.RunFor(0.5);
  const auto before = roster(2)->BotsStatistics;
  const std::string victim = before[0].Name;
  On(1, [&] {
    auto* view = roster(1)->networkView();
    client(1).Rpc(view->viewId(), "SyncAllBotsStats", platform::net::RpcTarget::Others, {platform::net::Value("")});
    client(1).Rpc(view->viewId(), "SyncBotStat", platform::net::RpcTarget::Others,
                  {platform::net::Value(victim), platform::net::Value(0), platform::net::Value::Byte(2)});
  });
  sim.RunFor(0.5);
  EXPECT_EQ(roster(2)->BotsStatistics, before);
  const std::string from = " from actor " + std::to_string(client(1).LocalActorNumber()) + " on ";
  EXPECT_TRUE(device(2).log().Contains(platform::LogLevel::Warning, "Refused SyncAllBotsStats" + from));
  EXPECT_TRUE(device(2).log().Contains(platform::LogLevel::Warning, "Refused SyncBotStat" + from));
  EXPECT_TRUE(device(2).log().Contains(platform::LogLevel::Warning, "only the master client may count a bot's death, remove a bot or move it"));
}

TEST_F(RosterTest, APlayerJoiningTeamTwoDisplacesABotThatIsNotRespawned) {
  AddPlayer("p0", BotOptions());
  AddPlayer("p1", BotOptions());
  Host(0, BotRoom("TDM"));
  Join(1);
  sim.RunFor(0.5);
  const std::string displaced = roster(0)->Team2PlayersSlots[0].Bot;
  ASSERT_FALSE(displaced.empty());
  // Said once, by the master, which keeps the slots.
  std::vector<std::string> said[2];
  for (int i = 0; i < 2; ++i)
    On(i, [&, i] { zt_AIMananger::OnBotDisplaced().Add([&, i](const std::string& bot, const std::string& player) { said[i].push_back(bot + " for " + player); }); });
  JoinTeam(1, 2);
  sim.RunFor(0.5);
  EXPECT_EQ(said[0], std::vector<std::string>{displaced + " for p1"});
  EXPECT_TRUE(said[1].empty());
  // Its line is gone everywhere at once.
  EXPECT_EQ(roster(0)->Team2PlayersSlots[0].Player, "p1");
  EXPECT_EQ(roster(0)->Team2PlayersSlots[0].Bot, "");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(roster(i)->FindStat(displaced), nullptr) << i;
    EXPECT_EQ(CountTeam(roster(i)->BotsStatistics, Team::Team2), 3) << i;
  }
  EXPECT_TRUE(device(1).log().Contains("bot remove"));
  // It plays on until it dies, and then stays dead.
  ASSERT_NE(BotNamed(0, displaced), nullptr);
  KillBot(0, displaced);
  sim.RunFor(8.0);
  EXPECT_EQ(BotNamed(0, displaced), nullptr);
  EXPECT_EQ(BotNamed(1, displaced), nullptr);
  EXPECT_EQ(LiveBots(0).size(), 7u);
  EXPECT_EQ(roster(0)->AllBots.size(), 7u);
}

TEST_F(RosterTest, TheMastersOwnTeamChoiceRemovesTheDisplacedBotAtOnce) {
  AddPlayer("p0", BotOptions());
  AddPlayer("p1", BotOptions());
  Host(0, BotRoom("TDM"));
  Join(1);
  sim.RunFor(0.5);
  const std::string displaced = roster(0)->Team1PlayersSlots[0].Bot;
  JoinTeam(0, 1);
  sim.RunFor(0.5);
  EXPECT_TRUE(roster(0)->isMasterAlredyInTeam);
  EXPECT_EQ(BotNamed(0, displaced), nullptr);
  EXPECT_EQ(BotNamed(1, displaced), nullptr);
  EXPECT_EQ(LiveBots(1).size(), 7u);
  EXPECT_EQ(roster(0)->AllBots.size(), 7u);
}

// On a slow network the master's own team can reach its roster before the bots are there: the
// master still takes a bot's place, at once, and the room never holds more than it has places for.
TEST_F(RosterTest, AMastersTeamChosenBeforeTheBotsCameTakesABotsPlaceAtOnce) {
  AddPlayer("p0", BotOptions());
  sim.service().SetWeather(client(0).Id(), platform::net::LinkWeather{.latency = 0.0});
  client(0).CreateRoom("room", platform::net::RoomOptions{.maxPlayers = 8, .customProperties = BotRoom("TDM")});
  ASSERT_TRUE(sim.RunUntil([&] { return InMap(0) && roster(0); }, 5.0));
  // The team is chosen in the map's first moment, and its echo is back before the roster starts.
  std::vector<std::string> said;
  On(0, [&] { zt_AIMananger::OnBotDisplaced().Add([&](const std::string& bot, const std::string& player) { said.push_back(bot + " for " + player); }); });
  ASSERT_TRUE(roster(0)->AllBots.empty());
  JoinTeam(0, 1);
  sim.RunFor(0.5);
  zt_AIMananger* m = roster(0);
  ASSERT_EQ(m->Team1PlayersSlots.size(), 4u);
  EXPECT_EQ(m->Team1PlayersSlots[0].Player, "p0");
  EXPECT_EQ(m->Team1PlayersSlots[0].Bot, "");
  EXPECT_TRUE(m->isMasterAlredyInTeam);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].substr(said[0].size() - 7), " for p0");
  EXPECT_EQ(CountTeam(m->BotsStatistics, Team::Team1), 3);
  EXPECT_EQ(m->AllBots.size(), 7u);
  EXPECT_EQ(LiveBots(0).size(), 7u);
  // Choosing the same team again changes nothing.
  JoinTeam(0, 1);
  sim.RunFor(0.5);
  EXPECT_EQ(said.size(), 1u);
  EXPECT_EQ(LiveBots(0).size(), 7u);
}

TEST_F(RosterTest, ADeadBotRespawnsAsANewObjectUnderItsOldName) {
  AddPlayer("p0", BotOptions());
  AddPlayer("p1", BotOptions());
  Host(0, BotRoom("TDM"));
  Join(1);
  sim.RunFor(0.5);
  const BotsStats before = roster(0)->BotsStatistics[1];
  KillBot(1, before.Name);  // a hit seen by the other client
  sim.RunFor(0.5);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(roster(i)->FindStat(before.Name)->Deaths, before.Deaths + 1) << i;
    EXPECT_EQ(BotNamed(i, before.Name), nullptr) << i;
  }
  EXPECT_EQ(roster(0)->SpawningBots.size(), 1u);
  sim.RunFor(6.0);
  for (int i = 0; i < 2; ++i) {
    zt_AIShooterAgent* back = BotNamed(i, before.Name);
    ASSERT_NE(back, nullptr) << i;
    EXPECT_NE(back->ViewID(), before.ViewID);
    EXPECT_EQ(roster(i)->FindStat(before.Name)->ViewID, back->ViewID()) << i;
    EXPECT_EQ(back->AITeam, before.Team);
  }
  EXPECT_EQ(LiveBots(1).size(), 8u);
  // The room forgot the dead body.
  EXPECT_EQ(client(1).FindView(before.ViewID), nullptr);
  // The registry keeps one entry for the name, alive again.
  const SceneActors* entry = gm(1)->FindActor(before.Name);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->isAlive);
}

TEST_F(RosterTest, ANewcomerAfterABotDiedRemovesThatBodyAtOnce) {
  AddPlayer("p0", BotOptions());
  AddPlayer("p1", BotOptions());
  Host(0, BotRoom("TDM"));
  sim.RunFor(0.5);
  const std::string name = roster(0)->BotsStatistics[0].Name;
  KillBot(0, name);
  sim.RunFor(3.0);  // dead, not yet back
  Join(1);
  sim.RunFor(0.3);
  EXPECT_EQ(BotNamed(1, name), nullptr);
  EXPECT_EQ(LiveBots(1).size(), 7u);
  for (zt_AIShooterAgent* a : device(1).scene().FindObjectsOfType<zt_AIShooterAgent>(true))
    EXPECT_TRUE(a->gameObject().name() != name + " (die)" || a->gameObject().isDestroyPending());
}

TEST_F(RosterTest, TheNewMasterTakesTheRosterOverAndTheMatchGoesOn) {
  AddPlayer("p0", BotOptions());
  AddPlayer("p1", BotOptions());
  AddPlayer("p2", BotOptions());
  Host(0, BotRoom("TDM"));
  Join(1);
  Join(2);
  JoinTeams({1, 1, 2});
  RunUntilClockRuns();
  sim.RunFor(1.0);
  // One bot is waiting to respawn when the master goes.
  const std::string dead = roster(0)->Team2PlayersSlots[2].Bot;
  ASSERT_FALSE(dead.empty());
  KillBot(0, dead);
  sim.RunFor(1.0);
  ASSERT_EQ(roster(0)->SpawningBots.size(), 1u);
  const auto table = roster(1)->BotsStatistics;
  // p0 and p1 displaced two bots of team one, p2 one of team two; those of p1 and p2 play on
  // without statistics until they die.
  ASSERT_EQ(table.size(), 5u);

  client(0).LeaveRoom();
  ASSERT_TRUE(sim.RunUntil([&] { return client(1).IsMasterClient(); }, 3.0));
  sim.RunFor(0.5);
  zt_AIMananger* m = roster(1);
  EXPECT_TRUE(device(1).log().Contains("Bot roster taken over"));
  EXPECT_EQ(m->BotsStatistics, table);
  EXPECT_EQ(m->AllBots.size(), 6u);  // four with statistics and the two displaced ones

  EXPECT_EQ(m->SpawningBots.size(), 1u);
  // The places: the players still in the room, then the bots.
  EXPECT_TRUE(zt_BotSlots::HoldsPlayer(m->Team1PlayersSlots, "p1"));
  EXPECT_FALSE(zt_BotSlots::HoldsPlayer(m->Team1PlayersSlots, "p0"));
  EXPECT_TRUE(zt_BotSlots::HoldsPlayer(m->Team2PlayersSlots, "p2"));
  for (const BotsStats& s : table) EXPECT_TRUE(zt_BotSlots::Claim(*m->SlotsOf(s.Team), s.Name)) << s.Name;

  // The bots keep moving, steered by the new master and streamed to the other client.
  std::map<std::string, platform::Vec3> start;
  for (zt_AIShooterAgent* a : LiveBots(2)) start[a->AIName()] = a->transform().position();
  sim.RunFor(6.0);
  int moved = 0;
  for (zt_AIShooterAgent* a : LiveBots(2))
    if (start.count(a->AIName()) && platform::Distance(start[a->AIName()], a->transform().position()) > 1.0f) ++moved;
  EXPECT_GE(moved, 3);
  // The dead bot came back from the new master.
  ASSERT_NE(BotNamed(1, dead), nullptr);
  ASSERT_NE(BotNamed(2, dead), nullptr);
  EXPECT_EQ(BotNamed(2, dead)->ViewID(), m->FindStat(dead)->ViewID);
  EXPECT_EQ(m->AllBots.size(), 7u);
  // And one more death is handled by the new master.
  const std::string next = m->BotsStatistics[0].Name;
  const int deaths = m->FindStat(next)->Deaths;
  KillBot(2, next);
  sim.RunFor(7.0);
  EXPECT_EQ(roster(2)->FindStat(next)->Deaths, deaths + 1);
  ASSERT_NE(BotNamed(2, next), nullptr);
  EXPECT_EQ(LiveBots(2).size(), 7u);
}

TEST_F(RosterTest, TheBotWithMostKillsReachesTheMatch) {
  AddPlayer("p0", BotOptions());
  Host(0, BotRoom("FFA"));
  sim.RunFor(0.5);
  const auto table = roster(0)->BotsStatistics;
  On(0, [&] {
    EXPECT_EQ(zt_BotLink::Best()->Kills, 0);
    EXPECT_EQ(zt_BotLink::Best()->Name, table[0].Name);  // ties keep the first
    roster(0)->SetBotKill(table[3].Name);
    roster(0)->SetBotKill(table[3].Name);
    roster(0)->SetBotKill(table[1].Name);
    EXPECT_EQ(zt_BotLink::Best()->Name, table[3].Name);
    EXPECT_EQ(zt_BotLink::Best()->Kills, 2);
  });
  EXPECT_EQ(roster(0)->FindStat(table[3].Name)->Score, 100);
}


// A bot's kill reported by a non-master while a whole table is on its way must count once on every
// device. The offsets place the report before and after the snapshot leaves, at 150 ms a leg.
class BotKillRaceTest : public bots_test::BotsFixture, public testing::WithParamInterface<double> {
 protected:
  void ThreeInRoom(bool third) {
    AddPlayer("p0", BotOptions());
    AddPlayer("p1", BotOptions());
    AddPlayer("p2", BotOptions());
    Host(0, BotRoom("FFA"));
    Join(1);
    if (third) Join(2);
    sim.RunFor(0.5);
    SetWeather(platform::net::LinkWeather{.latency = 0.15});
  }
  void ExpectOneKillEverywhere(const std::string& bot, const std::vector<int>& devicesInRoom) {
    sim.RunFor(3.0);
    for (int i : devicesInRoom) {
      const BotsStats* stat = roster(i)->FindStat(bot);
      ASSERT_NE(stat, nullptr) << "device " << i;
      EXPECT_EQ(stat->Kills, 1) << "device " << i;
    }
  }
};

TEST_P(BotKillRaceTest, AKillReportedAroundTheMastersLeavingCountsOnce) {
  ThreeInRoom(true);
  const std::string bot = roster(0)->BotsStatistics[0].Name;
  const double offset = GetParam();
  if (offset < 0) {
    On(2, [&] { roster(2)->SetBotKill(bot); });
    sim.RunFor(-offset);
    client(0).LeaveRoom();
  } else {
    client(0).LeaveRoom();
    sim.RunFor(offset);
    On(2, [&] { roster(2)->SetBotKill(bot); });
  }
  ExpectOneKillEverywhere(bot, {1, 2});
}

TEST_P(BotKillRaceTest, AKillReportedWhileANewcomerJoinsCountsOnce) {
  ThreeInRoom(false);
  const std::string bot = roster(0)->BotsStatistics[0].Name;
  client(2).JoinRoom("room");
  sim.RunFor(std::max(0.0, GetParam() + 0.3));
  On(1, [&] { roster(1)->SetBotKill(bot); });
  ASSERT_TRUE(sim.RunUntil([&] { return InMap(2); }, 5.0));
  ExpectOneKillEverywhere(bot, {0, 1, 2});
}

INSTANTIATE_TEST_SUITE_P(Offsets, BotKillRaceTest, testing::Values(-0.2, -0.05, 0.0, 0.05, 0.1, 0.2, 0.3, 0.45));

}  // namespace
