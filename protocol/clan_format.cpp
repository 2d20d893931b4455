/*
 * Converts member lists and settings flags to and from text, checks the characters of names and
 * descriptions, and builds the clan script's forms. Both list parsers and the lenient settings
 * parser walk the text through one comma splitter, and differ in what they do with a bad piece:
 * skip it, or refuse the whole text. Each form starts from a shared base of type and hash, adds
 * its own fields, and gets the session last if it needs one. Field names are reused between types,
 * so "settings" or "userID" may hold a flag pair, a list, a score or a nick.
 */
#include "protocol/clan_format.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <set>

#include "protocol/reply.h"
#include "protocol/signature.h"
#include "protocol/validation.h"

namespace protocol {

namespace {

constexpr std::int64_t kIdMax = std::numeric_limits<std::int64_t>::max();

// Splits at the first dash: "12-3" gives ID 12 and role 3. A dash in front is refused, so an entry
// must have text for its ID.
std::optional<ClanMemberEntry> ParseEntry(std::string_view piece) {
  const std::size_t dash = piece.find('-');
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  auto id = ParseStrictInt(piece.substr(0, dash), 0, kIdMax);
  // The bounds 0 to 3 match the ClanRole values, which keeps the cast below on a named role. A new
  // role needs a new upper bound here.
  auto role = ParseStrictInt(piece.substr(dash + 1), 0, 3);
  if (!id || !role) return std::nullopt;
  return ClanMemberEntry{*id, static_cast<ClanRole>(*role)};
}

// Calls `each` with every piece and whether a comma ended it. "12-3," gives "12-3" with true, then
// an empty piece with false; an empty text gives one empty piece with false.
template <typename F>
void ForEachPiece(std::string_view text, F&& each) {
  std::size_t start = 0;
  // `<=` lets the loop visit the empty piece after a final comma, where `start` equals the size;
  // substr accepts that position.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string_view piece = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    each(piece, comma != std::string_view::npos);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

bool AllOf(std::string_view text, std::string_view extra) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [extra](char c) {
    // std::isalnum is undefined for negative values, so the char is made unsigned first. The 0x80
    // test then refuses every byte of a non-ASCII letter, whatever the locale says.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x80 && (std::isalnum(u) != 0 || extra.find(c) != std::string_view::npos);
  });
}

std::string Num(std::int64_t value) { return std::to_string(value); }
std::string Str(std::string_view text) { return std::string(text); }

}  // namespace

// Every entry gets its own comma, the last one included, which is the ending the strict parser
// demands. No members give an empty text.
std::string FormatMemberList(const std::vector<ClanMemberEntry>& members) {
  std::string out;
  for (const ClanMemberEntry& m : members) {
    out.append(std::to_string(m.id)).push_back('-');
    out.append(std::to_string(static_cast<int>(m.role))).push_back(',');
  }
  return out;
}

std::vector<ClanMemberEntry> ParseMemberListLenient(std::string_view text) {
  std::vector<ClanMemberEntry> members;
  ForEachPiece(text, [&](std::string_view piece, bool) {
    if (piece.empty()) return;
    if (auto entry = ParseEntry(piece)) members.push_back(*entry);
  });
  return members;
}

// An empty text is a valid empty list, not a failure. "12-3" fails for its missing comma,
// "12-3,,40-0," for the empty piece, and "12-3,12-0," for the repeated ID.
std::optional<std::vector<ClanMemberEntry>> ParseMemberListStrict(std::string_view text) {
  std::vector<ClanMemberEntry> members;
  std::set<std::int64_t> seen;
  bool ok = true;
  ForEachPiece(text, [&](std::string_view piece, bool ended) {
    // The splitter cannot be stopped early, so after a failure the remaining pieces are passed
    // over.
    if (!ok) return;
    if (piece.empty() && !ended) return;  // the text after the last ","
    auto entry = ParseEntry(piece);
    if (!entry || !ended || !seen.insert(entry->id).second) {
      ok = false;
      return;
    }
    members.push_back(*entry);
  });
  // Exactly kClanMemberLimit members are still accepted; one more refuses the whole list.
  if (!ok || members.size() > static_cast<std::size_t>(kClanMemberLimit)) return std::nullopt;
  return members;
}

