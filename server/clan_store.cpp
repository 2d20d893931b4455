/*
 * Stores clans with their members, join requests and invitations, and decides whether a change to
 * them is allowed. The methods that the service calls take mutex_, while helpers such as ReadClan,
 * LockClan and AddMember take none and count on the caller holding it. A change opens a
 * transaction, locks the rows its rules depend on, checks those rules, writes and commits last, so
 * a refusal returns with nothing stored. Where a client sends a list, it is the list as it should
 * be afterwards, and the store derives the single change from its own copy.
 */
#include "server/clan_store.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <set>

namespace server {

namespace {

using protocol::ClanMemberEntry;
using protocol::ClanRole;

// Keeps a clan's total within 32 bits; AddScore credits no more than what is left below it.
constexpr std::int64_t kMaxClanScore = std::numeric_limits<std::int32_t>::max();
// A clan's open requests are shown as rows to its officers; a flood of them helps nobody.
constexpr std::int64_t kMaxOpenRequests = 100;

// ReadClan reads these columns by index, so a change of order here must be made there too.
constexpr std::string_view kClanColumns = "id, name, description, score, all_can_invite, is_public, created_at";

// Names are unique whatever their case, so that two clans cannot pass for one another.
std::string NameKey(std::string_view name) {
  // The key for "Iron Wolves" is "iron wolves". Found stores it and FindByName searches by it, so
  // a change to this function would leave stored clans under their old keys.
  std::string key(name);
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // a plain char above 127 may have.
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key;
}

// The pointer points into the given vector and holds only while that vector lives and is not
// changed. Null means not a member.
const ClanMemberEntry* FindMember(const std::vector<ClanMemberEntry>& members, std::int64_t id) {
  for (const ClanMemberEntry& m : members)
    if (m.id == id) return &m;
  return nullptr;
}

// Drops order and duplicates, so a caller that cares about duplicates must compare sizes as well.
std::set<std::pair<std::int64_t, int>> AsSet(const std::vector<ClanMemberEntry>& members) {
  std::set<std::pair<std::int64_t, int>> set;
  for (const ClanMemberEntry& m : members) set.emplace(m.id, static_cast<int>(m.role));
  return set;
}

// The one ID that `stored` holds and `remaining` does not, when `remaining` adds nothing.
std::optional<std::int64_t> OneRemoved(const std::vector<std::int64_t>& stored, const std::vector<std::int64_t>& remaining) {
  // With 4, 9, 12 stored, remaining 4, 12 gives 9. Remaining 4 alone (two gone), 4, 9, 12 (none
  // gone) and 4, 15 (one unknown) all give nothing. The order of the IDs does not matter.
  const std::set<std::int64_t> kept(remaining.begin(), remaining.end());
  // A repeated ID makes the set smaller than the list, and such a list is refused.
  if (kept.size() != remaining.size()) return std::nullopt;
  for (std::int64_t id : kept)
    if (std::find(stored.begin(), stored.end(), id) == stored.end()) return std::nullopt;
  std::optional<std::int64_t> removed;
  for (std::int64_t id : stored) {
    if (kept.count(id) != 0) continue;
    // A second missing ID leaves open which one was meant, so neither is taken.
    if (removed) return std::nullopt;
    removed = id;
  }
  return removed;
}

}  // namespace

// Ordered by position, the order of joining, with the ID to settle ties. Roles are stored as the
// numbers of ClanRole, so renumbering that enum would change the ranks of stored members.
std::vector<ClanMemberEntry> ClanStore::Members(std::int64_t clan_id) {
  Statement list(db_, "SELECT account_id, role FROM clan_members WHERE clan_id = ?1 ORDER BY position, account_id");
  list.Bind(1, clan_id);
  std::vector<ClanMemberEntry> members;
  while (list.Step()) members.push_back({list.Int(0), static_cast<ClanRole>(list.Int(1))});
  return members;
}

// The condition becomes part of the SQL text, so it must be a fixed string from the code; values
// belong in bind.
std::optional<ClanRow> ClanStore::ReadClan(std::string_view where, const std::function<void(Statement&)>& bind) {
  ClanRow row;
  {
    // The block ends this statement before Members starts the next one on the same connection.
    std::string sql = "SELECT ";
    sql.append(kClanColumns).append(" FROM clans WHERE ").append(where);
    Statement find(db_, sql);
    bind(find);
    if (!find.Step()) return std::nullopt;
    row.id = find.Int(0);
    row.name = find.Text(1);
    row.description = find.Text(2);
    row.score = find.Int(3);
    row.settings = {find.Int(4) != 0, find.Int(5) != 0};
    row.created_at = find.Int(6);
  }
  row.members = Members(row.id);
  Statement requests(db_, "SELECT account_id FROM clan_requests WHERE clan_id = ?1 ORDER BY position, account_id");
  requests.Bind(1, row.id);
  while (requests.Step()) row.requests.push_back(requests.Int(0));
  return row;
}

std::optional<ClanRow> ClanStore::Find(std::int64_t clan_id) {
  std::lock_guard lock(mutex_);
  return ReadClan("id = ?1", [&](Statement& s) { s.Bind(1, clan_id); });
}

std::optional<ClanRow> ClanStore::FindByName(std::string_view name) {
  std::lock_guard lock(mutex_);
  // Must live until ReadClan returns, as the lambda below binds it by reference.
  const std::string key = NameKey(name);
  return ReadClan("name_key = ?1", [&](Statement& s) { s.Bind(1, key); });
}

std::vector<TopClanRow> ClanStore::Top(int limit) {
  std::lock_guard lock(mutex_);
  // Counting in a subquery keeps one row per clan. On equal scores the lower ID comes first.
  Statement top(db_,
                "SELECT c.name, c.score, (SELECT COUNT(*) FROM clan_members m WHERE m.clan_id = c.id) FROM clans c "
                "ORDER BY c.score DESC, c.id LIMIT ?1");
  top.Bind(1, std::int64_t{limit});
  std::vector<TopClanRow> rows;
  while (top.Step()) rows.push_back({top.Text(0), top.Int(1), top.Int(2)});
  return rows;
}

std::vector<std::pair<std::int64_t, std::string>> ClanStore::MemberNicks(std::int64_t clan_id) {
  std::lock_guard lock(mutex_);
  // Same order as Members, but the join leaves out a member whose account row is gone.
  Statement list(db_,
                 "SELECT m.account_id, a.nick FROM clan_members m JOIN accounts a ON a.id = m.account_id "
                 "WHERE m.clan_id = ?1 ORDER BY m.position, m.account_id");
  list.Bind(1, clan_id);
  std::vector<std::pair<std::int64_t, std::string>> nicks;
  while (list.Step()) nicks.emplace_back(list.Int(0), list.Text(1));
  return nicks;
}

std::vector<std::pair<std::int64_t, std::string>> ClanStore::Nicks(const std::vector<std::int64_t>& ids) {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::int64_t, std::string>> nicks;
  // One query per ID keeps the order asked for and skips unknown IDs, so the caller has to keep
  // the list short.
  for (std::int64_t id : ids) {
    Statement find(db_, "SELECT nick FROM accounts WHERE id = ?1");
    if (find.Bind(1, id).Step()) nicks.emplace_back(id, find.Text(0));
  }
  return nicks;
}

std::vector<InvitingClanRow> ClanStore::Clans(const std::vector<std::int64_t>& ids) {
  std::lock_guard lock(mutex_);
  std::vector<InvitingClanRow> rows;
  // Works like Nicks: the order is kept, and an ID whose clan is gone is skipped.
  for (std::int64_t id : ids) {
    Statement find(db_, "SELECT name, score FROM clans WHERE id = ?1");
    if (find.Bind(1, id).Step()) rows.push_back({find.Text(0), find.Int(1), id});
  }
  return rows;
}

std::pair<std::int64_t, std::vector<std::int64_t>> ClanStore::ForAccount(std::int64_t account_id) {
  std::lock_guard lock(mutex_);
  // -1 stands for no clan. One row is enough to read, as the joining paths refuse an account that
  // is in any clan.
  std::int64_t clan = -1;
  {
    Statement member(db_, "SELECT clan_id FROM clan_members WHERE account_id = ?1");
    if (member.Bind(1, account_id).Step()) clan = member.Int(0);
  }
  std::vector<std::int64_t> invitations;
  Statement list(db_, "SELECT clan_id FROM clan_invitations WHERE account_id = ?1 ORDER BY position, clan_id");
  list.Bind(1, account_id);
  while (list.Step()) invitations.push_back(list.Int(0));
  return {clan, invitations};
}

// Needs an open transaction, as a row lock lasts until its end. The changes to a member list here
// take this lock first, so holding the one clan row also keeps the list read below from changing
// until Commit. Returns false when the clan doesn't exist; without a row it only locks.
bool ClanStore::LockClan(std::int64_t clan_id, ClanRow* row) {
  {
    // FOR UPDATE makes other servers on the same PostgreSQL database wait, which mutex_ can't do,
    // as it works within one process.
    Statement lock(db_, db_.Sql("SELECT 1 FROM clans WHERE id = ?1", "SELECT 1 FROM clans WHERE id = ?1 FOR UPDATE"));
    if (!lock.Bind(1, clan_id).Step()) return false;
  }
  if (row != nullptr) {
    // Read after the lock is held: a list read earlier could have changed while this call waited.
    auto read = ReadClan("id = ?1", [&](Statement& s) { s.Bind(1, clan_id); });
    if (!read) return false;
    *row = std::move(*read);
  }
  return true;
}

// Returns the score as it stands under the lock, or nothing for an unknown account. A score of 0
// still counts as found, since callers test the optional and not the number.
std::optional<std::int64_t> ClanStore::LockAccount(std::int64_t account_id) {
  Statement lock(db_, db_.Sql("SELECT score FROM accounts WHERE id = ?1", "SELECT score FROM accounts WHERE id = ?1 FOR UPDATE"));
  if (!lock.Bind(1, account_id).Step()) return std::nullopt;
  return lock.Int(0);
}

// For a change, call it after the account's row is locked; otherwise another server could add the
// account to a clan between this answer and the insert.
bool ClanStore::InAnyClan(std::int64_t account_id) {
  Statement member(db_, "SELECT 1 FROM clan_members WHERE account_id = ?1");
  return member.Bind(1, account_id).Step();
}

std::int64_t ClanStore::NextPosition(std::string_view table, std::int64_t clan_id) {
  // Appends after the highest position: 1 and 3 give 4, and an empty list gives 1. Gaps left by
  // removed rows are not filled. The table name goes into the SQL text, so pass only literals.
  Statement next(db_, "SELECT COALESCE(MAX(position), 0) + 1 FROM " + std::string(table) + " WHERE clan_id = ?1");
  return next.Bind(1, clan_id).Step() ? next.Int(0) : 1;
}

// Checks nothing itself: the caller has locked the account and made sure that it is in no clan and
// that the clan has room. The score becomes score_base, so points earned before joining never
// count for the clan: one who joins with 900 starts at 900.
void ClanStore::AddMember(std::int64_t clan_id, std::int64_t account_id, ClanRole role, std::int64_t score) {
  const std::int64_t position = NextPosition("clan_members", clan_id);
  {
    Statement insert(db_,
                     "INSERT INTO clan_members (account_id, clan_id, role, position, score_base) VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.Bind(1, account_id).Bind(2, clan_id).Bind(3, static_cast<std::int64_t>(role)).Bind(4, position).Bind(5, score).Run();
  }
  // A member has no business with other clans' invitations or with requests to join.
  for (const char* table : {"clan_requests", "clan_invitations"}) {
    // Covers all clans, this one included. It is what clears the request just accepted or the
    // invitation just used, so the callers don't delete them.
    Statement drop(db_, std::string("DELETE FROM ") + table + " WHERE account_id = ?1");
    drop.Bind(1, account_id).Run();
  }
}

// Once the account is read, refusals carry its coins and -1 for the clan, so the caller can report
// the balance.
FoundOutcome ClanStore::Found(std::int64_t founder, std::string_view name, std::string_view description,
                              const protocol::ClanSettings& settings, std::int64_t price, std::int64_t now) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Database::Transaction tx(db_);
  std::int64_t coins = 0;
  std::int64_t score = 0;
  {
    // Coins and score are read under the row lock, so two requests at once can't both spend the
    // same coins.
    Statement account(db_, db_.Sql("SELECT coins, score FROM accounts WHERE id = ?1",
                                   "SELECT coins, score FROM accounts WHERE id = ?1 FOR UPDATE"));
    if (!account.Bind(1, founder).Step()) return {ClanRefusal::NoAccount};
    coins = account.Int(0);
    score = account.Int(1);
  }
  if (InAnyClan(founder)) return {ClanRefusal::AlreadyInClan, -1, coins};
  const std::string key = NameKey(name);
  {
    Statement taken(db_, "SELECT 1 FROM clans WHERE name_key = ?1");
    if (taken.Bind(1, key).Step()) return {ClanRefusal::NameTaken, -1, coins};
  }
  // A balance equal to the price is enough and leaves 0.
  if (coins < price) return {ClanRefusal::NotEnoughCoins, -1, coins};
  {
    // The charge comes before the insert. If the insert then finds the name taken, the return
    // without Commit drops the charge, which is why that refusal reports the coins before it.
    Statement charge(db_, "UPDATE accounts SET coins = coins - ?1 WHERE id = ?2");
    charge.Bind(1, price).Bind(2, founder).Run();
  }
  std::int64_t clan_id = -1;
  {
    // On a name conflict DO NOTHING returns no row, so a missing row means that the name is taken,
    // and no error is raised.
    Statement insert(db_,
                     "INSERT INTO clans (name, name_key, description, score, all_can_invite, is_public, created_at) "
                     "VALUES (?1, ?2, ?3, 0, ?4, ?5, ?6) ON CONFLICT (name_key) DO NOTHING RETURNING id");
    insert.Bind(1, name)
        .Bind(2, key)
        .Bind(3, description)
        .Bind(4, std::int64_t{settings.allCanInvite ? 1 : 0})
        .Bind(5, std::int64_t{settings.isPublic ? 1 : 0})
        .Bind(6, now);
    // Another server on the same PostgreSQL database may have taken the name since the check.
    if (!insert.Step()) return {ClanRefusal::NameTaken, -1, coins};
    clan_id = insert.Int(0);
    insert.Run();
  }
  AddMember(clan_id, founder, ClanRole::Leader, score);
  tx.Commit();
  // Matches the stored balance, as the account stayed locked from the read to the Commit.
  return {ClanRefusal::None, clan_id, coins - price};
}

ClanRefusal ClanStore::Invite(std::int64_t clan_id, std::int64_t inviter, std::string_view nick, std::int64_t now) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Normal);
  Database::Transaction tx(db_);
  ClanRow clan;
  if (!LockClan(clan_id, &clan)) return ClanRefusal::NoSuchClan;
  const ClanMemberEntry* acting = FindMember(clan.members, inviter);
  if (acting == nullptr) return ClanRefusal::NotMember;
  // Unless the clan lets everyone invite, only the Leader may; the ranks between don't help.
  if (!clan.settings.allCanInvite && acting->role != ClanRole::Leader) return ClanRefusal::RankTooLow;
  std::vector<std::int64_t> matches;
  {
    // Two rows are enough to tell none, one and several apart.
    Statement find(db_, "SELECT id FROM accounts WHERE nick = ?1 ORDER BY id LIMIT 2");
    find.Bind(1, nick);
    while (find.Step()) matches.push_back(find.Int(0));
  }
  if (matches.empty()) return ClanRefusal::NoSuchPlayer;
  if (matches.size() > 1) return ClanRefusal::NickNotUnique;
  const std::int64_t invitee = matches.front();
  // The account was found without a lock, so it is looked up again under one before its clan is
  // checked.
  if (!LockAccount(invitee)) return ClanRefusal::NoSuchPlayer;
  if (InAnyClan(invitee)) return ClanRefusal::PlayerInClan;
  // An invitation takes no place, so Join checks the limit again: the clan may fill up in between.
  if (clan.members.size() >= static_cast<std::size_t>(protocol::kClanMemberLimit)) return ClanRefusal::ClanFull;
  {
    Statement again(db_, "SELECT 1 FROM clan_invitations WHERE clan_id = ?1 AND account_id = ?2");
    if (again.Bind(1, clan_id).Bind(2, invitee).Step()) return ClanRefusal::AlreadyInvited;
  }
  {
    // Invitations are numbered per invited player, not per clan, so NextPosition doesn't fit here.
    Statement position(db_, "SELECT COALESCE(MAX(position), 0) + 1 FROM clan_invitations WHERE account_id = ?1");
    const std::int64_t next = position.Bind(1, invitee).Step() ? position.Int(0) : 1;
    Statement insert(db_,
                     "INSERT INTO clan_invitations (clan_id, account_id, position, created_at) VALUES (?1, ?2, ?3, ?4)");
    insert.Bind(1, clan_id).Bind(2, invitee).Bind(3, next).Bind(4, now).Run();
  }
  tx.Commit();
  return ClanRefusal::None;
}

