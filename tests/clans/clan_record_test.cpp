// The clan record and the clan texts: member lists, settings, member names, the sign-in fields,
// ranks and the rank rules of the scene.
#include <gtest/gtest.h>

#include "account/clan_info.h"
#include "protocol/clan_format.h"
#include "protocol/reply.h"

namespace {

using protocol::ClanMemberEntry;
using protocol::ClanRole;

// Builds a sign-in reply of sixteen fields. Counted from zero, the clan id is field 12 and the
// invitation list field 13, so moving any filler text would shift the two values under test.
std::vector<std::string> SignInFields(const std::string& clan, const std::string& invitations) {
  return {"success", "alex", "Alex", "0", "0", "0", "0", "0", "42", "", "0", "", clan, invitations, "", "tok"};
}

TEST(ClanInfo, SignInFieldsGiveTheClanAndTheInvitations) {
  zt_ClanInfo none;
  // An id of -1 is a valid reply meaning no clan: parsing succeeds and haveClan stays false.
  ASSERT_TRUE(none.GetSplitInfo(SignInFields("-1", "7,9,")));
  EXPECT_EQ(none.ID, -1);
  EXPECT_FALSE(none.haveClan);
  EXPECT_EQ(none.MyInvitations, (std::vector<int>{7, 9}));

  zt_ClanInfo member;
  // The list is filled beforehand so that the empty invitation field must clear it; with an empty
  // start, a parser that merely appended would pass too.
  member.MyInvitations = {3};
  ASSERT_TRUE(member.GetSplitInfo(SignInFields("12", "")));
  EXPECT_TRUE(member.haveClan);
  EXPECT_TRUE(member.MyInvitations.empty()) << "emptied and refilled";

  zt_ClanInfo untouched;
  EXPECT_FALSE(untouched.GetSplitInfo(SignInFields("x", "")));
  // The clan id 5 is readable here, but the list "7,9" lacks its closing comma. The whole reply is
  // refused and ID keeps its -1, so no field may be stored before all have been checked.
  EXPECT_FALSE(untouched.GetSplitInfo(SignInFields("5", "7,9")));
  EXPECT_FALSE(untouched.GetSplitInfo({"success", "too", "short"}));
  EXPECT_EQ(untouched.ID, -1);
}

TEST(ClanInfo, MemberListsAreReadLenientlyAndWrittenAsTheServiceDoes) {
  struct Case {
    const char* text;
    std::vector<ClanMemberEntry> members;
  };
  // Bad entries are dropped one by one and good ones kept. In the fourth text only 12-3 and 43-1
  // survive, the latter even without a closing comma; "12-3-1," yields nobody rather than member
  // 12.
  const std::vector<Case> cases = {
      {"12-3,40-0,", {{12, ClanRole::Leader}, {40, ClanRole::Member}}},
      {"", {}},
      {",,12-3,,", {{12, ClanRole::Leader}}},
      {"12-3,x-1,40-y,41-7,42-,-2,43-1", {{12, ClanRole::Leader}, {43, ClanRole::Officer}}},
      {"12-3-1,", {}},
  };
  for (const Case& c : cases) {
    zt_ClanInfo clan;
    clan.DecompileMembers(c.text);
    EXPECT_EQ(clan.SourceMembers, c.text);
    EXPECT_EQ(clan.MemberEntries(), c.members) << c.text;
  }
  EXPECT_EQ(protocol::FormatMemberList({{12, ClanRole::Leader}, {40, ClanRole::Member}}), "12-3,40-0,");
}

TEST(ClanFormat, TheServiceReadsMemberListsStrictly) {
  EXPECT_EQ(protocol::ParseMemberListStrict("12-3,40-0,"),
            (std::vector<ClanMemberEntry>{{12, ClanRole::Leader}, {40, ClanRole::Member}}));
  // Empty text is a valid list without members, which differs from the nullopt given for malformed
  // text.
  EXPECT_EQ(protocol::ParseMemberListStrict(""), std::vector<ClanMemberEntry>{});
  // In order: no closing comma, a repeated id, a role above 3, empty entries at the front and at
  // the end, a plus sign, a leading zero and a space.
  for (const char* bad : {"12-3", "12-3,12-0,", "12-4,", ",12-3,", "12-3,,", "+1-0,", "01-0,", "1-0 ,"}) {
    EXPECT_FALSE(protocol::ParseMemberListStrict(bad).has_value()) << bad;
  }
  std::string many;
  for (int i = 1; i <= protocol::kClanMemberLimit + 1; ++i) many += std::to_string(i) + "-0,";
  EXPECT_FALSE(protocol::ParseMemberListStrict(many).has_value()) << "more members than a clan holds";
}

TEST(ClanInfo, SettingsAreTrueOnlyForExactlyOne) {
  struct Case {
    const char* text;
    bool allCanInvite;
    bool isPublic;
    bool strict;
  };
  // The first flag is AllCanInvite, the second isPublic. "2" and "11" count as false, and so does
  // a missing flag. The strict reader wants two flags, each 0 or 1 and closed by a comma.
  const std::vector<Case> cases = {
      {"0,1,", false, true, true},  {"2,1,", false, true, false}, {"1,1,", true, true, true},
      {"1,", true, false, false},   {"", false, false, false},    {"11,1,", false, true, false},
  };
  for (const Case& c : cases) {
    zt_ClanInfo clan;
    clan.DecompileSettings(c.text);
    EXPECT_EQ(clan.AllCanInvite, c.allCanInvite) << c.text;
    EXPECT_EQ(clan.isPublic, c.isPublic) << c.text;
    EXPECT_EQ(protocol::ParseClanSettingsStrict(c.text).has_value(), c.strict) << c.text;
  }
  zt_ClanInfo clan;
  clan.AllCanInvite = false;
  // Only the first flag was set here, so the 1 in second place also pins that a new record is
  // public.
  EXPECT_EQ(clan.SettingsText(), "0,1,");
}

TEST(ClanInfo, MemberNamesGoToTheirMembersOnly) {
  zt_ClanInfo clan;
  clan.DecompileMembers("12-3,40-1,");
  // Dashes separate the records and a bar splits id from name. The empty record, the unknown id 99
  // and "junk" without a bar are skipped.
  clan.ApplyMemberNames("12|alice--99|ghost-40|bob-junk-");
  EXPECT_EQ(clan.Members[0].Name, "alice");
  EXPECT_EQ(clan.Members[1].Name, "bob");
  EXPECT_EQ(clan.Members[1].GetNameWithRole(), "bob <size=9><b>[OFFICER]</b></size>");
  ASSERT_TRUE(clan.Leader().has_value());
  EXPECT_EQ(clan.Leader()->ID, 12);
  EXPECT_EQ(clan.RoleOf(40), ClanMemberRole::Officer);
  EXPECT_EQ(clan.RoleOf(77), ClanMemberRole::Member) << "an account not in the list";
  zt_ClanInfo leaderless;
  leaderless.DecompileMembers("40-1,");
  EXPECT_FALSE(leaderless.Leader().has_value());
}

TEST(ClanInfo, TwentyMembersAreFull) {
  zt_ClanInfo clan;
  std::string list;
  for (int i = 1; i < 20; ++i) list += std::to_string(i) + "-0,";
  clan.DecompileMembers(list);
  EXPECT_FALSE(clan.isFull());
  clan.DecompileMembers(list + "20-0,");
  EXPECT_TRUE(clan.isFull());
}

TEST(ClanRanks, TheScenesRulesForEveryPairOfRanks) {
  using R = ClanMemberRole;
  struct Case {
    R own;
    R member;
    bool kick, promote, demote;
  };
  // The acting rank must be above the other one. Promotion also needs the new rank to stay below
  // the actor's own: a Commander may raise a Member to Officer, but not an Officer to Commander. A
  // Member has no lower rank to be demoted to.
  const std::vector<Case> cases = {
      {R::Member, R::Member, false, false, false},      {R::Officer, R::Member, true, false, false},
      {R::Officer, R::Officer, false, false, false},    {R::Commander, R::Member, true, true, false},
      {R::Commander, R::Officer, true, false, true},    {R::Commander, R::Commander, false, false, false},
      {R::Leader, R::Officer, true, true, true},        {R::Leader, R::Commander, true, false, true},
      {R::Leader, R::Leader, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.own) << " on " << static_cast<int>(c.member));
    EXPECT_EQ(zt_ClanRanks::CanKick(c.own, c.member), c.kick);
    EXPECT_EQ(zt_ClanRanks::CanPromote(c.own, c.member), c.promote);
    EXPECT_EQ(zt_ClanRanks::CanDemote(c.own, c.member), c.demote);
  }
  EXPECT_FALSE(zt_ClanRanks::CanAnswerRequests(R::Member));
  EXPECT_TRUE(zt_ClanRanks::CanAnswerRequests(R::Officer));
  EXPECT_FALSE(zt_ClanRanks::CanEdit(R::Officer));
  EXPECT_TRUE(zt_ClanRanks::CanEdit(R::Commander));
  EXPECT_FALSE(zt_ClanRanks::CanLeave(R::Leader, 2));
  EXPECT_TRUE(zt_ClanRanks::CanLeave(R::Leader, 1));
  EXPECT_TRUE(zt_ClanRanks::CanLeave(R::Member, 20));
}

}  // namespace
