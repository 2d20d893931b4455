// The store's side of administration and rankings: bans, status changes, the record of staff
// actions, the staff's figures and the ranking.
#include "server/account_store.h"

namespace server {

namespace {

// The status in the integer form that the queries below bind and compare with the status column.
constexpr std::int64_t kBannedStatus = static_cast<std::int64_t>(protocol::AccountStatus::Banned);

// Opens no transaction of its own: the callers run it before their Commit, so the entry and the
// change it records are stored together.
void WriteStaffAction(Database& db, const StaffAction& a) {
  Statement insert(db,
                   "INSERT INTO staff_actions (staff_id, staff_nick, action, target_id, detail, created_at) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  insert.Bind(1, a.staff_id).Bind(2, a.staff_nick).Bind(3, a.action).Bind(4, a.target_id).Bind(5, a.detail);
  insert.Bind(6, a.at).Run();
}

// Runs inside the caller's transaction. An account without sessions is no error: the DELETE then
// matches nothing.
void EndSessions(Database& db, std::int64_t account_id) {
  Statement drop(db, "DELETE FROM sessions WHERE account_id = ?1");
  drop.Bind(1, account_id).Run();
}

}  // namespace

void AccountStore::Ban(std::int64_t account_id, std::string_view reason, std::string_view ip, std::string_view by,
                       std::int64_t now, const std::optional<StaffAction>& record) {
  std::lock_guard lock(mutex_);
  // Set before the transaction opens. The writers here share one connection, so each sets its
  // level instead of relying on what the last one left.
  db_.SetDurability(Database::Durability::Full);
  Database::Transaction tx(db_);
  // One row per account: a ban at 100 followed by another at 200 leaves a single row with the
  // second reason, IP, staff name and time.
  Statement upsert(db_,
                   "INSERT INTO bans (account_id, reason, ip, banned_by, created_at) VALUES (?1, ?2, ?3, ?4, ?5) "
                   "ON CONFLICT (account_id) DO UPDATE SET reason = excluded.reason, ip = excluded.ip, "
                   "banned_by = excluded.banned_by, created_at = excluded.created_at");
  upsert.Bind(1, account_id).Bind(2, reason).Bind(3, ip).Bind(4, by).Bind(5, now).Run();
  Statement status(db_, "UPDATE accounts SET status = ?1 WHERE id = ?2");
  status.Bind(1, kBannedStatus).Bind(2, account_id).Run();
  // A banned player's devices keep nothing they could still change the account with.
  EndSessions(db_, account_id);
  // Without a record the ban still takes effect, but staff_actions gets no entry for it.
  if (record) WriteStaffAction(db_, *record);
  tx.Commit();
}

// Returns false, with nothing recorded, when the account is unknown or not banned. The status held
// before the ban is not stored, so the account comes back as NormalUser.
bool AccountStore::Unban(std::int64_t account_id, const StaffAction& record) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Database::Transaction tx(db_);
  // Check and change are one statement, so an account with another status can't be turned into a
  // NormalUser by mistake.
  Statement update(db_, "UPDATE accounts SET status = ?1 WHERE id = ?2 AND status = ?3");
  update.Bind(1, static_cast<std::int64_t>(protocol::AccountStatus::NormalUser)).Bind(2, account_id);
  update.Bind(3, kBannedStatus).Run();
  // Read right after the update, before another statement can replace the count.
  if (db_.Changes() == 0) return false;
  Statement lift(db_, "DELETE FROM bans WHERE account_id = ?1");
  lift.Bind(1, account_id).Run();
  WriteStaffAction(db_, record);
  tx.Commit();
  return true;
}

// Unlike Unban it sets the status whatever the current one is, and reports nothing back.
void AccountStore::ChangeStatus(std::int64_t account_id, protocol::AccountStatus status, const StaffAction& record) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Database::Transaction tx(db_);
  Statement update(db_, "UPDATE accounts SET status = ?1 WHERE id = ?2");
  update.Bind(1, static_cast<std::int64_t>(status)).Bind(2, account_id).Run();
  // The ban row goes for any new status. If that status were Banned, BanOf would then give an
  // empty reason and staff name and the account's own IP.
  Statement lift(db_, "DELETE FROM bans WHERE account_id = ?1");
  lift.Bind(1, account_id).Run();
  EndSessions(db_, account_id);
  WriteStaffAction(db_, record);
  tx.Commit();
}

