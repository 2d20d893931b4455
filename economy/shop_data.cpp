/*
 * Reads the shop's settings, refusing coin packs that grant nothing or have a negative price, and
 * converts purchase lists to and from the protocol's text line, whose format is left to the
 * protocol code.
 */
#include "economy/shop_data.h"

#include "economy/asset_cache.h"
#include "protocol/purchases.h"

zt_ShopData* zt_ShopData::Instance() { return zt_EconomyAssets::Instance<zt_ShopData>(); }

std::string zt_ShopData::CompilePurchases(const std::vector<zt_ShopPurchase>& list) {
  std::vector<protocol::Purchase> out;
  // Type goes first and id second, since the fields are filled by position; swapped, type 1 with
  // id 5 would be written as type 5 with id 1.
  for (const zt_ShopPurchase& p : list) out.push_back({p.TypeID, p.ID});
  return protocol::FormatPurchaseList(out);
}

std::vector<zt_ShopPurchase> zt_ShopData::DecompilePurchases(std::string_view line) {
  std::vector<zt_ShopPurchase> out;
  for (const protocol::Purchase& p : protocol::ParsePurchaseList(line).entries) out.push_back({p.type, p.id});
  return out;
}

void zt_ShopData::ReadSettings(platform::SettingsReader& r, zt_ShopData& d) {
  r.Enum("ShopPayment", d.ShopPayment,
         {{"Paypal", ShopPaymentTypes::Paypal},
          {"StoreIAP", ShopPaymentTypes::StoreIAP},
          {"Steam", ShopPaymentTypes::Steam},
          {"Other", ShopPaymentTypes::Other}});
  r.List("CoinsPacks", d.CoinsPacks, [](platform::SettingsReader& row, ShopVirtualCoins& pack) {
    row.Required("Name", pack.Name);
    row.Required("Amount", pack.Amount);
    row.Required("Price", pack.Price);
    // An amount of 0 is refused, while a price of 0 passes.
    if (pack.Amount <= 0) row.Fail("Amount", "must be 1 or more, found " + std::to_string(pack.Amount));
    if (pack.Price < 0.f) row.Fail("Price", "must not be negative");
  });
  // The order read here is the order of the drop-down, where ChangeCategory counts the first
  // category as 1.
  r.List("categorys", d.categorys, [](platform::SettingsReader& row, ShopCategoryInfo& category) {
    row.Required("Name", category.Name);
    row.Enum("itemType", category.itemType,
             {{"Weapon", ShopItemType::Weapon},
              {"Camo", ShopItemType::Camo},
              {"PlayerSkin", ShopItemType::PlayerSkin},
              {"PlayerAccesory", ShopItemType::PlayerAccesory},
              {"None", ShopItemType::None}},
             true);
  });
  r.Optional("ShowFreeItems", d.ShowFreeItems);
}
