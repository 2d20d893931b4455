#include "account/clan_info.h"

#include <limits>

#include "account/login_database.h"
#include "account/user_database.h"
#include "account/web_request.h"
#include "platform/core/device.h"
#include "platform/text/format_text.h"
#include "protocol/reply.h"
#include "protocol/validation.h"

namespace proto = protocol;

namespace {
platform::Log& Log() { return platform::Device::Current().log(); }
constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
}  // namespace

std::string_view ClanRoleName(ClanMemberRole role) {
  switch (role) {
    case ClanMemberRole::Member: return "MEMBER";
    case ClanMemberRole::Officer: return "OFFICER";
    case ClanMemberRole::Commander: return "COMMANDER";
    case ClanMemberRole::Leader: return "LEADER";
  }
  return "MEMBER";
}

std::string zt_ClanInfo::ClanMember::GetNameWithRole() const {
  return platform::Format("{0} <size=9><b>[{1}]</b></size>", Name, std::string(ClanRoleName(Role)));
}

bool zt_ClanInfo::GetSplitInfo(const std::vector<std::string>& data) {
  constexpr auto kClan = static_cast<std::size_t>(proto::SignInField::ClanId);
  constexpr auto kInvites = static_cast<std::size_t>(proto::SignInField::ClanInvitations);
  if (data.size() <= kInvites) return false;
  const auto id = proto::ParseStrictInt(data[kClan], -1, kIntMax);
  const auto invites = proto::ParseIdList(data[kInvites]);
  if (!id || !invites) return false;
  // Everything is parsed into locals first, so a bad invitation leaves the record as it was.
  std::vector<int> list;
  for (std::int64_t clan : *invites) {
    if (clan < 0 || clan > kIntMax) return false;
    list.push_back(static_cast<int>(clan));
  }
  ID = static_cast<int>(*id);
  haveClan = ID != -1;
  MyInvitations = std::move(list);
  return true;
}

platform::Sequence zt_ClanInfo::GetClanBasicInfo() {
  const zt_LoginProDataBase* settings = zt_LoginProDataBase::Instance();
  if (ID == -1 || !settings) co_return;
  auto call = zt_Web::Post(settings->GetUrl(URLType::Clans), proto::clan_forms::BasicInfo(ID, settings->SecretKey));
  // The condition holds its own copy of the call handle, as it is tested again after this
  // coroutine has been suspended.
  auto done = [call] { return call->isDone; };
  co_await platform::WaitUntil(done);
  if (!call->result.Ok()) {
    Log().Error("Error: " + call->result.error);
    co_return;
  }
  const std::string& reply = call->result.body;
  // Without a line break find gives npos, and substr then takes the whole reply.
  const auto fields = proto::SplitFields(std::string_view(reply).substr(0, reply.find('\n')));
  if (fields.size() < 3 || fields[0] != proto::kMarkerYes) {
    Log().Warning(reply);
    co_return;
  }
  Name = fields[1];
  SourceMembers = fields[2];
  DecompileMembers(fields[2]);
}

void zt_ClanInfo::DecompileMembers(std::string_view line) {
  SourceMembers = std::string(line);
  Members.clear();
  for (const proto::ClanMemberEntry& e : proto::ParseMemberListLenient(line)) {
    // An ID above the int range is skipped, because the cast below would turn it into another
    // account's number.
    if (e.id > kIntMax) continue;
    Members.push_back({static_cast<int>(e.id), std::string(), static_cast<ClanMemberRole>(static_cast<int>(e.role))});
  }
}

void zt_ClanInfo::DecompileSettings(std::string_view line) {
  const proto::ClanSettings s = proto::ParseClanSettingsLenient(line);
  AllCanInvite = s.allCanInvite;
  isPublic = s.isPublic;
}

std::string zt_ClanInfo::SettingsText() const { return proto::FormatClanSettings({AllCanInvite, isPublic}); }

std::vector<proto::ClanMemberEntry> zt_ClanInfo::MemberEntries() const {
  std::vector<proto::ClanMemberEntry> entries;
  for (const ClanMember& m : Members) entries.push_back({m.ID, static_cast<proto::ClanRole>(static_cast<int>(m.Role))});
  return entries;
}

// For "12|alice-40|bob" the first dash is at 8, so the entry is "12|alice" and the next search
// starts at 9. Entries without a bar or with a malformed ID are passed over, and those members
// keep the name they had.
void zt_ClanInfo::ApplyMemberNames(std::string_view reply) {
  std::size_t start = 0;
  while (start <= reply.size()) {
    const std::size_t dash = reply.find('-', start);
    const std::string_view entry = reply.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
    const std::size_t bar = entry.find('|');
    if (bar != std::string_view::npos) {
      if (auto id = proto::ParseStrictInt(entry.substr(0, bar), 0, kIntMax)) {
        for (ClanMember& m : Members)
          if (m.ID == *id) m.Name = std::string(entry.substr(bar + 1));
      }
    }
    // The last entry has to end the loop here: npos + 1 wraps to 0 and the scan would start over.
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
}

// The pointer leads into Members and is valid until that list is next changed.
const zt_ClanInfo::ClanMember* zt_ClanInfo::FindMember(int accountId) const {
  for (const ClanMember& m : Members)
    if (m.ID == accountId) return &m;
  return nullptr;
}

ClanMemberRole zt_ClanInfo::RoleOf(int accountId) const {
  const ClanMember* m = FindMember(accountId);
  return m ? m->Role : ClanMemberRole::Member;
}

ClanMemberRole zt_ClanInfo::PlayerRole() const {
  const zt_DataBase* db = zt_DataBase::Instance();
  if (!db || !db->LocalUser) return ClanMemberRole::Member;
  return RoleOf(db->LocalUser->ID);
}

std::optional<zt_ClanInfo::ClanMember> zt_ClanInfo::Leader() const {
  for (const ClanMember& m : Members)
    if (m.Role == ClanMemberRole::Leader) return m;
  return std::nullopt;
}

namespace zt_ClanRanks {
namespace {
int N(ClanMemberRole r) { return static_cast<int>(r); }
}  // namespace
bool CanSeeControls(ClanMemberRole own, ClanMemberRole member) { return N(own) > 0 && N(own) > N(member); }
bool CanKick(ClanMemberRole own, ClanMemberRole member) { return CanSeeControls(own, member); }
bool CanDemote(ClanMemberRole own, ClanMemberRole member) { return CanSeeControls(own, member) && N(member) > 0; }
// The member's new rank must stay below the player's own. A Commander (2) can raise a Member (2 >=
// 0 + 2) but not an Officer (2 < 1 + 2).
bool CanPromote(ClanMemberRole own, ClanMemberRole member) { return CanSeeControls(own, member) && N(own) >= N(member) + 2; }
bool CanAnswerRequests(ClanMemberRole own) { return N(own) > 0; }
bool CanEdit(ClanMemberRole own) { return own == ClanMemberRole::Commander || own == ClanMemberRole::Leader; }
// A Leader can go only with fewer than two members listed, so the others are not left without one.
bool CanLeave(ClanMemberRole own, int membersCount) { return own != ClanMemberRole::Leader || membersCount < 2; }
}  // namespace zt_ClanRanks
