/*
 * Checks the lookups on zt_GameData together with its staff password and clan prefix logic. Many
 * tests build a zt_GameData on the stack and call it directly; those that need a log, the shipped
 * data or a bound account link run inside a platform::Device. The staff tests revolve around
 * CurrentTeamUser: a right answer to CheckPasswordUse sets it, a wrong one leaves it alone, and
 * CheckPlayerName clears it once a free name is given. The clan tests steer RolePrefix through a
 * fake account link whose answer and call count the test holds.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "match/account_link.h"
#include "match/game_data.h"
#include "match/staff_credentials.h"
#include "match_test_support.h"

namespace {

using match_test::ScratchData;
using nlohmann::json;

zt_GameData ThreeWeapons() {
  zt_GameData d;
  for (const char* name : {"Rifle", "Shotgun", "Knife"}) d.AllWeapons.push_back(zt_GunInfo{.Name = name});
  return d;
}

TEST(GetWeapon, IdsOutsideTheTableGiveTheFirstWeapon) {
  const zt_GameData d = ThreeWeapons();
  struct Case {
    int id;
    const char* expected;
  };
  // Ids 0 to 2 are the whole table, -1 and 3 are its nearest misses, and the last two are the ends
  // of a 32-bit int. The lowest value is written as a subtraction because 2147483648 does not fit
  // in an int.
  const Case cases[] = {{0, "Rifle"}, {1, "Shotgun"}, {2, "Knife"}, {-1, "Rifle"}, {3, "Rifle"}, {-2147483647 - 1, "Rifle"}, {2147483647, "Rifle"}};
  for (const auto& c : cases) EXPECT_EQ(d.GetWeapon(c.id).Name, c.expected) << c.id;
}

// Only a settings object made in code can be without weapons (a file without any is refused);
// the lookup stays defined and says what is wrong.
TEST(GetWeapon, EmptyTableGivesAnEmptyDescriptorAndLogsTheFault) {
  platform::Device device;
  device.Run([] {
    const zt_GameData d;
    EXPECT_EQ(d.GetWeapon(0).Name, "");
    // The lookup above has to run first, since it writes the line searched for here. The search
    // works only inside Run, which makes this device the current one.
    EXPECT_TRUE(platform::Device::Current().log().Contains(platform::LogLevel::Error, "weapon table is empty"));
  });
}

TEST(GetWeaponID, ExactNamesOnly) {
  zt_GameData d = ThreeWeapons();
  // The table is now Rifle 0, Shotgun 1, Knife 2, Shotgun 3, so the expected 1 for "Shotgun" shows
  // that the first of two equal names is returned.
  d.AllWeapons.push_back(zt_GunInfo{.Name = "Shotgun"});  // only reachable in code; the file refuses it
  struct Case {
    const char* name;
    int expected;
  };
  const Case cases[] = {{"Rifle", 0}, {"Knife", 2}, {"Shotgun", 1}, {"knife", -1}, {"KNIFE", -1}, {"Knife ", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(d.GetWeaponID(c.name), c.expected) << '"' << c.name << '"';
}

TEST(AllWeaponStringList, NamesInTableOrder) {
  EXPECT_EQ(ThreeWeapons().AllWeaponStringList(), (std::vector<std::string>{"Rifle", "Shotgun", "Knife"}));
  EXPECT_TRUE(zt_GameData().AllWeaponStringList().empty());
}

// Stores the digest and not the password, because CheckPasswordUse verifies the typed text against
// a digest.
GameTeamInfo Staff(std::string name, Role role, const std::string& password) {
  return GameTeamInfo{.UserName = std::move(name), .m_Role = role, .Password = MakeStaffPasswordDigest(password)};
}

TEST(CheckPlayerName, StaffNamesAreReservedAndTagLikeNamesRefused) {
  zt_GameData d;
  d.GameTeam.push_back(GameTeamInfo{.UserName = "Rook"});
  d.GameTeam.push_back(GameTeamInfo{.UserName = "[Mod]Ash"});
  struct Case {
    const char* name;
    int expected;
  };
  // 0 is a free name, 1 a staff name and 2 a refused one. An opening bracket anywhere is enough
  // for 2, as in "x{" and "Ro[ok", while the lone closing bracket of "Ash]" still gives 0.
  const Case cases[] = {
      {"Rook", 1},     {"[Mod]Ash", 1},  // a staff name wins even with a bracket in it
      {"rook", 0},     {"Rook ", 0},     {"Player123", 0}, {"", 0},
      {"[Mod]Rook", 2}, {"Ash]", 0},     {"{b}", 2},       {"x{", 2}, {"Ro[ok", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(d.CheckPlayerName(c.name), c.expected) << '"' << c.name << '"';
}

TEST(CheckPlayerName, AFreeNameForgetsTheProvedStaffIdentityOnlyThen) {
  zt_GameData d;
  d.GameTeam.push_back(GameTeamInfo{.UserName = "Rook"});
  // Set directly, so no password is needed. The three calls below then answer 2, 1 and 0 in turn;
  // the free name has to come last, because it empties the field the other two checks rely on.
  d.CurrentTeamUser = d.GameTeam[0];
  d.CheckPlayerName("[x]");
  EXPECT_TRUE(d.CurrentTeamUser.has_value());
  d.CheckPlayerName("Rook");
  EXPECT_TRUE(d.CurrentTeamUser.has_value());
  d.CheckPlayerName("Plain");
  EXPECT_FALSE(d.CurrentTeamUser.has_value());
}

TEST(CheckPasswordUse, RightPasswordProvesTheStaffMember) {
  zt_GameData d;
  d.GameTeam.push_back(Staff("Rook", Role::Admin, "right horse"));
  d.GameTeam.push_back(Staff("Ash", Role::Moderator, "ash pass"));
  // Ash is the second entry, so the lookup must go by name and cannot just take the first staff
  // member.
  EXPECT_TRUE(d.CheckPasswordUse("Ash", "ash pass"));
  ASSERT_TRUE(d.CurrentTeamUser.has_value());
  EXPECT_EQ(d.CurrentTeamUser->UserName, "Ash");
  EXPECT_EQ(d.CurrentTeamUser->m_Role, Role::Moderator);
}

TEST(CheckPasswordUse, WrongAnswersKeepTheCurrentStaffMember) {
  zt_GameData d;
  d.GameTeam.push_back(Staff("Rook", Role::Admin, "right horse"));
  d.GameTeam.push_back(Staff("Ash", Role::Moderator, "ash pass"));
  ASSERT_TRUE(d.CheckPasswordUse("Rook", "right horse"));
  struct Case {
    const char* name;
    std::string password;
  };
  // The last entry is 13 bytes: the 11 of "right horse", a zero byte and an x. It fails only if
  // the whole length is compared; stopping at the zero byte would accept it.
  const Case cases[] = {
      {"Rook", "Right horse"},                   // case matters
      {"Rook", "right horse "},                  // so does a trailing blank
      {"Rook", ""},
      {"Rook", "ash pass"},                      // another member's password
      {"Nobody", "right horse"},
      {"rook", "right horse"},                   // names are exact
      {"Rook", d.GameTeam[0].Password},          // the digest itself is not the password
      {"Rook", std::string("right horse\0x", 13)},
  };
  // A refusal must change nothing, so every case starts with Rook proved. The ASSERT guards the
  // optional before it is dereferenced.
  for (const auto& c : cases) {
    EXPECT_FALSE(d.CheckPasswordUse(c.name, c.password)) << c.name << " / " << c.password;
    ASSERT_TRUE(d.CurrentTeamUser.has_value());
    EXPECT_EQ(d.CurrentTeamUser->UserName, "Rook");
  }
}

TEST(CheckPasswordUse, NothingProvedBeforeStaysNothing) {
  zt_GameData d;
  d.GameTeam.push_back(Staff("Rook", Role::Admin, "right horse"));
  EXPECT_FALSE(d.CheckPasswordUse("Rook", "wrong"));
  EXPECT_FALSE(d.CurrentTeamUser.has_value());
}

// A staff entry whose digest was damaged matches no password at all, not even an empty one.
TEST(CheckPasswordUse, DamagedDigestMatchesNothing) {
  zt_GameData d;
  // Password holds plain text where a digest belongs. Typing exactly that text must still fail,
  // which rules out a fallback to direct comparison.
  d.GameTeam.push_back(GameTeamInfo{.UserName = "Rook", .Password = "right horse"});
  EXPECT_FALSE(d.CheckPasswordUse("Rook", "right horse"));
  d.GameTeam[0].Password = "";
  EXPECT_FALSE(d.CheckPasswordUse("Rook", ""));
}

TEST(CheckPasswordUse, ShippedStaffRefuseAWrongPassword) {
  auto device = match_test::ShippedDevice();
  device.Run([] {
    zt_GameData* data = zt_GameData::Instance();
    ASSERT_NE(data, nullptr);
    ASSERT_FALSE(data->GameTeam.empty());
    const std::string name = data->GameTeam[0].UserName;
    EXPECT_EQ(data->CheckPlayerName(name), 1);
    EXPECT_FALSE(data->CheckPasswordUse(name, "password"));
    EXPECT_FALSE(data->CurrentTeamUser.has_value());
  });
}

// The same password gives two different digests that both verify, so digests can't be compared
// with each other to check a password.
TEST(StaffPasswordDigest, FreshSaltEachTime) {
  const std::string a = MakeStaffPasswordDigest("same");
  const std::string b = MakeStaffPasswordDigest("same");
  EXPECT_NE(a, b);
  EXPECT_TRUE(IsStaffPasswordDigest(a));
  EXPECT_EQ(a.find("same"), std::string::npos);
  EXPECT_TRUE(VerifyStaffPassword(a, "same"));
  EXPECT_TRUE(VerifyStaffPassword(b, "same"));
}

// The clan of the signed-in account, as the account subsystem would answer it.
struct FakeAccount final : zt_IAccountLink {
  std::optional<std::string> clan;
  // Mutable because ClanName is const but still has to count its calls.
  mutable int asked = 0;
  bool isSignedIn() const override { return true; }
  void SaveData(int, int, int) override {}
  void RecordTime() override {}
  void StopAndSaveTime() override {}
  void SaveNewCoins(int) override {}
  void SetClanScore(int) override {}
  int TotalScore() const override { return 0; }
  bool isRunningRequest() const override { return false; }
  std::optional<std::string> ClanName() const override {
    ++asked;
    return clan;
  }
};

// Call it inside Device::Run, since it binds to the current device. The reference relies on that
// binding to keep the account alive after the local pointer is gone.
FakeAccount& BindAccount() {
  auto account = std::make_shared<FakeAccount>();
  platform::Device::Current().Bind<zt_IAccountLink>(account);
  return *account;
}

TEST(RolePrefix, EmptyWithoutAnAccountLinkOrAClan) {
  platform::Device device;
  device.Run([] {
    zt_GameData d;
    EXPECT_EQ(d.RolePrefix(), "");
    FakeAccount& account = BindAccount();
    EXPECT_EQ(d.RolePrefix(), "");
    account.clan = "";
    EXPECT_EQ(d.RolePrefix(), "");
  });
}

TEST(RolePrefix, EmptyAnswersAreAskedAgainAndTheFirstClanIsKept) {
  platform::Device device;
  device.Run([] {
    zt_GameData d;
    FakeAccount& account = BindAccount();
    EXPECT_EQ(d.RolePrefix(), "");
    EXPECT_EQ(d.RolePrefix(), "");
    EXPECT_EQ(account.asked, 2);

    account.clan = "Wolves";
    EXPECT_EQ(d.RolePrefix(), " [Wolves]");
    account.clan = "Hawks";
    EXPECT_EQ(d.RolePrefix(), " [Wolves]");
    account.clan.reset();  // left the clan or signed out
    EXPECT_EQ(d.RolePrefix(), " [Wolves]");
    // Two empty answers and the one that gave "Wolves" make 3. The later calls add nothing,
    // because a clan once found is kept and the account is not asked again.
    EXPECT_EQ(account.asked, 3);
  });
}

}  // namespace