ClanRefusal ClanStore::AcceptRequest(std::int64_t clan_id, std::int64_t acting_id, std::int64_t account,
                                     const std::vector<std::int64_t>& remaining) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Normal);
  Database::Transaction tx(db_);
  ClanRow clan;
  if (!LockClan(clan_id, &clan)) return ClanRefusal::NoSuchClan;
  const ClanMemberEntry* acting = FindMember(clan.members, acting_id);
  if (acting == nullptr) return ClanRefusal::NotMember;
  // Any rank above Member may answer requests, unlike Invite, which looks at the Leader and the
  // setting.
  if (acting->role == ClanRole::Member) return ClanRefusal::RankTooLow;
  const auto removed = OneRemoved(clan.requests, remaining);
  // The list must lack exactly the named account. If it lacks another one, the client's view and
  // its request don't agree, and nothing is accepted.
  if (!removed || *removed != account) return ClanRefusal::ListMismatch;
  if (clan.members.size() >= static_cast<std::size_t>(protocol::kClanMemberLimit)) return ClanRefusal::ClanFull;
  const auto score = LockAccount(account);
  if (!score) return ClanRefusal::NoSuchPlayer;
  // The account may have joined another clan since it asked.
  if (InAnyClan(account)) return ClanRefusal::PlayerInClan;
  // Also deletes the accepted request, along with the account's other requests and invitations.
  AddMember(clan_id, account, ClanRole::Member, *score);
  tx.Commit();
  return ClanRefusal::None;
}

