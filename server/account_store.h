#pragma once

#include "server/config.h"
#include "server/database.h"
#include "protocol/purchases.h"
#include "protocol/reply.h"

#include <cstdint>
#include <functional>
#include <limits>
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
  enum class Kind { Applied, WouldGoNegative, Conflict, NoAccount, KeyReused } kind = Kind::NoAccount;
  std::int64_t balance = 0;
};

// A coin change as the client sent it, with the key it may name it by. A change whose key the
// store has seen is not applied again: the outcome stored with the key is answered instead.
struct CoinRequest {
  std::string key;  // empty: no key
  std::int64_t now = 0;
};

// Who did what to whom, kept for every staff operation. `staff_id` 0 is the command line.
struct StaffAction {
  std::int64_t staff_id = 0;
  std::string staff_nick;
  std::string action;  // "ban", "unban", "status", "answer"
  std::int64_t target_id = 0;
  std::string detail;
  std::int64_t at = 0;
};

// The figures of the staff's statistics panel.
struct ServiceFigures {
  std::int64_t players = 0;
  std::int64_t recent_players = 0;  // accounts with a session used since the time asked for
  std::int64_t banned = 0;
  std::int64_t play_time = 0;  // seconds, all accounts
};

struct RankedPlayer {
  std::string nick;
  std::int64_t kills = 0;
  std::int64_t deaths = 0;
  std::int64_t score = 0;
  protocol::AccountStatus status = protocol::AccountStatus::NormalUser;
};

struct Ticket {
  std::int64_t id = 0;
  std::int64_t account_id = 0;
  std::string author_nick;
  std::string title;
  std::string message;
  std::string reply;
};

// A friend list after a change: the stored names in order, and a revision that grows with
// every change, so that a client can tell an older answer from a newer one.
struct FriendOutcome {
  enum class Kind { Applied, Full, NoAccount } kind = Kind::NoAccount;
  std::int64_t revision = 0;
  std::string friends;  // names separated by "/"
};

// Outcome of a shop purchase, with the balance and the purchase list stored after it.
struct PurchaseOutcome {
  enum class Kind { Bought, AlreadyOwned, WouldGoNegative, NoAccount, KeyReused } kind = Kind::NoAccount;
  std::int64_t balance = 0;
  std::string purchases;
};

struct PlayTimeOutcome {
  std::int64_t credited = 0;
  std::int64_t total = 0;
};

