#pragma once

#include <string_view>

namespace server::texts {

// Refusals that have no numeric code. Older clients search a reply for a success marker
// anywhere in the text, so none of these may contain one (a test holds them to that).
inline constexpr std::string_view kBadSignature = "Request refused: the signature (hash) does not match";
inline constexpr std::string_view kBadSession = "Request refused: sign in again, the session is missing or has expired";
inline constexpr std::string_view kMissingField = "Missing field: ";
inline constexpr std::string_view kRepeatedField = "Repeated field: ";
inline constexpr std::string_view kBadValue = "Invalid value for field: ";
inline constexpr std::string_view kUnknownOperation = "Unknown operation: ";
inline constexpr std::string_view kUnknownScript = "Unknown script";
inline constexpr std::string_view kNotAllowed = "Request refused: the signed-in account has no right to do this";
inline constexpr std::string_view kWrongResetKey = "Wrong Reset Key.";
inline constexpr std::string_view kLoginTooShort = "Login name need have at least 3 or more characters length.";
inline constexpr std::string_view kLoginCharacters = "Login Name contain not allowed characters.";
inline constexpr std::string_view kNickEmpty = "Nick name is missing";
inline constexpr std::string_view kNickTooShort = "Nick name should have 3 or more characters";
inline constexpr std::string_view kNickCharacters = "Nick Name contain not allowed characters.";
inline constexpr std::string_view kNickFiltered = "Your nick name is or contain an word that is not allowed.";
inline constexpr std::string_view kNickSameAsLogin = "Nick name can't be same as Login Name.";
// Followed by the minimum length.
inline constexpr std::string_view kPasswordTooShort = "Password too short, the minimum length is ";
inline constexpr std::string_view kInternalError = "Internal error, please try again later";
// Coin refusals: field 1 carries the stored balance so that the client can catch up.
inline constexpr std::string_view kCoinsRefusedNegative = "funds";
inline constexpr std::string_view kCoinsRefusedConflict = "conflict";
inline constexpr std::string_view kNotBanned = "no";
inline constexpr std::string_view kVerified = "Your account is active now, you can sign in.";
inline constexpr std::string_view kVerifyFailed = "This verification link is not valid or has expired.";
// Sign-ins, registrations and reset mails beyond what one address or account may ask for.
inline constexpr std::string_view kTooManyRequests = "Too many requests, please wait a while and try again";
inline constexpr std::string_view kKeyReused = "Request refused: this requestKey was sent with another change";
// The author of a ban an account put on itself (the game's cheat detection does that). No nick
// can hold a "-", so it names no player.
inline constexpr std::string_view kSelfBanAuthor = "Anti-Cheat";

// Administration, tickets and friends.
inline constexpr std::string_view kNoSuchAccount = "No account has this login name";
inline constexpr std::string_view kAccountNotBanned = "Request refused: this account is not banned";
inline constexpr std::string_view kOwnStatus = "Request refused: no account changes its own status";
inline constexpr std::string_view kAdminsOnly = "Request refused: only an Admin grants or acts on a staff rank";
// The reason of a ban made by changing an account's status, when the request names none.
inline constexpr std::string_view kStatusBanReason = "a status change by staff";
inline constexpr std::string_view kNoOpenTicket = "You have no open ticket";
inline constexpr std::string_view kTicketAlreadyOpen = "Request refused: close your open ticket before sending another";
inline constexpr std::string_view kNoSuchTicket = "Request refused: there is no open ticket with this id";
inline constexpr std::string_view kFriendsFull = "Max friends reached!";
inline constexpr std::string_view kFriendIsSelf = "You can't add yourself.";

// Answers of the HTTP layer, given before any script runs.
inline constexpr std::string_view kBusy = "The service is busy, please try again in a moment";
inline constexpr std::string_view kBadRequest = "Bad request";
// Followed by the field's name.
inline constexpr std::string_view kNotUtf8 = "Bad request: this field is not UTF-8 text: ";
inline constexpr std::string_view kRequestTimeout = "Request timeout: the request did not arrive in time";
inline constexpr std::string_view kHeadersTooLarge = "Request header fields too large or too many";
inline constexpr std::string_view kBodyTooLarge = "Request body too large";
inline constexpr std::string_view kEncodedBody = "Request refused: a body with a Content-Encoding is not accepted";
inline constexpr std::string_view kPostOnly = "Method not allowed: this script takes POST";
inline constexpr std::string_view kUnhealthy = "unhealthy: the database does not take a write";

}  // namespace server::texts
