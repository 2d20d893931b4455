#pragma once
// zt_ShopData: the shop settings ("ShopData" in data/): the coin packs on sale, the categories of
// the drop-down and whether free items are listed. What an item costs is the weapon table's
// business (zt_GunInfo.Price), and the account service charges from the same table.
#include <string>
#include <string_view>
#include <vector>

#include "account/shop_user_data.h"
#include "platform/core/settings_reader.h"

class zt_ShopData {
 public:
  static constexpr std::string_view kResourceType = "ShopData";
  static constexpr const char* kResourceName = "ShopData";

  enum class ShopPaymentTypes : int { Paypal = 0, StoreIAP = 1, Steam = 2, Other = 3 };

  struct ShopVirtualCoins {
    std::string Name;
    int Amount = 0;
    float Price = 0.f;
  };
  struct ShopCategoryInfo {
    std::string Name;
    ShopItemType itemType = ShopItemType::Weapon;
  };

  ShopPaymentTypes ShopPayment = ShopPaymentTypes::StoreIAP;
  std::vector<ShopVirtualCoins> CoinsPacks;
  std::vector<ShopCategoryInfo> categorys;
  bool ShowFreeItems = true;

  // Null when the asset is missing or invalid.
  static zt_ShopData* Instance();

  static std::string CompilePurchases(const std::vector<zt_ShopPurchase>& list);
  // Malformed entries are left out (the account record's reader warns of them).
  static std::vector<zt_ShopPurchase> DecompilePurchases(std::string_view line);

  static void ReadSettings(platform::SettingsReader& reader, zt_ShopData& data);
};
