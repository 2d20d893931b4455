/*
 * Turns a split sign-in reply into the account record and turns parts of that record back into
 * text for requests. Parsing checks everything first and only then fills the members, handing the
 * friend line to the same splitter that other callers can use. Match results are added to the
 * totals in memory, and the form then carries those totals, so SetNewData has to run before
 * AddData.
 */
#include "account/login_user_info.h"

#include <limits>

#include "protocol/reply.h"
#include "protocol/validation.h"

namespace proto = protocol;

bool LoginUserInfo::ParseFullData(const std::vector<std::string>& data) {
  for (const std::string& field : data)
    if (field.find('\n') != std::string::npos || field.find('\r') != std::string::npos) return false;
  auto record = proto::ParseSignInReply(proto::JoinFields(data));
  if (!record || record->session.empty()) return false;
  // Keeps the cast to int below from changing the value.
  if (record->id > std::numeric_limits<int>::max()) return false;
  zt_ClanInfo clan;
  if (!clan.GetSplitInfo(data)) return false;

  // Any new check belongs above this first assignment, or a refused reply would leave the record
  // half filled.
  LoginName = record->login_name;
  NickName = record->nick_name;
  Kills = record->kills;
  Deaths = record->deaths;
  Score = record->score;
  PlayTime = record->play_time;
  UserStatus = static_cast<Status>(static_cast<int>(record->status));
  ID = static_cast<int>(record->id);
  // An empty friends field leaves an earlier FriendList in place.
  SetFriends(record->friends);
  Coins = record->coins;
  SavedIP = record->saved_ip;
  ShopData = std::make_shared<zt_ShopUserData>();
  ShopData->SetPurchases(record->purchases);
  Session = record->session;
  return true;
}

void LoginUserInfo::SetFriends(std::string_view line) {
  if (line.empty()) return;
  FriendList.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = line.find('/', start);
    // "a//b" gives "a", "" and "b"; a trailing slash adds one last empty name.
    FriendList.emplace_back(line.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
}

std::string LoginUserInfo::FriendLine() const {
  std::string line;
  for (std::size_t i = 0; i < FriendList.size(); ++i) {
    if (i > 0) line.push_back('/');
    line += FriendList[i];
  }
  return line;
}

void LoginUserInfo::SetNewData(int score, int kills, int deaths) {
  Score += score;
  Kills += kills;
  Deaths += deaths;
}

proto::Form LoginUserInfo::AddData(proto::Form form) const {
  form.push_back({"kills", std::to_string(Kills)});
  form.push_back({"deaths", std::to_string(Deaths)});
  form.push_back({"score", std::to_string(Score)});
  return form;
}

std::string_view StatusName(LoginUserInfo::Status status) {
  // Converts by number, so both enums must keep matching values.
  return proto::AccountStatusName(static_cast<proto::AccountStatus>(static_cast<int>(status)));
}
