/*
 * Declares stateless form checks together with the texts they answer with. A form passes in what
 * was typed, plus the settings where a rule depends on them, and gets back an optional string: a
 * value is the message to show, an empty optional lets the form go on. The checks send nothing and
 * change nothing, so they can be called again after each correction.
 */
#pragma once
// The checks of the sign-in scene's forms and the profile window, in the order a player meets
// them. Each returns the message of the first failure, or nothing when the form may be sent.
#include <optional>
#include <string>
#include <string_view>

#include "account/login_database.h"

// Owns copies of the five typed values, while the other checks take views. Any of the fields may
// be empty; SignUp finds that out and picks the message.
struct zt_SignUpInput {
  std::string user;
  std::string nick;
  std::string email;
  std::string password;
  std::string rePassword;
};

// Only static functions, so no object is needed. The string_view parameters are read during the
// call and not kept.
struct zt_AccountChecks {
  // "[^a-zA-Z0-9 ]" removed, as the registration form cleans the login name while it is typed.
  static std::string CleanLoginName(std::string_view typed);
  // Expects the whole text to be the address: a space before or after it makes the result false.
  static bool IsEmail(std::string_view email);
  // Applied to login names and nicks alike: ASCII letters, digits, underscore and space, at least
  // one character.
  static bool IsAllowedName(std::string_view name);

  static std::optional<std::string> SignIn(std::string_view user, std::string_view password);
  // Reads MinPasswordLenght, RequiredEmailVerification, FilterUserNames and FilterName from the
  // settings, so the same input can pass under one configuration and fail under another.
  static std::optional<std::string> SignUp(const zt_SignUpInput& input, const zt_LoginProDataBase& settings);
  // The new password must equal its confirmation, differ from the current one and reach the
  // configured minimum, in that order.
  static std::optional<std::string> ChangePassword(std::string_view current, std::string_view newPassword,
                                                   std::string_view confirmation, const zt_LoginProDataBase& settings);
  static std::optional<std::string> ResetRequest(std::string_view user, std::string_view email);
  // `user` is the login name kept from the reset request.
  static std::optional<std::string> ResetPassword(std::string_view newPassword, std::string_view confirmation,
                                                  std::string_view key, std::string_view user,
                                                  const zt_LoginProDataBase& settings);
  // The profile window's nick change: the same rules as at registration.
  static std::optional<std::string> ChangeNick(std::string_view typedPassword, std::string_view cachedPassword,
                                               std::string_view nick, std::string_view loginName,
                                               const zt_LoginProDataBase& settings);
  // Has messages of its own for the profile window, also for a password that is too short, so it
  // does not go through TooShortPassword.
  static std::optional<std::string> ProfilePassword(std::string_view typedPassword, std::string_view cachedPassword,
                                                    std::string_view newPassword, std::string_view repeated,
                                                    const zt_LoginProDataBase& settings);

  // Puts the minimum into the shared text: 6 gives "your password must be at least <b>6</b>
  // characters".
  static std::string TooShortPassword(int minimum);
};

namespace zt_AccountTexts {
// The texts are inline constants, so the sources that include this header share one definition of
// each, and their views point at literals that live as long as the program.
inline constexpr std::string_view UserNameEmpty = "User name can't be empty, please write your user name";
// SignIn answers with this text; SignUp and ChangePassword use the shorter PasswordEmpty for a
// missing password.
inline constexpr std::string_view PasswordEmptySignIn = "Password can't be empty, please write your password";
inline constexpr std::string_view LoginNameEmpty = "Login name is empty";
inline constexpr std::string_view NickNameEmpty = "Nick name is empty";
inline constexpr std::string_view PasswordEmpty = "Password is empty";
inline constexpr std::string_view RePasswordEmpty = "Re-password is empty";
inline constexpr std::string_view EmailEmpty = "Email is empty";
inline constexpr std::string_view NotEmail = "The given email is not a email format.";
// {0} is filled by platform::Format with the minimum length, so the placeholder has to stay in the
// text when the wording changes.
inline constexpr std::string_view PasswordTooShort = "your password must be at least <b>{0}</b> characters";
inline constexpr std::string_view PasswordsDontMatch = "Passwords doesn't match.";
inline constexpr std::string_view LoginTooShort = "Login name need have at least 3 or more characters length.";
inline constexpr std::string_view LoginCharacters = "Login Name contain not allowed characters.";
// This text and the next two serve both SignUp and ChangeNick, so new wording shows in the
// registration form and in the profile window.
inline constexpr std::string_view NickCharacters = "Nick Name contain not allowed characters.";
inline constexpr std::string_view NickFiltered = "Your nick name is or contain an word that is not allowed.";
inline constexpr std::string_view NickSameAsLogin = "Nick name can't be same as Login Name.";
// Shared, like the two texts after it, by ChangePassword and ResetPassword.
inline constexpr std::string_view NewPasswordEmpty = "New Password is empty";
inline constexpr std::string_view ConfirmEmpty = "Confirm password is empty";
inline constexpr std::string_view NewPasswordsDontMatch = "New Passwords do not match.";
inline constexpr std::string_view NewSameAsCurrent = "New password can't be the same as the current.";
inline constexpr std::string_view ResetEmailEmpty = "Email can't be empty.";
inline constexpr std::string_view ResetUserEmpty = "Username can't be empty.";
inline constexpr std::string_view KeyEmpty = "Key can't be empty";
inline constexpr std::string_view LoggedOut = "Has logged out, please try again";
// The checks test the key only for being empty, so none of them returns this text.
inline constexpr std::string_view WrongResetKey = "Wrong Reset Key.";
inline constexpr std::string_view ProfilePasswordMismatch = "Password doesn't match!";
inline constexpr std::string_view ProfileNickEmpty = "Empty nick name";
inline constexpr std::string_view ProfileNickShort = "Nick name should have 3 or more characters";
inline constexpr std::string_view ProfileNewPasswordMismatch = "New password doesn't match!";
// Carries its own {0} for the minimum and is formatted inside ProfilePassword.
inline constexpr std::string_view ProfilePasswordShort = "Password should have {0} or more character";
}  // namespace zt_AccountTexts
