/*
 * Keeps accounts, and the sessions, tokens, coin requests and sign-in locks that hang on them, in
 * a SQL database that may be SQLite or PostgreSQL. Writers hold mutex_, choose a durability on the
 * shared connection and, where several statements must stand or fall together, open a transaction;
 * returning before Commit gives the work up. Most lookups go through a separate DatabaseRead and
 * do not wait for mutex_. Where the two databases differ, Sql picks the first text for SQLite and
 * the second for PostgreSQL, often adding a row lock because mutex_ cannot hold back another
 * server. Sessions, verifications and reset keys are stored and found by digest.
 */
#include "server/account_store.h"

#include "server/secrets.h"

#include <algorithm>
#include <limits>

namespace server {

namespace {

// ReadAccount reads these by position, so the order here and its indexes must change together:
// coins is the ninth name and is read as column 8.
constexpr std::string_view kAccountColumns =
    "id, login, nick, password_hash, email, kills, deaths, score, coins, play_time, status, friends, ip, "
    "clan_id, clan_invites, purchases, verified";

// The row must come from a query over kAccountColumns whose last Step returned true.
Account ReadAccount(const Statement& row) {
  Account a;
  a.id = row.Int(0);
  a.login = row.Text(1);
  a.nick = row.Text(2);
  a.password_hash = row.Text(3);
  a.email = row.Text(4);
  a.kills = row.Int(5);
  a.deaths = row.Int(6);
  a.score = row.Int(7);
  a.coins = row.Int(8);
  a.play_time = row.Int(9);
  // The parser takes text, hence the detour through to_string. A stored number it does not accept
  // reads as NormalUser.
  a.status = protocol::ParseAccountStatus(std::to_string(row.Int(10))).value_or(protocol::AccountStatus::NormalUser);
  a.friends = row.Text(11);
  a.ip = row.Text(12);
  a.clan_id = row.Int(13);
  a.clan_invites = row.Text(14);
  a.purchases = row.Text(15);
  a.verified = row.Int(16) != 0;
  return a;
}

// AddCoins refuses a change that would pass this, 2147483647.
constexpr std::int64_t kMaxCoins = std::numeric_limits<std::int32_t>::max();
// CreditPlayTime holds the total at this value instead of refusing the credit.
constexpr std::int64_t kMaxPlayTime = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kCoinKeyLifetime = 24 * 3600;

}  // namespace

// Checks, account row, verification token and callback share one transaction, so a taken login or
// e-mail, or a callback that returns false, leaves no account behind. before_commit receives the
// new id while mutex_ is held and the transaction is open: other writers wait for as long as it
// runs. It is called unconditionally, so it must not be an empty function.
AccountStore::CreateResult AccountStore::Create(const Account& account, bool unique_email, std::int64_t now,
                                                const std::optional<PendingVerification>& verification,
                                                const std::function<bool(std::int64_t id)>& before_commit) {
  std::lock_guard lock(mutex_);
  // Durability is a setting of the shared connection, so each writer sets its own under the lock;
  // otherwise it would run with whatever the writer before it chose.
  db_.SetDurability(Database::Durability::Full);
  Database::Transaction tx(db_);
  {
    Statement taken(db_, "SELECT 1 FROM accounts WHERE login = ?1");
    if (taken.Bind(1, account.login).Step()) return CreateResult::LoginTaken;
  }
  // Accounts without an e-mail never collide with each other, even when addresses must be unique.
  if (unique_email && !account.email.empty()) {
    if (db_.Postgres()) {
      // Servers sharing the database would each find the address free and both insert it; the
      // lock makes the second wait for the first's commit, which its check then sees.
      Statement email_lock(db_, "SELECT pg_advisory_xact_lock(hashtext('account e-mail ' || lower(?1)))");
      // lower() matches the check below, so two spellings that differ only in case wait for the
      // same lock. PostgreSQL releases it when the transaction ends.
      email_lock.Bind(1, account.email).Run();
    }
    Statement taken(db_, db_.Sql("SELECT 1 FROM accounts WHERE email = ?1 COLLATE NOCASE",
                                 "SELECT 1 FROM accounts WHERE lower(email) = lower(?1)"));
    if (taken.Bind(1, account.email).Step()) return CreateResult::EmailTaken;
  }
  // On a conflict RETURNING yields no row, which is how the Step below learns that the login is
  // taken. Fields of `account` missing from the list, such as status and play_time, are not
  // stored; those columns get the table's defaults.
  Statement insert(db_,
                   "INSERT INTO accounts (login, nick, password_hash, email, kills, deaths, score, coins, "
                   "ip, verified, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) "
                   "ON CONFLICT (login) DO NOTHING RETURNING id");
  insert.Bind(1, account.login)
      .Bind(2, account.nick)
      .Bind(3, account.password_hash)
      .Bind(4, account.email)
      .Bind(5, account.kills)
      .Bind(6, account.deaths)
      .Bind(7, account.score)
      .Bind(8, account.coins)
      .Bind(9, account.ip)
      .Bind(10, std::int64_t{account.verified ? 1 : 0})
      .Bind(11, now);
  // Another server on the same PostgreSQL database may have taken the login since the check.
  if (!insert.Step()) return CreateResult::LoginTaken;
  // Read while the returned row is current; the next Run moves past it.
  const std::int64_t id = insert.Int(0);
  insert.Run();  // to its end, or SQLite cannot commit
  if (verification) {
    Statement token(db_, "INSERT INTO verifications (token_hash, account_id, expires_at) VALUES (?1, ?2, ?3)");
    token.BindBlob(1, verification->token_digest).Bind(2, id).Bind(3, verification->expires_at).Run();
  }
  if (!before_commit(id)) return CreateResult::Aborted;
  tx.Commit();
  return CreateResult::Created;
}

// Shared by the Find methods. `where` is pasted into the SQL as it is, so it must be fixed text
// with placeholders; the values belong in `bind`. Only the first matching row is returned.
std::optional<Account> AccountStore::FindWhere(std::string_view where, const std::function<void(Statement&)>& bind) {
  DatabaseRead read(db_);
  std::string sql = "SELECT ";
  sql.append(kAccountColumns).append(" FROM accounts WHERE ").append(where);
  Statement find(read, sql);
  bind(find);
  if (!find.Step()) return std::nullopt;
  return ReadAccount(find);
}

std::optional<Account> AccountStore::FindByLogin(std::string_view login) {
  return FindWhere("login = ?1", [&](Statement& s) { s.Bind(1, login); });
}

std::optional<Account> AccountStore::FindById(std::int64_t id) {
  return FindWhere("id = ?1", [&](Statement& s) { s.Bind(1, id); });
}

// The values are new totals, not increments. An id without an account updates nothing, and the
// caller is not told.
void AccountStore::SetStatistics(std::int64_t id, std::int64_t kills, std::int64_t deaths, std::int64_t score) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Normal);
  Statement update(db_, "UPDATE accounts SET kills = ?1, deaths = ?2, score = ?3 WHERE id = ?4");
  update.Bind(1, kills).Bind(2, deaths).Bind(3, score).Bind(4, id).Run();
}

