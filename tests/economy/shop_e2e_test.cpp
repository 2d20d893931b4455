// The shop on phones against the real account service.
#include "economy_fixture.h"

#include "combat/gun_base.h"
#include "combat/gun_manager.h"
#include "combat/weapon_content.h"
#include "economy/class_customize.h"
#include "platform/ads/advert_kit.h"
#include "protocol/purchases.h"
#include "runtime/update_manager.h"
#include "server/database.h"

namespace economy_test {
namespace {

// Every test here starts with ivan signed in and the main menu open, in that order, so the shop is
// filled for an account and not for a guest.
class ShopE2ETest : public EconomyServerTest {
 protected:
  void SetUp() override {
    EconomyServerTest::SetUp();
    OpenLoginScene();
    CreateAndSignIn("ivan");
    OpenMainMenu();
  }
  // An account whose shop data is null owns nothing, so the check can be made at any moment
  // without a crash.
  bool Owns(int weaponID) { return User().ShopData && User().ShopData->isItemPurchase(ShopItemType::Weapon, weaponID); }
  std::string CoinsLabel() { return Shop()->CoinsText->text(); }
};

// Follows one purchase through the price shown, the answer of the service, the rebuilt list, the
// inventory and a second device. The numbers are 1000 coins less 600, which leaves 400.
TEST_F(ShopE2ETest, ABoughtWeaponIsOwnedAndPaidForOnEveryDevice) {
  ASSERT_EQ(User().Coins, 1000);
  EXPECT_EQ(CoinsLabel(), "1000");
  EXPECT_FALSE(Tile("Molotov")->isOwned);
  ClickBuy("Molotov");
  EXPECT_EQ(Shop()->BuyPriceText->text(), "$600");
  Confirm();
  // The flag is up as soon as the confirmation returns, before any answer; balance and ownership
  // are read only after WaitForShop.
  EXPECT_TRUE(Shop()->bussy);
  ASSERT_TRUE(WaitForShop());
  EXPECT_TRUE(Log().Contains("Purchase successfully"));
  EXPECT_EQ(User().Coins, 400);
  EXPECT_EQ(CoinsLabel(), "400");
  EXPECT_TRUE(Owns(1));
  // The list in its stored form: type 0 for a weapon, number 1 for the Molotov, and the closing
  // dash.
  EXPECT_EQ(User().ShopData->PurchasesSource, "0,1-");
  // The tile is looked up again because the purchase rebuilt the list; a pointer taken before it
  // would belong to the old one.
  ASSERT_NE(Tile("Molotov"), nullptr);
  EXPECT_TRUE(Tile("Molotov")->isOwned) << "the list is rebuilt with the item owned";
  EXPECT_TRUE(Shown(Tile("Molotov")->OwnedUI));

  // The inventory lists what is owned: the free weapons and the one bought.
  Run([&] { Shop()->ShowInventory(); });
  EXPECT_NE(Tile("Molotov"), nullptr);
  EXPECT_NE(Tile("M4"), nullptr);
  // A weapon that is neither free nor bought has no tile in the inventory at all, rather than a
  // locked one.
  EXPECT_EQ(Tile("AK47"), nullptr);

  // Swap trades the device in use with the one held in `other`, so the same call at the end puts
  // the first phone back. The tablet knows nothing of the purchase beforehand; what it shows can
  // only come from the service.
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
  // Preview and price are what the purchase is made from, so both must still be the Molotov's
  // after the click on the MP5.
  EXPECT_EQ(Shop()->previewData->Name, "Molotov");
  EXPECT_EQ(Shop()->CurrentPrice, 600);
  Confirm();  // a second confirmation while busy is ignored
  ASSERT_TRUE(WaitForShop());
  EXPECT_EQ(User().Coins, 400);
  EXPECT_TRUE(Owns(1));
  // The MP5 is weapon 3. Had the second click or confirmation counted, it would be owned or the
  // balance would differ from 400.
  EXPECT_FALSE(Owns(3));
}

// The price of 2500 is compared with the local 1000 coins first, so the refusal needs no answer
// from the service, and nothing is in flight.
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
  // The MP5 costs 900, so the tablet leaves 100 of the 1000 coins on the account.
  ASSERT_EQ(User().Coins, 100);
  Swap(other);

