/*
 * Writes and reads the service's replies, in which line breaks separate records and "|" separates
 * fields. SplitFields, JoinFields and SplitLines handle that framing; the typed functions build on
 * it and take numbers through ParseStrictInt, so a badly written one yields no value.
 * FormatSignInReply and ParseSignInReply are tied together by the order of SignInField. Nothing
 * here escapes a separator inside a field, so values must be free of "|" and line breaks before
 * they are joined.
 */
#include "protocol/reply.h"

#include "protocol/validation.h"

#include <array>
#include <limits>

namespace protocol {

// Built once, on first use. ContainsAnyMarker takes its markers from this list, so a new marker
// constant has to be added here by hand.
const std::vector<std::string_view>& AllMarkers() {
  static const std::vector<std::string_view> markers = {
      kMarkerSuccess, kMarkerPlayTime, kMarkerNick,   kMarkerSave,   kMarkerDone, kMarkerYes,
      kMarkerInfo,    kMarkerReply,    kMarkerUpdate, kMarkerResult, kMarkerEmpty};
  return markers;
}

// Matches inside words too: "yesterday" contains "yes" and "saved" contains "save".
bool ContainsAnyMarker(std::string_view text) {
  for (std::string_view marker : AllMarkers()) {
    if (text.find(marker) != std::string_view::npos) return true;
  }
  // "009" is the empty-ranking answer that clients look for anywhere in a reply.
  return text.find("009") != std::string_view::npos;
}

std::string ErrorCodeReply(LoginErrorCode code) { return std::to_string(static_cast<int>(code)); }

// The result has at least one field: an empty record gives one empty field, and "a|" gives "a" and
// an empty one. Callers can therefore read field 0 without a size check.
std::vector<std::string> SplitFields(std::string_view record) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = record.find(kFieldSeparator, start);
    if (bar == std::string_view::npos) {
      fields.emplace_back(record.substr(start));
      return fields;
    }
    fields.emplace_back(record.substr(start, bar - start));
    start = bar + 1;
  }
}

std::string JoinFields(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(kFieldSeparator);
    out.append(fields[i]);
  }
  return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(kLineSeparator, start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Strip the "\r" of a CRLF ending before the emptiness test, so that a blank CRLF line is
    // dropped too.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// Compares the whole of field 0, so "successpt|5" does not match "success". Where a separator is
// absent, find returns npos and substr keeps all the text.
bool HasMarker(std::string_view reply, std::string_view marker) {
  std::string_view first = reply.substr(0, reply.find(kLineSeparator));
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  return first.substr(0, first.find(kFieldSeparator)) == marker;
}

// Accepts any int, not just the LoginErrorCode values: "42" gives 42, while "7" followed by a line
// break gives none.
std::optional<int> ParseErrorCode(std::string_view reply) {
  auto value = ParseStrictInt(reply, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

std::string FormatIdList(const std::vector<std::int64_t>& ids) {
  std::string out;
  for (std::int64_t id : ids) out.append(std::to_string(id)).push_back(',');
  return out;
}

// All or nothing, unlike ParsePurchaseList: "4,,9," fails on its empty entry. Empty text is a
// valid empty list, matching what FormatIdList writes for no IDs.
std::optional<std::vector<std::int64_t>> ParseIdList(std::string_view text) {
  std::vector<std::int64_t> ids;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) return std::nullopt;  // every entry ends with ","
    auto id = ParseStrictInt(text.substr(start, comma - start), std::numeric_limits<std::int64_t>::min(),
                             std::numeric_limits<std::int64_t>::max());
    if (!id) return std::nullopt;
    ids.push_back(*id);
    start = comma + 1;
  }
  return ids;
}

std::optional<AccountStatus> ParseAccountStatus(std::string_view name_or_number) {
  // A status number is used as an index below, so the order must follow the enum values, and the
  // bound 3 must be the last index.
  static constexpr std::array<AccountStatus, 4> all = {AccountStatus::NormalUser, AccountStatus::Admin,
                                                       AccountStatus::Moderator, AccountStatus::Banned};
  for (AccountStatus status : all) {
    if (name_or_number == AccountStatusName(status)) return status;
  }
  if (auto number = ParseStrictInt(name_or_number, 0, 3)) return all[static_cast<std::size_t>(*number)];
  return std::nullopt;
}

std::string_view AccountStatusName(AccountStatus status) {
  switch (status) {
    case AccountStatus::NormalUser: return "NormalUser";
    case AccountStatus::Admin: return "Admin";
    case AccountStatus::Moderator: return "Moderator";
    case AccountStatus::Banned: return "Banned";
  }
  return "NormalUser";
}

// The order here must match SignInField position by position, because ParseSignInReply finds each
// value by index alone.
std::string FormatSignInReply(const SignInRecord& r) {
  return JoinFields({std::string(kMarkerSuccess), r.login_name, r.nick_name, std::to_string(r.kills),
                     std::to_string(r.deaths), std::to_string(r.score), std::to_string(r.play_time),
                     std::to_string(static_cast<int>(r.status)), std::to_string(r.id), r.friends,
                     std::to_string(r.coins), r.saved_ip, std::to_string(r.clan_id), r.clan_invitations,
                     r.purchases, r.session});
}

std::optional<SignInRecord> ParseSignInReply(std::string_view reply) {
  if (!HasMarker(reply, kMarkerSuccess)) return std::nullopt;
  const std::vector<std::string> f = SplitFields(reply.substr(0, reply.find(kLineSeparator)));
  // Session has index 15, so with fewer than 16 fields the lookups below would run out of range;
  // extra fields are ignored.
  if (f.size() < kSignInReplyFieldCount) return std::nullopt;
  auto field = [&f](SignInField index) -> const std::string& { return f[static_cast<std::size_t>(index)]; };
  SignInRecord r;
  r.login_name = field(SignInField::LoginName);
  r.nick_name = field(SignInField::NickName);
  auto kills = ParseStrictInt32(field(SignInField::Kills));
  auto deaths = ParseStrictInt32(field(SignInField::Deaths));
  auto score = ParseStrictInt32(field(SignInField::Score));
  auto play_time = ParseStrictInt32(field(SignInField::PlayTime));
  auto status = ParseStrictInt(field(SignInField::Status), 0, 3);
  auto id = ParseStrictInt(field(SignInField::Id), 0, std::numeric_limits<std::int64_t>::max());
  auto coins = ParseStrictInt32(field(SignInField::Coins));
  // -1 is accepted because it is the default clan_id of SignInRecord, which FormatSignInReply
  // writes out unchanged.
  auto clan = ParseStrictInt(field(SignInField::ClanId), -1, std::numeric_limits<std::int64_t>::max());
  // One bad number rejects the whole record, so no caller gets a partly filled one.
  if (!kills || !deaths || !score || !play_time || !status || !id || !coins || !clan) return std::nullopt;
  r.kills = *kills;
  r.deaths = *deaths;
  r.score = *score;
  r.play_time = *play_time;
  r.status = static_cast<AccountStatus>(*status);
  r.id = *id;
  r.friends = field(SignInField::Friends);
  r.coins = *coins;
  r.saved_ip = field(SignInField::SavedIp);
  r.clan_id = *clan;
  r.clan_invitations = field(SignInField::ClanInvitations);
  r.purchases = field(SignInField::Purchases);
  r.session = field(SignInField::Session);
  return r;
}

}  // namespace protocol
