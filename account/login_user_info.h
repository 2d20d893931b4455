#pragma once
// LoginUserInfo: the signed-in account as the service reported it at sign-in, kept up to date by
// the saves of the user-data service.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/clan_info.h"
#include "account/shop_user_data.h"
#include "protocol/requests.h"


class LoginUserInfo {
 public:
  enum class Status : int { NormalUser = 0, Admin = 1, Moderator = 2, Banned = 3 };

  std::string LoginName;
  std::string NickName;
  int Kills = 0;
  int Deaths = 0;
  int Score = 0;
  int Coins = 0;
  int PlayTime = 0;
  std::string IP;
  std::string SavedIP;
  int ID = 0;
  std::vector<std::string> FriendList;
  // The service's revision of FriendList; -1 until an answer to a friend change named one.
  long long FriendsRevision = -1;
  Status UserStatus = Status::NormalUser;
  std::shared_ptr<zt_ClanInfo> Clan;
  std::shared_ptr<zt_ShopUserData> ShopData;
  // The service's proof that this device signed in as this account (field 15); every request
  // that changes the account carries it. Never written to the log.
  std::string Session;

  // Fills the record from the sign-in reply split on "|". Strict: the "success" marker in field
  // 0, every field present (the session included) and a decimal number in every numeric field;
  // a malformed reply leaves the record as it was and returns false.
  bool ParseFullData(const std::vector<std::string>& data);

  // Replaces the friend list with the names of `line` split on "/", empty names included; an
  // empty line keeps the list.
  void SetFriends(std::string_view line);
  std::string FriendLine() const;

  // Adds a match's values to the totals.
  void SetNewData(int score, int kills, int deaths);
  // Appends "kills", "deaths" and "score" (the totals) to a form.
  protocol::Form AddData(protocol::Form form) const;

  bool IsStaff() const { return UserStatus == Status::Admin || UserStatus == Status::Moderator; }
};

std::string_view StatusName(LoginUserInfo::Status status);
