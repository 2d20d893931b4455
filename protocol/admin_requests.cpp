/*
 * Builds the field lists for the staff, ranking, ticket and friend requests; it neither sends them
 * nor checks their values. The type number is read per script, so "2" is an unban in one form and
 * a ticket fetch in another. Where a form has a hash, it signs the subject of the request: the
 * target login, the nick, the desk or the account. The ranking alone goes without a session.
 */
#include "protocol/admin_requests.h"

#include "protocol/signature.h"

#include <string>

namespace protocol {

namespace {
// Copies the characters, so the resulting field does not depend on the caller's buffer.
std::string Str(std::string_view text) { return std::string(text); }
std::string Num(std::int64_t value) { return std::to_string(value); }
FormField Session(std::string_view session) { return {Str(kSessionField), Str(session)}; }
}  // namespace

Form StaffBanForm(std::string_view target_login, std::string_view reason, std::string_view target_ip,
                  std::string_view session, std::string_view key) {
  return {{"name", Str(target_login)}, {"reason", Str(reason)},
          {"myIP", Str(target_ip)},    {"mBy", "Admin"},
          {"type", "1"},               {"hash", TargetSignature(target_login, key)},
          Session(session)};
}

Form UnbanForm(std::string_view target_login, std::string_view session, std::string_view key) {
  return {{"name", Str(target_login)},
          {"mBy", "Admin"},
          {"type", "2"},
          {"hash", TargetSignature(target_login, key)},
          Session(session)};
}

// The status goes out as the plain decimal number given, with no range applied here.
Form ChangeStatusForm(std::string_view target_login, int status, std::string_view session, std::string_view key) {
  return {{"name", Str(target_login)},
          {"status", Num(status)},
          {"type", "3"},
          {"hash", TargetSignature(target_login, key)},
          Session(session)};
}

// Like the statistics form, this one has no hash and takes no key; the session is the only
// credential in it.
Form LookUpUserForm(std::string_view login, std::string_view session) {
  return {{"name", Str(login)}, {"type", "2"}, Session(session)};
}

Form ServiceStatisticsForm(std::string_view session) { return {{"type", "3"}, Session(session)}; }

// `top` is not brought into kRankingMin..kRankingMax at this point: 500 is sent as "500".
Form RankingForm(std::int64_t top) { return {{"top", Num(top)}}; }

Form SubmitTicketForm(std::string_view nick, std::string_view title, std::string_view content,
                      std::string_view session, std::string_view key) {
  return {{"hash", NickSignature(nick, key)}, {"name", Str(nick)}, {"title", Str(title)},
          {"content", Str(content)},          {"type", "1"},       Session(session)};
}

// The hash is made from the same nick that is sent as "name"; the two must stay in step.
Form FetchTicketForm(std::string_view nick, std::string_view session, std::string_view key) {
  return {{"hash", NickSignature(nick, key)}, {"name", Str(nick)}, {"type", "2"}, Session(session)};
}

Form CloseTicketForm(std::string_view nick, std::int64_t id, std::string_view session, std::string_view key) {
  return {{"hash", NickSignature(nick, key)}, {"name", Str(nick)}, {"id", Num(id)}, {"type", "5"}, Session(session)};
}

// The desk signature needs only the key and the name is fixed, so no nick is passed in, here or
// when answering.
Form ListTicketsForm(std::string_view session, std::string_view key) {
  return {{"hash", DeskSignature(key)}, {"name", "dev"}, {"type", "3"}, Session(session)};
}

Form AnswerTicketForm(std::int64_t id, std::string_view reply, std::string_view session, std::string_view key) {
  return {{"hash", DeskSignature(key)}, {"name", "dev"}, {"id", Num(id)}, {"reply", Str(reply)},
          {"type", "4"},                Session(session)};
}

// The selector is spelled "typ" here, unlike "type" in the other forms. Anything but Add is sent
// as "remove".
Form FriendChangeForm(std::string_view login, std::string_view friend_name, FriendChange change,
                      std::string_view session, std::string_view key) {
  return {{"name", Str(login)},
          {"flist", Str(friend_name)},
          {"typ", "5"},
          {"hash", AccountSignature(login, key)},
          {"mode", change == FriendChange::Add ? "add" : "remove"},
          Session(session)};
}

}  // namespace protocol
