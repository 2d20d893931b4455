// The store's side of friend lists: single changes applied to the stored list, so that two
// devices (or two answers arriving out of order) cannot undo each other's change.
#include "server/account_store.h"

#include <algorithm>

namespace server {

namespace {

std::vector<std::string> SplitNames(const std::string& line) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= line.size() && !line.empty()) {
    const std::size_t slash = std::min(line.find('/', start), line.size());
    // Lists written before single changes may hold empty names; they are nobody.
    if (slash > start) names.push_back(line.substr(start, slash - start));
    start = slash + 1;
  }
  return names;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string line;
  for (const std::string& name : names) {
    if (!line.empty()) line.push_back('/');
    line += name;
  }
  return line;
}

}  // namespace

FriendOutcome AccountStore::ChangeFriend(std::int64_t account_id, std::string_view name, bool add, int max_friends) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Database::Transaction tx(db_);
  Statement current(db_, db_.Sql("SELECT friends, friends_revision FROM accounts WHERE id = ?1",
                                 "SELECT friends, friends_revision FROM accounts WHERE id = ?1 FOR UPDATE"));
  if (!current.Bind(1, account_id).Step()) return {};
  std::vector<std::string> names = SplitNames(current.Text(0));
  const std::int64_t revision = current.Int(1);
  // Names written before single changes may repeat; the list keeps the first of each.
  std::vector<std::string> unique;
  for (std::string& n : names) {
    if (std::find(unique.begin(), unique.end(), n) == unique.end()) unique.push_back(std::move(n));
  }
  const auto found = std::find(unique.begin(), unique.end(), name);
  bool changed = unique.size() != names.size();
  if (add && found == unique.end()) {
    if (static_cast<int>(unique.size()) >= max_friends) {
      return {FriendOutcome::Kind::Full, revision, JoinNames(unique)};
    }
    unique.emplace_back(name);
    changed = true;
  } else if (!add && found != unique.end()) {
    unique.erase(found);
    changed = true;
  }
  FriendOutcome outcome{FriendOutcome::Kind::Applied, revision, JoinNames(unique)};
  if (changed) {
    outcome.revision = revision + 1;
    Statement update(db_, "UPDATE accounts SET friends = ?1, friends_revision = ?2 WHERE id = ?3");
    update.Bind(1, outcome.friends).Bind(2, outcome.revision).Bind(3, account_id).Run();
  }
  tx.Commit();
  return outcome;
}

}  // namespace server