void AccountStore::SetNick(std::int64_t id, std::string_view nick) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Statement update(db_, "UPDATE accounts SET nick = ?1 WHERE id = ?2");
  update.Bind(1, nick).Bind(2, id).Run();
}

void AccountStore::SetIp(std::int64_t id, std::string_view ip) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Normal);
  Statement update(db_, "UPDATE accounts SET ip = ?1 WHERE id = ?2");
  update.Bind(1, ip).Bind(2, id).Run();
}

// Takes a finished hash, not a password. Open sessions stay valid; ending them takes a
// DeleteSessions call, whereas ResetPassword does both in one transaction.
void AccountStore::SetPasswordHash(std::int64_t id, std::string_view hash) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Statement update(db_, "UPDATE accounts SET password_hash = ?1 WHERE id = ?2");
  update.Bind(1, hash).Bind(2, id).Run();
}

// Status, ban details, sessions and the staff log change together or not at all. An unknown login
// returns false with nothing written. Setting Banned adds no row to bans, so such an account
// appears in BanList without a reason unless an earlier row exists.
bool AccountStore::SetStatus(std::string_view login, protocol::AccountStatus status) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Database::Transaction tx(db_);
  Statement update(db_, "UPDATE accounts SET status = ?1 WHERE login = ?2");
  update.Bind(1, static_cast<std::int64_t>(status)).Bind(2, login).Run();
  // Has to follow the update directly, before another statement replaces the count. Matched rows
  // count even if the value stays the same, so setting the current status again still succeeds.
  if (db_.Changes() == 0) return false;
  if (status != protocol::AccountStatus::Banned) {
    Statement lift(db_, "DELETE FROM bans WHERE account_id = (SELECT id FROM accounts WHERE login = ?1)");
    lift.Bind(1, login).Run();
  }
  // Rights come with a sign-in: the account's devices sign in again under the new status.
  Statement sessions(db_, "DELETE FROM sessions WHERE account_id = (SELECT id FROM accounts WHERE login = ?1)");
  sessions.Bind(1, login).Run();
  // Selecting from accounts supplies the target's id without a separate lookup. Staff id 0 with
  // the name 'command line' marks an action that no staff account took.
  Statement record(db_,
                   "INSERT INTO staff_actions (staff_id, staff_nick, action, target_id, detail, created_at) "
                   "SELECT 0, 'command line', 'status', id, ?1, ?2 FROM accounts WHERE login = ?3");
  record.Bind(1, protocol::AccountStatusName(status)).Bind(2, SystemClockSeconds()).Bind(3, login).Run();
  tx.Commit();
  return true;
}

