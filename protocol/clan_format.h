#pragma once
// The clan texts of the account service, shared by the service and the game's clan client: the
// member list ("12-3,40-0,"), the two settings flags ("1,0,") and the forms of the clan script.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/requests.h"

namespace protocol {

enum class ClanRole : int { Member = 0, Officer = 1, Commander = 2, Leader = 3 };
inline constexpr int kClanMemberLimit = 20;
inline constexpr std::size_t kClanNameMaxCharacters = 24;
inline constexpr std::size_t kClanDescriptionMaxCharacters = 256;

struct ClanMemberEntry {
  std::int64_t id = 0;
  ClanRole role = ClanRole::Member;
  bool operator==(const ClanMemberEntry&) const = default;
};

// "12-3,40-0," for member 12 as Leader and member 40 as Member.
std::string FormatMemberList(const std::vector<ClanMemberEntry>& members);
// Lenient, as the game reads lists: empty pieces and pieces whose ID or role is not a decimal
// number (or a role outside 0..3) are skipped.
std::vector<ClanMemberEntry> ParseMemberListLenient(std::string_view text);
// Strict, as the service reads what a client sends: every piece well formed, no ID twice.
std::optional<std::vector<ClanMemberEntry>> ParseMemberListStrict(std::string_view text);

struct ClanSettings {
  bool allCanInvite = true;
  bool isPublic = true;
  bool operator==(const ClanSettings&) const = default;
};
// "{0},{1}," with 0 or 1 for every member may invite, then anyone may join.
std::string FormatClanSettings(const ClanSettings& settings);
// A flag is true only when its number is exactly 1; missing flags are false.
ClanSettings ParseClanSettingsLenient(std::string_view text);
// Exactly two flags, each 0 or 1 and followed by ",".
std::optional<ClanSettings> ParseClanSettingsStrict(std::string_view text);

// Letters, digits, "_" and blank; what a clan name may hold.
bool IsClanName(std::string_view name);
// What a description may hold: letters, digits, "_", ".", ";" and blank.
bool IsClanDescription(std::string_view description);

// The IDs joined by "," without a trailing one (the names of the join requests, type 6).
std::string JoinIds(const std::vector<std::int64_t>& ids);

// The forms of the clan script, fields in the order the game sends them. `hash` is the service
// signature; every change carries the session of the account that makes it, last.
namespace clan_forms {
Form TopClans(std::string_view key);
Form ReadClan(std::int64_t clanId, std::string_view key);
Form MemberNames(std::int64_t clanId, std::string_view key);
Form Found(std::string_view name, std::string_view description, std::int64_t founderId, const ClanSettings& settings,
           std::string_view session, std::string_view key);
Form BasicInfo(std::int64_t clanId, std::string_view key);
Form Invite(std::int64_t clanId, std::string_view nick, std::string_view session, std::string_view key);
Form RequestNames(const std::vector<std::int64_t>& ids, std::string_view key);
Form AcceptRequest(std::int64_t clanId, std::int64_t accountId, const std::vector<std::int64_t>& remaining,
                   std::string_view session, std::string_view key);
Form DenyRequest(std::int64_t clanId, const std::vector<std::int64_t>& remaining, std::string_view session,
                 std::string_view key);
Form FindByName(std::string_view name, std::string_view key);
Form Join(std::int64_t clanId, std::int64_t ownId, std::int64_t ownScore, std::string_view session, std::string_view key);
Form DeclineInvitation(const std::vector<std::int64_t>& remaining, std::int64_t ownId, std::string_view session,
                       std::string_view key);
Form AskToJoin(std::int64_t clanId, std::int64_t ownId, std::string_view session, std::string_view key);
// `leaderFlag`: the "desc" field of old clients, sent when the game asks to delete empty clans.
Form RemoveMember(std::int64_t clanId, const std::vector<ClanMemberEntry>& remaining, std::int64_t memberId,
                  std::optional<bool> leaderFlag, std::string_view session, std::string_view key);
Form ChangeRanks(std::int64_t clanId, const std::vector<ClanMemberEntry>& members, std::string_view session,
                 std::string_view key);
// "clanID" = the IDs each followed by ",".
Form InvitingClans(const std::vector<std::int64_t>& ids, std::string_view key);
Form ChangeSettings(std::int64_t clanId, const ClanSettings& settings, std::string_view description,
                    std::string_view session, std::string_view key);
Form AddScore(std::int64_t clanId, std::int64_t score, std::string_view session, std::string_view key);
}  // namespace clan_forms

}  // namespace protocol
