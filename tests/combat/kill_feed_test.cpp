/*
 * Checks what the kill feed of each simulated device shows for kills, joins, team changes and
 * departures, and which posts it refuses. Lines come from the events of the match, from direct
 * calls to the feed or as hand-made network events; after a short run of the simulation the tests
 * read the entries, newest first. The last tests follow the notices that a killer sees for its own
 * kills, which either queue up behind one another or stack. Entries and notices expire with
 * simulated time, so the length of each wait is part of the test.
 */
#include <gtest/gtest.h>

#include "combat/kill_feed.h"
#include "match/extensions_modes.h"
#include "tests/match/match_fixture.h"

namespace combat_test {
namespace {

using match_test::MatchOptions;
using match_test::MatchRoom;

// Works on its own copy and switches on just the combat part, so a countdown setting or tweak
// chosen by the caller is kept.
MatchOptions WithCombat(MatchOptions options = {}) {
  options.parts.combat = true;
  return options;
}

class KillFeedTest : public match_test::MatchFixture {
 protected:
  // The instance belongs to the device that is current, so it is looked up inside On.
  zt_KillFeed* feed(int i) { return On(i, [] { return zt_KillFeed::Instance(); }); }
  std::vector<std::string> Lines(int i) {
    std::vector<std::string> out;
    // A kill becomes "p0 > p1". Lines without a victim hide KilledText and give their first text
    // alone.
    for (auto* e : feed(i)->Entries()) out.push_back(e->KillerText.text + (e->KilledText.shown ? " > " + e->KilledText.text : ""));
    return out;
  }
  // Counts exact matches, so a test can tell a line shown twice from one shown once.
  int Count(int i, const std::string& line) {
    const auto lines = Lines(i);
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
};

TEST_F(KillFeedTest, AKillReachesEveryFeedWithTheLocalPlayerHighlighted) {
  StartMatch(3, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), WithCombat({.countdown = false}));
  JoinTeams({1, 2, 1});
  Kill(0, 1, true, 0);
  sim.RunFor(0.3);
  // The colours are read on one device and used for all three, which share the same game data.
  const Color highlight = On(0, [] { return zt_GameData::Instance()->highLightColor; });
  const Color team1 = On(0, [] { return zt_Extensions::GetTeamColor(Team::Team1); });
  const Color team2 = On(0, [] { return zt_Extensions::GetTeamColor(Team::Team2); });
  for (int i = 0; i < 3; ++i) {
    // The newest entry is in front, so the kill is found there although the join and team lines
    // came before it.
    zt_KillFeedUI* entry = feed(i)->Entries().front();
    EXPECT_EQ(entry->KillerText.text, "p0");
    EXPECT_EQ(entry->KilledText.text, "p1");
    EXPECT_TRUE(entry->headshotMarkShown);
    EXPECT_TRUE(entry->weaponIconShown);
    EXPECT_FALSE(entry->WeaponText.shown);
    EXPECT_EQ(entry->weaponIcon, On(i, [] { return zt_GameData::Instance()->GetWeapon(0).GunIcon; }));
    // Each device highlights its own player: device 0 the killer, device 1 the victim. Device 2 is
    // neither and sees both team colours.
    EXPECT_EQ(entry->KillerColor, i == 0 ? highlight : team1) << i;
    EXPECT_EQ(entry->KilledColor, i == 1 ? highlight : team2) << i;
  }
}

TEST_F(KillFeedTest, WeaponNamesAndUnknownWeaponsShowTheTablesEntry) {
  MatchOptions options{.countdown = false};
  options.tweak = [](zt_GameData& data) { data.killFeedWeaponShowMode = KillFeedWeaponShowMode::WeaponName; };
  StartMatch(2, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), WithCombat(options));
  JoinTeams({1, 2});
  // The two kills differ in their weapon: 2 is a row of the table, -1 is not.
  Kill(0, 1, false, 2);
  Kill(1, 0, false, -1);
  sim.RunFor(0.3);
  // The later kill is entries[0], so the unknown weapon is checked first.
  const auto entries = feed(0)->Entries();
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[0]->WeaponText.text, "M4");  // -1 is no weapon of the table: the first one
  EXPECT_EQ(entries[1]->WeaponText.text, "AK47");
  EXPECT_FALSE(entries[0]->weaponIconShown);
  EXPECT_FALSE(entries[0]->headshotMarkShown);
}

