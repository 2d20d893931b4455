#pragma once

#include "protocol/clan_format.h"
#include "server/database.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct ClanRow {
  std::int64_t id = 0;
  std::string name;
  std::string description;
  std::int64_t score = 0;
  protocol::ClanSettings settings;
  std::int64_t created_at = 0;
  std::vector<protocol::ClanMemberEntry> members;  // in the order they joined
  std::vector<std::int64_t> requests;              // in the order they came
};

struct TopClanRow {
  std::string name;
  std::int64_t score = 0;
  std::int64_t members = 0;
};

struct InvitingClanRow {
  std::string name;
  std::int64_t score = 0;
  std::int64_t id = 0;
};

// Why a clan change was not made. Each has its reply text in the service.
enum class ClanRefusal {
  None,
  NoSuchClan,
  NameTaken,
  NotEnoughCoins,
  AlreadyInClan,
  NotMember,
  RankTooLow,
  ClanFull,
  ClanPrivate,
  NoSuchPlayer,
  NickNotUnique,
  PlayerInClan,
  AlreadyInvited,
  AlreadyRequested,
  TooManyRequests,
  ListMismatch,
  LeaderCannotLeave,
  NoAccount,
};

struct FoundOutcome {
  ClanRefusal refusal = ClanRefusal::None;
  std::int64_t clan_id = -1;
  std::int64_t balance = 0;
};

struct ScoreOutcome {
  ClanRefusal refusal = ClanRefusal::None;
  std::int64_t credited = 0;
  std::int64_t clan_score = 0;
};

// Every read and write of the clan tables. Each change is one transaction that reads the rows
// it decides on and writes the one change it derived from them; on PostgreSQL those rows are
// locked first (the clan, then the account), so changes sent to different servers cannot
// interleave. Its own connection to the database, serialised by a mutex.
class ClanStore {
 public:
  explicit ClanStore(Database& db) : db_(db) {}

  std::optional<ClanRow> Find(std::int64_t clan_id);
  std::optional<ClanRow> FindByName(std::string_view name);
  std::vector<TopClanRow> Top(int limit);
  // (account ID, nick) of every member, in the order of the member list.
  std::vector<std::pair<std::int64_t, std::string>> MemberNicks(std::int64_t clan_id);
  // (account ID, nick) of each of `ids` that names an account, in the order asked.
  std::vector<std::pair<std::int64_t, std::string>> Nicks(const std::vector<std::int64_t>& ids);
  std::vector<InvitingClanRow> Clans(const std::vector<std::int64_t>& ids);

  // The account's clan (-1 for none) and the clans that invited it, for the sign-in reply.
  std::pair<std::int64_t, std::vector<std::int64_t>> ForAccount(std::int64_t account_id);

  FoundOutcome Found(std::int64_t founder, std::string_view name, std::string_view description,
                     const protocol::ClanSettings& settings, std::int64_t price, std::int64_t now);
  ClanRefusal Invite(std::int64_t clan_id, std::int64_t inviter, std::string_view nick, std::int64_t now);
  // Accepts `account` when the stored requests less `remaining` are exactly that account.
  ClanRefusal AcceptRequest(std::int64_t clan_id, std::int64_t acting, std::int64_t account,
                            const std::vector<std::int64_t>& remaining);
  // Denies the one request that the stored list holds and `remaining` does not.
  ClanRefusal DenyRequest(std::int64_t clan_id, std::int64_t acting, const std::vector<std::int64_t>& remaining);
  ClanRefusal Join(std::int64_t clan_id, std::int64_t account);
  ClanRefusal DeclineInvitation(std::int64_t account, const std::vector<std::int64_t>& remaining);
  ClanRefusal AskToJoin(std::int64_t clan_id, std::int64_t account, std::int64_t now);
  // Kick (`member` is another) or leave (`member` is `acting`). `remaining` must be the stored
  // list without that member. The last member to leave deletes the clan.
  ClanRefusal RemoveMember(std::int64_t clan_id, std::int64_t acting, std::int64_t member,
                           const std::vector<protocol::ClanMemberEntry>& remaining);
  // `members` must be the stored list with one member's rank moved by one step.
  ClanRefusal ChangeRank(std::int64_t clan_id, std::int64_t acting, const std::vector<protocol::ClanMemberEntry>& members);
  ClanRefusal ChangeSettings(std::int64_t clan_id, std::int64_t acting, const protocol::ClanSettings& settings,
                             std::string_view description);
  // Adds at most what the account's stored score gained since its last credit; a credit spends
  // the whole gain.
  ScoreOutcome AddScore(std::int64_t clan_id, std::int64_t account, std::int64_t value);

 private:
  std::optional<ClanRow> ReadClan(std::string_view where, const std::function<void(Statement&)>& bind);
  std::vector<protocol::ClanMemberEntry> Members(std::int64_t clan_id);
  bool LockClan(std::int64_t clan_id, ClanRow* row = nullptr);
  // The account's stored score, locked; nothing when there is no such account.
  std::optional<std::int64_t> LockAccount(std::int64_t account_id);
  bool InAnyClan(std::int64_t account_id);
  std::int64_t NextPosition(std::string_view table, std::int64_t clan_id);
  void AddMember(std::int64_t clan_id, std::int64_t account_id, protocol::ClanRole role, std::int64_t score);

  Database& db_;
  std::mutex mutex_;
};

}  // namespace server
