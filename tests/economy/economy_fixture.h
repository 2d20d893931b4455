#pragma once
// Phones with the account client and the economy against the real account service, which prices
// from the game's own data folder. Each phone signs in through its own sign-in scene and then
// opens the main menu with the shop.
#include "tests/account/account_fixture.h"

#include "economy/shop_manager.h"
#include "server/shop_catalogue.h"

namespace economy_test {

class EconomyServerTest : public account_test::AccountServerTest {
 protected:
  void Configure(server::ServerConfig& config) override {
    config.shop_catalogue = std::make_shared<server::ShopCatalogue>(server::ShopCatalogue::Load(account_test::DataDir()));
  }
  zt_DeviceAssembly::Contents DeviceContents() const override {
    return {.match = false, .account = true, .economy = true};
  }

  // Swaps the fixture's phone with another one, so that the sign-in helpers drive that one.
  struct OtherPhone {
    std::unique_ptr<platform::Device> device;
    std::unique_ptr<account_test::Driver> driver;
  };
  OtherPhone NewPhone(const std::string& name) {
    OtherPhone phone;
    phone.device = account_test::MakeDevice(name, DeviceContents());
    phone.driver = std::make_unique<account_test::Driver>(*phone.device, [this] { SyncClock(); });
    const std::string url = server_->BaseUrl();
    phone.device->Run([&] { zt_LoginProDataBase::OverrideHostPath(url); });
    return phone;
  }
  void Swap(OtherPhone& phone) {
    std::swap(device_, phone.device);
    std::swap(driver_, phone.driver);
  }

  void OpenMainMenu() {
    Run([this] { Login()->Continue(); });
    ASSERT_TRUE(RunUntil([this] { return Shop() != nullptr && !Shop()->Items.empty(); })) << "the shop did not open";
  }
  void SignInAndOpenShop(const std::string& user) {
    OpenLoginScene();
    SignIn(user, "secret1");
    ASSERT_TRUE(DataBase() && DataBase()->isLogged) << LogLine();
    OpenMainMenu();
  }

  zt_ShopManager* Shop() { return device_->scene().FindObjectOfType<zt_ShopManager>(true); }
  // The tile listed now for the weapon (tiles of an earlier listing may await destruction).
  QUOR::Shop::zt_ShopItemUI* Tile(const std::string& weapon) {
    for (const auto& tile : Shop()->cacheUI)
      if (platform::GameObject* o = tile.get())
        if (auto* ui = o->GetComponent<QUOR::Shop::zt_ShopItemUI>(); ui && ui->Info.Name == weapon) return ui;
    return nullptr;
  }
  bool Shown(const platform::Ref<platform::GameObject>& object) { return object && object->activeSelf(); }
  // Through the tile's buy button and the buy window's confirmation, as a player does.
  void ClickBuy(const std::string& weapon) {
    auto* tile = Tile(weapon);
    ASSERT_NE(tile, nullptr) << weapon << " is not listed";
    Run([&] { tile->BuyButton->Click(); });
  }
  void Confirm() { Click("BuyConfirmButton"); }
  bool WaitForShop() {
    return RunUntil([this] { return !Shop()->bussy; });
  }
  LoginUserInfo& User() { return *DataBase()->LocalUser; }
};

}  // namespace economy_test