TEST_F(KillFeedTest, InFreeForAllBothNamesTakeTheKillersColourUnlessOneIsTheLocalPlayer) {
  StartMatch(3, MatchRoom("FFA", 300, 50, RoundStyle::OneMacht), WithCombat({.countdown = false}));
  JoinTeams({0, 0, 0});
  Kill(0, 1);
  sim.RunFor(0.3);
  // Device 2 took no part in the kill, so no highlight replaces the colour under test.
  zt_KillFeedUI* entry = feed(2)->Entries().front();
  const Color all = On(2, [] { return zt_Extensions::GetTeamColor(Team::All); });
  EXPECT_EQ(entry->KillerColor, all);
  EXPECT_EQ(entry->KilledColor, all);
}

TEST_F(KillFeedTest, JoinAndTeamLinesGoToEveryoneAndLeaveLinesAreLocal) {
  StartMatch(3, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), WithCombat({.countdown = false}));
  sim.RunFor(0.3);
  // The count must be 1 on the newcomer's own device too.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Count(i, "p2 Joined in the match"), 1) << i;
  JoinTeam(0, 1);
  sim.RunFor(0.3);
  // Team1 is shown in its colour, 51 115 255.
  EXPECT_EQ(Count(1, "<color=#3373FF>p0</color> Join in  Delta"), 1);
  // Two devices remain, and each writes the line for itself. If they also sent it to everyone,
  // both feeds would count 2.
  client(2).LeaveRoom();
  sim.RunFor(0.5);
  EXPECT_EQ(Count(0, "p2 Left of match"), 1);
  EXPECT_EQ(Count(1, "p2 Left of match"), 1);
}

TEST_F(KillFeedTest, EntriesStackNewestFirstAndLeaveAfterTenSecondsAndAFade) {
  StartMatch(1, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), WithCombat({.countdown = false}));
  // Waits out the 10 s and the fade of the lines from the start of the match, so that the feed is
  // empty for the test.
  sim.RunFor(11.5);
  ASSERT_TRUE(feed(0)->Entries().empty());
  On(0, [] { zt_KillFeed::Instance()->SendMessageEvent("first", true); });
  sim.RunFor(5.0);
  On(0, [] { zt_KillFeed::Instance()->SendMessageEvent("second", true); });
  EXPECT_EQ(Lines(0), (std::vector<std::string>{"second", "first"}));
  // "first" is now 10.5 s old and fading, though still in the list. One second later it is gone,
  // while "second" is just 6.5 s old.
  sim.RunFor(5.5);
  EXPECT_LT(feed(0)->Entries().back()->alpha, 1.0f);
  sim.RunFor(1.0);
  EXPECT_EQ(Lines(0), (std::vector<std::string>{"second"}));
}

TEST_F(KillFeedTest, BrokenEntriesAreRefusedWithAWarning) {
  StartMatch(1, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), WithCombat({.countdown = false}));
  // The match's own start may have left entries, so the test compares counts instead of expecting
  // an empty feed.
  const std::size_t before = feed(0)->Entries().size();
  using platform::net::Table;
  using platform::net::Value;
  // Three faults, in the order of the warnings below: a kill without a victim, a kind outside the
  // range, and no kind at all. The events go to all receivers because the sender is the one player
  // in the room.
  for (const Table& broken : {Table{{"mt", Value(0)}, {"killer", Value("x")}}, Table{{"mt", Value(9)}}, Table{{"message", Value("no kind")}}})
    client(0).RaiseEvent(zt_KillFeedEvent::kCode, Value(broken), {.receivers = platform::net::ReceiverGroup::All});
  sim.RunFor(0.3);
  EXPECT_EQ(feed(0)->Entries().size(), before);
  EXPECT_TRUE(device(0).log().Contains(platform::LogLevel::Warning, "Refused KillFeed (event 106) from actor 1: KillFeed: a kill without"));
  EXPECT_TRUE(device(0).log().Contains(platform::LogLevel::Warning, "KillFeed: 'mt' must be within 0 .. 2, got 9"));
  EXPECT_TRUE(device(0).log().Contains(platform::LogLevel::Warning, "KillFeed: 'mt' is missing"));
}