std::string FormatClanSettings(const ClanSettings& settings) {
  return std::string(settings.allCanInvite ? "1" : "0") + "," + (settings.isPublic ? "1" : "0") + ",";
}

ClanSettings ParseClanSettingsLenient(std::string_view text) {
  // Set to false explicitly because the struct's own defaults are true, and a missing flag must
  // read as false. "1" alone thus gives allCanInvite true and isPublic false.
  ClanSettings settings{false, false};
  int index = 0;
  ForEachPiece(text, [&](std::string_view piece, bool) {
    if (index == 0) settings.allCanInvite = piece == "1";
    if (index == 1) settings.isPublic = piece == "1";
    ++index;
  });
  return settings;
}

std::optional<ClanSettings> ParseClanSettingsStrict(std::string_view text) {
  // The length is tested first, so the fixed positions below exist: in "1,0," the flags stand at 0
  // and 2, the commas at 1 and 3.
  if (text.size() != 4 || text[1] != ',' || text[3] != ',') return std::nullopt;
  auto flag = [](char c) -> std::optional<bool> {
    if (c == '0') return false;
    if (c == '1') return true;
    return std::nullopt;
  };
  auto invite = flag(text[0]);
  auto open = flag(text[2]);
  if (!invite || !open) return std::nullopt;
  return ClanSettings{*invite, *open};
}

// Checks characters only and refuses an empty name; the length limit is not applied here. The same
// holds for descriptions.
bool IsClanName(std::string_view name) { return AllOf(name, "_ "); }
bool IsClanDescription(std::string_view description) { return AllOf(description, "_.; "); }

// The IDs 5 and 7 give "5,7"; no IDs give an empty text.
std::string JoinIds(const std::vector<std::int64_t>& ids) {
  std::string out;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out.push_back(',');
    out.append(std::to_string(ids[i]));
  }
  return out;
}

