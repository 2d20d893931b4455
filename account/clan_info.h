#pragma once
// zt_ClanInfo: a clan as the client keeps it. The signed-in record holds one (the account's own
// clan, from fields 12 and 13 of the sign-in reply); the clan scene keeps the own clan's full data
// and the clans it shows. The record sits with the account, below the clan scene, because the
// account record holds it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/sequence.h"
#include "protocol/clan_format.h"

enum class ClanMemberRole : int { Member = 0, Officer = 1, Commander = 2, Leader = 3 };

// "MEMBER", "OFFICER", "COMMANDER", "LEADER".
std::string_view ClanRoleName(ClanMemberRole role);

class zt_ClanInfo {
 public:
  static constexpr int kMaxMembers = protocol::kClanMemberLimit;

  struct ClanMember {
    int ID = 0;
    std::string Name;  // empty until the member names have been fetched
    ClanMemberRole Role = ClanMemberRole::Member;

    // "{0} <size=9><b>[{1}]</b></size>" with the name and the role in capitals.
    std::string GetNameWithRole() const;
  };

  int ID = -1;
  std::string Name;
  int Score = 0;
  std::string Date;
  std::string Description;
  bool AllCanInvite = true;
  bool isPublic = true;
  std::vector<ClanMember> Members;
  std::string SourceMembers;
  std::vector<int> ClanJoinRequests;
  bool haveClan = false;
  std::vector<int> MyInvitations;

  int MembersCount() const { return static_cast<int>(Members.size()); }
  bool isFull() const { return MembersCount() >= kMaxMembers; }

  // Reads fields 12 (clan ID, -1 for none) and 13 (inviting clans, "," after each) of the sign-in
  // reply record. False, with nothing changed, when either is malformed or missing.
  bool GetSplitInfo(const std::vector<std::string>& data);
  // Fills Name and Members from the service (type 4); nothing for a record without clan.
  platform::Sequence GetClanBasicInfo();

  void DecompileMembers(std::string_view line);
  void DecompileSettings(std::string_view line);
  std::string SettingsText() const;
  // The member list as the service writes it.
  std::vector<protocol::ClanMemberEntry> MemberEntries() const;
  // Gives each member the nick of its entry in a member-names reply ("12|alice-40|bob").
  void ApplyMemberNames(std::string_view reply);

  // The signed-in player's rank: Member when the list does not hold the account.
  ClanMemberRole PlayerRole() const;
  // The rank of the account `accountId` in this clan, Member when it is not in the list.
  ClanMemberRole RoleOf(int accountId) const;
  // The first member whose role is Leader; nothing when there is none.
  std::optional<ClanMember> Leader() const;
  const ClanMember* FindMember(int accountId) const;
};

// The rank rules of the clan scene (the service holds them too and is the authority).
namespace zt_ClanRanks {
bool CanSeeControls(ClanMemberRole own, ClanMemberRole member);
bool CanKick(ClanMemberRole own, ClanMemberRole member);
bool CanDemote(ClanMemberRole own, ClanMemberRole member);
bool CanPromote(ClanMemberRole own, ClanMemberRole member);
bool CanAnswerRequests(ClanMemberRole own);
bool CanEdit(ClanMemberRole own);
bool CanLeave(ClanMemberRole own, int membersCount);
}  // namespace zt_ClanRanks