ClanRefusal ClanStore::DenyRequest(std::int64_t clan_id, std::int64_t acting_id, const std::vector<std::int64_t>& remaining) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Normal);
  Database::Transaction tx(db_);
  ClanRow clan;
  if (!LockClan(clan_id, &clan)) return ClanRefusal::NoSuchClan;
  const ClanMemberEntry* acting = FindMember(clan.members, acting_id);
  if (acting == nullptr) return ClanRefusal::NotMember;
  if (acting->role == ClanRole::Member) return ClanRefusal::RankTooLow;
  const auto removed = OneRemoved(clan.requests, remaining);
  // The account to deny comes from the difference alone, so a stale list is refused instead of
  // hitting someone else.
  if (!removed) return ClanRefusal::ListMismatch;
  {
    Statement drop(db_, "DELETE FROM clan_requests WHERE clan_id = ?1 AND account_id = ?2");
    drop.Bind(1, clan_id).Bind(2, *removed).Run();
  }
  tx.Commit();
  return ClanRefusal::None;
}

ClanRefusal ClanStore::Join(std::int64_t clan_id, std::int64_t account) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Normal);
  Database::Transaction tx(db_);
  ClanRow clan;
  if (!LockClan(clan_id, &clan)) return ClanRefusal::NoSuchClan;
  // The clan is locked before the account in each method that takes both locks. Two servers taking
  // them in opposite orders could wait for each other for ever.
  const auto score = LockAccount(account);
  if (!score) return ClanRefusal::NoAccount;
  if (InAnyClan(account)) return ClanRefusal::AlreadyInClan;
  if (clan.members.size() >= static_cast<std::size_t>(protocol::kClanMemberLimit)) return ClanRefusal::ClanFull;
  // A public clan needs no invitation. For a private one it must still be there; AddMember then
  // uses it up.
  if (!clan.settings.isPublic) {
    Statement invited(db_, "SELECT 1 FROM clan_invitations WHERE clan_id = ?1 AND account_id = ?2");
    if (!invited.Bind(1, clan_id).Bind(2, account).Step()) return ClanRefusal::ClanPrivate;
  }
  AddMember(clan_id, account, ClanRole::Member, *score);
  tx.Commit();
  return ClanRefusal::None;
}

