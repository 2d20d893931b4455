#pragma once

#include "server/account_store.h"
#include "server/clan_service.h"
#include "server/config.h"
#include "server/outbox.h"
#include "server/secrets.h"
#include "server/sign_in_limiter.h"

#include <string>
#include <utility>
#include <vector>

namespace server {

struct ScriptRequest {
  std::string script;  // "zt_Login" for /zt_Login.php
  std::vector<std::pair<std::string, std::string>> fields;
  std::string peer_address;
};

struct ScriptReply {
  int status = 200;
  std::string body;
};

// The account scripts, independent of the HTTP transport.
class AccountService {
 public:
  AccountService(const ServerConfig& config, AccountStore& store, Outbox& outbox);

  ScriptReply Handle(const ScriptRequest& request);
  // Whether `script` names one of the scripts Handle answers.
  static bool IsScript(std::string_view script);
  // The address fetched from a verification mail.
  ScriptReply VerifyEmail(std::string_view token);

  // Set once the listening address is known, before any request is served.
  void SetPublicUrl(std::string url) { public_url_ = std::move(url); }

 private:
  class Fields;

  std::string Init(const ScriptRequest& request);
  std::string Login(const Fields& f, const ScriptRequest& request);
  std::string Register(const Fields& f, const ScriptRequest& request);
  std::string ChangePassword(const Fields& f);
  std::string ResetPassword(const Fields& f, const ScriptRequest& request);
  std::string DataBase(const Fields& f);
  // Administration (admin_scripts.cpp), rankings (ranking_script.cpp), support tickets
  // (support_script.cpp) and friends (friends_script.cpp).
  std::string BanList(const Fields& f, const ScriptRequest& request);
  std::string Ban(const Fields& f);
  std::string RequestUser(const Fields& f);
  std::string Ranking(const Fields& f);
  std::string Support(const Fields& f);
  std::string FriendChange(const Fields& f);
  // The account of the request's session, whichever it is; throws the refusal without one.
  Account RequireActingAccount(const Fields& f);
  // The same, refused unless the account is staff (Admin or Moderator).
  Account RequireStaffAccount(const Fields& f);
  // server/shop_script.cpp
  std::string Shop(const ScriptRequest& request);

  void RequireSignature(const Fields& f, std::string_view expected) const;
  // The session's account, which must be `account_id`; throws the refusal otherwise.
  Session RequireSession(const Fields& f, std::int64_t account_id);
  Account RequireSessionAccount(const Fields& f, std::string_view login);
  std::string CheckNick(std::string_view nick, std::string_view login, bool at_registration) const;
  std::string CheckPassword(std::string_view password) const;
  std::optional<Session> UseSession(std::string_view token);
  // The password hashes, each behind the test seam.
  std::string HashPassword(std::string_view password) const;
  bool VerifyPassword(std::string_view stored_hash, std::string_view password) const;

  const ServerConfig& config_;
  AccountStore& store_;
  Outbox& outbox_;
  PasswordHasher hasher_;
  SignInLimiter limiter_;
  RateLimiter rates_;
  // Checked for a login that names no account, so that it takes as long as a wrong password.
  std::string dummy_hash_;
  std::string public_url_;
  ClanService clans_;
};

}  // namespace server
