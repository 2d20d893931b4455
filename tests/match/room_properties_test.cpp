/*
 * Checks what clients share through a room: teams, scores and counters kept as properties, and
 * events sent as typed records. The usual path is to build a room, act on one device through On,
 * run the simulation so that the change travels, and read the result on another client. Several
 * counter tests add again before earlier notices have returned, or write values outside the valid
 * range first. Event tests register callbacks on the receiving device and look in its log for
 * refusals. Decoding a room's property table is tested on a lone device, without a room.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "match/extensions_properties.h"
#include "match/kill_feed_message.h"
#include "match/network_facade.h"
#include "match/network_helper.h"
#include "room_fixture.h"

namespace match_test {
namespace {

using platform::net::Table;
using platform::net::Value;
using namespace PropertiesKeys;

// Stand-ins for the chat line and the waiting room's start, shaped as the game's records are.
struct ChatLine {
  static constexpr std::string_view kName = "ChatLine";
  static constexpr std::uint8_t kCode = ChatEvent;
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;
  std::string text;
  // Ties the wire name "text" to the member. A raw event under the same code carries a table with
  // that key, which is how a test below sends a wrongly typed one.
  static constexpr auto Fields() { return std::tuple{platform::net::Field("text", &ChatLine::text)}; }
};
struct StartGame {
  static constexpr std::string_view kName = "StartGame";
  static constexpr std::uint8_t kCode = WaitingStartGame;
  // Limits who may send the record; the receiving side drops it and logs a warning when another
  // client does.
  static constexpr platform::net::Sender kSender = platform::net::Sender::MasterClient;
  std::int32_t i = 0;
  static constexpr auto Fields() { return std::tuple{platform::net::Field("i", &StartGame::i)}; }
};

class PropertiesTest : public RoomFixture {};

TEST_F(PropertiesTest, TeamTextsReadAsTheirTeamsAndEverythingElseFallsBack) {
  MakeRoom(2);
  struct Case {
    Value team;
    Team asPlayerTeam;
    Team asTeamEnum;
  };
  // The two readers differ in their fallback: for a missing, misspelt or non-text team,
  // GetPlayerTeam gives None and GetTeamEnum gives All. Even the text "None" reads as All in the
  // second. Matching is case-sensitive, so "team1" counts as unknown.
  const Case cases[] = {
      {Value(), Team::None, Team::All},          {Value("Team1"), Team::Team1, Team::Team1}, {Value("Team2"), Team::Team2, Team::Team2},
      {Value("All"), Team::All, Team::All},      {Value("None"), Team::None, Team::All},     {Value("team1"), Team::None, Team::All},
      {Value(7), Team::None, Team::All},
  };
  for (const auto& c : cases) {
    client(1).SetLocalPlayerProperties(Table{{TeamKey, c.team}});
    // Client 1 writes and client 0 reads, so the change needs time to cross before the case is
    // checked.
    sim.RunFor(0.2);
    On(0, [&] {
      auto& helper = device(0).scene().CreateObject("h").AddComponent<zt_NetworkHelper>();
      const auto other = client(0).GetPlayer(client(1).LocalActorNumber());
      EXPECT_EQ(zt_Extensions::GetPlayerTeam(other), c.asPlayerTeam) << c.team.ToString();
      EXPECT_EQ(helper.GetTeamEnum(other), c.asTeamEnum) << c.team.ToString();
    });
  }
}

TEST_F(PropertiesTest, RoomScoresOfOtherTeamsAreZeroAndNoneAddsNothing) {
  MakeRoom(1);
  client(0).SetRoomProperties(Table{{Team1Score, Value(4)}, {Team2Score, Value(9)}});
  sim.RunFor(0.2);
  On(0, [&] {
    const auto room = client(0).CurrentRoom();
    EXPECT_EQ(zt_Extensions::GetRoomScore(room, Team::Team2), 9);
    EXPECT_EQ(zt_Extensions::GetRoomScore(room, Team::All), 0);
    EXPECT_EQ(zt_Extensions::GetRoomScore(room, Team::None), 0);
    // Neither call may touch a real score: were All taken to mean both teams, the 4 and 9 would
    // become 9 and 14.
    zt_Extensions::SetTeamScore(room, Team::None, 5);
    zt_Extensions::SetTeamScore(room, Team::All, 5);
  });
  sim.RunFor(0.2);
  EXPECT_EQ(client(0).CurrentRoom().CustomProperties().Get(Team1Score), Value(4));
  EXPECT_EQ(client(0).CurrentRoom().CustomProperties().Get(Team2Score), Value(9));
}

TEST_F(PropertiesTest, ConcurrentTeamScoreAdditionsAreAllKept) {
  MakeRoom(3);
  // Every client adds in the same frame, twice, from the same stale view of the score.
  for (int i = 0; i < 3; ++i)
    On(i, [&] {
      // Three clients add 1 and 2 each, so 9 is due. If each wrote its own view plus the amount, 0
      // + 1 and 0 + 2, one write would replace another and the score would end at 1 or 2.
      zt_Extensions::SetTeamScore(client(i).CurrentRoom(), Team::Team1, 1);
      zt_Extensions::SetTeamScore(client(i).CurrentRoom(), Team::Team1, 2);
    });
  sim.RunFor(1.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(zt_Extensions::GetRoomScore(client(i).CurrentRoom(), Team::Team1), 9) << "client " << i;
}

TEST_F(PropertiesTest, CountersAddToTheLocalValueAndReachEveryone) {
  MakeRoom(2);
  On(1, [&] {
    // The second kill has to build on the first locally: 0 + 1 + 1 = 2. Counting from the last
    // confirmed value would send 1 twice.
    zt_Extensions::PostKill(client(1).LocalPlayer(), 1);
    zt_Extensions::PostKill(client(1).LocalPlayer(), 1);  // before the first notice came back
    zt_Extensions::PostScore(client(1).LocalPlayer(), 50);
    zt_Extensions::PostDeaths(client(1).LocalPlayer(), 3);
  });
  sim.RunFor(0.3);
  const auto seen = client(0).GetPlayer(client(1).LocalActorNumber());
  EXPECT_EQ(zt_Extensions::GetKills(seen), 2);
  EXPECT_EQ(zt_Extensions::GetPlayerScore(seen), 50);
  EXPECT_EQ(zt_Extensions::GetDeaths(seen), 3);
  EXPECT_EQ(zt_Extensions::GetKills(client(0).LocalPlayer()), 0);
}

// The own counters under a slow link: each addition must survive notices of older values that
// arrive after a newer write was sent.
TEST_F(PropertiesTest, OwnCountersKeepEveryAdditionWhateverTheLinkDoes) {
  MakeRoom(3);
  // Each kill time, in seconds from the start of the case, posts one kill and 50 points. With a
  // latency of 0.15, kills at 0.0 and 0.1 are both sent before any answer to the first can arrive.
  struct Case {
    const char* name;
    platform::net::LinkWeather weather;
    std::vector<double> killTimes;
  } const cases[] = {
      {"slow", {.latency = 0.15}, {0.0, 0.1, 0.35}},
      {"slow, jittery and lossy", {.latency = 0.15, .jitter = 0.08, .loss = 0.3}, {0.0, 0.05, 0.1, 0.35, 0.4, 0.9}},
      {"one frame apart", {.latency = 0.15}, {0.0, 0.02, 0.04}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) sim.service().SetWeather(client(i).Id(), c.weather);
    const auto killer = [&] { return client(1).LocalPlayer(); };
    // The counters carry over from one case to the next, so the results are measured from here and
    // not from zero.
    const int killsBefore = zt_Extensions::GetKills(killer());
    const int scoreBefore = zt_Extensions::GetPlayerScore(killer());
    // Keeps this large value unless the readout falls. If 2 were followed by 1, it would become 1
    // and the check after the loop would report it.
    int lowestSeenAfterFirstNotice = 1 << 30;
    int highestSeen = killsBefore;
    const double start = sim.now();
    std::size_t next = 0;
    // The last kill comes at 0.9, which leaves about two seconds for delayed and lost traffic to
    // settle before the totals are compared.
    while (sim.now() < start + 3.0) {
      // One entry at most is used per step, so killTimes must be in ascending order; two equal
      // times would be posted in successive steps.
      if (next < c.killTimes.size() && sim.now() >= start + c.killTimes[next]) {
        On(1, [&] {
          zt_Extensions::PostKill(client(1).LocalPlayer(), 1);
          zt_Extensions::PostScore(client(1).LocalPlayer(), 50);
        });
        ++next;
      }
      sim.Step();
      const int now = zt_Extensions::GetKills(killer());
      // The killer's own readout only ever moves forward.
      if (now < highestSeen) lowestSeenAfterFirstNotice = std::min(lowestSeenAfterFirstNotice, now);
      highestSeen = std::max(highestSeen, now);
    }
    const int added = static_cast<int>(c.killTimes.size());
    EXPECT_EQ(lowestSeenAfterFirstNotice, 1 << 30) << c.name << ": the killer's counter went back to " << lowestSeenAfterFirstNotice;
    // All clients must agree in the end, not just the killer: the six kills of the lossy case add
    // 6 kills and 300 points everywhere.
    for (int i = 0; i < 3; ++i) {
      const auto seen = client(i).GetPlayer(client(1).LocalActorNumber());
      EXPECT_EQ(zt_Extensions::GetKills(seen), killsBefore + added) << c.name << " on client " << i;
      EXPECT_EQ(zt_Extensions::GetPlayerScore(seen), scoreBefore + 50 * added) << c.name << " on client " << i;
    }
  }
}

TEST_F(PropertiesTest, CountersWrittenOutOfRangeByAnyoneReadAndAddWithinTheirRange) {
  MakeRoom(3);
  const int limit = zt_Extensions::kCounterLimit;
  // What is written, what it must read as, and what adding one must give. The largest 32-bit value
  // reads as the limit and stays there, where a plain addition would overflow. Negative numbers
  // and text count as 0, so adding one gives 1 and not, for -5, -4. The row with 41 shows that
  // ordinary values pass unchanged.
  struct Case {
    Value written;
    int read;
    int afterAddingOne;
  } const cases[] = {
      {Value(std::numeric_limits<std::int32_t>::max()), limit, limit},
      {Value(limit), limit, limit},
      {Value(std::numeric_limits<std::int32_t>::min()), 0, 1},
      {Value(-5), 0, 1},
      {Value("many"), 0, 1},
      {Value(41), 41, 42},
  };
  const int victim = client(1).LocalActorNumber();
  for (const Case& c : cases) {
    // Client 2 writes another player's counter and a team score, which the game never does.
    client(2).SetPlayerProperties(victim, Table{{KillsKey, c.written}});
    client(2).SetRoomProperties(Table{{Team1Score, c.written}});
    // The bad value must have reached client 1 before it adds, since the point is what an addition
    // makes of it.
    sim.RunFor(0.3);
    EXPECT_EQ(zt_Extensions::GetKills(client(1).LocalPlayer()), c.read) << c.written.ToString();
    EXPECT_EQ(zt_Extensions::GetRoomScore(client(1).CurrentRoom(), Team::Team1), c.read) << c.written.ToString();
    On(1, [&] {
      zt_Extensions::PostKill(client(1).LocalPlayer(), 1);
      zt_Extensions::SetTeamScore(client(1).CurrentRoom(), Team::Team1, 1);
    });
    sim.RunFor(0.3);
    // Reading within range on the adding client would not be enough; the value it wrote must also
    // be right for the others.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(zt_Extensions::GetKills(client(i).GetPlayer(victim)), c.afterAddingOne) << c.written.ToString() << " on " << i;
      EXPECT_EQ(zt_Extensions::GetRoomScore(client(i).CurrentRoom(), Team::Team1), c.afterAddingOne) << c.written.ToString() << " on " << i;
    }
  }
}

TEST_F(PropertiesTest, NickNameWithRoleTag) {
  MakeRoom(1);
  EXPECT_EQ(zt_Extensions::NickNameAndRole(client(0).LocalPlayer()), "p0");
  client(0).SetLocalPlayerProperties(Table{{UserRole, Value("")}});
  sim.RunFor(0.2);
  EXPECT_EQ(zt_Extensions::NickNameAndRole(client(0).LocalPlayer()), "<b></b> p0");
  // The role goes between the bold tags as it stands, leading space included, and one space
  // separates it from the nickname.
  client(0).SetLocalPlayerProperties(Table{{UserRole, Value(" [Wolves]")}});
  sim.RunFor(0.2);
  EXPECT_EQ(zt_Extensions::NickNameAndRole(client(0).LocalPlayer()), "<b> [Wolves]</b> p0");
}

TEST_F(PropertiesTest, GameModeIsReadOnceWhileTheUpdatedLookupFollowsChanges) {
  // Added straight to the simulation and not to the fixture's list, so MakeRoom does not wait for
  // it to connect or join.
  platform::Device& lone = sim.AddDevice("lone");
  lone.Run([&] {
    auto& helper = lone.scene().CreateObject("h").AddComponent<zt_NetworkHelper>();
    EXPECT_EQ(helper.GetGameMode(), GameMode::FFA);  // not in a room
    // Outside a room the mode is just a fallback and must not be marked as downloaded.
    EXPECT_FALSE(helper.GameModeDownloaded);
  });
  MakeRoom(1);
  // The pointer is kept across the calls because the remembered mode belongs to this one helper; a
  // new helper would read the room afresh.
  zt_NetworkHelper* helper = On(0, [&] { return &device(0).scene().CreateObject("h").AddComponent<zt_NetworkHelper>(); });
  On(0, [&] { EXPECT_EQ(helper->GetGameMode(), GameMode::TDM); });
  client(0).SetRoomProperties(Table{{GameModeKey, Value("GR")}});
  sim.RunFor(0.2);
  On(0, [&] {
    // The first read in the room fixed TDM for GetGameMode, so the change to GR shows in the
    // updated lookup alone.
    EXPECT_EQ(helper->GetGameMode(), GameMode::TDM);
    EXPECT_EQ(helper->GetGameModeUpdated(), GameMode::GR);
    EXPECT_FALSE(helper->isOneTeamModeUpdate());
  });
}

TEST(RoomPropertiesDecodeTest, EmptyPasswordIsPublicAndMissingKeysSkipTheRoom) {
  platform::Device d;
  d.Run([&] {
    auto p = RoomProperties::Decode("r", 8, RoomFixture::DefaultRoomProperties());
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->isPrivate());
    EXPECT_EQ(p->gameMode, GameMode::TDM);
    EXPECT_EQ(p->time, 300);
    // The player limit comes from Decode's second argument; the table has no entry for it.
    EXPECT_EQ(p->maxPlayers, 8);

    for (const char* key : {TimeRoomKey, RoomGoal, MaxPing, RoomFriendlyFire, WithBotsKey, TeamSelectionKey}) {
      // A fresh table for each key means that one entry is missing at a time, so the refusal and
      // the warning can be blamed on that key.
      Table t = RoomFixture::DefaultRoomProperties();
      t.Erase(key);
      EXPECT_FALSE(RoomProperties::Decode("broken", 8, t)) << key;
      EXPECT_TRUE(d.log().Contains(platform::LogLevel::Warning, std::string("\"") + key + "\" is missing")) << key;
    }
    Table wrongType = RoomFixture::DefaultRoomProperties();
    // A key that is present with the wrong type must fail like a missing one, not decode to some
    // default goal.
    wrongType.Set(RoomGoal, Value("fifty"));
    EXPECT_FALSE(RoomProperties::Decode("odd", 8, wrongType));
    Table secret = RoomFixture::DefaultRoomProperties();
    secret.Set(RoomPassword, Value("x"));
    EXPECT_TRUE(RoomProperties::Decode("s", 8, secret)->isPrivate());
  });
}

TEST_F(PropertiesTest, EventsReachTheCallbacksOfTheirRecordFromTheSendersItAllows) {
  MakeRoom(2);
  std::vector<std::string> seen;
  On(1, [&] {
    zt_NetworkFacade::On<ChatLine>([&](const ChatLine& m, const zt_EventInfo& info) { seen.push_back(m.text + " from " + std::to_string(info.senderActor)); });
    zt_NetworkFacade::On<StartGame>([&](const StartGame& m, const zt_EventInfo&) { seen.push_back("start " + std::to_string(m.i)); });
  });
  On(0, [&] {
    zt_NetworkFacade::Send(ChatLine{"hi"});
    // Goes out as a different record, so the ChatLine callback must not run for it and the list
    // gains nothing.
    zt_NetworkFacade::Send(zt_KillFeedMessage::Line("a feed line is no chat"));
    zt_NetworkFacade::Send(StartGame{1});
  });
  // The sender's own device receives this event too: the refusal expected below stands in the log
  // of device 1, which is actor 2 itself.
  On(1, [&] { zt_NetworkFacade::Send(StartGame{2}); });  // not the master client
  // Raised beneath the typed Send, which could not put a number in "text". The receiver has to
  // check the arguments itself and refuse the event before a callback sees it.
  client(0).RaiseEvent(ChatEvent, Value(Table{{"text", Value(3)}}), {});
  sim.RunFor(0.3);
  EXPECT_EQ(seen, (std::vector<std::string>{"hi from 1", "start 1"}));
  EXPECT_TRUE(device(1).log().Contains(platform::LogLevel::Warning, "Refused StartGame (event 104) from actor 2: only the master client may send it"));
  EXPECT_TRUE(device(1).log().Contains(platform::LogLevel::Warning, "Refused ChatLine (event 105) from actor 1: ChatLine: 'text' must be a string"));
}

TEST_F(PropertiesTest, KickIsObeyedOnlyFromTheMasterClient) {
  MakeRoom(3);
  const int target = client(2).LocalActorNumber();
  // The result is dropped; the call is there for its effect on device 2, which needs its facade to
  // hear the kicks.
  On(2, [&] { zt_NetworkFacade::Instance(); });
  platform::net::RaiseEventOptions toTarget{.targetActors = {target}};
  // The target is named inside the payload as well as in the delivery options, because the
  // receiver compares the payload with its own actor number.
  const Table naming{{"target", Value(target)}};
  client(1).RaiseEvent(KickPlayerEvent, Value(naming), toTarget);
  sim.RunFor(0.3);
  EXPECT_TRUE(client(2).InRoom());
  EXPECT_TRUE(device(2).log().Contains(platform::LogLevel::Warning, "Refused KickPlayer (event 101) from actor 2: only the master client may send it"));
  // The master's kick must name its target: one without a target, or naming another player, is not
  // taken for one's own.
  client(0).RaiseEvent(KickPlayerEvent, Value(Table{}), toTarget);
  client(0).RaiseEvent(KickPlayerEvent, Value(Table{{"target", Value(client(1).LocalActorNumber())}}), toTarget);
  sim.RunFor(0.3);
  EXPECT_TRUE(client(2).InRoom());
  // The same payload and delivery as the first, refused kick; just the sender has changed, from
  // actor 2 to the master client.
  client(0).RaiseEvent(KickPlayerEvent, Value(naming), toTarget);
  sim.RunFor(0.3);
  EXPECT_FALSE(client(2).InRoom());
  // Beyond leaving the room, the kicked device records the kick in its stored preferences.
  EXPECT_EQ(device(2).prefs().GetInt(KickKey), 1);
}

class LossyPropertiesTest : public RoomFixture {
 protected:
  // The weather is part of the options, so connecting and joining in MakeRoom also run over a link
  // that loses half its traffic.
  LossyPropertiesTest() : RoomFixture({.seed = 9, .weather = {.latency = 0.03, .loss = 0.5}}) {}
};

TEST_F(LossyPropertiesTest, WaitingRoomAndDemolitionEventsSurviveALossyLink) {
  MakeRoom(2);
  int start = 0, chat = 0;
  On(1, [&] {
    zt_NetworkFacade::On<StartGame>([&](const StartGame&, const zt_EventInfo&) { ++start; });
    zt_NetworkFacade::On<ChatLine>([&](const ChatLine&, const zt_EventInfo&) { ++chat; });
  });
  for (int i = 0; i < 40; ++i)
    On(0, [&] {
      // Neither record states how it is to be delivered, so the choice is left to Send: StartGame
      // must get through, while ChatLine may be lost.
      zt_NetworkFacade::Send(StartGame{i});
      zt_NetworkFacade::Send(ChatLine{std::to_string(i)});
    });
  sim.RunFor(10.0);
  // Exactly 40 also rules out duplicates: a resent event that ran the callback twice would push
  // the count above it.
  EXPECT_EQ(start, 40);
  EXPECT_LT(chat, 40);  // default delivery drops some on this link
}

TEST_F(PropertiesTest, MatchResetClearsScoresAndCounters) {
  MakeRoom(2);
  client(0).SetRoomProperties(Table{{Team1Score, Value(12)}, {Team2Score, Value(3)}});
  client(1).SetLocalPlayerProperties(Table{{KillsKey, Value(4)}, {TeamKey, Value("Team2")}});
  sim.RunFor(0.3);
  // Both devices reset, since the team scores belong to the room but kills and team belong to each
  // player.
  for (int i = 0; i < 2; ++i) On(i, [&] { zt_Extensions::ResetMatchProperties(true, 1500); });
  sim.RunFor(0.3);
  const auto room = client(1).CurrentRoom();
  EXPECT_EQ(zt_Extensions::GetRoomScore(room, Team::Team1), 0);
  EXPECT_EQ(zt_Extensions::GetRoomScore(room, Team::Team2), 0);
  // Player 1 is read through client 0, so the cleared values must have travelled and not just
  // changed locally.
  const auto p1 = client(0).GetPlayer(client(1).LocalActorNumber());
  EXPECT_EQ(zt_Extensions::GetKills(p1), 0);
  EXPECT_EQ(zt_Extensions::GetPlayerTeam(p1), Team::None);
  // The second argument of the reset ends up as the player's total score.
  EXPECT_EQ(p1.CustomProperties().Get(TotalScore), Value(1500));
}

}  // namespace
}  // namespace match_test
