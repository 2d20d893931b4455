// zt_Support: tickets kept by account. The player's side (types 1, 2 and 5) names the player by
// nick, which is neither unique nor stable, so the ticket's owner is the session's account; the
// staff desk (types 3 and 4) needs a staff session, and the answer records who gave it.
#include "protocol/admin_requests.h"
#include "protocol/signature.h"
#include "server/account_service.h"
#include "server/script_fields.h"

namespace server {

namespace {

constexpr std::size_t kMaxTitleCharacters = 64;
constexpr std::size_t kMaxMessageCharacters = 1024;
// The least the game's form lets through.
constexpr std::size_t kMinTitleCharacters = 3;
constexpr std::size_t kMinMessageCharacters = 14;

}  // namespace

std::string AccountService::Support(const Fields& f) {
  const std::int64_t type = f.Int("type", kInt32Min, kInt32Max);
  if (type < 1 || type > 5) Refuse(std::string(texts::kUnknownOperation) + "type " + std::to_string(type));
  const std::string_view name = f.Required("name");
  const bool desk = type == 3 || type == 4;
  RequireSignature(f, desk ? protocol::DeskSignature(config_.secret_key)
                           : protocol::NickSignature(name, config_.secret_key));
  const std::int64_t now = config_.clock();
  switch (type) {
    case 1: {
      // A line feed or "|" in a ticket would forge lines of the staff's ticket list.
      const std::string_view title = f.Text("title", kMaxTitleCharacters);
      const std::string_view content = f.Text("content", kMaxMessageCharacters);
      if (protocol::CharacterCount(title) < kMinTitleCharacters) Refuse(std::string(texts::kBadValue) + "title");
      if (protocol::CharacterCount(content) < kMinMessageCharacters) Refuse(std::string(texts::kBadValue) + "content");
      const Account author = RequireActingAccount(f);
      if (!store_.OpenTicket(author.id, title, content, now)) Refuse(texts::kTicketAlreadyOpen);
      return std::string(protocol::kMarkerSuccess);
    }
    case 2: {
      const Account author = RequireActingAccount(f);
      auto ticket = store_.OpenTicketOf(author.id);
      if (!ticket) return std::string(texts::kNoOpenTicket);
      return protocol::JoinFields(
          {std::string(protocol::kMarkerReply), ticket->message, ticket->reply, std::to_string(ticket->id)});
    }
    case 3: {
      RequireStaffAccount(f);
      std::string reply;
      for (const Ticket& t : store_.UnansweredTickets()) {
        if (!reply.empty()) reply.push_back(protocol::kLineSeparator);
        reply.append(protocol::JoinFields({t.title, t.message, t.reply, std::to_string(t.id), t.author_nick}));
      }
      return reply;
    }
    case 4: {
      const std::int64_t id = f.Int("id", 1, kInt64Max);
      const std::string_view answer = f.Text("reply", kMaxMessageCharacters);
      if (answer.empty()) Refuse(std::string(texts::kBadValue) + "reply");
      const Account staff = RequireStaffAccount(f);
      StaffAction record{staff.id, staff.nick, "answer", 0, "ticket " + std::to_string(id), now};
      if (!store_.AnswerTicket(id, answer, record)) Refuse(texts::kNoSuchTicket);
      return std::string(protocol::kMarkerSuccess);
    }
    default: {
      const std::int64_t id = f.Int("id", 1, kInt64Max);
      const Account author = RequireActingAccount(f);
      // Someone else's ticket gets the same answer as none at all.
      if (!store_.CloseTicket(id, author.id, now)) Refuse(texts::kNoSuchTicket);
      return std::string(protocol::kMarkerSuccess);
    }
  }
}

}  // namespace server
