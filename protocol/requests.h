#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

// Script names; a script is reached at the base address + name + ".php".
inline constexpr std::string_view kScriptInit = "zt_Init";
inline constexpr std::string_view kScriptLogin = "zt_Login";
inline constexpr std::string_view kScriptRegister = "zt_Register";
inline constexpr std::string_view kScriptDataBase = "zt_DataBase";
inline constexpr std::string_view kScriptRanking = "zt_Ranking";
inline constexpr std::string_view kScriptBanList = "zt_BanList";
inline constexpr std::string_view kScriptBan = "zt_Ban";
inline constexpr std::string_view kScriptResetPassword = "zt_ResetPassword";
inline constexpr std::string_view kScriptChangePassword = "zt_ChangePassword";
inline constexpr std::string_view kScriptRequestUser = "zt_RequestUser";
inline constexpr std::string_view kScriptSupport = "zt_Support";
inline constexpr std::string_view kScriptClans = "zt_Clan";
inline constexpr std::string_view kScriptShop = "zt_Shop";

// "/zt_Login.php" for "zt_Login".
std::string ScriptPath(std::string_view script);

// The form field that carries the session token of the signed-in account, sent after the
// other fields of every request that changes an account.
inline constexpr std::string_view kSessionField = "session";

struct FormField {
  std::string name;
  std::string value;
  bool operator==(const FormField&) const = default;
};
// Fields in the order they are sent.
using Form = std::vector<FormField>;

// application/x-www-form-urlencoded: unreserved characters as they are, everything else %XX.
std::string UrlEncode(std::string_view text);
std::string EncodeForm(const Form& form);

struct Registration {
  std::string login;
  std::string nick;
  std::string password;
  std::int64_t kills = 0;
  std::int64_t deaths = 0;
  std::int64_t score = 0;
  std::int64_t coins = 0;
  std::string email;  // "none" when the game does not ask for one
  bool multi_email = false;
  bool email_verification_off = false;
  std::string ip;
};

Form LoginForm(std::string_view login, std::string_view password);
Form RegisterForm(const Registration& r, std::string_view key);
Form ChangePasswordForm(std::int64_t id, std::string_view password, std::string_view new_password,
                        std::string_view session, std::string_view key);
// Step 1: the service makes the reset key and mails it; the "key" field stays empty.
Form ResetRequestForm(std::string_view login, std::string_view email, std::string_view key);
Form ResetPasswordForm(std::string_view login, std::string_view new_password, std::string_view reset_key,
                       std::string_view key);

Form SaveStatisticsForm(std::string_view login, std::int64_t kills, std::int64_t deaths, std::int64_t score,
                        std::string_view session, std::string_view key);
Form AddPlayTimeForm(std::string_view login, std::int64_t seconds, std::string_view session,
                     std::string_view key);
Form ChangeNickForm(std::string_view login, std::string_view nick, std::string_view session,
                    std::string_view key);

// Coins never travel as a bare absolute balance: either a change relative to the stored
// balance ("add"), or a new balance that applies only while the stored one is `expected` ("set").
Form AddCoinsForm(std::int64_t id, std::int64_t change, std::string_view session, std::string_view key);
Form SetCoinsForm(std::int64_t id, std::int64_t balance, std::int64_t expected, std::string_view session,
                  std::string_view key);

Form BanListForm();
Form IsBannedForm(std::string_view login);
Form SelfBanForm(std::string_view login, std::string_view reason, std::string_view ip,
                 std::string_view session, std::string_view key);

}  // namespace protocol
