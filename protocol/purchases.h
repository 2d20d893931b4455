#pragma once
// The purchase list of an account: what it owns, one entry per purchase, in the order bought.
// Written "TYPE,ID-" per entry (a weapon with ID 3 then one with ID 7 is "0,3-0,7-"); the client
// and the service read and write it with the functions below, and the shop script's request and
// reply carry it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/requests.h"

namespace protocol {

// Item kinds as they travel in the list (the game's ShopItemType values).
inline constexpr std::int32_t kItemWeapon = 0;
inline constexpr std::int32_t kItemCamo = 1;
inline constexpr std::int32_t kItemPlayerSkin = 2;
inline constexpr std::int32_t kItemPlayerAccessory = 3;

struct Purchase {
  std::int32_t type = 0;
  std::int32_t id = 0;
  bool operator==(const Purchase&) const = default;
};

struct ParsedPurchases {
  std::vector<Purchase> entries;
  // Pieces between two "-" that are not two decimal numbers separated by ",": left out, so that
  // one bad entry does not take the rest of the list (or the whole account record) with it.
  std::vector<std::string> malformed;
};

// Types and IDs are never negative (the "-" ends an entry). Empty pieces are skipped; a last entry without its "-" still counts; text after a second ","
// of an entry is ignored.
ParsedPurchases ParsePurchaseList(std::string_view text);
std::string FormatPurchase(const Purchase& purchase);
std::string FormatPurchaseList(const std::vector<Purchase>& list);
// The stored text with one entry appended; a stored text whose last entry lacks its "-" gets it
// first, so that the two entries do not run together.
std::string AppendPurchase(std::string_view text, const Purchase& purchase);
// The purchase as "TYPE,ID" (the request's "item" field); none when it is not exactly that.
std::optional<Purchase> ParseItemField(std::string_view text);

// The shop script: the client names one item and the service prices it from its own catalogue,
// charges it, appends it and answers with the balance and the stored list, in one transaction.
// `request_key` names the purchase until it is answered, so a retry is never charged twice
// (empty: none is sent).
Form ShopPurchaseForm(std::int64_t id, std::string_view login, const Purchase& item, std::string_view request_key,
                      std::string_view session, std::string_view key);

// "done|BALANCE|LIST" bought; "owned|BALANCE|LIST" already owned (nothing charged);
// "funds|BALANCE|LIST" too few coins (nothing charged).
inline constexpr std::string_view kShopOwned = "owned";
inline constexpr std::string_view kShopFunds = "funds";
struct ShopReply {
  enum class Kind { Bought, Owned, Funds } kind = Kind::Bought;
  std::int64_t balance = 0;
  std::string purchases;
};
std::string FormatShopReply(const ShopReply& reply);
// None for any other text (a refusal of the service, a transport page).
std::optional<ShopReply> ParseShopReply(std::string_view text);

}  // namespace protocol
