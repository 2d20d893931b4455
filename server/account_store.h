#pragma once

#include "server/database.h"
#include "protocol/reply.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct Account {
  std::int64_t id = 0;
  std::string login;
  std::string nick;
  std::string password_hash;
  std::string email;
  std::int64_t kills = 0;
  std::int64_t deaths = 0;
  std::int64_t score = 0;
  std::int64_t coins = 0;
  std::int64_t play_time = 0;
  protocol::AccountStatus status = protocol::AccountStatus::NormalUser;
  std::string friends;
  std::string ip;
  std::int64_t clan_id = -1;
  std::string clan_invites;
  std::string purchases;
  bool verified = false;
};

struct Session {
  std::int64_t account_id = 0;
  std::int64_t created_at = 0;
  std::int64_t last_used_at = 0;
  std::int64_t play_credited = 0;
};

struct BanEntry {
  std::string login;
  std::string reason;
  std::string ip;
  std::string banned_by;
};

// Outcome of a coin change: whether it applied, and the stored balance after it.
struct CoinOutcome {
  enum class Kind { Applied, WouldGoNegative, Conflict, NoAccount } kind = Kind::NoAccount;
  std::int64_t balance = 0;
};

struct PlayTimeOutcome {
  std::int64_t credited = 0;
  std::int64_t total = 0;
};

// Every read and write of the account database. One connection serialised by a mutex: writes in
// SQLite are serialised anyway, and each operation is a handful of indexed statements.
class AccountStore {
 public:
  explicit AccountStore(Database& db) : db_(db) {}

  enum class CreateResult { Created, LoginTaken, EmailTaken, Aborted };
  struct PendingVerification {
    std::string token_digest;
    std::int64_t expires_at = 0;
  };
  // `unique_email` refuses an e-mail address already on file. `before_commit` runs inside the
  // transaction with the new ID and must not call the store; returning false rolls back.
  CreateResult Create(const Account& account, bool unique_email, std::int64_t now,
                      const std::optional<PendingVerification>& verification,
                      const std::function<bool(std::int64_t id)>& before_commit);

  std::optional<Account> FindByLogin(std::string_view login);
  std::optional<Account> FindById(std::int64_t id);

  void SetStatistics(std::int64_t id, std::int64_t kills, std::int64_t deaths, std::int64_t score);
  void SetNick(std::int64_t id, std::string_view nick);
  void SetFriends(std::int64_t id, std::string_view friends);
  void SetIp(std::int64_t id, std::string_view ip);
  void SetPasswordHash(std::int64_t id, std::string_view hash);
  bool SetStatus(std::string_view login, protocol::AccountStatus status);

  CoinOutcome AddCoins(std::int64_t id, std::int64_t change);
  CoinOutcome SetCoinsIf(std::int64_t id, std::int64_t balance, std::int64_t expected);

  void CreateSession(std::string_view token_digest, std::int64_t account_id, std::int64_t now);
  // The session when it exists and was used within `lifetime` seconds; its use is recorded.
  std::optional<Session> UseSession(std::string_view token_digest, std::int64_t now, std::int64_t lifetime);
  void DeleteSessions(std::int64_t account_id, std::optional<std::string> except_digest);
  // Credits at most the wall-clock time the session has lived and not yet credited, so a span
  // reported twice counts once.
  std::optional<PlayTimeOutcome> CreditPlayTime(std::string_view token_digest, std::int64_t seconds,
                                                std::int64_t now);

  void StoreVerification(std::string_view token_digest, std::int64_t account_id, std::int64_t expires_at);
  bool Verify(std::string_view token_digest, std::int64_t now);

  void StoreResetKey(std::int64_t account_id, std::string_view key_digest, std::int64_t expires_at);
  void DropResetKey(std::int64_t account_id);
  // Sets the new password hash when the key matches and has not expired; the key is spent.
  bool ResetPassword(std::int64_t account_id, std::string_view key_digest, std::string_view new_hash,
                     std::int64_t now);

  void Ban(std::int64_t account_id, std::string_view reason, std::string_view ip, std::string_view by,
           std::int64_t now);
  bool IsBanned(std::string_view login);
  std::vector<BanEntry> BanList();

 private:
  std::optional<Account> FindWhere(std::string_view where, const std::function<void(Statement&)>& bind);
  std::int64_t Balance(std::int64_t id);

  Database& db_;
  std::mutex mutex_;
};

}  // namespace server