// A missing account gives 0, the same as an empty balance. It reads through db_, so inside a coin
// transaction it sees that transaction's own state.
std::int64_t AccountStore::Balance(std::int64_t id) {
  Statement balance(db_, "SELECT coins FROM accounts WHERE id = ?1");
  return balance.Bind(1, id).Step() ? balance.Int(0) : 0;
}

// Makes a repeated coin request harmless. If key K was stored with "add:50", a second "add:50"
// under K gets the recorded answer and moves no coins, while "add:60" under K gets KeyReused with
// the current balance. An empty key opts out: each such request is carried out anew.
std::optional<CoinOutcome> AccountStore::StoredCoinOutcome(std::int64_t id, const CoinRequest& request,
                                                           std::string_view change) {
  if (request.key.empty()) return std::nullopt;
  Statement find(db_, "SELECT change, outcome, balance FROM coin_requests WHERE account_id = ?1 AND request_key = ?2");
  if (!find.Bind(1, id).Bind(2, request.key).Step()) return std::nullopt;
  if (find.Text(0) != change) return CoinOutcome{CoinOutcome::Kind::KeyReused, Balance(id)};
  // This is the balance as the first try left it, which later changes may have overtaken.
  return CoinOutcome{static_cast<CoinOutcome::Kind>(find.Int(1)), find.Int(2)};
}

