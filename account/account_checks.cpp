/*
 * Runs the form checks as plain functions over the typed text and the account settings, without
 * keeping state between calls. Each check is a chain of early returns, so the order of its lines
 * decides which message a player sees when several things are wrong. Fail turns a text constant
 * into a result, and std::nullopt at the end means that nothing was refused. The character rules
 * and the length count sit in small helpers shared by the forms, so a change to one of them
 * reaches each form that uses it.
 */
#include "account/account_checks.h"

#include <regex>

#include "platform/text/format_text.h"
#include "protocol/validation.h"

namespace T = zt_AccountTexts;

namespace {
using Result = std::optional<std::string>;
// Copies the constant into a std::string, so the caller owns the message it gets.
Result Fail(std::string_view message) { return std::string(message); }
// The length limits go through this one count and not through size(), so passwords, login names
// and nicks are measured alike.
std::size_t Length(std::string_view text) { return protocol::CharacterCount(text); }
}  // namespace

// Works byte by byte and keeps only ASCII letters, digits and spaces, in their order: "Jo_hn-7"
// becomes "John7". The bytes of an accented UTF-8 letter lie outside these ranges, so the whole
// letter disappears. An underscore is dropped here although IsAllowedName accepts it.
std::string zt_AccountChecks::CleanLoginName(std::string_view typed) {
  std::string out;
  for (char c : typed)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') out.push_back(c);
  return out;
}

bool zt_AccountChecks::IsEmail(std::string_view email) {
  static const std::regex kEmail(
      R"(^[-!#$%&'*+/0-9=?A-Z^_a-z{|}~](\.?[-!#$%&'*+/0-9=?A-Z^_a-z{|}~])*@[a-zA-Z](-?[a-zA-Z0-9])*(\.[a-zA-Z](-?[a-zA-Z0-9])*)+$)");
  return std::regex_match(email.begin(), email.end(), kEmail);
}

bool zt_AccountChecks::IsAllowedName(std::string_view name) {
  // The + asks for at least one character, so an empty name is not allowed. Letters are ASCII
  // only.
  static const std::regex kName(R"(^[a-zA-Z0-9_ ]+$)");
  return std::regex_match(name.begin(), name.end(), kName);
}

std::string zt_AccountChecks::TooShortPassword(int minimum) { return platform::Format(T::PasswordTooShort, minimum); }

// Looks only for missing input. A password below MinPasswordLenght passes here, unlike in SignUp.
Result zt_AccountChecks::SignIn(std::string_view user, std::string_view password) {
  if (user.empty()) return Fail(T::UserNameEmpty);
  if (password.empty()) return Fail(T::PasswordEmptySignIn);
  return std::nullopt;
}

// Goes through the empty fields first and only then looks at content, so a half-filled form is
// told what is missing before it is told what is malformed.
Result zt_AccountChecks::SignUp(const zt_SignUpInput& in, const zt_LoginProDataBase& settings) {
  if (in.user.empty()) return Fail(T::LoginNameEmpty);
  if (in.nick.empty()) return Fail(T::NickNameEmpty);
  if (in.password.empty()) return Fail(T::PasswordEmpty);
  if (in.rePassword.empty()) return Fail(T::RePasswordEmpty);
  // Without required verification the email is not looked at, so an empty or malformed one passes.
  if (settings.RequiredEmailVerification) {
    if (in.email.empty()) return Fail(T::EmailEmpty);
    if (!IsEmail(in.email)) return Fail(T::NotEmail);
  }
  // A minimum of 8 refuses 7 characters and accepts 8. The setting has to be zero or more, because
  // the cast to std::size_t would turn a negative value into a huge minimum.
  if (Length(in.password) < static_cast<std::size_t>(settings.MinPasswordLenght)) return TooShortPassword(settings.MinPasswordLenght);
  if (in.rePassword != in.password) return Fail(T::PasswordsDontMatch);
  if (Length(in.user) < 3) return Fail(T::LoginTooShort);
  if (!IsAllowedName(in.user)) return Fail(T::LoginCharacters);
  if (!IsAllowedName(in.nick)) return Fail(T::NickCharacters);
  // FilterName is consulted only while FilterUserNames is on, and a true result refuses the nick.
  if (settings.FilterUserNames && settings.FilterName(in.nick)) return Fail(T::NickFiltered);
  // The comparison is exact, so "Ana" and "ana" count as different names.
  if (in.nick == in.user) return Fail(T::NickSameAsLogin);
  return std::nullopt;
}