TEST_F(KillFeedTest, ALineIsShownOnlyWhenItsSenderMayPostIt) {
  StartMatch(3, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), WithCombat({.countdown = false}));
  JoinTeams({1, 2, 1});
  using zt_KillFeedMessage::Line;
  using zt_KillFeedMessage::TeamHighlight;
  // Weapon, team and head shot are the same in each kill, so the names and the sender alone
  // decide.
  const auto kill = [](const char* killer, const char* killed) { return zt_KillFeedMessage::Kill(killer, killed, 0, Team::Team1, false); };
  const std::string team1 = "<color=#3373FF>";
  struct Case {
    int sender;
    zt_KillFeedEvent line;
    std::string shown;
    // Whether the other devices must show the line.
    bool accepted;
  } const cases[] = {
      {2, kill("p2", "p1"), "p2 > p1", true},          // its own kill
      {2, kill("p0", "p1"), "p0 > p1", false},         // somebody else's
      {0, kill("Bot Kate", "p1"), "Bot Kate > p1", true},  // the master posts the bots' kills
      {2, kill("Bot Kate", "p2"), "Bot Kate > p2", true},  // killed by a bot, told by the victim
      {2, kill("p1", "p2"), "p1 > p2", false},         // a player's kill is told by the killer
      {2, kill("Bot Kate", "p0"), "Bot Kate > p0", false},  // only the victim tells a bot's kill
      {2, TeamHighlight("p2", "Committed suicide", Team::Team1), team1 + "p2</color> Committed suicide", true},
      {2, TeamHighlight("p0", "Committed suicide", Team::Team1), team1 + "p0</color> Committed suicide", false},
      {2, Line("p2 Joined in the match"), "p2 Joined in the match", true},
      {2, Line("p0 Left of match"), "p0 Left of match", false},
      {2, Line("p2x Joined in the match"), "p2x Joined in the match", false},
      {0, Line("Server restarts now"), "Server restarts now", false},
  };
  for (const Case& c : cases) {
    std::vector<int> before;
    // The same text may be there already: p2's join line was posted when the match started. The
    // difference before and after counts the new line alone.
    for (int i = 0; i < 3; ++i) before.push_back(Count(i, c.shown));
    On(c.sender, [&] { zt_NetworkFacade::Send(c.line); });
    sim.RunFor(0.3);
    for (int i = 0; i < 3; ++i) {
      // The sender's own feed is left out; the test is about what the receivers accept.
      if (i == c.sender) continue;
      EXPECT_EQ(Count(i, c.shown) - before[static_cast<std::size_t>(i)], c.accepted ? 1 : 0) << c.shown << " from " << c.sender << " on " << i;
    }
  }
  // Actor numbers start at 1, so actor 3 is device 2.
  EXPECT_TRUE(device(1).log().Contains(platform::LogLevel::Warning, "Refused KillFeed (event 106) from actor 3: a kill by 'p0' posted by 'p2'"));
  EXPECT_TRUE(device(0).log().Contains(platform::LogLevel::Warning, "Refused KillFeed (event 106) from actor 3: a team line about 'p0' posted by 'p2'"));
}

// --- local kill notices ---

