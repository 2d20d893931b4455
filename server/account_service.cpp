/*
 * Answers the game's script requests and the verification link from its mails. Handle picks a
 * method by script name; the method reads its fields, checks signature, session and values as the
 * script needs, and then works on the store or sends mail. A check that fails throws a Refusal,
 * which Handle turns into a normal reply, so code after a check can count on it. Passwords reach
 * the store as hashes, tokens and reset keys as digests; the plain token or key goes out only in
 * the reply or the mail.
 */
#include "server/account_service.h"

#include "protocol/admin_requests.h"
#include "protocol/reply.h"
#include "protocol/requests.h"
#include "protocol/signature.h"
#include "protocol/validation.h"
#include "server/script_fields.h"
#include "server/service_texts.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <limits>
#include <map>
#include <tuple>

namespace server {

namespace {

// Measured in bytes, not characters; it bounds how much text one password can give the hasher.
constexpr std::size_t kMaxPasswordBytes = 1024;

// Works byte by byte. The unsigned char parameter matters: std::tolower is undefined for negative
// values, which bytes above 127 become where char is signed.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// What a client may name a coin change by: 1 to 64 letters, digits, "-" or "_".
bool IsRequestKey(std::string_view key) {
  if (key.empty() || key.size() > 64) return false;
  return std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

}  // namespace

// dummy_hash_ is made with hasher_, so hasher_ has to be declared before it in the class; made at
// the same cost, it stands in for a real hash in Login. rates_ gets the longest of the three
// windows because it serves sign-ins, registrations and reset mails alike: 60, 600 and 3600
// seconds give 3600.
AccountService::AccountService(const ServerConfig& config, AccountStore& store, Outbox& outbox)
    : config_(config),
      store_(store),
      outbox_(outbox),
      hasher_(config.password_cost),
      limiter_(store, config.sign_in_limits),
      rates_(store, std::max({config.request_limits.sign_in_window_seconds,
                              config.request_limits.registration_window_seconds,
                              config.request_limits.reset_mail_window_seconds})),
      dummy_hash_(hasher_.Hash(NewToken())),
      public_url_(config.public_url),
      clans_(config, store) {}

std::string AccountService::HashPassword(std::string_view password) const {
  if (config_.work_hook) config_.work_hook("password-hash");
  return hasher_.Hash(password);
}

bool AccountService::VerifyPassword(std::string_view stored_hash, std::string_view password) const {
  if (config_.work_hook) config_.work_hook("password-hash");
  return hasher_.Verify(stored_hash, password);
}

std::optional<Session> AccountService::UseSession(std::string_view token) {
  return store_.UseSession(TokenDigest(token), config_.clock(), config_.session_lifetime_seconds,
                           config_.session_max_age_seconds);
}

// This list and the branches of Handle must name the same scripts; a new script has to be added to
// both.
bool AccountService::IsScript(std::string_view script) {
  for (std::string_view known : {protocol::kScriptInit, protocol::kScriptLogin, protocol::kScriptRegister,
                                 protocol::kScriptChangePassword, protocol::kScriptResetPassword,
                                 protocol::kScriptDataBase, protocol::kScriptBanList, protocol::kScriptBan,
                                 protocol::kScriptRequestUser, protocol::kScriptRanking, protocol::kScriptSupport,
                                 protocol::kScriptClans,
                                 protocol::kScriptShop}) {
    if (script == known) return true;
  }
  return false;
}

// Refusals are ordinary answers with status 200, and the client tells them from success by the
// text. Other exceptions are written to the error stream with their cause, while the client gets
// only a general text with status 500.
ScriptReply AccountService::Handle(const ScriptRequest& request) {
  try {
    if (config_.work_hook) config_.work_hook(request.script);
    if (request.script == protocol::kScriptInit) return {200, Init(request)};
    if (request.script == protocol::kScriptClans) return {200, clans_.Handle(request.fields)};
    const Fields fields(request.fields);
    if (request.script == protocol::kScriptLogin) return {200, Login(fields, request)};
    if (request.script == protocol::kScriptRegister) return {200, Register(fields, request)};
    if (request.script == protocol::kScriptChangePassword) return {200, ChangePassword(fields)};
    if (request.script == protocol::kScriptResetPassword) return {200, ResetPassword(fields, request)};
    if (request.script == protocol::kScriptDataBase) return {200, DataBase(fields)};
    if (request.script == protocol::kScriptBanList) return {200, BanList(fields, request)};
    if (request.script == protocol::kScriptBan) return {200, Ban(fields)};
    if (request.script == protocol::kScriptRequestUser) return {200, RequestUser(fields)};
    if (request.script == protocol::kScriptRanking) return {200, Ranking(fields)};
    if (request.script == protocol::kScriptSupport) return {200, Support(fields)};
    if (request.script == protocol::kScriptShop) return {200, Shop(request)};
    return {404, std::string(texts::kUnknownScript)};
  } catch (const Refusal& refusal) {
    return {200, refusal.reply};
  } catch (const std::exception& e) {
    std::cerr << "zt-account-server: " << request.script << " failed: " << e.what() << "\n";
    return {500, std::string(texts::kInternalError)};
  }
}

// Takes the token that Register put into the mailed link. Unlike a refusal in Handle, a token that
// is not accepted answers with status 404, whatever the reason.
ScriptReply AccountService::VerifyEmail(std::string_view token) {
  try {
    if (!token.empty() && store_.Verify(TokenDigest(token), config_.clock())) return {200, std::string(texts::kVerified)};
    return {404, std::string(texts::kVerifyFailed)};
  } catch (const std::exception& e) {
    std::cerr << "zt-account-server: verification failed: " << e.what() << "\n";
    return {500, std::string(texts::kInternalError)};
  }
}

void AccountService::RequireSignature(const Fields& f, std::string_view expected) const {
  if (!protocol::SignatureMatches(expected, f.Required("hash"))) Refuse(texts::kBadSignature);
}

// A missing, unknown or foreign token gets the same refusal. The account check keeps a player with
// a valid session from acting on another account by naming its ID.
Session AccountService::RequireSession(const Fields& f, std::int64_t account_id) {
  auto token = f.Find(protocol::kSessionField);
  if (!token || token->empty()) Refuse(texts::kBadSession);
  auto session = UseSession(*token);
  if (!session || session->account_id != account_id) Refuse(texts::kBadSession);
  return *session;
}

Account AccountService::RequireSessionAccount(const Fields& f, std::string_view login) {
  auto account = store_.FindByLogin(login);
  // An unknown account can hold no session; the reply does not tell the two apart.
  if (!account) Refuse(texts::kBadSession);
  RequireSession(f, account->id);
  return *account;
}

// Returns an empty text when the nick may be used, otherwise the refusal for the first rule it
// breaks. The minimum length applies only to a later change: with a minimum of 3, "Al" is long
// enough at registration but not as a new nick. The comparison with the login is exact, so a
// difference in case is enough.
std::string AccountService::CheckNick(std::string_view nick, std::string_view login, bool at_registration) const {
  if (nick.empty()) return std::string(texts::kNickEmpty);
  if (protocol::HasRecordSeparator(nick) || !protocol::IsAllowedName(nick)) return std::string(texts::kNickCharacters);
  if (!at_registration && protocol::CharacterCount(nick) < protocol::kMinNickNameLength) {
    return std::string(texts::kNickTooShort);
  }
  if (protocol::CharacterCount(nick) > kMaxNameCharacters) return std::string(texts::kBadValue) + "nick";
  if (protocol::ContainsFilteredWord(nick, config_.name_filters)) return std::string(texts::kNickFiltered);
  if (nick == login) return std::string(texts::kNickSameAsLogin);
  return {};
}

// The minimum counts characters and the maximum bytes: eight two-byte letters count as 8 for the
// first test and 16 for the second. An empty result means the password is accepted.
std::string AccountService::CheckPassword(std::string_view password) const {
  if (protocol::CharacterCount(password) < static_cast<std::size_t>(config_.min_password_length)) {
    return std::string(texts::kPasswordTooShort) + std::to_string(config_.min_password_length);
  }
  if (password.size() > kMaxPasswordBytes) return std::string(texts::kBadValue) + "password";
  return {};
}

std::string AccountService::Init(const ScriptRequest& request) {
  return protocol::JoinFields({request.peer_address, config_.game_version});
}

// The answers tell more as the caller proves more: the address lock and the rate come before any
// account look-up, and the activation and ban answers only after the right password. A session is
// created only when all checks have passed.
std::string AccountService::Login(const Fields& f, const ScriptRequest& request) {
  const std::string_view name = f.Required("name");
  const std::string_view password = f.Required("password");
  const std::int64_t now = config_.clock();
  const std::string& address = request.peer_address;
  const RequestLimits& limits = config_.request_limits;
  // The prefix keeps this count apart from those for registrations and reset mails from the same
  // address.
  const std::string rate_key = "sign-in " + address;
  // A locked sign-in answers as a wrong password, so that it tells a guesser nothing.
  if (limiter_.AddressLocked(address, now)) Refuse(LoginErrorCode::PasswordIncorrect);
  // Only completed sign-ins count here, as Record is called after the password, activation and ban
  // checks; wrong attempts are counted by limiter_.
  if (!rates_.Allows(rate_key, limits.sign_ins_per_address, limits.sign_in_window_seconds, now)) {
    Refuse(texts::kTooManyRequests);
  }
  std::optional<Account> account;
  // A name with a separator is not looked up and takes the path of an unknown account.
  if (!protocol::HasRecordSeparator(name)) account = store_.FindByLogin(name);
  if (!account) {
    // Hashed all the same, so that the time of the answer does not tell which logins exist.
    VerifyPassword(dummy_hash_, password.substr(0, kMaxPasswordBytes));
    limiter_.RecordFailure("", address, now);
    Refuse(LoginErrorCode::UserNotExist);
  }
  if (limiter_.Locked(account->login, address, now)) Refuse(LoginErrorCode::PasswordIncorrect);
  // An over-long password fails before it is hashed, but still counts as a wrong attempt.
  if (password.size() > kMaxPasswordBytes || !VerifyPassword(account->password_hash, password)) {
    limiter_.RecordFailure(account->login, address, now);
    Refuse(LoginErrorCode::PasswordIncorrect);
  }
  if (!account->verified) Refuse(LoginErrorCode::NotActive);
  // Only the right password learns of the ban, and a banned account gets no session.
  if (account->status == protocol::AccountStatus::Banned) {
    limiter_.ClearPair(account->login, address);
    const auto ban = store_.BanOf(account->id);
    // Without a ban record the last two fields are empty, so the reply keeps its three fields.
    Refuse(protocol::JoinFields({std::string(protocol::kSignInBanned), ban ? ban->reason : std::string(),
                                 ban ? ban->banned_by : std::string()}));
  }
  limiter_.ClearPair(account->login, address);
  rates_.Record(rate_key, now);

  const std::string token = NewToken();
  store_.CreateSession(TokenDigest(token), account->id, now, config_.sessions_per_account);
  // account was read before this update, so saved_ip below still carries the address on file
  // before this sign-in.
  store_.SetIp(account->id, address);

  protocol::SignInRecord record;
  record.login_name = account->login;
  record.nick_name = account->nick;
  record.kills = static_cast<std::int32_t>(account->kills);
  record.deaths = static_cast<std::int32_t>(account->deaths);
  record.score = static_cast<std::int32_t>(account->score);
  record.play_time = static_cast<std::int32_t>(account->play_time);
  record.status = account->status;
  record.id = account->id;
  record.friends = account->friends;
  record.coins = static_cast<std::int32_t>(account->coins);
  record.saved_ip = account->ip;
  std::tie(record.clan_id, record.clan_invitations) = clans_.SignInFields(account->id);
  record.purchases = account->purchases;
  record.session = token;
  return protocol::FormatSignInReply(record);
}

std::string AccountService::Register(const Fields& f, const ScriptRequest& request) {
  for (std::string_view name : {"name", "nick", "password", "kills", "deaths", "score", "coins", "email", "multiemail",
                                "emailVerification", "uIP", "hash"}) {
    // Called only for the check: all these fields must be there, even those whose value is not
    // used.
    f.Required(name);
  }
  const std::string_view login = f.Required("name");
  const std::string_view password = f.Required("password");
  RequireSignature(f, protocol::RegistrationSignature(login, password, config_.secret_key));

  if (protocol::HasRecordSeparator(login) || !protocol::IsAllowedName(login)) Refuse(texts::kLoginCharacters);
  if (protocol::CharacterCount(login) < protocol::kMinLoginNameLength) Refuse(texts::kLoginTooShort);
  if (protocol::CharacterCount(login) > kMaxNameCharacters) Refuse(std::string(texts::kBadValue) + "name");
  const std::string_view nick = f.Required("nick");
  if (auto problem = CheckNick(nick, login, true); !problem.empty()) Refuse(problem);
  if (auto problem = CheckPassword(password); !problem.empty()) Refuse(problem);

  Account account;
  account.login = std::string(login);
  account.nick = std::string(nick);
  account.kills = f.Int("kills", 0, kInt32Max);
  account.deaths = f.Int("deaths", 0, kInt32Max);
  account.score = f.Int("score", kInt32Min, kInt32Max);
  account.coins = f.Int("coins", 0, kInt32Max);
  const bool multi_email = f.Int("multiemail", 0, 1) == 1;
  // The client's wish is parsed but not obeyed: whether accounts verify is the service's setting.
  f.Int("emailVerification", 0, 1);
  f.Text("uIP", 64);

  const std::string_view email = f.Required("email");
  // With verification off, an empty address or "none" registers an account without one. With it
  // on, no exception is made, since the activation mail needs somewhere to go.
  const bool no_email = email.empty() || email == "none";
  if (config_.email_verification || !no_email) {
    if (protocol::HasRecordSeparator(email) || !protocol::IsValidEmail(email)) Refuse(LoginErrorCode::InvalidEmail);
    account.email = std::string(email);
  }
  // The address on file is the one the service saw, not one the client names.
  account.ip = request.peer_address;
  account.verified = !config_.email_verification;

  // An early answer that spares the costly hashing. Another request can still take the login
  // before Create runs, which is why LoginTaken is handled below as well.
  if (store_.FindByLogin(login)) Refuse(LoginErrorCode::UserAlreadyRegister);
  const std::int64_t now = config_.clock();
  const RequestLimits& limits = config_.request_limits;
  const std::string rate_key = "register " + request.peer_address;
  if (!rates_.Allows(rate_key, limits.registrations_per_address, limits.registration_window_seconds, now)) {
    Refuse(texts::kTooManyRequests);
  }
  account.password_hash = HashPassword(password);

  std::optional<AccountStore::PendingVerification> pending;
  std::string token;
  if (config_.email_verification) {
    token = NewToken();
    pending = AccountStore::PendingVerification{TokenDigest(token), now + config_.verification_lifetime_seconds};
  }
  // The callback captures locals by reference and so must run before Create returns. It reports
  // whether the mail went out, and a false is answered through the Aborted case below; without
  // verification there is no mail and it agrees at once.
  const auto result = store_.Create(account, !multi_email, now, pending, [&](std::int64_t) {
    if (!pending) return true;
    Mail mail;
    mail.to = account.email;
    mail.subject = "Activate your account";
    // The lifetime is told in whole days, rounded down: 172800 seconds give 2 days, 129600 give 1.
    mail.body = "Hello " + account.nick + ",\n\nthe account \"" + account.login +
                "\" was created with this address. Open this address to activate it:\n"
                "Link: " + public_url_ + "verify?token=" + token +
                "\n\nThe address works once and expires in " +
                std::to_string(config_.verification_lifetime_seconds / 86400) + " days.\n";
    return outbox_.Send(mail, "verify");
  });
  // Refuse throws, so the cases do not run into each other. Only Created is counted against the
  // address.
  switch (result) {
    case AccountStore::CreateResult::Created:
      rates_.Record(rate_key, now);
      return std::string(protocol::kMarkerSuccess);
    case AccountStore::CreateResult::LoginTaken: Refuse(LoginErrorCode::UserAlreadyRegister);
    case AccountStore::CreateResult::EmailTaken: Refuse(LoginErrorCode::EmailExist);
    case AccountStore::CreateResult::Aborted: Refuse(LoginErrorCode::EmailNotSend);
  }
  Refuse(texts::kInternalError);
}

// Asks for three proofs, the signature, a session of this very account and the current password,
// before the new password is even judged.
std::string AccountService::ChangePassword(const Fields& f) {
  const std::int64_t id = f.Int("id", 0, kInt64Max);
  const std::string_view password = f.Required("password");
  const std::string_view new_password = f.Required("newpassword");
  RequireSignature(f, protocol::IdSignature(id, config_.secret_key));
  RequireSession(f, id);
  auto account = store_.FindById(id);
  if (!account) Refuse(LoginErrorCode::UserNotFound);
  if (password.size() > kMaxPasswordBytes || !VerifyPassword(account->password_hash, password)) {
    Refuse(LoginErrorCode::PasswordIncorrect);
  }
  if (auto problem = CheckPassword(new_password); !problem.empty()) Refuse(problem);
  store_.SetPasswordHash(id, HashPassword(new_password));
  // Other devices signed in with the old password are signed out; this one stays.
  store_.DeleteSessions(id, TokenDigest(f.Required(protocol::kSessionField)));
  return std::string(protocol::kMarkerSuccess);
}

// Works in two steps without a session. Step 1 mails a reset key to the address on file; step 2
// takes that key with the new password. Only the key's digest is stored in between, so the key
// itself is found nowhere but in the mail.
std::string AccountService::ResetPassword(const Fields& f, const ScriptRequest& request) {
  const std::int64_t step = f.Int("step", 1, 2);
  const std::string_view login = f.Required("name");
  const std::int64_t now = config_.clock();
  if (step == 1) {
    const std::string_view email = f.Required("email");
    RequireSignature(f, protocol::EmailSignature(email, config_.secret_key));
    // The "key" field of old clients is ignored: a key the requester chose would let anyone who
    // knows a login name and its address set the password.
    auto account = store_.FindByLogin(login);
    // Unknown login, no address on file and a wrong address get one answer. Case is ignored in the
    // comparison.
    if (!account || account->email.empty() || Lower(account->email) != Lower(email)) {
      Refuse(LoginErrorCode::UserAndEmailNotFound);
    }
    // Each mail lands in someone's inbox: neither one account nor one address gets a stream.
    const RequestLimits& limits = config_.request_limits;
    // Both counts must have room, and both are raised only after the mail was sent, so a failed
    // sending uses up nothing.
    const std::string account_key = "reset-account " + std::to_string(account->id);
    const std::string address_key = "reset-address " + request.peer_address;
    if (!rates_.Allows(account_key, limits.reset_mails_per_account, limits.reset_mail_window_seconds, now) ||
        !rates_.Allows(address_key, limits.reset_mails_per_address, limits.reset_mail_window_seconds, now)) {
      Refuse(texts::kTooManyRequests);
    }
    const std::string key = NewResetKey();
    // Stored before the mail goes out, so that a key that arrives is already known; if sending
    // fails it is dropped again.
    store_.StoreResetKey(account->id, TokenDigest(key), now + config_.reset_key_lifetime_seconds);
    Mail mail;
    mail.to = account->email;
    mail.subject = "Your password reset key";
    mail.body = "Hello " + account->nick + ",\n\na new password was asked for the account \"" + account->login +
                "\". Type this reset key in the game:\nKey: " + key + "\n\nThe key works once and expires in " +
                std::to_string(config_.reset_key_lifetime_seconds / 60) +
                " minutes. If you did not ask for it, ignore this mail.\n";
    if (!outbox_.Send(mail, "reset")) {
      store_.DropResetKey(account->id);
      Refuse(LoginErrorCode::EmailNotSend);
    }
    rates_.Record(account_key, now);
    rates_.Record(address_key, now);
    return std::string(protocol::kMarkerSuccess);
  }
  const std::string_view password = f.Required("password");
  const std::string_view key = f.Required("key");
  RequireSignature(f, protocol::AccountSignature(login, config_.secret_key));
  auto account = store_.FindByLogin(login);
  if (!account) Refuse(LoginErrorCode::UserNotExist);
  if (auto problem = CheckPassword(password); !problem.empty()) Refuse(problem);
  // The new password is hashed before the store judges the key, as it goes into the same call. now
  // lets the store compare with the expiry set in step 1, and a key that fails gets the same
  // answer whatever the reason.
  if (key.empty() || !store_.ResetPassword(account->id, TokenDigest(key), HashPassword(password), now)) {
    Refuse(texts::kWrongResetKey);
  }
  // Earlier wrong attempts could otherwise keep the owner locked out despite the new password.
  limiter_.ClearAccount(account->login);
  return std::string(protocol::kMarkerSuccess);
}

// typ selects the operation, and the cases written out here check signature and session themselves
// before they change anything. A number without a case, such as 2, ends in the refusal at the
// bottom, which repeats it.
std::string AccountService::DataBase(const Fields& f) {
  const std::int64_t typ = f.Int("typ", kInt32Min, kInt32Max);
  switch (typ) {
    case 1: {
      const std::int64_t kills = f.Int("kills", 0, kInt32Max);
      const std::int64_t deaths = f.Int("deaths", 0, kInt32Max);
      const std::int64_t score = f.Int("score", kInt32Min, kInt32Max);
      const std::string_view login = f.Required("name");
      RequireSignature(f, protocol::AccountSignature(login, config_.secret_key));
      const Account account = RequireSessionAccount(f, login);
      store_.SetStatistics(account.id, kills, deaths, score);
      return std::string(protocol::kMarkerSuccess);
    }
    case 3: {
      const std::int64_t seconds = f.Int("playTime", 0, kInt32Max);
      const std::string_view login = f.Required("name");
      RequireSignature(f, protocol::AccountSignature(login, config_.secret_key));
      RequireSessionAccount(f, login);
      // The credit is tied to the session rather than the account, so an empty outcome is answered
      // as a bad session. The reply carries what the store credited, not what was asked.
      auto outcome = store_.CreditPlayTime(TokenDigest(f.Required(protocol::kSessionField)), seconds, config_.clock());
      if (!outcome) Refuse(texts::kBadSession);
      return protocol::JoinFields(
          {std::string(protocol::kMarkerPlayTime), std::to_string(outcome->credited), std::to_string(outcome->total)});
    }
    case 4: {
      const std::string_view login = f.Required("name");
      const std::string_view nick = f.Required("nick");
      RequireSignature(f, protocol::AccountSignature(login, config_.secret_key));
      const Account account = RequireSessionAccount(f, login);
      if (auto problem = CheckNick(nick, account.login, false); !problem.empty()) Refuse(problem);
      store_.SetNick(account.id, nick);
      return std::string(protocol::kMarkerNick);
    }
    case 5: return FriendChange(f);
    case 6: {
      // This request names the account by its ID, in the field "name".
      const std::int64_t id = f.Int("name", 0, kInt64Max);
      RequireSignature(f, protocol::IdSignature(id, config_.secret_key));
      RequireSession(f, id);
      const std::string_view mode = f.Required("mode");
      CoinRequest request;
      request.now = config_.clock();
      // The key is optional, but one that is sent must have the allowed form; the store can answer
      // KeyReused for it.
      if (auto key = f.Find("requestKey")) {
        if (!IsRequestKey(*key)) Refuse(std::string(texts::kBadValue) + "requestKey");
        request.key = std::string(*key);
      }
      CoinOutcome outcome;
      if (mode == "add") {
        // The amount is signed, so spending is an "add" of a negative number: -50 on a balance of
        // 30 would leave -20, the WouldGoNegative case.
        outcome = store_.AddCoins(id, f.Int("coins", kInt32Min, kInt32Max), request);
      } else if (mode == "set") {
        // The client names the balance it believes in: expected 100 against a stored 80 is a
        // Conflict, so a change made elsewhere is not overwritten.
        outcome = store_.SetCoinsIf(id, f.Int("coins", 0, kInt32Max), f.Int("expected", 0, kInt32Max), request);
      } else {
        Refuse(std::string(texts::kBadValue) + "mode");
      }
      const std::string balance = std::to_string(outcome.balance);
      // A refused amount or a conflict is returned with the balance, so that the client can
      // correct its own figure; the other two failures are plain refusals.
      switch (outcome.kind) {
        case CoinOutcome::Kind::Applied: return protocol::JoinFields({std::string(protocol::kMarkerSave), balance});
        case CoinOutcome::Kind::WouldGoNegative:
          return protocol::JoinFields({std::string(texts::kCoinsRefusedNegative), balance});
        case CoinOutcome::Kind::Conflict:
          return protocol::JoinFields({std::string(texts::kCoinsRefusedConflict), balance});
        case CoinOutcome::Kind::NoAccount: Refuse(LoginErrorCode::UserNotFound);
        case CoinOutcome::Kind::KeyReused: Refuse(texts::kKeyReused);
      }
      Refuse(texts::kInternalError);
    }
    default: Refuse(std::string(texts::kUnknownOperation) + "typ " + std::to_string(typ));
  }
}

}  // namespace server
