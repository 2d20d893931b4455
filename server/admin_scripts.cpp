// The administration scripts: the ban list, bans, unbans and status changes (zt_Ban) and the
// staff's look-ups (zt_RequestUser). The signature of these requests is one anyone holding the
// game can make; what authorises them is a staff account's session, and only an Admin grants or
// acts on a staff rank.
#include "protocol/admin_requests.h"
#include "protocol/signature.h"
#include "server/account_service.h"
#include "server/script_fields.h"

namespace server {

namespace {

using protocol::AccountStatus;

constexpr std::int64_t kRecentPlayersWindow = 24 * 3600;
constexpr std::size_t kMaxReasonCharacters = 256;

bool IsAdmin(const Account& account) { return account.status == AccountStatus::Admin; }

StaffAction ActionOf(const Account& staff, std::string action, const Account& target, std::string detail,
                     std::int64_t now) {
  return StaffAction{staff.id, staff.nick, std::move(action), target.id, std::move(detail), now};
}

}  // namespace

Account AccountService::RequireActingAccount(const Fields& f) {
  auto token = f.Find(protocol::kSessionField);
  if (!token || token->empty()) Refuse(texts::kBadSession);
  auto session = UseSession(*token);
  if (!session) Refuse(texts::kBadSession);
  auto acting = store_.FindById(session->account_id);
  if (!acting) Refuse(texts::kBadSession);
  return *acting;
}

Account AccountService::RequireStaffAccount(const Fields& f) {
  Account acting = RequireActingAccount(f);
  if (!IsStaff(acting.status)) Refuse(texts::kNotAllowed);
  return acting;
}

std::string AccountService::BanList(const Fields& f, const ScriptRequest& request) {
  const std::int64_t typ = f.Int("typ", kInt32Min, kInt32Max);
  if (typ == 0) {
    // The addresses of banned players are for staff. Anyone else sees only their own address,
    // which the game needs to tell a banned device, and no other.
    bool staff = false;
    if (auto token = f.Find(protocol::kSessionField); token && !token->empty()) {
      if (auto session = UseSession(*token)) {
        auto acting = store_.FindById(session->account_id);
        staff = acting && IsStaff(acting->status);
      }
    }
    const auto entries = store_.BanList();
    if (entries.empty()) return std::string(protocol::kMarkerEmpty);
    std::string reply(protocol::kMarkerResult);
    for (const BanEntry& e : entries) {
      reply.push_back(protocol::kLineSeparator);
      const bool shown = staff || (!e.ip.empty() && e.ip == request.peer_address);
      reply.append(protocol::JoinFields({e.login, e.reason, shown ? e.ip : std::string(), e.banned_by}));
    }
    return reply;
  }
  if (typ == 1) {
    return std::string(store_.IsBanned(f.Required("name")) ? protocol::kMarkerYes : texts::kNotBanned);
  }
  Refuse(std::string(texts::kUnknownOperation) + "typ " + std::to_string(typ));
}

std::string AccountService::Ban(const Fields& f) {
  const std::int64_t type = f.Int("type", kInt32Min, kInt32Max);
  if (type < 1 || type > 3) Refuse(std::string(texts::kUnknownOperation) + "type " + std::to_string(type));
  const std::string_view login = f.Required("name");
  // Every field is checked before anything is looked up, so that a refusal says nothing of the
  // accounts.
  std::string_view reason;
  std::int64_t status = 0;
  if (type == 1) {
    reason = f.Text("reason", kMaxReasonCharacters);
    f.Text("myIP", 64);
  }
  // "mBy" is parsed for older clients, never stored: the author is the service's to say.
  if (type == 1 || type == 2) f.Text("mBy", kMaxNameCharacters);
  if (type == 3) {
    status = f.Int("status", static_cast<std::int64_t>(AccountStatus::NormalUser),
                   static_cast<std::int64_t>(AccountStatus::Banned));
    if (f.Find("reason")) reason = f.Text("reason", kMaxReasonCharacters);
  }
  RequireSignature(f, protocol::TargetSignature(login, config_.secret_key));
  const Account acting = RequireActingAccount(f);
  const bool self = acting.login == login;
  // A self-ban is the one thing a player who is not staff may do here.
  if (!(type == 1 && self) && !IsStaff(acting.status)) Refuse(texts::kNotAllowed);
  auto target = self ? std::optional<Account>(acting) : store_.FindByLogin(login);
  if (!target) Refuse(texts::kNoSuchAccount);
  const std::int64_t now = config_.clock();

  if (type == 1) {
    if (self) {
      // The game's cheat detection bans its own account; the banned address is the one on file.
      store_.Ban(target->id, reason, target->ip, texts::kSelfBanAuthor, now);
      return std::string(protocol::kMarkerSuccess);
    }
    if (IsStaff(target->status) && !IsAdmin(acting)) Refuse(texts::kAdminsOnly);
    store_.Ban(target->id, reason, target->ip, acting.nick, now,
               ActionOf(acting, "ban", *target, std::string(reason), now));
    return std::string(protocol::kMarkerSuccess);
  }
  if (type == 2) {
    if (!store_.Unban(target->id, ActionOf(acting, "unban", *target, {}, now))) Refuse(texts::kAccountNotBanned);
    return std::string(protocol::kMarkerSuccess);
  }
  // A staff account changing its own status would let a Moderator crown himself, or the last
  // Admin lock everyone out.
  if (self) Refuse(texts::kOwnStatus);
  const auto next = static_cast<AccountStatus>(status);
  if ((IsStaff(next) || IsStaff(target->status)) && !IsAdmin(acting)) Refuse(texts::kAdminsOnly);
  const StaffAction record = ActionOf(acting, "status", *target, std::string(protocol::AccountStatusName(next)), now);
  if (next == AccountStatus::Banned) {
    // Banned through a status change is a ban like any other: a ban row, the sessions ended.
    store_.Ban(target->id, reason.empty() ? texts::kStatusBanReason : reason, target->ip, acting.nick, now, record);
  } else {
    store_.ChangeStatus(target->id, next, record);
  }
  return std::string(protocol::kMarkerUpdate);
}

std::string AccountService::RequestUser(const Fields& f) {
  const std::int64_t type = f.Int("type", kInt32Min, kInt32Max);
  if (type == 2) {
    const std::string_view login = f.Required("name");
    RequireStaffAccount(f);
    auto account = protocol::HasRecordSeparator(login) ? std::nullopt : store_.FindByLogin(login);
    if (!account) Refuse(texts::kNoSuchAccount);
    return protocol::JoinFields({std::string(protocol::kMarkerSuccess), account->login, std::to_string(account->kills),
                                 std::to_string(account->deaths), std::to_string(account->score), account->ip,
                                 std::to_string(static_cast<int>(account->status)), std::to_string(account->play_time),
                                 account->nick});
  }
  if (type == 3) {
    RequireStaffAccount(f);
    const ServiceFigures figures = store_.Figures(config_.clock() - kRecentPlayersWindow);
    return protocol::JoinFields({std::string(protocol::kMarkerInfo), std::to_string(figures.players),
                                 std::to_string(figures.recent_players), std::to_string(figures.banned),
                                 std::to_string(figures.play_time)});
  }
  Refuse(std::string(texts::kUnknownOperation) + "type " + std::to_string(type));
}

}  // namespace server
