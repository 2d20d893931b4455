#pragma once
// The lobby's shop: every weapon of the weapon table is an item; a signed-in player buys one with
// coins, and the account service prices, charges and records it in one step. The client never
// computes a balance or a purchase list of its own: it adopts what the service answers.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/shop_user_data.h"
#include "economy/shop_data.h"
#include "match/gun_info.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object_ref.h"
#include "platform/core/scheduler.h"
#include "platform/core/sequence.h"
#include "platform/ui/widgets.h"

class LoginUserInfo;
class zt_ShopManager;
namespace platform {
struct HttpResult;
}

class zt_ShopItemData {
 public:
  std::string Name;
  int Price = 0;
  ShopItemType Type = ShopItemType::Weapon;
  int ID = 0;
  const zt_GunInfo* GunInfo = nullptr;
};

namespace QUOR::Shop {

class zt_ShopItemUI : public platform::Component {
 public:
  platform::Ref<platform::ui::Text> NameText;
  platform::Ref<platform::ui::Text> PriceText;
  platform::Ref<platform::ui::Button> BuyButton;
  platform::Ref<platform::GameObject> OwnedUI;
  platform::Ref<platform::GameObject> BuyUI;
  std::array<platform::Ref<platform::ui::FillImage>, 1> Icons{};
  platform::Ref<zt_ShopManager> Manager;
  zt_ShopItemData Info;
  int ID = 0;
  ShopItemType TypeID = ShopItemType::Weapon;
  bool isOwned = false;

  void Set(const zt_ShopItemData& info);
  void SetIcon(const std::string& sprite, int slot);
  void OnBuy();
  void OnPointerEnter();
};

class zt_ShopCoinPackUI : public platform::Component {
 public:
  platform::Ref<zt_ShopManager> Manager;
  void Buy(int id);
};

}  // namespace QUOR::Shop

// Swaps the coin-pack entry for a guest notice.
class shopGuestScript : public platform::Component {
 public:
  platform::Ref<platform::GameObject> buyCoins;
  platform::Ref<platform::GameObject> guest;
  void Start() override;
};

// The store of the platform that sells coin packs for real money reports back through this.
class zt_IShopPaymentProvider {
 public:
  virtual ~zt_IShopPaymentProvider() = default;
  // Sells pack `id`; the provider later calls OnPurchaseSuccess(id) or OnPurchaseFailed().
  virtual void BuyCoinPack(zt_ShopManager& shop, int id, const zt_ShopData::ShopVirtualCoins& pack) = 0;
};

class zt_ShopManager : public platform::Component {
 public:
  static zt_ShopManager* Instance();

  platform::Ref<platform::GameObject> ContentUI, BuyWindow, BuyCoinsWindow, NoCoinsWindow, LoadingUI, PurchaseAnimationUI,
      BuyPreviewButton, PurchaseSuccess, PurchaseFailed, ListPanel;
  platform::Ref<platform::ui::Text> BuyNameText, BuyPriceText, PreviewNameText, PreviewPriceText, CoinsText;
  std::array<platform::Ref<platform::ui::FillImage>, 4> PreviewBars{};
  std::array<platform::Ref<platform::ui::Text>, 4> PreviewBarCaptions{};
  std::array<platform::Ref<platform::ui::FillImage>, 1> PreviewIcons{};
  platform::Ref<platform::ui::FillImage> BuyIconImage, ConfirmationIcon;
  // The buy window's scale over its opening (0 to 1), overshooting a little before it settles.
  std::function<float(float)> ScaleCurve = [](float t) { return t < 0.75f ? t / 0.75f * 1.08f : 1.08f - (t - 0.75f) / 0.25f * 0.08f; };
  platform::Vec3 defaultPosition{0.f};
  // The drop-down's options: "ALL", then each category's name upper-cased.
  std::vector<std::string> catDropDown;

  std::vector<zt_ShopItemData> Items;
  std::vector<zt_GunInfo> Weapons;
  std::optional<zt_ShopItemData> previewData;
  std::optional<zt_ShopItemData> infoPreviewData;
  int CurrentPrice = 0;
  bool bussy = false;
  std::vector<platform::Ref<platform::GameObject>> cacheUI;
  std::optional<zt_ShopData::ShopVirtualCoins> coinPack;
  ShopItemType sortByType = ShopItemType::None;

  void BuildData();
  void InstanceItems();
  void ShowInventory();
  void CleanPanel();
  void SetUpUI();
  void ChangeCategory(int categoryID);
  void Preview(const zt_ShopItemData& info, bool isOwned);
  // Opens the buy window for the item, growing out of `origin` (where the press was).
  void PreviewItem(const zt_ShopItemData& info, const platform::Vec3& origin);
  void ShowCurrentPreview();
  void BuyCurrent();

  void OpenBuyCoinsWindow();
  void BuyCoinPack(int id);
  void OnPurchaseSuccess(int id);
  void OnPurchaseSuccessClick();
  void OnPurchaseFailed();
  void OnPurchaseFailedClick();
  void UpdateCoinsText();

  // The signed-in, non-guest account that may buy; null (with the warning) otherwise.
  static LoginUserInfo* Buyer(bool warn);
  // Whether the signed-in account owns the item; every free item is owned.
  static bool IsOwned(const zt_ShopItemData& item);

  void Start() override;

 private:
  // What one purchase request is about, fixed when it starts: the reply applies to this item,
  // this price and this account, whatever the windows show by then.
  struct PendingPurchase {
    zt_ShopItemData item;
    std::shared_ptr<LoginUserInfo> user;
    std::string requestKey;
  };
  void StartPurchase(const zt_ShopItemData& item);
  void OnPurchaseReply(const PendingPurchase& purchase, const platform::HttpResult& result);
  void List(const zt_ShopItemData& item);
  platform::Sequence WaitForData();
  platform::Sequence OpenBuyWindow(platform::Vec3 origin);
  platform::SequenceHandle opening_{};

  // A purchase whose answer never came keeps its key, so that buying the same item again cannot
  // charge twice if the first did reach the service.
  std::optional<std::pair<zt_ShopItemData, std::string>> unanswered_;
};