// Runs inside the caller's transaction, so the coins and the record of them commit together;
// apart, a crash between the two could let a retry pay twice. The plain insert relies on
// StoredCoinOutcome having just found no row for this key.
void AccountStore::StoreCoinOutcome(std::int64_t id, const CoinRequest& request, std::string_view change,
                                    const CoinOutcome& outcome) {
  if (request.key.empty()) return;
  // A client keeps a key only until it has an answer; a day covers every retry.
  Statement sweep(db_, "DELETE FROM coin_requests WHERE created_at < ?1");
  sweep.Bind(1, request.now - kCoinKeyLifetime).Run();
  Statement insert(db_,
                   "INSERT INTO coin_requests (account_id, request_key, change, outcome, balance, created_at) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  // The kind is stored as its number and cast back on a retry, so renumbering the enum would
  // change what stored rows mean.
  insert.Bind(1, id)
      .Bind(2, request.key)
      .Bind(3, change)
      .Bind(4, static_cast<std::int64_t>(outcome.kind))
      .Bind(5, outcome.balance)
      .Bind(6, request.now)
      .Run();
}

// Applies the whole change or none of it. With 100 coins, a change of -150 gives -50, so the row
// stays at 100 and the answer is WouldGoNegative with 100; -30 gives Applied with 70.
CoinOutcome AccountStore::AddCoins(std::int64_t id, std::int64_t change, const CoinRequest& request) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Database::Transaction tx(db_);
  // The text records what was asked, so that a key coming back with a different change can be told
  // from a true retry.
  const std::string what = "add:" + std::to_string(change);
  // On PostgreSQL another server may change the balance meanwhile: the row stays locked, and
  // a retry of the same key waits here for the first to commit before looking for it.
  Statement current(db_, db_.Sql("SELECT coins FROM accounts WHERE id = ?1",
                                 "SELECT coins FROM accounts WHERE id = ?1 FOR UPDATE"));
  if (!current.Bind(1, id).Step()) return {CoinOutcome::Kind::NoAccount, 0};
  const std::int64_t balance = current.Int(0);
  if (auto stored = StoredCoinOutcome(id, request, what)) return *stored;
  const std::int64_t next = balance + change;  // both within int32, no overflow in int64
  // Also the answer when the sum would pass kMaxCoins, despite the kind's name.
  CoinOutcome outcome{CoinOutcome::Kind::WouldGoNegative, balance};
  if (next >= 0 && next <= kMaxCoins) {
    Statement update(db_, "UPDATE accounts SET coins = ?1 WHERE id = ?2");
    update.Bind(1, next).Bind(2, id).Run();
    outcome = {CoinOutcome::Kind::Applied, next};
  }
  // The refusal is kept as well: a retry is answered as the first try was.
  StoreCoinOutcome(id, request, what, outcome);
  tx.Commit();
  return outcome;
}

// Writes `balance` only if the account still holds `expected`, so a caller working from an old
// figure cannot overwrite a newer one. With expected 100 and 80 stored, nothing changes and the
// answer is Conflict with 80.
CoinOutcome AccountStore::SetCoinsIf(std::int64_t id, std::int64_t balance, std::int64_t expected,
                                     const CoinRequest& request) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Database::Transaction tx(db_);
  const std::string what = "set:" + std::to_string(balance) + ":" + std::to_string(expected);
  // The update would lock the row by itself, but the key lookup comes first. Without this lock, a
  // retry on another server could look before the first try commits and miss its outcome.
  if (db_.Postgres()) {
    Statement lock_row(db_, "SELECT 1 FROM accounts WHERE id = ?1 FOR UPDATE");
    lock_row.Bind(1, id).Run();
  }
  if (auto stored = StoredCoinOutcome(id, request, what)) return *stored;
  Statement update(db_, "UPDATE accounts SET coins = ?1 WHERE id = ?2 AND coins = ?3");
  update.Bind(1, balance).Bind(2, id).Bind(3, expected).Run();
  CoinOutcome outcome{CoinOutcome::Kind::Applied, balance};
  // No updated row means either a missing account or a different balance; the select tells them
  // apart. A missing account returns without storing an outcome.
  if (db_.Changes() == 0) {
    Statement exists(db_, "SELECT coins FROM accounts WHERE id = ?1");
    if (!exists.Bind(1, id).Step()) return {CoinOutcome::Kind::NoAccount, 0};
    outcome = {CoinOutcome::Kind::Conflict, exists.Int(0)};
  }
  StoreCoinOutcome(id, request, what, outcome);
  tx.Commit();
  return outcome;
}

// Makes room before inserting, so the account ends with at most max_sessions sessions. Zero or a
// negative value sets no cap.
void AccountStore::CreateSession(std::string_view token_digest, std::int64_t account_id, std::int64_t now,
                                 int max_sessions) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Normal);
  Database::Transaction tx(db_);
  // Expired sessions are swept here, where they would otherwise accumulate.
  Statement sweep(db_, "DELETE FROM sessions WHERE account_id = ?1 AND last_used_at < ?2");
  sweep.Bind(1, account_id).Bind(2, now - 30 * 24 * 3600).Run();
  if (max_sessions > 0) {
    // Keeps the max_sessions - 1 most recently used and deletes the rest. With a cap of 3, OFFSET
    // 2 skips the two latest, and the insert below makes three; with a cap of 1 every older
    // session goes. SQLite accepts OFFSET only after a LIMIT, and -1 there means no limit.
    Statement evict(db_,
                    "DELETE FROM sessions WHERE token_hash IN (SELECT token_hash FROM sessions WHERE account_id = ?1 "
                    "ORDER BY last_used_at DESC, created_at DESC " +
                        std::string(db_.Sql("LIMIT -1 OFFSET ?2)", "OFFSET ?2)")));
    evict.Bind(1, account_id).Bind(2, std::int64_t{max_sessions} - 1).Run();
  }
  Statement insert(db_,
                   "INSERT INTO sessions (token_hash, account_id, created_at, last_used_at) VALUES (?1, ?2, ?3, ?3)");
  insert.BindBlob(1, token_digest).Bind(2, account_id).Bind(3, now).Run();
  tx.Commit();
}

