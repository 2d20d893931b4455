// The shop script: one purchase per request, priced by the service.
#include "server/account_service.h"

#include "protocol/purchases.h"
#include "protocol/reply.h"
#include "protocol/signature.h"
#include "protocol/validation.h"
#include "server/service_texts.h"
#include "server/shop_catalogue.h"
#include "server/shop_texts.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>

namespace server {

namespace {

struct ShopRefusal {
  std::string reply;
};

[[noreturn]] void RefuseShop(std::string_view reply) { throw ShopRefusal{std::string(reply)}; }

bool IsRequestKey(std::string_view key) {
  if (key.empty() || key.size() > 64) return false;
  return std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

}  // namespace

std::string AccountService::Shop(const ScriptRequest& request) {
  try {
    std::map<std::string, std::string, std::less<>> fields;
    for (const auto& [name, value] : request.fields) {
      if (!fields.emplace(name, value).second) RefuseShop(std::string(texts::kRepeatedField) + name);
    }
    auto required = [&](std::string_view name) -> const std::string& {
      auto it = fields.find(name);
      if (it == fields.end()) RefuseShop(std::string(texts::kMissingField) + std::string(name));
      return it->second;
    };
    // The price and the whole new list were the client's to say once; the service believes
    // neither, and a request that still sends them is refused rather than half obeyed.
    if (fields.count("coins") || fields.count("line")) RefuseShop(texts::kShopClientPrice);
    if (!config_.shop_catalogue) RefuseShop(texts::kShopClosed);

    const std::string& login = required("name");
    if (!protocol::SignatureMatches(protocol::AccountSignature(login, config_.secret_key), required("hash"))) {
      RefuseShop(texts::kBadSignature);
    }
    const auto id = protocol::ParseStrictInt(required("id"), 0, std::numeric_limits<std::int64_t>::max());
    if (!id) RefuseShop(std::string(texts::kBadValue) + "id");
    const auto item = protocol::ParseItemField(required("item"));
    if (!item) RefuseShop(std::string(texts::kBadValue) + "item");
    CoinRequest coin_request;
    coin_request.now = config_.clock();
    if (auto key = fields.find("requestKey"); key != fields.end()) {
      if (!IsRequestKey(key->second)) RefuseShop(std::string(texts::kBadValue) + "requestKey");
      coin_request.key = key->second;
    }

    auto token = fields.find(protocol::kSessionField);
    if (token == fields.end() || token->second.empty()) RefuseShop(texts::kBadSession);
    auto session = UseSession(token->second);
    if (!session) RefuseShop(texts::kBadSession);
    // Both names of the account must be the session's: a signature over one login and an ID of
    // another would otherwise charge one account and tell another.
    auto account = store_.FindById(session->account_id);
    if (!account || account->id != *id || account->login != login) RefuseShop(texts::kShopNotYours);

    const auto price = config_.shop_catalogue->Price(*item);
    if (!price) RefuseShop(texts::kShopUnknownItem);

    const PurchaseOutcome outcome = store_.Purchase(account->id, *item, *price, coin_request);
    protocol::ShopReply reply;
    reply.balance = outcome.balance;
    reply.purchases = outcome.purchases;
    switch (outcome.kind) {
      case PurchaseOutcome::Kind::Bought: reply.kind = protocol::ShopReply::Kind::Bought; break;
      case PurchaseOutcome::Kind::AlreadyOwned: reply.kind = protocol::ShopReply::Kind::Owned; break;
      case PurchaseOutcome::Kind::WouldGoNegative: reply.kind = protocol::ShopReply::Kind::Funds; break;
      case PurchaseOutcome::Kind::NoAccount: RefuseShop(texts::kShopNotYours);
      case PurchaseOutcome::Kind::KeyReused: RefuseShop(texts::kKeyReused);
    }
    return protocol::FormatShopReply(reply);
  } catch (const ShopRefusal& refusal) {
    return refusal.reply;
  }
}

}  // namespace server
