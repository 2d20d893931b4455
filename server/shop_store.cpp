// The shop's one write: charge, ownership check and append in a single transaction, so that two
// purchases racing (two devices of one account, two servers on one PostgreSQL database) can
// neither both spend the same coins nor both append.
#include "server/account_store.h"

#include <algorithm>

namespace server {

namespace {

constexpr std::int64_t kPurchaseKeyLifetime = 24 * 3600;

// Purchases share the request keys of coin changes: a key names one change of the balance,
// whichever script made it, and the "shop:" change text keeps a key from serving both.
std::string ChangeText(const protocol::Purchase& item) { return "shop:" + protocol::FormatPurchase(item); }

}  // namespace

PurchaseOutcome AccountStore::Purchase(std::int64_t id, const protocol::Purchase& item, std::int64_t price,
                                       const CoinRequest& request) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Database::Transaction tx(db_);
  Statement current(db_, db_.Sql("SELECT coins, purchases FROM accounts WHERE id = ?1",
                                 "SELECT coins, purchases FROM accounts WHERE id = ?1 FOR UPDATE"));
  if (!current.Bind(1, id).Step()) return {PurchaseOutcome::Kind::NoAccount, 0, {}};
  const std::int64_t balance = current.Int(0);
  const std::string purchases = current.Text(1);
  const std::string change = ChangeText(item);

  if (!request.key.empty()) {
    Statement find(db_, "SELECT change, outcome, balance FROM coin_requests WHERE account_id = ?1 AND request_key = ?2");
    if (find.Bind(1, id).Bind(2, request.key).Step()) {
      if (find.Text(0) != change) return {PurchaseOutcome::Kind::KeyReused, balance, purchases};
      // The list as it is now: it holds the item whenever the first answer bought it.
      return {static_cast<PurchaseOutcome::Kind>(find.Int(1)), find.Int(2), purchases};
    }
  }

  PurchaseOutcome outcome{PurchaseOutcome::Kind::Bought, balance - std::max<std::int64_t>(price, 0), purchases};
  const auto owned = protocol::ParsePurchaseList(purchases).entries;
  if (std::find(owned.begin(), owned.end(), item) != owned.end()) {
    outcome = {PurchaseOutcome::Kind::AlreadyOwned, balance, purchases};
  } else if (outcome.balance < 0) {
    outcome = {PurchaseOutcome::Kind::WouldGoNegative, balance, purchases};
  } else {
    outcome.purchases = protocol::AppendPurchase(purchases, item);
    Statement update(db_, "UPDATE accounts SET coins = ?1, purchases = ?2 WHERE id = ?3");
    update.Bind(1, outcome.balance).Bind(2, outcome.purchases).Bind(3, id).Run();
  }

  if (!request.key.empty()) {
    Statement sweep(db_, "DELETE FROM coin_requests WHERE created_at < ?1");
    sweep.Bind(1, request.now - kPurchaseKeyLifetime).Run();
    Statement insert(db_,
                     "INSERT INTO coin_requests (account_id, request_key, change, outcome, balance, created_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    insert.Bind(1, id)
        .Bind(2, request.key)
        .Bind(3, change)
        .Bind(4, static_cast<std::int64_t>(outcome.kind))
        .Bind(5, outcome.balance)
        .Bind(6, request.now)
        .Run();
  }
  tx.Commit();
  return outcome;
}

}  // namespace server