// Finds a live session and marks it as used at `now`. An unknown token, a banned account and an
// expired session all give the same empty result.
std::optional<Session> AccountStore::UseSession(std::string_view token_digest, std::int64_t now,
                                                std::int64_t lifetime, std::int64_t max_age) {
  // Declared outside the block so that the reader is released before mutex_ is taken below.
  Session session;
  {
    // Looked up on a reader: a request's session check does not wait behind other writes.
    DatabaseRead read(db_);
    // A banned account's sessions end with the ban; the test here also covers a database
    // changed by hand.
    Statement find(read,
                   "SELECT s.account_id, s.created_at, s.last_used_at, s.play_credited FROM sessions s "
                   "JOIN accounts a ON a.id = s.account_id WHERE s.token_hash = ?1 AND a.status <> ?2");
    if (!find.BindBlob(1, token_digest).Bind(2, static_cast<std::int64_t>(protocol::AccountStatus::Banned)).Step()) {
      return std::nullopt;
    }
    session = Session{find.Int(0), find.Int(1), find.Int(2), find.Int(3)};
  }
  // Idle time and total age are separate limits, so constant use does not keep a session past
  // max_age. Both bounds are inclusive: with a lifetime of 600, 600 idle seconds pass and 601 do
  // not. The expired row is left in place here.
  if (now - session.last_used_at > lifetime || now - session.created_at > max_age) return std::nullopt;
  // Times are whole seconds: a session used again within its second has nothing to write.
  if (session.last_used_at != now) {
    std::lock_guard lock(mutex_);
    db_.SetDurability(Database::Durability::Normal);
    Statement touch(db_, "UPDATE sessions SET last_used_at = ?1 WHERE token_hash = ?2");
    touch.Bind(1, now).BindBlob(2, token_digest).Run();
  }
  session.last_used_at = now;
  return session;
}

// Counts stored rows, including expired sessions that have not been swept yet.
int AccountStore::SessionCount(std::int64_t account_id) {
  DatabaseRead read(db_);
  Statement count(read, "SELECT COUNT(*) FROM sessions WHERE account_id = ?1");
  return count.Bind(1, account_id).Step() ? static_cast<int>(count.Int(0)) : 0;
}

// Without except_digest every session of the account ends; with it, that one survives.
void AccountStore::DeleteSessions(std::int64_t account_id, std::optional<std::string> except_digest) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  // Leaving ?2 unbound makes it NULL, and these operators then hold for every stored digest, so
  // all rows go. A plain <> against NULL would hold for none and delete nothing.
  Statement drop(db_, db_.Sql("DELETE FROM sessions WHERE account_id = ?1 AND token_hash IS NOT ?2",
                              "DELETE FROM sessions WHERE account_id = ?1 AND token_hash IS DISTINCT FROM ?2"));
  drop.Bind(1, account_id);
  if (except_digest) drop.BindBlob(2, *except_digest);
  drop.Run();
}

