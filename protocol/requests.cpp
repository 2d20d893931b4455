/*
 * Builds the ordered form fields of the client's requests and encodes them as a URL-encoded body.
 * The builders fill a Form with raw text; EncodeForm then joins the fields in that order and
 * escapes them through UrlEncode, so escaping in a builder would be applied twice. In a signed
 * request, "hash" must be computed from the same login, ID or email that the form carries. A
 * session token, where one is sent, goes last.
 */
#include "protocol/requests.h"

#include "protocol/signature.h"

namespace protocol {

std::string ScriptPath(std::string_view script) {
  std::string path = "/";
  path.append(script).append(".php");
  return path;
}

// Works byte by byte, so a UTF-8 "é" (C3 A9) becomes "%C3%A9"; a space becomes "%20", not "+".
std::string UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // A plain char may be negative; as unsigned, u >> 4 stays within 0 to 15 and is a valid index
    // into kHex.
    const auto u = static_cast<unsigned char>(c);
    const bool unreserved = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                            c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 0x0F]);
    }
  }
  return out;
}

std::string EncodeForm(const Form& form) {
  std::string body;
  for (const FormField& field : form) {
    // Each field adds at least "=", so the body is empty only before the first one.
    if (!body.empty()) body.push_back('&');
    body.append(UrlEncode(field.name)).push_back('=');
    body.append(UrlEncode(field.value));
  }
  return body;
}

namespace {
std::string Str(std::string_view text) { return std::string(text); }
std::string Num(std::int64_t value) { return std::to_string(value); }
}  // namespace

Form LoginForm(std::string_view login, std::string_view password) {
  return {{"name", Str(login)}, {"password", Str(password)}};
}

// The hash covers login and password together. Both flags travel as "1" or "0", and
// "emailVerification" is "1" when verification is turned off.
Form RegisterForm(const Registration& r, std::string_view key) {
  return {{"name", r.login},
          {"nick", r.nick},
          {"password", r.password},
          {"kills", Num(r.kills)},
          {"deaths", Num(r.deaths)},
          {"score", Num(r.score)},
          {"coins", Num(r.coins)},
          {"email", r.email},
          {"multiemail", r.multi_email ? "1" : "0"},
          {"emailVerification", r.email_verification_off ? "1" : "0"},
          {"uIP", r.ip},
          {"hash", RegistrationSignature(r.login, r.password, key)}};
}

Form ChangePasswordForm(std::int64_t id, std::string_view password, std::string_view new_password,
                        std::string_view session, std::string_view key) {
  return {{"id", Num(id)},
          {"password", Str(password)},
          {"newpassword", Str(new_password)},
          {"hash", IdSignature(id, key)},
          {Str(kSessionField), Str(session)}};
}

// Signs the email, while step 2 in ResetPasswordForm signs the login, so a check of "hash" has to
// choose its input by step.
Form ResetRequestForm(std::string_view login, std::string_view email, std::string_view key) {
  return {{"name", Str(login)},
          {"email", Str(email)},
          {"key", ""},
          {"step", "1"},
          {"hash", EmailSignature(email, key)}};
}

Form ResetPasswordForm(std::string_view login, std::string_view new_password, std::string_view reset_key,
                       std::string_view key) {
  return {{"name", Str(login)},
          {"password", Str(new_password)},
          {"key", Str(reset_key)},
          {"step", "2"},
          {"hash", AccountSignature(login, key)}};
}

// "typ" is 1 here, 3 for play time, 4 for the nick and 6 for coins. IsBannedForm sends "1" too, so
// the number alone does not identify a request.
Form SaveStatisticsForm(std::string_view login, std::int64_t kills, std::int64_t deaths, std::int64_t score,
                        std::string_view session, std::string_view key) {
  return {{"kills", Num(kills)},
          {"deaths", Num(deaths)},
          {"score", Num(score)},
          {"name", Str(login)},
          {"typ", "1"},
          {"hash", AccountSignature(login, key)},
          {Str(kSessionField), Str(session)}};
}

Form AddPlayTimeForm(std::string_view login, std::int64_t seconds, std::string_view session,
                     std::string_view key) {
  return {{"playTime", Num(seconds)},
          {"name", Str(login)},
          {"typ", "3"},
          {"hash", AccountSignature(login, key)},
          {Str(kSessionField), Str(session)}};
}

Form ChangeNickForm(std::string_view login, std::string_view nick, std::string_view session,
                    std::string_view key) {
  return {{"name", Str(login)},
          {"nick", Str(nick)},
          {"typ", "4"},
          {"hash", AccountSignature(login, key)},
          {Str(kSessionField), Str(session)}};
}

// "name" holds the account ID here, not the login, and the hash is taken over that same ID. The
// sign is kept, so a change of -50 is sent as "-50".
Form AddCoinsForm(std::int64_t id, std::int64_t change, std::string_view session, std::string_view key) {
  return {{"coins", Num(change)},
          {"name", Num(id)},
          {"typ", "6"},
          {"hash", IdSignature(id, key)},
          {"mode", "add"},
          {Str(kSessionField), Str(session)}};
}

// Shares "typ" 6 with AddCoinsForm; "mode" is what tells a new balance from a change.
Form SetCoinsForm(std::int64_t id, std::int64_t balance, std::int64_t expected, std::string_view session,
                  std::string_view key) {
  return {{"coins", Num(balance)},
          {"name", Num(id)},
          {"typ", "6"},
          {"hash", IdSignature(id, key)},
          {"mode", "set"},
          {"expected", Num(expected)},
          {Str(kSessionField), Str(session)}};
}

// Both ban list queries, this one and IsBannedForm, are sent without a hash or a session.
Form BanListForm() { return {{"typ", "0"}}; }

Form IsBannedForm(std::string_view login) { return {{"typ", "1"}, {"name", Str(login)}}; }

// "mBy" and "type" are fixed, so a caller chooses the reason and the address but not these. Note
// the field name "type", where other forms use "typ".
Form SelfBanForm(std::string_view login, std::string_view reason, std::string_view ip,
                 std::string_view session, std::string_view key) {
  return {{"name", Str(login)},
          {"reason", Str(reason)},
          {"myIP", Str(ip)},
          {"mBy", "Admin"},
          {"type", "1"},
          {"hash", AccountSignature(login, key)},
          {Str(kSessionField), Str(session)}};
}

}  // namespace protocol
