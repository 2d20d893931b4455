#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

// Success markers. A reply succeeds when field 0 of its first record equals its marker;
// clients must not search the whole text, because error texts are free-form.
inline constexpr std::string_view kMarkerSuccess = "success";
inline constexpr std::string_view kMarkerPlayTime = "successpt";
inline constexpr std::string_view kMarkerNick = "successcn";
inline constexpr std::string_view kMarkerSave = "save";
inline constexpr std::string_view kMarkerDone = "done";
inline constexpr std::string_view kMarkerYes = "yes";
inline constexpr std::string_view kMarkerInfo = "info";
inline constexpr std::string_view kMarkerReply = "reply";
inline constexpr std::string_view kMarkerUpdate = "update";
inline constexpr std::string_view kMarkerResult = "result";
inline constexpr std::string_view kMarkerEmpty = "empty";

// Every marker above. Older clients test for a marker anywhere in the reply, so no error
// text of the service may contain any of them.
const std::vector<std::string_view>& AllMarkers();
bool ContainsAnyMarker(std::string_view text);

inline constexpr char kFieldSeparator = '|';
inline constexpr char kLineSeparator = '\n';

// Numeric failure replies of the sign-in, registration and password flows.
enum class LoginErrorCode : int {
  UserNotExist = 1,
  PasswordIncorrect = 2,
  UserAlreadyRegister = 3,
  InvalidEmail = 4,
  EmailExist = 5,
  EmailNotSend = 6,
  NotActive = 7,
  UserNotFound = 8,
  UserAndEmailNotFound = 9,
  NoUserInRanking = 10,
};

std::string ErrorCodeReply(LoginErrorCode code);

// The fields of one record; empty fields are kept, so "a||b" has three.
std::vector<std::string> SplitFields(std::string_view record);
std::string JoinFields(const std::vector<std::string>& fields);

// The non-empty lines of a list of records.
std::vector<std::string> SplitLines(std::string_view text);

// True when field 0 of the reply's first record is exactly `marker`.
bool HasMarker(std::string_view reply, std::string_view marker);

// The reply as a whole parsed as a decimal error code; no code for any other text.
std::optional<int> ParseErrorCode(std::string_view reply);

// "4,9," for the IDs 4 and 9: every entry is followed by ",".
std::string FormatIdList(const std::vector<std::int64_t>& ids);
std::optional<std::vector<std::int64_t>> ParseIdList(std::string_view text);

// Fields of the sign-in reply, counted from 0. The session token follows the 15 account fields.
enum class SignInField : std::size_t {
  Marker = 0,
  LoginName = 1,
  NickName = 2,
  Kills = 3,
  Deaths = 4,
  Score = 5,
  PlayTime = 6,
  Status = 7,
  Id = 8,
  Friends = 9,
  Coins = 10,
  SavedIp = 11,
  ClanId = 12,
  ClanInvitations = 13,
  Purchases = 14,
  Session = 15,
};
inline constexpr std::size_t kSignInAccountFieldCount = 15;
inline constexpr std::size_t kSignInReplyFieldCount = 16;

enum class AccountStatus : int { NormalUser = 0, Admin = 1, Moderator = 2, Banned = 3 };
std::optional<AccountStatus> ParseAccountStatus(std::string_view name_or_number);
std::string_view AccountStatusName(AccountStatus status);

struct SignInRecord {
  std::string login_name;
  std::string nick_name;
  std::int32_t kills = 0;
  std::int32_t deaths = 0;
  std::int32_t score = 0;
  std::int32_t play_time = 0;
  AccountStatus status = AccountStatus::NormalUser;
  std::int64_t id = 0;
  std::string friends;  // names separated by "/"
  std::int32_t coins = 0;
  std::string saved_ip;
  std::int64_t clan_id = -1;
  std::string clan_invitations;  // ID list, "," after every entry
  std::string purchases;
  std::string session;
};

std::string FormatSignInReply(const SignInRecord& record);

// Strict: the "success" marker, at least 16 fields, decimal numbers in every numeric field.
std::optional<SignInRecord> ParseSignInReply(std::string_view reply);

}  // namespace protocol