  // The first phone has not signed in again, so its copy still covers the 600 for the Molotov and
  // the request does go out. Were this copy already fresh, the local check would stop the purchase
  // and the service's refusal would go untested.
  ASSERT_EQ(User().Coins, 1000);
  ClickBuy("Molotov");
  Confirm();
  ASSERT_TRUE(WaitForShop());
  // The refusal carries the real balance, 100, which replaces the 1000 held here.
  EXPECT_EQ(User().Coins, 100);
  EXPECT_FALSE(Owns(1));
  EXPECT_TRUE(Owns(3)) << "the stored list comes back with the answer";
  EXPECT_TRUE(Shown(Shop()->NoCoinsWindow));
}

// No common SetUp beyond the base one: a guest must not pass through the sign-in that the other
// shop tests begin with.
class GuestShopTest : public EconomyServerTest {};

TEST_F(GuestShopTest, AGuestLooksAroundAndCannotBuy) {
  OpenLoginScene();
  Run([this] { Login()->PlayAsGuest(); });
  // The shop object can exist before its list is filled, so both are awaited; the tiles are read
  // right after.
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
  // Back from the inventory to the full list, since the Molotov has no tile in the inventory and
  // the next line uses it.
  Run([&] { Shop()->InstanceItems(); });
  Run([&] { Tile("Molotov")->OnPointerEnter(); });
  EXPECT_FALSE(Shown(Shop()->BuyPreviewButton));
  Run([&] { Shop()->ShowCurrentPreview(); });
  // Three ways to spend are tried: the tile's buy button, the current preview and a coin pack.
  // None may raise the busy flag or leave a request in flight.
  ClickBuy("Molotov");
  Run([&] { Shop()->BuyCurrent(); });
  Run([&] { Shop()->BuyCoinPack(0); });
  EXPECT_FALSE(Shop()->bussy);
  EXPECT_TRUE(Log().Contains(platform::LogLevel::Warning, "You has to be login in order to make a purchase."));
  EXPECT_EQ(platform::WebService::Find(*device_)->InFlight(), 0U);
}

}  // namespace
}  // namespace economy_test

