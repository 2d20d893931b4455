// The store's side of support tickets: kept by account, at most one open ticket each.
#include "server/account_store.h"

namespace server {

// Returns the new ticket's id, or nothing when the account already has an open one. Check and
// insert share one transaction, and Commit is reached only after the row is in.
std::optional<std::int64_t> AccountStore::OpenTicket(std::int64_t account_id, std::string_view title,
                                                     std::string_view message, std::int64_t now) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Database::Transaction tx(db_);
  // On PostgreSQL two servers could each see no open ticket: the account row serialises them.
  if (db_.Postgres()) {
    // The lock must come before the check below: a second server waits here until the first one's
    // transaction ends.
    Statement lock_row(db_, "SELECT 1 FROM accounts WHERE id = ?1 FOR UPDATE");
    lock_row.Bind(1, account_id).Run();
  }
  Statement open(db_, "SELECT 1 FROM tickets WHERE account_id = ?1 AND closed_at IS NULL");
  if (open.Bind(1, account_id).Step()) return std::nullopt;
  Statement insert(db_,
                   "INSERT INTO tickets (account_id, title, message, created_at) VALUES (?1, ?2, ?3, ?4) RETURNING id");
  insert.Bind(1, account_id).Bind(2, title).Bind(3, message).Bind(4, now);
  // RETURNING makes the insert yield a row, so the id is read from it without a second query.
  if (!insert.Step()) return std::nullopt;
  const std::int64_t id = insert.Int(0);
  insert.Run();
  tx.Commit();
  return id;
}

// An answered ticket stays open until it is closed, so the player can still fetch the reply here.
std::optional<Ticket> AccountStore::OpenTicketOf(std::int64_t account_id) {
  DatabaseRead read(db_);
  Statement find(read,
                 "SELECT t.id, t.account_id, a.nick, t.title, t.message, t.reply FROM tickets t "
                 "JOIN accounts a ON a.id = t.account_id WHERE t.account_id = ?1 AND t.closed_at IS NULL "
                 "ORDER BY t.id DESC LIMIT 1");
  if (!find.Bind(1, account_id).Step()) return std::nullopt;
  return Ticket{find.Int(0), find.Int(1), find.Text(2), find.Text(3), find.Text(4), find.Text(5)};
}

// Lists open tickets without an answer, lowest id first. The nick comes from the accounts table,
// so a renamed author appears under the present nick. The selected columns must keep the order of
// Ticket's fields, which are filled by position.
std::vector<Ticket> AccountStore::UnansweredTickets() {
  DatabaseRead read(db_);
  Statement list(read,
                 "SELECT t.id, t.account_id, a.nick, t.title, t.message, t.reply FROM tickets t "
                 "JOIN accounts a ON a.id = t.account_id WHERE t.closed_at IS NULL AND t.answered_at IS NULL "
                 "ORDER BY t.id");
  std::vector<Ticket> tickets;
  while (list.Step()) {
    tickets.push_back({list.Int(0), list.Int(1), list.Text(2), list.Text(3), list.Text(4), list.Text(5)});
  }
  return tickets;
}

// Stores the reply and its staff record in one transaction, so neither is kept without the other.
// Only closed_at is tested: answering an open ticket again replaces the earlier reply, and each
// answer adds its own record.
bool AccountStore::AnswerTicket(std::int64_t id, std::string_view reply, const StaffAction& record) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Database::Transaction tx(db_);
  Statement update(db_,
                   "UPDATE tickets SET reply = ?1, answered_by = ?2, answered_at = ?3 "
                   "WHERE id = ?4 AND closed_at IS NULL");
  update.Bind(1, reply).Bind(2, record.staff_id).Bind(3, record.at).Bind(4, id).Run();
  // Read straight after the update, before another statement can alter the count. Zero means no
  // open ticket has this id, and nothing is recorded.
  if (db_.Changes() == 0) return false;
  // The target is the ticket's owner, taken from the ticket row and not from `record`.
  Statement insert(db_,
                   "INSERT INTO staff_actions (staff_id, staff_nick, action, target_id, detail, created_at) "
                   "SELECT ?1, ?2, ?3, account_id, ?4, ?5 FROM tickets WHERE id = ?6");
  insert.Bind(1, record.staff_id).Bind(2, record.staff_nick).Bind(3, record.action).Bind(4, record.detail);
  insert.Bind(5, record.at).Bind(6, id).Run();
  tx.Commit();
  return true;
}

// The WHERE clause does all the checking in a single statement: a wrong owner, an unknown id or a
// ticket already closed changes no row and gives false. A repeated close therefore keeps the first
// closing time.
bool AccountStore::CloseTicket(std::int64_t id, std::int64_t account_id, std::int64_t now) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Statement update(db_, "UPDATE tickets SET closed_at = ?1 WHERE id = ?2 AND account_id = ?3 AND closed_at IS NULL");
  update.Bind(1, now).Bind(2, id).Bind(3, account_id).Run();
  return db_.Changes() > 0;
}

}  // namespace server