// The account's status decides, not the ban row: the LEFT JOIN still finds a banned account that
// has no row in bans. The readers here use DatabaseRead and don't take mutex_.
std::optional<BanEntry> AccountStore::BanOf(std::int64_t account_id) {
  DatabaseRead read(db_);
  Statement find(read,
                 "SELECT a.login, COALESCE(b.reason, ''), COALESCE(b.ip, a.ip), COALESCE(b.banned_by, '') "
                 "FROM accounts a LEFT JOIN bans b ON b.account_id = a.id WHERE a.id = ?1 AND a.status = ?2");
  if (!find.Bind(1, account_id).Bind(2, kBannedStatus).Step()) return std::nullopt;
  return BanEntry{find.Text(0), find.Text(1), find.Text(2), find.Text(3)};
}

// Reads the whole table without a limit, so the result grows with the record.
std::vector<StaffAction> AccountStore::StaffActions() {
  DatabaseRead read(db_);
  Statement list(read,
                 "SELECT staff_id, staff_nick, action, target_id, detail, created_at FROM staff_actions ORDER BY id");
  std::vector<StaffAction> actions;
  while (list.Step()) {
    actions.push_back({list.Int(0), list.Text(1), list.Text(2), list.Int(3), list.Text(4), list.Int(5)});
  }
  return actions;
}

ServiceFigures AccountStore::Figures(std::int64_t recent_since) {
  DatabaseRead read(db_);
  ServiceFigures figures;
  // SUM over no rows is NULL, so COALESCE makes an empty accounts table give 0 instead.
  Statement totals(read,
                   "SELECT COUNT(*), COALESCE(SUM(play_time), 0), "
                   "COALESCE(SUM(CASE WHEN status = ?1 THEN 1 ELSE 0 END), 0) FROM accounts");
  if (totals.Bind(1, kBannedStatus).Step()) {
    figures.players = totals.Int(0);
    figures.play_time = totals.Int(1);
    figures.banned = totals.Int(2);
  }
  // DISTINCT counts a player with two sessions once. A session used exactly at recent_since still
  // counts.
  Statement recent(read, "SELECT COUNT(DISTINCT account_id) FROM sessions WHERE last_used_at >= ?1");
  if (recent.Bind(1, recent_since).Step()) figures.recent_players = recent.Int(0);
  return figures;
}

// Banned players are filtered out before the limit applies, so they take up no places. On equal
// scores the lower ID comes first, which keeps the order steady between calls.
std::vector<RankedPlayer> AccountStore::Ranking(std::int64_t top) {
  DatabaseRead read(db_);
  Statement list(read,
                 "SELECT nick, kills, deaths, score, status FROM accounts WHERE status <> ?1 "
                 "ORDER BY score DESC, id ASC LIMIT ?2");
  list.Bind(1, kBannedStatus).Bind(2, top);
  std::vector<RankedPlayer> players;
  while (list.Step()) {
    RankedPlayer p;
    p.nick = list.Text(0);
    p.kills = list.Int(1);
    p.deaths = list.Int(2);
    p.score = list.Int(3);
    // A stored number that the parser does not accept shows as NormalUser instead of failing the
    // whole ranking.
    p.status = protocol::ParseAccountStatus(std::to_string(list.Int(4))).value_or(protocol::AccountStatus::NormalUser);
    players.push_back(std::move(p));
  }
  return players;
}

}  // namespace server
