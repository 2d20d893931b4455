// The signed-in record: strict parsing of the sign-in reply and the friend list.
#include <gtest/gtest.h>

#include "account/login_user_info.h"
#include "protocol/reply.h"

namespace {

// Checks how a sign-in reply, already split into sixteen fields, becomes a user record and clan
// data, and how friends and running totals change afterwards. WellFormed returns a fresh copy of
// one valid reply; the tests replace fields in it or cut it short, so a different outcome can be
// pinned on that change. LoginUserInfo and zt_ClanInfo each read the same vector, the clan taking
// its id and invitations from fields 12 and 13. No device or server is needed.
std::vector<std::string> WellFormed() {
  return {"success", "alex", "Alex", "12", "3", "1500", "240", "1", "42", "bob/carol", "175", "10.0.0.7", "9", "4,5,", "0,3-0,7-", "tok"};
}

TEST(ParseFullData, FillsEveryField) {
  LoginUserInfo info;
  ASSERT_TRUE(info.ParseFullData(WellFormed()));
  EXPECT_EQ(info.LoginName, "alex");
  EXPECT_EQ(info.NickName, "Alex");
  EXPECT_EQ(info.Kills, 12);
  EXPECT_EQ(info.Deaths, 3);
  EXPECT_EQ(info.Score, 1500);
  EXPECT_EQ(info.PlayTime, 240);
  EXPECT_EQ(info.UserStatus, LoginUserInfo::Status::Admin);
  EXPECT_EQ(info.ID, 42);
  EXPECT_EQ(info.FriendList, (std::vector<std::string>{"bob", "carol"}));
  EXPECT_EQ(info.Coins, 175);
  EXPECT_EQ(info.SavedIP, "10.0.0.7");
  ASSERT_NE(info.ShopData, nullptr);
  EXPECT_EQ(info.ShopData->PurchasesSource, "0,3-0,7-");
  // The dash ends a purchase rather than separating two, so "0,3-0,7-" gives exactly {0, 3} and
  // {0, 7} with no empty third entry.
  EXPECT_EQ(info.ShopData->ShopPurchases, (std::vector<zt_ShopPurchase>{{0, 3}, {0, 7}}));
  EXPECT_EQ(info.Session, "tok");

  zt_ClanInfo clan;
  ASSERT_TRUE(clan.GetSplitInfo(WellFormed()));
  EXPECT_EQ(clan.ID, 9);
  EXPECT_TRUE(clan.haveClan);
  EXPECT_EQ(clan.MyInvitations, (std::vector<int>{4, 5}));
}

TEST(ParseFullData, MalformedRepliesLeaveTheRecordAlone) {
  struct Case {
    const char* what;
    std::size_t field;
    std::string value;
  };
  const Case cases[] = {
      {"marker is a longer word", 0, "successful"},
      {"marker elsewhere in field 0", 0, "unsuccess"},
      {"kills not a number", 3, "12a"},
      {"deaths blank", 4, ""},
      {"score with a plus", 5, "+1500"},
      {"play time fractional", 6, "2.5"},
      {"status out of range", 7, "4"},
      {"negative id", 8, "-1"},
      {"coins overflow", 10, "99999999999"},
      {"clan id not a number", 12, "none"},
      {"invitation list without its trailing comma", 13, "4,5"},
      {"no session", 15, ""},
      {"line break inside a field", 2, "Al\nex"},
  };
  for (const Case& c : cases) {
    auto data = WellFormed();
    data[c.field] = c.value;
    LoginUserInfo info;
    // The sentinel shows that a refused reply writes nothing: even when only the last field is
    // bad, the name from field 1 must not have been stored.
    info.LoginName = "before";
    EXPECT_FALSE(info.ParseFullData(data)) << c.what;
    EXPECT_EQ(info.LoginName, "before") << c.what;
    EXPECT_EQ(info.Session, "") << c.what;
  }
  // Tries every length from 0 to 15; a reply one field short is refused just like an empty one.
  for (std::size_t size = 0; size < WellFormed().size(); ++size) {
    auto data = WellFormed();
    data.resize(size);
    LoginUserInfo info;
    EXPECT_FALSE(info.ParseFullData(data)) << size << " fields";
  }
}

TEST(ParseFullData, NoClanIsMinusOne) {
  auto data = WellFormed();
  // Minus one is accepted here as "no clan", while the same text in the user id, field 8, is
  // refused. The empty invitation list is valid too, although "4,5" without its closing comma is
  // not.
  data[12] = "-1";
  data[13] = "";
  zt_ClanInfo clan;
  ASSERT_TRUE(clan.GetSplitInfo(data));
  EXPECT_FALSE(clan.haveClan);
  EXPECT_TRUE(clan.MyInvitations.empty());
}

TEST(SetFriends, SplitsOnSlashKeepingEmptyNames) {
  LoginUserInfo info;
  info.SetFriends("a/b//c");
  EXPECT_EQ(info.FriendList, (std::vector<std::string>{"a", "b", "", "c"}));
  info.SetFriends("");
  EXPECT_EQ(info.FriendList, (std::vector<std::string>{"a", "b", "", "c"})) << "an empty line keeps the list";
  info.SetFriends("solo");
  EXPECT_EQ(info.FriendList, (std::vector<std::string>{"solo"}));
  info.SetFriends("/");
  // One separator means two names, both empty, so the list has two entries rather than none.
  EXPECT_EQ(info.FriendList, (std::vector<std::string>{"", ""}));
  info.SetFriends("x/y");
  EXPECT_EQ(info.FriendLine(), "x/y");
}

TEST(Totals, SetNewDataAddsAndAddDataAppendsInOrder) {
  LoginUserInfo info;
  info.Kills = 1;
  // The arguments are score, kills and deaths, in that order: the one kill already there plus 2
  // gives 3.
  info.SetNewData(100, 2, 3);
  EXPECT_EQ(info.Score, 100);
  EXPECT_EQ(info.Kills, 3);
  EXPECT_EQ(info.Deaths, 3);
  const auto form = info.AddData({{"first", "x"}});
  // The caller's own pair stays at index 0 and the three totals follow it.
  ASSERT_EQ(form.size(), 4U);
  EXPECT_EQ(form[1], (protocol::FormField{"kills", "3"}));
  EXPECT_EQ(form[2], (protocol::FormField{"deaths", "3"}));
  EXPECT_EQ(form[3], (protocol::FormField{"score", "100"}));
}

}  // namespace