ClanRefusal ClanStore::DeclineInvitation(std::int64_t account, const std::vector<std::int64_t>& remaining) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Normal);
  Database::Transaction tx(db_);
  // Invite locks the invited account too, so no new invitation can come in between reading the
  // list and deleting from it.
  if (!LockAccount(account)) return ClanRefusal::NoAccount;
  std::vector<std::int64_t> stored;
  {
    Statement list(db_, "SELECT clan_id FROM clan_invitations WHERE account_id = ?1 ORDER BY position, clan_id");
    list.Bind(1, account);
    while (list.Step()) stored.push_back(list.Int(0));
  }
  // Clan IDs are compared here, not accounts: with invitations from 3 and 8, remaining "8"
  // declines clan 3.
  const auto removed = OneRemoved(stored, remaining);
  if (!removed) return ClanRefusal::ListMismatch;
  {
    Statement drop(db_, "DELETE FROM clan_invitations WHERE clan_id = ?1 AND account_id = ?2");
    drop.Bind(1, *removed).Bind(2, account).Run();
  }
  tx.Commit();
  return ClanRefusal::None;
}

ClanRefusal ClanStore::AskToJoin(std::int64_t clan_id, std::int64_t account, std::int64_t now) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Normal);
  Database::Transaction tx(db_);
  ClanRow clan;
  if (!LockClan(clan_id, &clan)) return ClanRefusal::NoSuchClan;
  if (!LockAccount(account)) return ClanRefusal::NoAccount;
  if (InAnyClan(account)) return ClanRefusal::AlreadyInClan;
  if (clan.members.size() >= static_cast<std::size_t>(protocol::kClanMemberLimit)) return ClanRefusal::ClanFull;
  // The requests were read under the clan's lock, so looking through them is enough and no second
  // query is needed.
  if (std::find(clan.requests.begin(), clan.requests.end(), account) != clan.requests.end()) {
    return ClanRefusal::AlreadyRequested;
  }
  // With 99 open requests one more is taken, with 100 none. An officer's answer then lists at most
  // 99 remaining IDs, within the service's limit for such lists.
  if (static_cast<std::int64_t>(clan.requests.size()) >= kMaxOpenRequests) return ClanRefusal::TooManyRequests;
  {
    const std::int64_t position = NextPosition("clan_requests", clan_id);
    Statement insert(db_, "INSERT INTO clan_requests (clan_id, account_id, position, created_at) VALUES (?1, ?2, ?3, ?4)");
    insert.Bind(1, clan_id).Bind(2, account).Bind(3, position).Bind(4, now).Run();
  }
  tx.Commit();
  return ClanRefusal::None;
}