// Every read and write of the account database. Writes go through one connection, serialised by
// a mutex: writes in SQLite are serialised anyway, and each is a handful of indexed statements.
// Look-ups that decide no write (an account, a session, a count of events) run on the
// database's reading connections, beside the writes.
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
  void SetIp(std::int64_t id, std::string_view ip);
  void SetPasswordHash(std::int64_t id, std::string_view hash);
  bool SetStatus(std::string_view login, protocol::AccountStatus status);

  // `request` names the change so that a retry is answered without applying it twice; a key
  // sent before with a different change gives KeyReused.
  CoinOutcome AddCoins(std::int64_t id, std::int64_t change, const CoinRequest& request = {});
  CoinOutcome SetCoinsIf(std::int64_t id, std::int64_t balance, std::int64_t expected, const CoinRequest& request = {});

  // Charges `price` and appends `item` to the purchase list in one transaction, unless the list
  // already holds it or the balance is short (server/shop_store.cpp). `request` names the purchase
  // as it names a coin change: the same key gets the first answer again, never a second charge.
  PurchaseOutcome Purchase(std::int64_t id, const protocol::Purchase& item, std::int64_t price,
                           const CoinRequest& request);

  // Beyond `max_sessions` live sessions of the account (0: no cap), the least recently used
  // ones end, so that signing in again and again cannot pile sessions up.
  void CreateSession(std::string_view token_digest, std::int64_t account_id, std::int64_t now, int max_sessions = 0);
  // The session when it exists, was used within `lifetime` seconds and began at most `max_age`
  // seconds ago; its use is recorded.
  std::optional<Session> UseSession(std::string_view token_digest, std::int64_t now, std::int64_t lifetime,
                                    std::int64_t max_age = std::numeric_limits<std::int64_t>::max());
  int SessionCount(std::int64_t account_id);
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

  // A ban ends every session of the account; `record` is written in the same transaction.
  void Ban(std::int64_t account_id, std::string_view reason, std::string_view ip, std::string_view by,
           std::int64_t now, const std::optional<StaffAction>& record = std::nullopt);
  bool IsBanned(std::string_view login);
  std::optional<BanEntry> BanOf(std::int64_t account_id);
  std::vector<BanEntry> BanList();

  // Administration (admin_store.cpp). Each writes its StaffAction in its own transaction.
  // Lifts the ban; false (nothing changed) when the account is not banned.
  bool Unban(std::int64_t account_id, const StaffAction& record);
  // A new status other than Banned; ends the account's sessions, so that its rights change
  // with its next sign-in. Banning goes through Ban.
  void ChangeStatus(std::int64_t account_id, protocol::AccountStatus status, const StaffAction& record);
  std::vector<StaffAction> StaffActions();
  ServiceFigures Figures(std::int64_t recent_since);
  // Best score first, ties by the older account; banned accounts are not ranked.
  std::vector<RankedPlayer> Ranking(std::int64_t top);

  // Support tickets (support_store.cpp), kept by account.
  // The new ticket's ID; none when the account already has an open ticket.
  std::optional<std::int64_t> OpenTicket(std::int64_t account_id, std::string_view title, std::string_view message,
                                         std::int64_t now);
  std::optional<Ticket> OpenTicketOf(std::int64_t account_id);
  std::vector<Ticket> UnansweredTickets();
  // False when no open ticket has this ID.
  bool AnswerTicket(std::int64_t id, std::string_view reply, const StaffAction& record);
  // False when the account has no open ticket with this ID.
  bool CloseTicket(std::int64_t id, std::int64_t account_id, std::int64_t now);

  // Friends (friends_store.cpp): one name added (unless present, and up to `max_friends`) or
  // removed (when present); a change that changes nothing still answers the stored list.
  FriendOutcome ChangeFriend(std::int64_t account_id, std::string_view name, bool add, int max_friends);

  // Failed sign-ins, kept in the database so that they outlive a restart and are shared by
  // every server on it. `login` is empty for a name that has no account.
  bool SignInLocked(std::string_view login, std::string_view address, std::int64_t now);
  bool AddressLocked(std::string_view address, std::int64_t now);
  void RecordSignInFailure(std::string_view login, std::string_view address, std::int64_t now,
                           const SignInLimits& limits);
  void ClearSignInFailures(std::string_view login, std::optional<std::string_view> address);

  // Events of one key (sign-ins, registrations, reset mails of an address or an account), kept in
  // the database so that every server on it counts them together.
  std::int64_t CountRateEvents(std::string_view key, std::int64_t since);
  // Also forgets every event of any key older than `forget_before`.
  void RecordRateEvent(std::string_view key, std::int64_t now, std::int64_t forget_before);

  // A write that must reach the disk; false when the database does not take it.
  bool HealthCheck(std::int64_t now);

 private:
  std::optional<Account> FindWhere(std::string_view where, const std::function<void(Statement&)>& bind);
  std::int64_t Balance(std::int64_t id);
  // The outcome stored with `key`, KeyReused when it came with another change.
  std::optional<CoinOutcome> StoredCoinOutcome(std::int64_t id, const CoinRequest& request, std::string_view change);
  void StoreCoinOutcome(std::int64_t id, const CoinRequest& request, std::string_view change, const CoinOutcome& outcome);

  Database& db_;
  std::mutex mutex_;
};

}  // namespace server