namespace economy_test {
namespace {

// A bought weapon goes into a class through the editor and is carried at spawn, by this account
// only.
class LoadoutE2ETest : public EconomyServerTest {
 protected:
  // Registers the "Shooter" template that SpawnedWith instantiates; without it there would be no
  // arsenal to look into.
  void SetUp() override {
    EconomyServerTest::SetUp();
    Run([this] {
      device_->templates().Register("Shooter", [](platform::GameObject& o) { zt_WeaponContent::BuildArsenal(o); });
    });
  }
  // The weapon a freshly made arsenal holds in a place.
  int SpawnedWith(int place) {
    // Makes a new shooter on each call, so the result reflects the choice and the account of that
    // moment. The answer is -1 when there is no shooter, no gun manager or no gun in that place.
    return Run([&] {
      platform::Scene& scene = device_->scene();
      // The scene gets an update manager only if it has none, so repeated calls in one scene do
      // not pile them up.
      if (!scene.FindObjectOfType<zt_UpdateManager>(true)) scene.CreateObject("UpdateManager").AddComponent<zt_UpdateManager>();
      platform::GameObject* shooter = scene.Instantiate("Shooter", platform::Vec3{0.f}, platform::Identity());
      zt_GunManager* gm = shooter ? shooter->GetComponentInChildren<zt_GunManager>(true) : nullptr;
      // `place` is one of zt_GunManager's places, not one of the zt_ClassManager slots that
      // ShowList takes.
      zt_Gun* gun = gm ? gm->PlayerEquip[static_cast<std::size_t>(place)].get() : nullptr;
      return gun ? gun->GunID : -1;
    });
  }
  // A failed wait is reported but does not stop the helper, which then returns null; callers check
  // the pointer before using it.
  QUOR::ClassCustomization::zt_ClassCustomize* OpenEditor() {
    Run([this] { device_->LoadScene("ClassCustomization"); });
    EXPECT_TRUE(RunUntil([this] { return device_->scene().FindObjectOfType<QUOR::ClassCustomization::zt_ClassCustomize>() != nullptr; }));
    return device_->scene().FindObjectOfType<QUOR::ClassCustomization::zt_ClassCustomize>();
  }
  // Searches only the entries listed at present, so ShowList must have opened the right slot
  // first. Null means that the weapon is not offered there.
  QUOR::ClassCustomization::zt_ClassInfoUI* Entry(QUOR::ClassCustomization::zt_ClassCustomize* editor, int weaponID) {
    for (auto* e : editor->Entries())
      if (e->ID == weaponID) return e;
    return nullptr;
  }
};

// The path runs from locked entry to purchase, to chosen entry, to carried weapon, and then
// repeats the last step for an account that did not buy.
TEST_F(LoadoutE2ETest, ABoughtWeaponIsChosenAndCarriedAndAnotherAccountGetsTheDefault) {
  OpenLoginScene();
  CreateAndSignIn("ivan");
  auto* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  Run([&] { editor->ShowList(zt_ClassManager::GrenadeSlot); });
  ASSERT_NE(Entry(editor, 1), nullptr) << "the Molotov is listed for the grenade";
  EXPECT_TRUE(Entry(editor, 1)->isLocked);
  EXPECT_EQ(Entry(editor, 1)->LevelLockText->text(), "PRICE: $600");
  Run([&] { Entry(editor, 1)->Button->Click(); });
  // -1 is the fallback given to GetInt, so it shows that nothing was stored under the key.
  EXPECT_EQ(device_->prefs().GetInt("GrenadeIDAssault", -1), -1) << "a locked entry is not taken";

  Run([this] { device_->LoadScene("MainMenu"); });
  ASSERT_TRUE(RunUntil([this] { return Shop() != nullptr && !Shop()->Items.empty(); }));
  ClickBuy("Molotov");
  Confirm();
  ASSERT_TRUE(WaitForShop());
  ASSERT_EQ(User().Coins, 400);

  // The editor is opened and fetched again, because the scene the first pointer came from was
  // replaced by the main menu.
  editor = OpenEditor();
  Run([&] { editor->ShowList(zt_ClassManager::GrenadeSlot); });
  ASSERT_NE(Entry(editor, 1), nullptr);
  EXPECT_FALSE(Entry(editor, 1)->isLocked) << "bought: the price lock is gone, and the level lock does not apply";
  Run([&] { Entry(editor, 1)->Button->Click(); });
  EXPECT_EQ(device_->prefs().GetInt("GrenadeIDAssault", -1), 1);
  EXPECT_EQ(SpawnedWith(zt_GunManager::Special), 1);
  // Only the grenade was chosen, so the primary place still holds weapon 0.
  EXPECT_EQ(SpawnedWith(zt_GunManager::Primary), 0);

  // Another account on the same phone finds the choice stored, and does not own the Molotov.
  OpenLoginScene();
  // Preferences belong to the phone and not to the account, so bob starts with ivan's stored 1.
  // The ownership check at spawn turns it into the default, 9.
  CreateAndSignIn("bob");
  EXPECT_EQ(SpawnedWith(zt_GunManager::Special), 9);
  EXPECT_TRUE(Log().Contains(platform::LogLevel::Warning, "not bought; the default is carried"));
}

TEST_F(LoadoutE2ETest, AGuestOpensTheEditorAndSeesPricedWeaponsLocked) {
  OpenLoginScene();
  Run([this] { Login()->PlayAsGuest(); });
  auto* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  // Opens each of the four slots once without a signed-in account; filling any of these lists must
  // not depend on there being one.
  for (int slot = 0; slot < 4; ++slot) Run([&] { editor->ShowList(slot); });
  Run([&] { editor->ShowList(zt_ClassManager::PrimarySlot); });
  ASSERT_NE(Entry(editor, 2), nullptr);
  EXPECT_TRUE(Entry(editor, 2)->isLocked) << "the AK47 is priced";
  ASSERT_NE(Entry(editor, 0), nullptr);
  EXPECT_FALSE(Entry(editor, 0)->isLocked);
  // Writing the preference directly goes around the editor's lock. Weapon 2 is stored, yet the
  // arsenal must still carry weapon 0.
  device_->prefs().SetInt("PrimaryIDAssault", 2);
  Run([&] { zt_ClassManager::Instance()->GetID(); });
  EXPECT_EQ(SpawnedWith(zt_GunManager::Primary), 0);
}

}  // namespace
}  // namespace economy_test