// Credits no more than the session can have lasted, less what it was credited before. For a
// session created at 1000 with 500 credited, at 1600 it has lived 600 and 100 are open, so a
// report of 300 credits 100. A negative report credits 0.
std::optional<PlayTimeOutcome> AccountStore::CreditPlayTime(std::string_view token_digest, std::int64_t seconds,
                                                            std::int64_t now) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Database::Transaction tx(db_);
  // The row lock keeps two servers from crediting the same open seconds twice.
  Statement find(db_, db_.Sql("SELECT account_id, created_at, play_credited FROM sessions WHERE token_hash = ?1",
                              "SELECT account_id, created_at, play_credited FROM sessions WHERE token_hash = ?1 "
                              "FOR UPDATE"));
  if (!find.BindBlob(1, token_digest).Step()) return std::nullopt;
  const std::int64_t account_id = find.Int(0);
  // A clock set back before the session's creation gives 0 instead of a negative life.
  const std::int64_t lived = std::max<std::int64_t>(0, now - find.Int(1));
  const std::int64_t open = std::max<std::int64_t>(0, lived - find.Int(2));
  const std::int64_t credited = std::clamp<std::int64_t>(seconds, 0, open);
  Statement session(db_, "UPDATE sessions SET play_credited = play_credited + ?1 WHERE token_hash = ?2");
  session.Bind(1, credited).BindBlob(2, token_digest).Run();
  // SQLite's two-argument MIN is LEAST in PostgreSQL. At the cap the total stops growing, though
  // the session's play_credited still rises by the full credit.
  Statement account(db_, db_.Sql("UPDATE accounts SET play_time = MIN(play_time + ?1, ?2) WHERE id = ?3",
                                 "UPDATE accounts SET play_time = LEAST(play_time + ?1, ?2) WHERE id = ?3"));
  account.Bind(1, credited).Bind(2, kMaxPlayTime).Bind(3, account_id).Run();
  Statement total(db_, "SELECT play_time FROM accounts WHERE id = ?1");
  const std::int64_t play_time = total.Bind(1, account_id).Step() ? total.Int(0) : 0;
  tx.Commit();
  return PlayTimeOutcome{credited, play_time};
}

// Adds a token without replacing earlier ones, unlike StoreResetKey.
void AccountStore::StoreVerification(std::string_view token_digest, std::int64_t account_id, std::int64_t expires_at) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Statement insert(db_, "INSERT INTO verifications (token_hash, account_id, expires_at) VALUES (?1, ?2, ?3)");
  insert.BindBlob(1, token_digest).Bind(2, account_id).Bind(3, expires_at).Run();
}

// Spends the token whether or not it is still fresh: an expired one is deleted too, and the result
// is false. A token whose expiry equals `now` still counts.
bool AccountStore::Verify(std::string_view token_digest, std::int64_t now) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Database::Transaction tx(db_);
  // If two servers get the same token, the second waits here and then finds the row gone, so only
  // one of them succeeds.
  Statement find(db_, db_.Sql("SELECT account_id, expires_at FROM verifications WHERE token_hash = ?1",
                              "SELECT account_id, expires_at FROM verifications WHERE token_hash = ?1 FOR UPDATE"));
  if (!find.BindBlob(1, token_digest).Step()) return false;
  const std::int64_t account_id = find.Int(0);
  const bool fresh = find.Int(1) >= now;
  Statement spend(db_, "DELETE FROM verifications WHERE token_hash = ?1");
  spend.BindBlob(1, token_digest).Run();
  if (fresh) {
    Statement activate(db_, "UPDATE accounts SET verified = 1 WHERE id = ?1");
    activate.Bind(1, account_id).Run();
  }
  tx.Commit();
  return fresh;
}

// An account has one reset key at a time: storing a new one replaces the digest and expiry of the
// old, which stops working at once.
void AccountStore::StoreResetKey(std::int64_t account_id, std::string_view key_digest, std::int64_t expires_at) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Statement upsert(db_,
                   "INSERT INTO reset_keys (account_id, key_hash, expires_at) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT (account_id) DO UPDATE SET key_hash = excluded.key_hash, expires_at = excluded.expires_at");
  upsert.Bind(1, account_id).BindBlob(2, key_digest).Bind(3, expires_at).Run();
}

void AccountStore::DropResetKey(std::int64_t account_id) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Statement drop(db_, "DELETE FROM reset_keys WHERE account_id = ?1");
  drop.Bind(1, account_id).Run();
}

