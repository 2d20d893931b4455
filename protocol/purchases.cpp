/*
 * Converts purchase lists between stored text and Purchase values, and builds and reads the
 * messages of one shop exchange. ParseEntry reads a single entry for both ParsePurchaseList, which
 * tolerates damaged pieces, and ParseItemField, which does not. Output goes through
 * FormatPurchase, so the list, an appended entry and the request's item share one spelling.
 */
#include "protocol/purchases.h"

#include <limits>

#include "protocol/reply.h"
#include "protocol/signature.h"
#include "protocol/validation.h"

namespace protocol {

namespace {

// Upper bound for types and IDs, which makes the casts to int32 in ParseEntry lossless;
// ParseShopReply holds the balance to it as well.
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();

std::optional<Purchase> ParseEntry(std::string_view piece, bool allow_tail) {
  const std::size_t comma = piece.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view id_text = piece.substr(comma + 1);
  // With allow_tail, "0,3,x" is read as type 0 and ID 3; without it the same text is refused.
  if (const std::size_t second = id_text.find(','); second != std::string_view::npos) {
    if (!allow_tail) return std::nullopt;
    id_text = id_text.substr(0, second);
  }
  auto type = ParseStrictInt(piece.substr(0, comma), 0, kIntMax);
  auto id = ParseStrictInt(id_text, 0, kIntMax);
  if (!type || !id) return std::nullopt;
  return Purchase{static_cast<std::int32_t>(*type), static_cast<std::int32_t>(*id)};
}

}  // namespace

ParsedPurchases ParsePurchaseList(std::string_view text) {
  ParsedPurchases out;
  std::size_t start = 0;
  // A final "-" leaves start equal to the size: "0,3-" ends with start 4, an empty piece and the
  // break.
  while (start <= text.size()) {
    const std::size_t dash = text.find('-', start);
    const std::string_view piece = text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
    if (!piece.empty()) {
      if (auto entry = ParseEntry(piece, true)) {
        out.entries.push_back(*entry);
      } else {
        out.malformed.emplace_back(piece);
      }
    }
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  return out;
}

std::string FormatPurchase(const Purchase& purchase) {
  return std::to_string(purchase.type) + "," + std::to_string(purchase.id) + "-";
}

std::string FormatPurchaseList(const std::vector<Purchase>& list) {
  std::string out;
  for (const Purchase& p : list) out += FormatPurchase(p);
  return out;
}

// Works on the raw text without parsing it, so malformed pieces and repeated entries stay as
// stored: "0,3" plus type 0, ID 7 gives "0,3-0,7-".
std::string AppendPurchase(std::string_view text, const Purchase& purchase) {
  std::string out(text);
  if (!out.empty() && out.back() != '-') out.push_back('-');
  return out + FormatPurchase(purchase);
}

std::optional<Purchase> ParseItemField(std::string_view text) { return ParseEntry(text, false); }

Form ShopPurchaseForm(std::int64_t id, std::string_view login, const Purchase& item, std::string_view request_key,
                      std::string_view session, std::string_view key) {
  std::string entry = FormatPurchase(item);
  // Drops the closing "-", since ParseItemField would refuse "0,3-": its ID text "3-" is not a
  // number.
  entry.pop_back();
  Form form{{"hash", AccountSignature(login, key)}, {"id", std::to_string(id)}, {"name", std::string(login)}, {"item", entry}};
  if (!request_key.empty()) form.push_back({"requestKey", std::string(request_key)});
  form.push_back({std::string(kSessionField), std::string(session)});
  return form;
}

std::string FormatShopReply(const ShopReply& reply) {
  std::string_view marker = kMarkerDone;
  if (reply.kind == ShopReply::Kind::Owned) marker = kShopOwned;
  if (reply.kind == ShopReply::Kind::Funds) marker = kShopFunds;
  return JoinFields({std::string(marker), std::to_string(reply.balance), reply.purchases});
}

std::optional<ShopReply> ParseShopReply(std::string_view text) {
  const std::vector<std::string> lines = SplitLines(text);
  // SplitLines drops blank lines, so a closing line break is accepted but a second record is not.
  if (lines.size() != 1) return std::nullopt;
  const std::vector<std::string> fields = SplitFields(lines.front());
  // An empty list still counts as a field: "done|50|" splits into three.
  if (fields.size() != 3) return std::nullopt;
  ShopReply reply;
  if (fields[0] == kMarkerDone) {
    reply.kind = ShopReply::Kind::Bought;
  } else if (fields[0] == kShopOwned) {
    reply.kind = ShopReply::Kind::Owned;
  } else if (fields[0] == kShopFunds) {
    reply.kind = ShopReply::Kind::Funds;
  } else {
    return std::nullopt;
  }
  auto balance = ParseStrictInt(fields[1], 0, kIntMax);
  if (!balance) return std::nullopt;
  reply.balance = *balance;
  reply.purchases = fields[2];
  return reply;
}

}  // namespace protocol