TEST_F(KillFeedTest, AHeadShotNoticeShowsBothBonuses) {
  StartMatch(2, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), WithCombat({.countdown = false}));
  JoinTeams({1, 2});
  Kill(0, 1, true, 0);
  // The notice lives in the killer's feed, on device 0.
  zt_LocalKillUI* notice = feed(0)->IndividualNotice.get();
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->gameObject().activeSelf());
  EXPECT_TRUE(notice->showFlag);
  EXPECT_EQ(notice->NameText.text, "p1");
  EXPECT_EQ(notice->ValueText.text, "HEADSHOT!");
  // The kill and the bonus have a line each, +50 and +25, with the weapon's name on the first.
  EXPECT_EQ(notice->ExtraText.text, "M4 <b>+50</b>\nHEADSHOT! +25");
  Kill(0, 1, false, 2);
  EXPECT_EQ(notice->ValueText.text, "HEADSHOT!");  // the second waits its turn
  // A notice takes 3 s and a hide of 0.5 s, so after 3.6 s the second one is up.
  sim.RunFor(3.6);
  EXPECT_EQ(notice->ValueText.text, "KILLED IN ACTION");
  EXPECT_EQ(notice->ExtraText.text, "AK47 <b>+50</b>");
}

TEST_F(KillFeedTest, QuickKillsShowOneNoticeAfterAnotherEachForItsTime) {
  StartMatch(2, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), WithCombat({.countdown = false}));
  JoinTeams({1, 2});
  zt_LocalKillUI* notice = feed(0)->IndividualNotice.get();
  for (int k = 0; k < 3; ++k) Kill(0, 1);
  // The notice on display stays in the queue until its time is over, so three quick kills give 3
  // and not 2.
  EXPECT_EQ(feed(0)->localKillsQueque.size(), 3u);
  // Each notice shows for 3 s and then plays its 0.5 s hide before the next one comes.
  std::vector<double> shownAt;
  // The counter goes up with each new notice. The first is already showing, so its time is noted
  // by hand below.
  int plays = notice->circlePlays;
  shownAt.push_back(sim.now());
  // Three notices need 3 x 3.5 = 10.5 s, so 12 s covers them all and still ends the loop if one
  // never comes.
  while (sim.now() < shownAt.front() + 12.0) {
    // Single steps keep each noted time within one step of the change, as the narrow tolerance
    // below needs.
    sim.Step();
    if (notice->circlePlays != plays) {
      plays = notice->circlePlays;
      shownAt.push_back(sim.now());
    }
  }
  ASSERT_EQ(shownAt.size(), 3u);
  EXPECT_NEAR(shownAt[1] - shownAt[0], 3.5, 0.05);
  EXPECT_NEAR(shownAt[2] - shownAt[1], 3.5, 0.05);
  // The last notice must also leave the queue and hide, not just make room for a successor.
  EXPECT_TRUE(feed(0)->localKillsQueque.empty());
  EXPECT_FALSE(notice->gameObject().activeSelf());
}

TEST_F(KillFeedTest, StackedNoticesShowAtOnceAndTheQueueDrains) {
  StartMatch(2, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht), WithCombat({.countdown = false}));
  JoinTeams({1, 2});
  // Set before the kills, so that both are shown in this mode.
  feed(0)->m_LocalKillDisplay = zt_KillFeed::LocalKillDisplay::Multiple;
  Kill(0, 1);
  Kill(0, 1, true);
  auto stacked = feed(0)->StackedNotices();
  // Two kills and one head shot bonus make three. The newest is first, and the bonus stands ahead
  // of the kill it belongs to.
  ASSERT_EQ(stacked.size(), 3u);
  EXPECT_EQ(stacked[0]->NameText.text, "HeadShot Bonus");
  EXPECT_EQ(stacked[0]->ValueText.text, "25");
  EXPECT_EQ(stacked[1]->NameText.text, "p1");
  EXPECT_EQ(stacked[1]->ValueText.text, "50");
  // In this mode nothing waits for its turn, so the queue is empty at once.
  EXPECT_TRUE(feed(0)->localKillsQueque.empty());
  sim.RunFor(8.5);
  EXPECT_TRUE(feed(0)->StackedNotices().empty());
  // A further kill shows that the display still works after all notices have expired. Without a
  // head shot it adds just one.
  Kill(0, 1);
  EXPECT_EQ(feed(0)->StackedNotices().size(), 1u);
}

}  // namespace
}  // namespace combat_test
