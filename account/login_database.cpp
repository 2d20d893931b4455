/*
 * Loads and caches the account service's settings for the running device and builds the script
 * addresses from them. Instance() reads the asset on first use and applies a host override if one
 * was set, before or after the load. GetUrl joins the host path with a script name, and
 * ReadSettings fills the fields and then rejects values the account rules cannot work with.
 */
#include "account/login_database.h"

#include <optional>
#include <regex>

#include "platform/core/device.h"
#include "platform/text/format_text.h"
#include "protocol/validation.h"

namespace {

// The override lives beside the cached settings rather than in them, so it survives Unload and is
// applied again by the next load.
struct LoginDataBaseState {
  std::shared_ptr<zt_LoginProDataBase> instance;
  bool loadFailed = false;
  std::optional<std::string> hostOverride;
};

LoginDataBaseState& State() { return platform::Device::Current().State<LoginDataBaseState>(); }

// Scheme, "://", and a host: what a request can actually be sent to.
bool IsWellFormedAbsoluteUri(const std::string& url) {
  // Needs at least one host character after "://" and allows no white space anywhere. A bare
  // script name such as "zt_Login.php", which an empty host path produces, does not match. Being
  // static, the pattern is compiled once.
  static const std::regex kAbsolute(R"(^[A-Za-z][A-Za-z0-9+.\-]*://[^\s/?#]+[^\s]*$)");
  return std::regex_match(url, kAbsolute);
}

}  // namespace

const zt_LoginProDataBase* zt_LoginProDataBase::Instance() {
  LoginDataBaseState& state = State();
  if (!state.instance && !state.loadFailed) {
    auto asset = platform::Device::Current().resources().Load<zt_LoginProDataBase>(kResourceName);
    if (!asset) {
      // Asked again on every access would repeat the same error line each frame.
      state.loadFailed = true;
      return nullptr;
    }
    // The settings are copied, so the override below changes this copy and not the loaded asset.
    state.instance = std::make_shared<zt_LoginProDataBase>(*asset);
    if (state.hostOverride) state.instance->PhpHostPath = *state.hostOverride;
  }
  return state.instance.get();
}

void zt_LoginProDataBase::OverrideHostPath(std::string hostPath) {
  LoginDataBaseState& state = State();
  // The override takes a copy first, because the next line moves the string away.
  state.hostOverride = hostPath;
  if (state.instance) state.instance->PhpHostPath = std::move(hostPath);
}

void zt_LoginProDataBase::Unload() {
  LoginDataBaseState& state = State();
  // Pointers returned earlier by Instance() must not be used after this, since the cache owns the
  // object. Clearing loadFailed lets a load that failed before be tried again.
  state.instance.reset();
  state.loadFailed = false;
  platform::Device::Current().resources().Forget(kResourceName);
}

std::string zt_LoginProDataBase::GetUrl(URLType type) const {
  const std::string* script = nullptr;
  switch (type) {
    case URLType::Login: script = &LoginPhp; break;
    case URLType::Register: script = &RegisterPhp; break;
    case URLType::DataBase: script = &DataBasePhp; break;
    case URLType::Ranking: script = &RankingPhp; break;
    case URLType::Init: script = &InitPhp; break;
    case URLType::BanList: script = &BanListPhp; break;
    case URLType::Ban: script = &BanPhp; break;
    case URLType::ResetPassword: script = &ResetPassword; break;
    case URLType::ChangePassword: script = &ChangePassword; break;
    case URLType::RequestUser: script = &RequestUser; break;
    case URLType::Support: script = &SupportPhp; break;
    case URLType::Creator: script = &DataBaseCreator; break;
    case URLType::Clans: script = &ClanPhp; break;
    case URLType::Shop: script = &ShopPhp; break;
  }
  // No separator is inserted, so the host path has to end with its own slash: a path ending in
  // "/api/" and the script "zt_Login" end in "/api/zt_Login.php". A type outside the enum asks for
  // "None.php".
  const std::string url = platform::Format("{0}{1}.php", PhpHostPath, script ? *script : std::string("None"));
  // A malformed address is logged but still returned, so the caller's request goes on and has to
  // handle its own failure.
  if (!IsWellFormedAbsoluteUri(url)) {
    if (auto* device = platform::Device::TryCurrent())
      device->log().Error("URL is not well formed, please check if your php script have the same name and have assign the host path.");
  }
  return url;
}

bool zt_LoginProDataBase::FilterName(std::string_view userName) const {
  // Tests the word list alone; whether names are filtered at all is the separate FilterUserNames
  // setting, which is not consulted here.
  return protocol::ContainsFilteredWord(userName, UserNameFilters);
}

void zt_LoginProDataBase::ReadSettings(platform::SettingsReader& r, zt_LoginProDataBase& d) {
  r.Optional("PhpHostPath", d.PhpHostPath);
  r.Required("SecretKey", d.SecretKey);
  r.Optional("OnLoginLoadLevel", d.OnLoginLoadLevel);
  r.Optional("CheckGameVersion", d.CheckGameVersion);
  r.Optional("AutomaticallyLoadScene", d.AutomaticallyLoadScene);
  r.Optional("DetectBan", d.DetectBan);
  r.Optional("RequiredEmailVerification", d.RequiredEmailVerification);
  r.Optional("CanRegisterSameEmail", d.CanRegisterSameEmail);
  r.Optional("BanComprobationInMid", d.BanComprobationInMid);
  r.Optional("PlayerCanChangeNick", d.PlayerCanChangeNick);
  r.Optional("ForceLoginScene", d.ForceLoginScene);
  r.Optional("MinPasswordLenght", d.MinPasswordLenght);
  r.Optional("CheckBanEach", d.CheckBanEach);
  r.Optional("FilterUserNames", d.FilterUserNames);
  r.Optional("CreateClanPrice", d.CreateClanPrice);
  r.Optional("DeleteEmptyClans", d.DeleteEmptyClans);
  r.Optional("LoginPhp", d.LoginPhp);
  r.Optional("RegisterPhp", d.RegisterPhp);
  r.Optional("DataBasePhp", d.DataBasePhp);
  r.Optional("RankingPhp", d.RankingPhp);
  r.Optional("InitPhp", d.InitPhp);
  r.Optional("BanListPhp", d.BanListPhp);
  r.Optional("BanPhp", d.BanPhp);
  r.Optional("ResetPassword", d.ResetPassword);
  r.Optional("ChangePassword", d.ChangePassword);
  r.Optional("RequestUser", d.RequestUser);
  r.Optional("SupportPhp", d.SupportPhp);
  r.Optional("DataBaseCreator", d.DataBaseCreator);
  r.Optional("ClanPhp", d.ClanPhp);
  r.Optional("ShopPhp", d.ShopPhp);
  r.Optional("UserNameFilters", d.UserNameFilters);
  if (d.SecretKey.empty()) r.Fail("SecretKey", "must not be empty: the service checks every signature with it");
  // These checks run after the fields are read, so they apply to defaults as well as to values
  // from the file. A minimum length of 0 is refused and 1 is accepted.
  if (d.MinPasswordLenght < 1) r.Fail("MinPasswordLenght", "must be at least 1, found " + std::to_string(d.MinPasswordLenght));
  if (d.CheckBanEach < 1) r.Fail("CheckBanEach", "must be at least 1 second, found " + std::to_string(d.CheckBanEach));
}
