#pragma once
// What the signed-in account owns: the purchase list of its record (field 14 of the sign-in
// reply), as the service sent it and parsed. The shop replaces it with the list the service
// answers after each purchase; the loadout editor and the operator picker ask it what is owned.
#include <string>
#include <string_view>
#include <vector>

// ShopItemType: how an owned item's kind travels in the purchase list.
enum class ShopItemType : int { Weapon = 0, Camo = 1, PlayerSkin = 2, PlayerAccesory = 3, None = 99 };

class zt_ShopPurchase {
 public:
  int TypeID = 0;
  int ID = 0;
  bool operator==(const zt_ShopPurchase&) const = default;
};

class zt_ShopUserData {
 public:
  std::string PurchasesSource;
  std::vector<zt_ShopPurchase> ShopPurchases;

  // Reads field 14 of the sign-in record. Malformed entries are skipped with a warning in the
  // running device's log: a bad entry must not keep the account from signing in.
  void GetInfo(const std::vector<std::string>& data);
  // The list as the shop script answered it after a purchase.
  void SetPurchases(std::string_view source);

  bool isItemPurchase(ShopItemType typeID, int ID) const;
};
