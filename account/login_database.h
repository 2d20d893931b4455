#pragma once
// zt_LoginProDataBase: the settings of the account web service ("LoginDataBasePro" in data/):
// where the scripts are, the key shared with the service, and the account rules.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/settings_reader.h"

class zt_LoginProDataBase {
 public:
  static constexpr std::string_view kResourceType = "LoginDataBasePro";
  static constexpr const char* kResourceName = "LoginDataBasePro";

  enum class URLType : int {
    Login = 0,
    Register = 1,
    DataBase = 2,
    Ranking = 3,
    Init = 4,
    BanList = 5,
    Ban = 6,
    ResetPassword = 7,
    ChangePassword = 8,
    RequestUser = 9,
    Support = 10,
    Creator = 11,
    Clans = 12,
    Shop = 13,
  };

  std::string PhpHostPath;
  std::string SecretKey = "000000";
  std::string OnLoginLoadLevel = "NextLevelName";
  bool CheckGameVersion = true;
  bool AutomaticallyLoadScene = false;
  bool DetectBan = true;
  bool RequiredEmailVerification = true;
  bool CanRegisterSameEmail = false;
  bool BanComprobationInMid = true;
  bool PlayerCanChangeNick = true;
  bool ForceLoginScene = true;
  int MinPasswordLenght = 5;
  int CheckBanEach = 10;
  bool FilterUserNames = true;
  int CreateClanPrice = 1500;
  bool DeleteEmptyClans = true;
  std::string LoginPhp = "zt_Login";
  std::string RegisterPhp = "zt_Register";
  std::string DataBasePhp = "zt_DataBase";
  std::string RankingPhp = "zt_Ranking";
  std::string InitPhp = "zt_Init";
  std::string BanListPhp = "zt_BanList";
  std::string BanPhp = "zt_Ban";
  std::string ResetPassword = "zt_ResetPassword";
  std::string ChangePassword = "zt_ChangePassword";
  std::string RequestUser = "zt_RequestUser";
  std::string SupportPhp = "zt_Support";
  std::string DataBaseCreator = "zt_DatabaseCreator";
  std::string ClanPhp = "zt_Clan";
  std::string ShopPhp = "zt_Shop";
  std::vector<std::string> UserNameFilters;

  // The running device's settings, loaded on first access and cached; null when the asset is
  // missing or invalid (the log says why), and every request-starting operation then does nothing.
  static const zt_LoginProDataBase* Instance();

  // Points the running device at another service (a test server, a studio's own host) without
  // touching the designer's file. Applies to the cached settings at once and to any later load.
  static void OverrideHostPath(std::string hostPath);
  // Forgets the cached settings, so the next Instance() reads the file again.
  static void Unload();

  std::string GetUrl(URLType type) const;
  int CanRegisterSameEmailInt() const { return CanRegisterSameEmail ? 1 : 0; }
  // The value sent as "emailVerification": 1 when verification is not required.
  int RequiereVerification() const { return RequiredEmailVerification ? 0 : 1; }
  // True when the name contains a filtered word, whatever the case.
  bool FilterName(std::string_view userName) const;

  static void ReadSettings(platform::SettingsReader& reader, zt_LoginProDataBase& data);
};

using URLType = zt_LoginProDataBase::URLType;
