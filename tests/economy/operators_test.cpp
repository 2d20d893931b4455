// Operators: the stored choices per team, and which operators the account may choose.
#include <gtest/gtest.h>

#include "account/user_database.h"
#include "economy/player_selector.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"

namespace {

using QUOR::PlayerSelector::zt_PlayerSelectorData;
using QUOR::PlayerSelector::zt_PlayerSelectorLobby;
using QUOR::PlayerSelector::zt_PSOperatorUI;

// Checks which operator each team gets from the stored choice and which ones an account may pick.
// SignedIn sets up the user data that decides ownership; the tests then go through the lobby, the
// in-match picker or zt_PlayerSelectorData itself. Free operators are open to everyone, priced
// ones need a matching purchase, and a refused pick leaves the stored choice as it was. The lobby
// writes one preference key per team and another for the favourite team.
class OperatorsTest : public ::testing::Test {
 protected:
  platform::Device device{platform::DeviceOptions{.name = "phone", .dataDir = std::filesystem::path(ZT_SOURCE_DIR) / "data"}};
  template <typename F>
  decltype(auto) Run(F&& f) {
    return device.Run(std::forward<F>(f));
  }
  const zt_PlayerSelectorData* Data() { return Run([] { return zt_PlayerSelectorData::Instance(); }); }
  // The user-data service with an account that owns `purchases`, or a guest.
  void SignedIn(const std::string& purchases, bool guest = false) {
    Run([&] {
      auto& db = device.scene().CreateObject("DataBase").AddComponent<zt_DataBase>();
      // A guest gets no LocalUser and no purchases, so the code under test has to manage without
      // them.
      if (guest) {
        db.isGuest = true;
        return;
      }
      db.isLogged = true;
      db.LocalUser = std::make_shared<LoginUserInfo>();
      db.LocalUser->ShopData = std::make_shared<zt_ShopUserData>();
      // Purchases are a text of "type,index-" entries: "0,1-" is a weapon and "2,1-" the operator
      // with the same index.
      db.LocalUser->ShopData->SetPurchases(purchases);
    });
  }
  // Builds the lobby scene and lists one team's operators. Teams count from 1 here, while TeamsUI
  // counts from 0.
  zt_PlayerSelectorLobby* OpenLobby(int team) {
    Run([&] { QUOR::PlayerSelector::BuildPlayerSelectorLobby(device.scene()); });
    auto* lobby = device.scene().FindObjectOfType<zt_PlayerSelectorLobby>();
    Run([&] { lobby->ShowUpOperators(team); });
    return lobby;
  }
  // Finds a listed operator by name; null means it is not among the entries shown.
  zt_PSOperatorUI* Entry(zt_PlayerSelectorLobby* lobby, const std::string& name) {
    for (auto& e : lobby->cacheOperatorsUI)
      if (e && e->Info.Name == name) return e.get();
    return nullptr;
  }
};

// With no keys stored, both teams read as operator 0 and the favourite is Team 1.
TEST_F(OperatorsTest, AFreshDeviceShowsTheFirstOperatorForBothTeamsAndTeam1AsFavourite) {
  ASSERT_NE(Data(), nullptr) << "data/PlayerSelector.json does not load";
  EXPECT_EQ(Run([&] { return Data()->GetTeamOperatorID(Team::Team1); }), 0);
  EXPECT_EQ(Run([&] { return Data()->GetTeamOperatorID(Team::Team2); }), 0);
  EXPECT_EQ(Run([&] { return Data()->GetFavoriteTeam(); }), Team::Team1);
  auto* lobby = OpenLobby(1);
  EXPECT_EQ(lobby->TeamsUI[0]->OperatorNameText->text(), "DELTA RIFLEMAN");
  EXPECT_TRUE(lobby->TeamsUI[0]->FavUI->activeSelf());
  EXPECT_FALSE(lobby->TeamsUI[1]->FavUI->activeSelf());
}

TEST_F(OperatorsTest, ALockedOperatorCannotBeChosenUntilItIsOwned) {
  SignedIn("0,1-");  // a weapon with the index of Delta Breacher: not an operator purchase
  auto* lobby = OpenLobby(1);
  zt_PSOperatorUI* breacher = Entry(lobby, "Delta Breacher");
  ASSERT_NE(breacher, nullptr);
  EXPECT_TRUE(breacher->BlockedUI->activeSelf());
  EXPECT_FALSE(Entry(lobby, "Delta Rifleman")->BlockedUI->activeSelf()) << "free operators never show the lock";
  Run([&] { breacher->SelectThis(); });
  // The refused pick must not create the key at all; a stored 0 would look like a real choice of
  // the first operator.
  EXPECT_FALSE(device.prefs().HasKey("quor.operatorsTeam1"));
  EXPECT_FALSE(breacher->SelectedUI->activeSelf());
  EXPECT_TRUE(device.log().Contains(platform::LogLevel::Warning, "The operator Delta Breacher is locked."));

  // Adds the operator entry beside the weapon entry, so the only thing that changes is the
  // purchase type that counts.
  Run([&] { zt_DataBase::Instance()->LocalUser->ShopData->SetPurchases("0,1-2,1-"); });
  lobby = OpenLobby(1);
  breacher = Entry(lobby, "Delta Breacher");
  EXPECT_FALSE(breacher->BlockedUI->activeSelf());
  Run([&] { breacher->SelectThis(); });
  // The default of -1 tells a missing key apart from a stored operator ID.
  EXPECT_EQ(device.prefs().GetInt("quor.operatorsTeam1", -1), 1);
  EXPECT_TRUE(breacher->SelectedUI->activeSelf());
  EXPECT_EQ(lobby->TeamsUI[0]->OperatorNameText->text(), "DELTA BREACHER");
}

TEST_F(OperatorsTest, StoredChoicesOutsideTheListOrNotOwnedReadAsAFreeOne) {
  SignedIn("");
  struct Case {
    const char* what;
    Team team;
    int stored;
    int expected;
  };
  // There are two fallbacks. An ID outside the list gives 0, even for Team 2. A priced operator
  // that is not owned gives a free one from the same team: 2 becomes 0 for Team 1, and 5 becomes 3
  // for Team 2.
  const Case cases[] = {
      {"beyond the list", Team::Team1, 99, 0},
      {"negative", Team::Team2, -4, 0},
      {"priced and not owned, Team 1", Team::Team1, 2, 0},
      {"priced and not owned, Team 2", Team::Team2, 5, 3},
      {"free and in the list", Team::Team2, 3, 3},
  };
  for (const Case& c : cases) {
    Run([&] { device.prefs().SetInt(zt_PlayerSelectorData::TeamKey(c.team), c.stored); });
    EXPECT_EQ(Run([&] { return Data()->GetTeamOperatorID(c.team); }), c.expected) << c.what;
  }
  EXPECT_EQ(zt_PlayerSelectorData::TeamKey(Team::Team2), "quor.operatorsTeam2");
}

TEST_F(OperatorsTest, AGuestSeesPricedOperatorsLockedAndTeamsKeepTheirOwnChoice) {
  SignedIn("", true);
  auto* lobby = OpenLobby(2);
  ASSERT_NE(Entry(lobby, "Recon Warden"), nullptr);
  EXPECT_TRUE(Entry(lobby, "Recon Warden")->BlockedUI->activeSelf());
  // Recon Scout is free, so even a guest may choose it, and only Team 2's key is written.
  Run([&] { Entry(lobby, "Recon Scout")->SelectThis(); });
  EXPECT_EQ(device.prefs().GetInt("quor.operatorsTeam2", -1), 3);
  EXPECT_FALSE(device.prefs().HasKey("quor.operatorsTeam1"));
  Run([&] { lobby->SetTeamFav(2); });
  EXPECT_EQ(device.prefs().GetInt("quor.operators.favteam"), 2);
  EXPECT_TRUE(lobby->TeamsUI[1]->FavUI->activeSelf());
  // Team 1 is no longer the favourite, so its button for becoming one is on offer.
  EXPECT_TRUE(lobby->TeamsUI[0]->FavButton->activeSelf());
  // Team::All has no key of its own and follows the favourite team: that is Team 2, whose stored
  // operator 3 is Recon Scout.
  EXPECT_EQ(Run([&] { return Data()->GetSelectedPlayerFromTeam(Team::All)->Name; }), "Recon Scout");
}

TEST_F(OperatorsTest, TheInMatchPickerTakesOnlyAnOperatorTheAccountMayUse) {
  SignedIn("2,4-");  // owns Recon Warden
  zt_PlayerSelector* picker = Run([&] {
    platform::GameObject& root = device.scene().CreateObject("PlayerSelector");
    auto& p = root.AddComponent<zt_PlayerSelector>();
    p.ContentUI = platform::Ref<platform::GameObject>(device.scene().CreateObject("Content", &root.transform()));
    // Hidden at first, so that finding it active later proves that OpenSelection showed it.
    p.ContentUI->SetActive(false);
    p.ListPanel = platform::Ref<platform::GameObject>(device.scene().CreateObject("List", &p.ContentUI->transform()));
    return &p;
  });
  Run([&] { picker->OpenSelection(Team::Team2); });
  ASSERT_EQ(picker->cards.size(), 3U);
  EXPECT_TRUE(picker->ContentUI->activeSelf());
  // Searches the current cards on each call, because a successful choice empties the list.
  auto card = [&](const std::string& name) -> QUOR::PlayerSelector::zt_PlayerSelectorUI* {
    for (auto& c : picker->cards)
      if (c && c->Info.Name == name) return c.get();
    return nullptr;
  };
  ASSERT_NE(card("Recon Viper"), nullptr);
  EXPECT_EQ(card("Recon Viper")->PlayerNameText->text(), "<b>NAME:</b> RECON VIPER");
  EXPECT_TRUE(card("Recon Viper")->LockedUI->activeSelf());
  EXPECT_FALSE(card("Recon Warden")->LockedUI->activeSelf());
  // A locked card is turned down by the picker itself, not just marked on screen; the cards stay
  // up for another try.
  EXPECT_FALSE(Run([&] { return picker->Choose(*card("Recon Viper")); }));
  EXPECT_FALSE(picker->isSelected);
  EXPECT_EQ(picker->cards.size(), 3U);
  // An accepted choice stores the operator's data in Info, removes the cards and hides the panel.
  EXPECT_TRUE(Run([&] { return picker->Choose(*card("Recon Warden")); }));
  EXPECT_TRUE(picker->isSelected);
  EXPECT_EQ(picker->Info.ID, 4);
  EXPECT_TRUE(picker->cards.empty());
  EXPECT_FALSE(picker->ContentUI->activeSelf());

  // Opening works again after a choice has closed the panel, and the list is rebuilt for the new
  // team.
  Run([&] { picker->OpenSelection(Team::None); });
  EXPECT_EQ(picker->cards.size(), 4U) << "neither team: the free-for-all list";
}

}  // namespace