// The key is deleted in the same transaction that sets the new hash, so it works once. A missing,
// wrong or expired key returns false and changes nothing, leaving a stored key in place.
bool AccountStore::ResetPassword(std::int64_t account_id, std::string_view key_digest, std::string_view new_hash,
                                 std::int64_t now) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Database::Transaction tx(db_);
  Statement find(db_, db_.Sql("SELECT key_hash, expires_at FROM reset_keys WHERE account_id = ?1",
                              "SELECT key_hash, expires_at FROM reset_keys WHERE account_id = ?1 FOR UPDATE"));
  if (!find.Bind(1, account_id).Step()) return false;
  // The row was found by account, so the key itself is still to be compared. A key expiring
  // exactly at `now` is accepted.
  if (!SameDigest(find.Blob(0), key_digest) || find.Int(1) < now) return false;
  Statement spend(db_, "DELETE FROM reset_keys WHERE account_id = ?1");
  spend.Bind(1, account_id).Run();
  Statement update(db_, "UPDATE accounts SET password_hash = ?1 WHERE id = ?2");
  update.Bind(1, new_hash).Bind(2, account_id).Run();
  // A reset is what a person does when someone else may know the old password.
  Statement sessions(db_, "DELETE FROM sessions WHERE account_id = ?1");
  sessions.Bind(1, account_id).Run();
  tx.Commit();
  return true;
}

// An unknown login counts as not banned.
bool AccountStore::IsBanned(std::string_view login) {
  DatabaseRead read(db_);
  Statement find(read, "SELECT status FROM accounts WHERE login = ?1");
  return find.Bind(1, login).Step() && find.Int(0) == static_cast<std::int64_t>(protocol::AccountStatus::Banned);
}

std::vector<BanEntry> AccountStore::BanList() {
  DatabaseRead read(db_);
  // The account's status decides who is listed; the bans row only adds details. Without one,
  // reason and banned_by are empty and the address is the account's own ip.
  Statement list(read,
                 "SELECT a.login, COALESCE(b.reason, ''), COALESCE(b.ip, a.ip), COALESCE(b.banned_by, '') "
                 "FROM accounts a LEFT JOIN bans b ON b.account_id = a.id WHERE a.status = ?1 ORDER BY a.id");
  list.Bind(1, static_cast<std::int64_t>(protocol::AccountStatus::Banned));
  std::vector<BanEntry> entries;
  while (list.Step()) entries.push_back({list.Text(0), list.Text(1), list.Text(2), list.Text(3)});
  return entries;
}

// A lock row with an empty login covers the whole address, so either that row or one for this
// login is enough. A lock ends in the second locked_until names.
bool AccountStore::SignInLocked(std::string_view login, std::string_view address, std::int64_t now) {
  DatabaseRead read(db_);
  Statement find(read,
                 "SELECT 1 FROM sign_in_locks WHERE address = ?2 AND login IN (?1, '') AND locked_until > ?3");
  return find.Bind(1, login).Bind(2, address).Bind(3, now).Step();
}

// Events exactly at `since` are left out, in line with RecordRateEvent, which deletes up to and
// including its cutoff.
std::int64_t AccountStore::CountRateEvents(std::string_view key, std::int64_t since) {
  DatabaseRead read(db_);
  Statement count(read, "SELECT COUNT(*) FROM rate_events WHERE rate_key = ?1 AND happened_at > ?2");
  return count.Bind(1, key).Bind(2, since).Step() ? count.Int(0) : 0;
}

// The sweep covers every key, not just this one, so forget_before must lie far enough back for the
// longest window that is counted; a later cutoff would erase events another limit still needs.
void AccountStore::RecordRateEvent(std::string_view key, std::int64_t now, std::int64_t forget_before) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Normal);
  Database::Transaction tx(db_);
  Statement sweep(db_, "DELETE FROM rate_events WHERE happened_at <= ?1");
  sweep.Bind(1, forget_before).Run();
  Statement insert(db_, "INSERT INTO rate_events (rate_key, happened_at) VALUES (?1, ?2)");
  insert.Bind(1, key).Bind(2, now).Run();
  tx.Commit();
}

