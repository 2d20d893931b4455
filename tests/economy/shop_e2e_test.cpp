// The shop on phones against the real account service.
#include "economy_fixture.h"

#include "protocol/purchases.h"

namespace economy_test {
namespace {

class ShopE2ETest : public EconomyServerTest {
 protected:
  void SetUp() override {
    EconomyServerTest::SetUp();
    OpenLoginScene();
    CreateAndSignIn("ivan");
    OpenMainMenu();
  }
  bool Owns(int weaponID) { return User().ShopData && User().ShopData->isItemPurchase(ShopItemType::Weapon, weaponID); }
  std::string CoinsLabel() { return Shop()->CoinsText->text(); }
};

TEST_F(ShopE2ETest, ABoughtWeaponIsOwnedAndPaidForOnEveryDevice) {
  ASSERT_EQ(User().Coins, 1000);
  EXPECT_EQ(CoinsLabel(), "1000");
  EXPECT_FALSE(Tile("Molotov")->isOwned);
  ClickBuy("Molotov");
  EXPECT_EQ(Shop()->BuyPriceText->text(), "$600");
  Confirm();
  EXPECT_TRUE(Shop()->bussy);
  ASSERT_TRUE(WaitForShop());
  EXPECT_TRUE(Log().Contains("Purchase successfully"));
  EXPECT_EQ(User().Coins, 400);
  EXPECT_EQ(CoinsLabel(), "400");
  EXPECT_TRUE(Owns(1));
  EXPECT_EQ(User().ShopData->PurchasesSource, "0,1-");
  ASSERT_NE(Tile("Molotov"), nullptr);
  EXPECT_TRUE(Tile("Molotov")->isOwned) << "the list is rebuilt with the item owned";
  EXPECT_TRUE(Shown(Tile("Molotov")->OwnedUI));

  // The inventory lists what is owned: the free weapons and the one bought.
  Run([&] { Shop()->ShowInventory(); });
  EXPECT_NE(Tile("Molotov"), nullptr);
  EXPECT_NE(Tile("M4"), nullptr);
  EXPECT_EQ(Tile("AK47"), nullptr);

  auto other = NewPhone("tablet");
  Swap(other);
  SignInAndOpenShop("ivan");
  EXPECT_EQ(User().Coins, 400);
  EXPECT_TRUE(Owns(1));
  EXPECT_TRUE(Tile("Molotov")->isOwned);
  Swap(other);
}

TEST_F(ShopE2ETest, TheItemAndPriceAreThoseOfTheMomentTheRequestStarted) {
  ClickBuy("Molotov");
  Confirm();
  ASSERT_TRUE(Shop()->bussy);
  // Another tile while the purchase is on its way neither opens the buy window for itself nor
  // changes what is charged.
  ClickBuy("MP5");
  EXPECT_EQ(Shop()->previewData->Name, "Molotov");
  EXPECT_EQ(Shop()->CurrentPrice, 600);
  Confirm();  // a second confirmation while busy is ignored
  ASSERT_TRUE(WaitForShop());
  EXPECT_EQ(User().Coins, 400);
  EXPECT_TRUE(Owns(1));
  EXPECT_FALSE(Owns(3));
}

TEST_F(ShopE2ETest, ShortFundsOpenTheNoCoinsWindowWithoutARequest) {
  ClickBuy("Bolt Sniper");  // 2500
  EXPECT_TRUE(Shop()->BuyPriceText->text().empty()) << "the buy window did not open";
  EXPECT_TRUE(Shown(Shop()->NoCoinsWindow));
  EXPECT_EQ(platform::WebService::Find(*device_)->InFlight(), 0U);
}

TEST_F(ShopE2ETest, TheServiceDecidesWhenTheLocalCopyIsStale) {
  // Another device spent the coins meanwhile: this one still believes in 1000, the service
  // refuses, and the device adopts the balance the service answers.
  auto other = NewPhone("tablet");
  Swap(other);
  SignInAndOpenShop("ivan");
  ClickBuy("MP5");
  Confirm();
  ASSERT_TRUE(WaitForShop());
  ASSERT_EQ(User().Coins, 100);
  Swap(other);

  ASSERT_EQ(User().Coins, 1000);
  ClickBuy("Molotov");
  Confirm();
  ASSERT_TRUE(WaitForShop());
  EXPECT_EQ(User().Coins, 100);
  EXPECT_FALSE(Owns(1));
  EXPECT_TRUE(Owns(3)) << "the stored list comes back with the answer";
  EXPECT_TRUE(Shown(Shop()->NoCoinsWindow));
}

class GuestShopTest : public EconomyServerTest {};

TEST_F(GuestShopTest, AGuestLooksAroundAndCannotBuy) {
  OpenLoginScene();
  Run([this] { Login()->PlayAsGuest(); });
  ASSERT_TRUE(RunUntil([this] { return Shop() != nullptr && !Shop()->Items.empty(); }));
  EXPECT_EQ(Shop()->CoinsText->text(), "0");
  auto* guest = device_->scene().FindObjectOfType<shopGuestScript>(true);
  ASSERT_NE(guest, nullptr);
  EXPECT_TRUE(Shown(guest->guest));
  EXPECT_FALSE(Shown(guest->buyCoins));
  EXPECT_FALSE(Tile("Molotov")->isOwned);
  EXPECT_TRUE(Tile("M4")->isOwned) << "free items are everyone's";

  Run([&] { Shop()->ShowInventory(); });
  EXPECT_NE(Tile("M4"), nullptr);
  EXPECT_EQ(Tile("Molotov"), nullptr);
  Run([&] { Shop()->InstanceItems(); });
  Run([&] { Tile("Molotov")->OnPointerEnter(); });
  EXPECT_FALSE(Shown(Shop()->BuyPreviewButton));
  Run([&] { Shop()->ShowCurrentPreview(); });
  ClickBuy("Molotov");
  Run([&] { Shop()->BuyCurrent(); });
  Run([&] { Shop()->BuyCoinPack(0); });
  EXPECT_FALSE(Shop()->bussy);
  EXPECT_TRUE(Log().Contains(platform::LogLevel::Warning, "You has to be login in order to make a purchase."));
  EXPECT_EQ(platform::WebService::Find(*device_)->InFlight(), 0U);
}

}  // namespace
}  // namespace economy_test