namespace economy_test {
namespace {

class CoinPackTest : public EconomyServerTest {
 protected:
  void SetUp() override {
    EconomyServerTest::SetUp();
    OpenLoginScene();
    CreateAndSignIn("ivan");
    OpenMainMenu();
  }
};

TEST_F(CoinPackTest, CoinsAreCreditedByTheServiceOnlyWhenTheStoreReportsSuccess) {
  // The store's answers are scripted in order, the first purchase failing and the second
  // succeeding, so this must come before any click on a pack.
  Run([] { platform::InAppStore::Current().Script({false, true}); });
  Click("OpenBuyCoinsButton");
  Click("CoinPack0");  // 500 coins
  RunFor(2.0);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Shown(Shop()->PurchaseFailed));
  // Coins are credited through a queue of pending changes; an empty queue shows that the failure
  // never got that far.
  EXPECT_EQ(DataBase()->PendingCoinChanges(), 0U);
  EXPECT_EQ(User().Coins, 1000) << "a failed purchase sends nothing";
  Click("CoinPurchaseFailedButton");

  Click("OpenBuyCoinsButton");
  Click("CoinPack0");
  RunFor(2.0);
  // An empty queue alone would also be true before the purchase is queued, so the wait asks for
  // the new balance as well: 1000 + 500 = 1500.
  ASSERT_TRUE(RunUntil([&] { return DataBase()->PendingCoinChanges() == 0 && User().Coins == 1500; }));
  EXPECT_TRUE(Shown(Shop()->PurchaseSuccess));
  Click("CoinPurchaseSuccessButton");
  EXPECT_EQ(Shop()->CoinsText->text(), "1500");

  // The service agrees: a new sign-in reads the credited balance.
  OpenLoginScene();
  SignIn("ivan", "secret1");
  EXPECT_EQ(User().Coins, 1500);
}

}  // namespace
}  // namespace economy_test

namespace economy_test {
namespace {

class StoredListTest : public EconomyServerTest {};

TEST_F(StoredListTest, AMalformedStoredEntryStillSignsInAndTheRestIsOwned) {
  OpenLoginScene();
  CreateAndSignIn("ivan");
  {
    // The inner scope destroys the statement and then the database handle before the game signs in
    // again.
    server::Database db(folder_.Path() / "accounts.db");
    server::Statement set(db, "UPDATE accounts SET purchases = ?1 WHERE login = ?2");
    // The middle entry is malformed and the last has no closing dash; weapons 3 and 1 must both
    // still be owned.
    set.Bind(1, std::string_view("0,3-0,x-0,1")).Bind(2, std::string_view("ivan")).Run();
  }
  // The device loaded its list at the first sign-in, so only a new one brings in the text just
  // written.
  OpenLoginScene();
  SignIn("ivan", "secret1");
  ASSERT_TRUE(DataBase()->isLogged) << LogLine();
  EXPECT_EQ(LogLine(), "Sign In success!");
  EXPECT_TRUE(User().ShopData->isItemPurchase(ShopItemType::Weapon, 3));
  EXPECT_TRUE(User().ShopData->isItemPurchase(ShopItemType::Weapon, 1));
  EXPECT_TRUE(Log().Contains(platform::LogLevel::Warning, "Skipped a malformed purchase entry \"0,x\""));
  OpenMainMenu();
  EXPECT_TRUE(Tile("MP5")->isOwned);
  EXPECT_TRUE(Tile("Molotov")->isOwned);
}

}  // namespace
}  // namespace economy_test

namespace economy_test {
namespace {

TEST_F(ShopE2ETest, TheBuyWindowGrowsOutOfThePressInAFifthOfASecond) {
  ClickBuy("MP5");
  platform::Transform& window = Shop()->BuyWindow->transform();
  // Read straight after the click, before the growth has had time to run; `window` refers to the
  // live transform, so the later checks see it move.
  EXPECT_LT(window.localScale().x, 0.5f) << "it starts small, where the press was";
  EXPECT_EQ(Shop()->BuyIconImage->sprite, "icon_mp5");
  // 0.3 seconds is past the fifth of a second the growth takes, so the window must be at full size
  // and at its resting place.
  RunFor(0.3);
  EXPECT_FLOAT_EQ(window.localScale().x, 1.f);
  EXPECT_FLOAT_EQ(window.position().x, Shop()->defaultPosition.x);
  ASSERT_NE(Tile("MP5"), nullptr);
  EXPECT_EQ(Tile("MP5")->Icons[0]->sprite, "icon_mp5");
}

}  // namespace
}  // namespace economy_test
