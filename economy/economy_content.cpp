/*
 * Ties the shop, class, advert and customiser code to the device and the lobby. Install binds
 * three small adapters, one per interface, and registers the builders of two scenes.
 * AddLobbyScreens makes the advert controller if it finds none, then the player selector and the
 * shop's tree of panels, storing Refs to its parts in the zt_ShopManager. Clicks reach the manager
 * or a coin pack through a Ref, so a click that finds its target gone does nothing.
 */
#include "economy/economy_content.h"

#include <memory>
#include <string>

#include "combat/advert_link.h"
#include "combat/class_loadout_link.h"
#include "economy/ads_script.h"
#include "economy/player_selector.h"
#include "economy/class_customize.h"
#include "economy/class_manager.h"
#include "economy/customizer_screen.h"
#include "economy/shop_manager.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"

namespace zt_EconomyContent {
namespace {

// Asks for the class manager at each call instead of keeping it, so it can be bound before one
// exists; with none, the guns are left as they are.
class StoredClassLoadOuts final : public zt_IClassLoadOuts {
 public:
  void SetUpClasses(zt_GunManager& gm) override {
    if (const zt_ClassManager* classes = zt_ClassManager::Instance()) classes->SetUpClasses(gm);
  }
};

// Install can bind this before AddLobbyScreens has made the controller, so the instance is looked
// up per call and a request without one is dropped.
class ControllerAdverts final : public zt_IInterstitialAdverts {
 public:
  void ShowInterstitial() override {
    if (AdsScript* ads = AdsScript::Instance()) ads->ShowInterstitial();
  }
};

// Coin packs are sold by the device's in-app store; the shop hears the outcome only from it.
class StorePayments final : public zt_IShopPaymentProvider {
 public:
  // A pack called "Small" is bought as "coins.Small". The callback may run after this method has
  // returned, so it takes a Ref and a copy of id and does not touch the shop or pack parameters.
  void BuyCoinPack(zt_ShopManager& shop, int id, const zt_ShopData::ShopVirtualCoins& pack) override {
    platform::Ref<zt_ShopManager> ref(shop);
    platform::InAppStore::Current().Purchase("coins." + pack.Name, [ref, id](bool success, const std::string&) {
      zt_ShopManager* s = ref.get();
      if (!s) return;
      if (success) {
        s->OnPurchaseSuccess(id);
      } else {
        s->OnPurchaseFailed();
      }
    });
  }
};

// The advert units of this build, each kind tried in order.
const std::vector<std::string> kInterstitialUnits{"zt-interstitial-main", "zt-interstitial-backup"};
const std::vector<std::string> kRewardedUnits{"zt-rewarded-main", "zt-rewarded-backup"};

template <typename W>
platform::Ref<W> Widget(platform::Scene& scene, const std::string& name, platform::GameObject& parent) {
  return platform::Ref<W>(scene.CreateObject(name, &parent.transform()).AddComponent<W>());
}

// A panel made with active false starts hidden, along with whatever is later put under it.
platform::Ref<platform::GameObject> Child(platform::Scene& scene, const std::string& name, platform::GameObject& parent,
                                          bool active = true) {
  platform::GameObject& o = scene.CreateObject(name, &parent.transform());
  o.SetActive(active);
  return platform::Ref<platform::GameObject>(o);
}

// The button keeps the action, so an action must not hold plain references to things that can go
// before the button does.
void OnClick(platform::Scene& scene, const std::string& name, platform::GameObject& parent, std::function<void()> action) {
  scene.CreateObject(name, &parent.transform()).AddComponent<platform::ui::Button>().onClick.Add(std::move(action));
}

}  // namespace

void Install(platform::Device& device) {
  device.Bind<zt_IClassLoadOuts>(std::make_shared<StoredClassLoadOuts>());
  device.Bind<zt_IInterstitialAdverts>(std::make_shared<ControllerAdverts>());
  device.Bind<zt_IShopPaymentProvider>(std::make_shared<StorePayments>());
  // The scene is asked for inside the builder, so it fills the one current when it runs; the
  // device is held by reference and has to outlive the registration.
  device.scenes().Register("Customizer", [&device] { BuildCustomizerScene(device.scene()); });
  device.scenes().Register("ClassCustomization",
                           [&device] { QUOR::ClassCustomization::BuildClassCustomizationScene(device.scene()); });
}

void AddLobbyScreens(platform::Scene& scene) {
  // One advert controller for the whole run, made the first time the lobby opens.
  if (!scene.FindObjectOfType<AdsScript>(true)) zt_AddAdverts(scene, kInterstitialUnits, kRewardedUnits);
  QUOR::PlayerSelector::BuildPlayerSelectorLobby(scene);
  platform::GameObject& root = scene.CreateObject("Shop");
  zt_ShopManager& shop = root.AddComponent<zt_ShopManager>();
  platform::Ref<zt_ShopManager> ref(shop);
  // Turns a manager method without arguments into a click handler that looks the shop up at each
  // click.
  auto call = [ref](void (zt_ShopManager::*op)()) {
    return [ref, op] {
      if (zt_ShopManager* s = ref.get()) (s->*op)();
    };
  };
  shop.ContentUI = Child(scene, "ShopContent", root);
  // The content panel comes first because the list, preview and coin entry hang under it and hide
  // with it; the windows made below hang from root and can show without it.
  platform::GameObject& content = *shop.ContentUI.get();
  shop.ListPanel = Child(scene, "ShopList", content);
  shop.CoinsText = Widget<platform::ui::Text>(scene, "CoinsText", content);
  platform::GameObject& preview = *Child(scene, "ShopPreview", content).get();
  shop.PreviewNameText = Widget<platform::ui::Text>(scene, "PreviewNameText", preview);
  shop.PreviewPriceText = Widget<platform::ui::Text>(scene, "PreviewPriceText", preview);
  // One size drives both arrays, so PreviewBarCaptions needs at least as many slots as
  // PreviewBars.
  for (std::size_t i = 0; i < shop.PreviewBars.size(); ++i) {
    platform::GameObject& bar = *Child(scene, "PreviewBar" + std::to_string(i), preview).get();
    shop.PreviewBars[i] = Widget<platform::ui::FillImage>(scene, "Fill", bar);
    shop.PreviewBarCaptions[i] = Widget<platform::ui::Text>(scene, "Caption", bar);
  }
  shop.PreviewIcons[0] = Widget<platform::ui::FillImage>(scene, "PreviewIcon", preview);
  shop.BuyPreviewButton = Child(scene, "BuyPreviewButton", preview);
  // Not made with OnClick, since the shop keeps a Ref to this button's object and OnClick returns
  // none.
  shop.BuyPreviewButton.get()->AddComponent<platform::ui::Button>().onClick.Add(call(&zt_ShopManager::ShowCurrentPreview));

  shop.BuyWindow = Child(scene, "BuyWindow", root, false);
  platform::GameObject& buy = *shop.BuyWindow.get();
  shop.BuyNameText = Widget<platform::ui::Text>(scene, "BuyNameText", buy);
  shop.BuyPriceText = Widget<platform::ui::Text>(scene, "BuyPriceText", buy);
  shop.BuyIconImage = Widget<platform::ui::FillImage>(scene, "BuyIconImage", buy);
  OnClick(scene, "BuyConfirmButton", buy, call(&zt_ShopManager::BuyCurrent));

  shop.NoCoinsWindow = Child(scene, "NoCoinsWindow", root, false);
  shop.LoadingUI = Child(scene, "ShopLoading", root, false);
  shop.PurchaseAnimationUI = Child(scene, "PurchaseAnimation", root, false);
  // Sits inside the hidden animation panel, so it can show only while that panel does.
  shop.ConfirmationIcon = Widget<platform::ui::FillImage>(scene, "ConfirmationIcon", *shop.PurchaseAnimationUI.get());

  shop.BuyCoinsWindow = Child(scene, "BuyCoinsWindow", root, false);
  platform::GameObject& coins = *shop.BuyCoinsWindow.get();
  shop.PurchaseSuccess = Child(scene, "CoinPurchaseSuccess", root, false);
  OnClick(scene, "CoinPurchaseSuccessButton", *shop.PurchaseSuccess.get(), call(&zt_ShopManager::OnPurchaseSuccessClick));
  shop.PurchaseFailed = Child(scene, "CoinPurchaseFailed", root, false);
  OnClick(scene, "CoinPurchaseFailedButton", *shop.PurchaseFailed.get(), call(&zt_ShopManager::OnPurchaseFailedClick));
  auto& guest = Child(scene, "ShopGuestEntry", content).get()->AddComponent<shopGuestScript>();
  guest.buyCoins = Child(scene, "BuyCoinsEntry", content);
  guest.guest = Child(scene, "GuestNotice", content, false);
  OnClick(scene, "OpenBuyCoinsButton", *guest.buyCoins.get(), call(&zt_ShopManager::OpenBuyCoinsWindow));
  if (const zt_ShopData* data = zt_ShopData::Instance()) {
    for (std::size_t i = 0; i < data->CoinsPacks.size(); ++i) {
      platform::GameObject& pack = scene.CreateObject("CoinPack" + std::to_string(i), &coins.transform());
      auto& ui = pack.AddComponent<QUOR::Shop::zt_ShopCoinPackUI>();
      ui.Manager = ref;
      // Each handler keeps its own copy of i, the pack's position in CoinsPacks: the button on
      // "CoinPack2" calls Buy(2), for the third pack.
      pack.AddComponent<platform::ui::Button>().onClick.Add([packRef = platform::Ref<QUOR::Shop::zt_ShopCoinPackUI>(ui), i] {
        if (auto* p = packRef.get()) p->Buy(static_cast<int>(i));
      });
    }
  }
}

}  // namespace zt_EconomyContent