// The current password is tested for being present and for differing from the new one; whether it
// is the right one is not decided here.
Result zt_AccountChecks::ChangePassword(std::string_view current, std::string_view newPassword, std::string_view confirmation,
                                        const zt_LoginProDataBase& settings) {
  if (current.empty()) return Fail(T::PasswordEmpty);
  if (newPassword.empty()) return Fail(T::NewPasswordEmpty);
  if (confirmation.empty()) return Fail(T::ConfirmEmpty);
  if (confirmation != newPassword) return Fail(T::NewPasswordsDontMatch);
  if (newPassword == current) return Fail(T::NewSameAsCurrent);
  if (Length(newPassword) < static_cast<std::size_t>(settings.MinPasswordLenght)) return TooShortPassword(settings.MinPasswordLenght);
  return std::nullopt;
}

// The email is tested before the user name and only for being empty; IsEmail is not applied.
Result zt_AccountChecks::ResetRequest(std::string_view user, std::string_view email) {
  if (email.empty()) return Fail(T::ResetEmailEmpty);
  if (user.empty()) return Fail(T::ResetUserEmpty);
  return std::nullopt;
}

Result zt_AccountChecks::ResetPassword(std::string_view newPassword, std::string_view confirmation, std::string_view key,
                                       std::string_view user, const zt_LoginProDataBase& settings) {
  if (newPassword.empty()) return Fail(T::NewPasswordEmpty);
  if (confirmation.empty()) return Fail(T::ConfirmEmpty);
  if (key.empty()) return Fail(T::KeyEmpty);
  // The user name is not typed on this form, so an empty one gets the logged-out message and not a
  // request to fill in a field.
  if (user.empty()) return Fail(T::LoggedOut);
  if (confirmation != newPassword) return Fail(T::NewPasswordsDontMatch);
  if (Length(newPassword) < static_cast<std::size_t>(settings.MinPasswordLenght)) return TooShortPassword(settings.MinPasswordLenght);
  return std::nullopt;
}

// Compares the typed password with the cached one before anything else, so no message about the
// nick appears until that matches. It asks for at least 3 characters in the nick, which SignUp
// asks of the login name only.
Result zt_AccountChecks::ChangeNick(std::string_view typedPassword, std::string_view cachedPassword, std::string_view nick,
                                    std::string_view loginName, const zt_LoginProDataBase& settings) {
  if (typedPassword != cachedPassword) return Fail(T::ProfilePasswordMismatch);
  if (nick.empty()) return Fail(T::ProfileNickEmpty);
  if (Length(nick) < 3) return Fail(T::ProfileNickShort);
  if (!IsAllowedName(nick)) return Fail(T::NickCharacters);
  if (settings.FilterUserNames && settings.FilterName(nick)) return Fail(T::NickFiltered);
  if (nick == loginName) return Fail(T::NickSameAsLogin);
  return std::nullopt;
}

Result zt_AccountChecks::ProfilePassword(std::string_view typedPassword, std::string_view cachedPassword,
                                         std::string_view newPassword, std::string_view repeated,
                                         const zt_LoginProDataBase& settings) {
  if (typedPassword != cachedPassword) return Fail(T::ProfilePasswordMismatch);
  // There is no separate test for empty fields: two empty entries are equal and go on to the
  // length check, which refuses them for any minimum of 1 or more.
  if (newPassword != repeated) return Fail(T::ProfileNewPasswordMismatch);
  if (Length(newPassword) < static_cast<std::size_t>(settings.MinPasswordLenght))
    return platform::Format(T::ProfilePasswordShort, settings.MinPasswordLenght);
  return std::nullopt;
}