// Serves both for leaving and for removing someone else; the two differ only in the rank check.
ClanRefusal ClanStore::RemoveMember(std::int64_t clan_id, std::int64_t acting_id, std::int64_t member,
                                    const std::vector<ClanMemberEntry>& remaining) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Normal);
  Database::Transaction tx(db_);
  ClanRow clan;
  if (!LockClan(clan_id, &clan)) return ClanRefusal::NoSuchClan;
  const ClanMemberEntry* acting = FindMember(clan.members, acting_id);
  if (acting == nullptr) return ClanRefusal::NotMember;
  const ClanMemberEntry* target = FindMember(clan.members, member);
  if (target == nullptr) return ClanRefusal::ListMismatch;
  // The list the client saw, less that member: anything else is another change, or a stale view.
  std::vector<ClanMemberEntry> expected;
  for (const ClanMemberEntry& m : clan.members)
    if (m.id != member) expected.push_back(m);
  // Roles are compared too, so a promotion the client hasn't seen makes its list stale. The sizes
  // are compared because AsSet would hide an entry sent twice.
  if (AsSet(expected) != AsSet(remaining) || expected.size() != remaining.size()) return ClanRefusal::ListMismatch;
  if (member == acting_id) {
    // A Leader may go only as the last member, and the clan goes too; so a clan with members is
    // not left without a Leader.
    if (acting->role == ClanRole::Leader && clan.members.size() >= 2) return ClanRefusal::LeaderCannotLeave;
  } else if (acting->role == ClanRole::Member || acting->role <= target->role) {
    // Removing someone else takes a rank strictly above theirs: equals can't remove each other,
    // and a Member can remove nobody.
    return ClanRefusal::RankTooLow;
  }
  {
    Statement drop(db_, "DELETE FROM clan_members WHERE account_id = ?1 AND clan_id = ?2");
    drop.Bind(1, member).Bind(2, clan_id).Run();
  }
  // The list was read before the delete, so a size of 1 means that the last member has just gone.
  if (clan.members.size() == 1) {
    // Its requests and invitations go with it.
    for (const char* table : {"clan_requests", "clan_invitations"}) {
      // The rows that name the clan go first and the clan's own row last, so none is left pointing
      // at a missing clan.
      Statement drop(db_, std::string("DELETE FROM ") + table + " WHERE clan_id = ?1");
      drop.Bind(1, clan_id).Run();
    }
    Statement drop(db_, "DELETE FROM clans WHERE id = ?1");
    drop.Bind(1, clan_id).Run();
  }
  tx.Commit();
  return ClanRefusal::None;
}

