/*
 * Keeps the account's purchases in two forms, the raw text and the parsed entries, which
 * SetPurchases replaces together; GetInfo feeds it from the sign-in record.
 */
#include "account/shop_user_data.h"

#include <algorithm>

#include "platform/core/device.h"
#include "protocol/purchases.h"
#include "protocol/reply.h"

void zt_ShopUserData::GetInfo(const std::vector<std::string>& data) {
  constexpr auto kField = static_cast<std::size_t>(protocol::SignInField::Purchases);
  // A record too short for the field gives an empty list, not a read past its end.
  SetPurchases(data.size() > kField ? std::string_view(data[kField]) : std::string_view());
}

void zt_ShopUserData::SetPurchases(std::string_view source) {
  PurchasesSource = std::string(source);
  const protocol::ParsedPurchases parsed = protocol::ParsePurchaseList(source);
  ShopPurchases.clear();
  for (const protocol::Purchase& p : parsed.entries) ShopPurchases.push_back({p.type, p.id});
  if (platform::Device* device = platform::Device::TryCurrent()) {
    for (const std::string& bad : parsed.malformed)
      device->log().Warning("Skipped a malformed purchase entry \"" + bad + "\" of the account record.");
  }
}

bool zt_ShopUserData::isItemPurchase(ShopItemType typeID, int ID) const {
  // Type and ID must both match: owning weapon 5 says nothing of camo 5.
  const zt_ShopPurchase wanted{static_cast<int>(typeID), ID};
  return std::find(ShopPurchases.begin(), ShopPurchases.end(), wanted) != ShopPurchases.end();
}
