// zt_DataBase typ 5: one friend added or removed. A whole list sent by the client would let two
// saves out of order (or from two devices) undo each other; a single change cannot, and the
// answer carries the stored list with its revision for the client to adopt.
#include "protocol/admin_requests.h"
#include "protocol/signature.h"
#include "server/account_service.h"
#include "server/script_fields.h"

namespace server {

std::string AccountService::FriendChange(const Fields& f) {
  const std::string_view login = f.Required("name");
  // A friend is a nick: "/" would make two friends of one name, "|" would break the record.
  const std::string_view name = f.Required("flist");
  if (name.empty() || !protocol::IsAllowedName(name) || protocol::CharacterCount(name) > kMaxNameCharacters) {
    Refuse(std::string(texts::kBadValue) + "flist");
  }
  const std::string_view mode = f.Required("mode");
  if (mode != "add" && mode != "remove") Refuse(std::string(texts::kBadValue) + "mode");
  RequireSignature(f, protocol::AccountSignature(login, config_.secret_key));
  const Account account = RequireSessionAccount(f, login);
  const bool add = mode == "add";
  if (add && name == account.nick) Refuse(texts::kFriendIsSelf);
  const FriendOutcome outcome = store_.ChangeFriend(account.id, name, add, protocol::kMaxFriends);
  switch (outcome.kind) {
    case FriendOutcome::Kind::Applied:
      return protocol::JoinFields({std::string(protocol::kMarkerSave), std::to_string(outcome.revision), outcome.friends});
    case FriendOutcome::Kind::Full:
      return protocol::JoinFields({std::string(texts::kFriendsFull), std::to_string(outcome.revision), outcome.friends});
    case FriendOutcome::Kind::NoAccount: Refuse(texts::kBadSession);
  }
  Refuse(texts::kInternalError);
}

}  // namespace server