ClanRefusal ClanStore::ChangeRank(std::int64_t clan_id, std::int64_t acting_id, const std::vector<ClanMemberEntry>& members) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Normal);
  Database::Transaction tx(db_);
  ClanRow clan;
  if (!LockClan(clan_id, &clan)) return ClanRefusal::NoSuchClan;
  const ClanMemberEntry* acting = FindMember(clan.members, acting_id);
  if (acting == nullptr) return ClanRefusal::NotMember;
  // A rank change leaves the number of members alone, so a list of another length is another
  // change or a stale view.
  if (members.size() != clan.members.size()) return ClanRefusal::ListMismatch;
  const ClanMemberEntry* changed = nullptr;
  ClanRole wanted = ClanRole::Member;
  for (const ClanMemberEntry& sent : members) {
    const ClanMemberEntry* stored = FindMember(clan.members, sent.id);
    if (stored == nullptr) return ClanRefusal::ListMismatch;
    if (stored->role == sent.role) continue;
    if (changed != nullptr) return ClanRefusal::ListMismatch;  // one change per request
    // Points into clan.members, which stays unchanged until the end of the method.
    changed = stored;
    wanted = sent.role;
  }
  // A list equal to the stored one asks for nothing and is refused as well.
  if (changed == nullptr) return ClanRefusal::ListMismatch;
  // From here ranks are compared as numbers. Raising a member from 1 to 2 needs an own rank of at
  // least 3, and so does lowering one from 2 to 1.
  const int from = static_cast<int>(changed->role);
  const int to = static_cast<int>(wanted);
  // Someone who moves their own rank by a step has own equal to from and is refused below.
  const int own = static_cast<int>(acting->role);
  // One step at a time: from 0 to 2 takes two requests.
  if (to != from + 1 && to != from - 1) return ClanRefusal::ListMismatch;
  // Only above the member, and never to or beyond one below one's own rank: no second Leader.
  if (own == 0 || own <= from || (to > from && own < from + 2) || to >= static_cast<int>(ClanRole::Leader)) {
    return ClanRefusal::RankTooLow;
  }
  {
    Statement update(db_, "UPDATE clan_members SET role = ?1 WHERE account_id = ?2 AND clan_id = ?3");
    update.Bind(1, std::int64_t{to}).Bind(2, changed->id).Bind(3, clan_id).Run();
  }
  tx.Commit();
  return ClanRefusal::None;
}