bool AccountStore::AddressLocked(std::string_view address, std::int64_t now) {
  DatabaseRead read(db_);
  Statement find(read, "SELECT 1 FROM sign_in_locks WHERE address = ?1 AND login = '' AND locked_until > ?2");
  return find.Bind(1, address).Bind(2, now).Step();
}

// Old rows go first, then this failure is added, then the counts are taken, so the current failure
// is included. With failures_per_account at 5, the fifth failure inside the window locks the pair
// until now + lock_seconds.
void AccountStore::RecordSignInFailure(std::string_view login, std::string_view address, std::int64_t now,
                                       const SignInLimits& limits) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Normal);
  Database::Transaction tx(db_);
  const std::int64_t since = now - limits.window_seconds;
  Statement sweep(db_, "DELETE FROM sign_in_failures WHERE failed_at <= ?1");
  sweep.Bind(1, since).Run();
  Statement sweep_locks(db_, "DELETE FROM sign_in_locks WHERE locked_until <= ?1");
  sweep_locks.Bind(1, now).Run();
  Statement insert(db_, "INSERT INTO sign_in_failures (login, address, failed_at) VALUES (?1, ?2, ?3)");
  insert.Bind(1, login).Bind(2, address).Bind(3, now).Run();

  // An existing lock is overwritten, so a further failure recorded while over the limit moves its
  // end later.
  auto lock_out = [&](std::string_view locked_login) {
    Statement upsert(db_,
                     "INSERT INTO sign_in_locks (login, address, locked_until) VALUES (?1, ?2, ?3) "
                     "ON CONFLICT (login, address) DO UPDATE SET locked_until = excluded.locked_until");
    upsert.Bind(1, locked_login).Bind(2, address).Bind(3, now + limits.lock_seconds).Run();
  };
  // The account is locked only for the address that guessed: its owner elsewhere still gets in.
  if (!login.empty()) {
    // Skipped for an empty login, because a lock under that name would shut out the whole address
    // at the per-account limit.
    Statement pair(db_,
                   "SELECT COUNT(*) FROM sign_in_failures WHERE login = ?1 AND address = ?2 AND failed_at > ?3");
    if (pair.Bind(1, login).Bind(2, address).Bind(3, since).Step() && pair.Int(0) >= limits.failures_per_account) {
      lock_out(login);
    }
  }
  // The failures stay: they count for the address as well, and age out of the window as the
  // lock runs out.
  Statement all(db_, "SELECT COUNT(*) FROM sign_in_failures WHERE address = ?1 AND failed_at > ?2");
  if (all.Bind(1, address).Bind(2, since).Step() && all.Int(0) >= limits.failures_per_address) lock_out("");
  tx.Commit();
}

// With an address, clears this login there only; without one, clears it at all addresses. A lock
// on the whole address is stored under the empty login and stays, but the deleted failures no
// longer count towards a new one.
void AccountStore::ClearSignInFailures(std::string_view login, std::optional<std::string_view> address) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Normal);
  Database::Transaction tx(db_);
  for (const char* table : {"sign_in_failures", "sign_in_locks"}) {
    // A table name cannot be a bound parameter, so it is joined in from the fixed list above.
    std::string sql = std::string("DELETE FROM ") + table + " WHERE login = ?1";
    if (address) sql += " AND address = ?2";
    Statement clear(db_, sql);
    clear.Bind(1, login);
    if (address) clear.Bind(2, *address);
    clear.Run();
  }
  tx.Commit();
}

// Commits a real write, so a database that can be read but not written fails the check. Row 1 is
// overwritten each time and the table does not grow. It waits for mutex_ like other writers, and
// only a DatabaseError becomes false.
bool AccountStore::HealthCheck(std::int64_t now) {
  try {
    std::lock_guard lock(mutex_);
    db_.SetDurability(Database::Durability::Full);
    Database::Transaction tx(db_);
    Statement write(db_,
                    "INSERT INTO health (id, checked_at) VALUES (1, ?1) "
                    "ON CONFLICT (id) DO UPDATE SET checked_at = excluded.checked_at");
    write.Bind(1, now).Run();
    tx.Commit();
    return true;
  } catch (const DatabaseError&) {
    return false;
  }
}

}  // namespace server