namespace clan_forms {

namespace {
// Puts type and hash first in every clan form; callers append after them, so the field order is
// the order of the push_back calls.
Form Base(int type, std::string_view key) { return {{"type", Num(type)}, {"hash", ServiceSignature(key)}}; }
// Must be the last step of a form, since a field added afterwards would follow the session.
Form WithSession(Form form, std::string_view session) {
  form.push_back({std::string(kSessionField), Str(session)});
  return form;
}
}  // namespace

Form TopClans(std::string_view key) { return Base(0, key); }

Form ReadClan(std::int64_t clanId, std::string_view key) {
  Form f = Base(1, key);
  f.push_back({"clanID", Num(clanId)});
  return f;
}

Form MemberNames(std::int64_t clanId, std::string_view key) {
  Form f = Base(2, key);
  f.push_back({"clanID", Num(clanId)});
  return f;
}

// "clanID" carries the new clan's name here, not a number.
Form Found(std::string_view name, std::string_view description, std::int64_t founderId, const ClanSettings& settings,
           std::string_view session, std::string_view key) {
  Form f = Base(3, key);
  f.push_back({"clanID", Str(name)});
  f.push_back({"desc", Str(description)});
  f.push_back({"userID", Num(founderId)});
  f.push_back({"settings", FormatClanSettings(settings)});
  return WithSession(std::move(f), session);
}

Form BasicInfo(std::int64_t clanId, std::string_view key) {
  Form f = Base(4, key);
  f.push_back({"clanID", Num(clanId)});
  return f;
}

// The invited player is named by nick, although the field is "userID".
Form Invite(std::int64_t clanId, std::string_view nick, std::string_view session, std::string_view key) {
  Form f = Base(5, key);
  f.push_back({"clanID", Num(clanId)});
  f.push_back({"userID", Str(nick)});
  return WithSession(std::move(f), session);
}

// Uses JoinIds, so the list has no trailing comma, unlike the lists made with FormatIdList.
Form RequestNames(const std::vector<std::int64_t>& ids, std::string_view key) {
  Form f = Base(6, key);
  f.push_back({"userID", JoinIds(ids)});
  return f;
}

// "userID" is the accepted account, and "settings" holds the requests left over. The caller works
// out that list; nothing here takes the accepted ID out of it.
Form AcceptRequest(std::int64_t clanId, std::int64_t accountId, const std::vector<std::int64_t>& remaining,
                   std::string_view session, std::string_view key) {
  Form f = Base(7, key);
  f.push_back({"clanID", Num(clanId)});
  f.push_back({"userID", Num(accountId)});
  f.push_back({"settings", FormatIdList(remaining)});
  return WithSession(std::move(f), session);
}

// Here "userID" holds the list of requests that remain. The refused account is not named in any
// field; it shows only by its absence from the list.
Form DenyRequest(std::int64_t clanId, const std::vector<std::int64_t>& remaining, std::string_view session,
                 std::string_view key) {
  Form f = Base(8, key);
  f.push_back({"clanID", Num(clanId)});
  f.push_back({"userID", FormatIdList(remaining)});
  return WithSession(std::move(f), session);
}

Form FindByName(std::string_view name, std::string_view key) {
  Form f = Base(9, key);
  f.push_back({"clanID", Str(name)});
  return f;
}

// "settings" carries the player's own score in this form.
Form Join(std::int64_t clanId, std::int64_t ownId, std::int64_t ownScore, std::string_view session, std::string_view key) {
  Form f = Base(10, key);
  f.push_back({"clanID", Num(clanId)});
  f.push_back({"userID", Num(ownId)});
  f.push_back({"settings", Num(ownScore)});
  return WithSession(std::move(f), session);
}

// The declined clan is not sent, only the invitations that remain.
Form DeclineInvitation(const std::vector<std::int64_t>& remaining, std::int64_t ownId, std::string_view session,
                       std::string_view key) {
  Form f = Base(11, key);
  f.push_back({"settings", FormatIdList(remaining)});
  f.push_back({"userID", Num(ownId)});
  return WithSession(std::move(f), session);
}

Form AskToJoin(std::int64_t clanId, std::int64_t ownId, std::string_view session, std::string_view key) {
  Form f = Base(12, key);
  f.push_back({"clanID", Num(clanId)});
  f.push_back({"userID", Num(ownId)});
  return WithSession(std::move(f), session);
}

Form RemoveMember(std::int64_t clanId, const std::vector<ClanMemberEntry>& remaining, std::int64_t memberId,
                  std::optional<bool> leaderFlag, std::string_view session, std::string_view key) {
  Form f = Base(13, key);
  f.push_back({"clanID", Num(clanId)});
  f.push_back({"settings", FormatMemberList(remaining)});
  f.push_back({"userID", Num(memberId)});
  // Three cases: no value leaves "desc" out altogether, true sends "1" and false sends "0".
  if (leaderFlag) f.push_back({"desc", *leaderFlag ? "1" : "0"});
  return WithSession(std::move(f), session);
}

// Sends the list it is given as a whole, such as "12-3,40-1,", rather than a single changed rank.
Form ChangeRanks(std::int64_t clanId, const std::vector<ClanMemberEntry>& members, std::string_view session,
                 std::string_view key) {
  Form f = Base(14, key);
  f.push_back({"clanID", Num(clanId)});
  f.push_back({"settings", FormatMemberList(members)});
  return WithSession(std::move(f), session);
}

Form InvitingClans(const std::vector<std::int64_t>& ids, std::string_view key) {
  Form f = Base(15, key);
  f.push_back({"clanID", FormatIdList(ids)});
  return f;
}

// The flags come before the description here, while the founding form has them the other way
// round.
Form ChangeSettings(std::int64_t clanId, const ClanSettings& settings, std::string_view description,
                    std::string_view session, std::string_view key) {
  Form f = Base(16, key);
  f.push_back({"clanID", Num(clanId)});
  f.push_back({"settings", FormatClanSettings(settings)});
  f.push_back({"desc", Str(description)});
  return WithSession(std::move(f), session);
}

// The score travels in "settings" as a plain number.
Form AddScore(std::int64_t clanId, std::int64_t score, std::string_view session, std::string_view key) {
  Form f = Base(99, key);
  f.push_back({"clanID", Num(clanId)});
  f.push_back({"settings", Num(score)});
  return WithSession(std::move(f), session);
}

}  // namespace clan_forms

}  // namespace protocol