ClanRefusal ClanStore::ChangeSettings(std::int64_t clan_id, std::int64_t acting_id, const protocol::ClanSettings& settings,
                                      std::string_view description) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Normal);
  Database::Transaction tx(db_);
  ClanRow clan;
  if (!LockClan(clan_id, &clan)) return ClanRefusal::NoSuchClan;
  const ClanMemberEntry* acting = FindMember(clan.members, acting_id);
  if (acting == nullptr) return ClanRefusal::NotMember;
  // Relies on the order of ClanRole: Commander and the ranks above it pass.
  if (acting->role < ClanRole::Commander) return ClanRefusal::RankTooLow;
  {
    // Replaces all three values, so a client has to send the unchanged ones as well. The
    // description's characters are checked by the service, not here.
    Statement update(db_, "UPDATE clans SET all_can_invite = ?1, is_public = ?2, description = ?3 WHERE id = ?4");
    update.Bind(1, std::int64_t{settings.allCanInvite ? 1 : 0})
        .Bind(2, std::int64_t{settings.isPublic ? 1 : 0})
        .Bind(3, description)
        .Bind(4, clan_id)
        .Run();
  }
  tx.Commit();
  return ClanRefusal::None;
}

ScoreOutcome ClanStore::AddScore(std::int64_t clan_id, std::int64_t account, std::int64_t value) {
  std::lock_guard lock(mutex_);
  db_.SetDurability(Database::Durability::Full);
  Database::Transaction tx(db_);
  ClanRow clan;
  if (!LockClan(clan_id, &clan)) return {ClanRefusal::NoSuchClan};
  if (FindMember(clan.members, account) == nullptr) return {ClanRefusal::NotMember};
  // Read under the lock, so the score can't move between working out the gain and storing the new
  // base.
  const auto score = LockAccount(account);
  if (!score) return {ClanRefusal::NoAccount};
  std::int64_t base = 0;
  {
    Statement find(db_, "SELECT score_base FROM clan_members WHERE account_id = ?1");
    // Without a stored base the current score stands in, so nothing is open to credit.
    base = find.Bind(1, account).Step() ? find.Int(0) : *score;
  }
  // What the account's stored total gained since the last credit, and only once: a credit moves
  // the base to the stored total, so the same match sent again finds nothing left.
  const std::int64_t open = std::max<std::int64_t>(0, *score - base);
  // With a score of 950, a base of 900 and a value of 500, 50 are credited. With a value of 30
  // only 30 are, yet the base still moves to 950, so the other 20 are not credited later.
  const std::int64_t credited = std::min({value, open, kMaxClanScore - clan.score});
  // With nothing to credit the base stays as it is: a gain that meets a clan at its maximum score
  // remains open.
  if (credited > 0) {
    Statement member(db_, "UPDATE clan_members SET score_base = ?1 WHERE account_id = ?2");
    member.Bind(1, *score).Bind(2, account).Run();
    Statement update(db_, "UPDATE clans SET score = score + ?1 WHERE id = ?2");
    update.Bind(1, credited).Bind(2, clan_id).Run();
  }
  tx.Commit();
  // A negative value, or a clan score already above the maximum, would make credited negative; it
  // is then reported as 0, matching the skipped writes.
  return {ClanRefusal::None, std::max<std::int64_t>(0, credited), clan.score + std::max<std::int64_t>(0, credited)};
}

}  // namespace server
