#pragma once
// The sign-in scene: its controller zt_LoginPro (start-up handshake, sign-in, registration,
// password change and reset, guest entry, panels), the four forms that feed it, and the ban
// screen that guards the entry.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/login_user_info.h"
#include "platform/core/component.h"
#include "platform/core/multicast.h"
#include "platform/core/sequence.h"
#include "platform/ui/widgets.h"
#include "protocol/reply.h"

class zt_DataBase;
class zt_SignIn;

// The numeric refusals of the sign-in, registration and password flows, as the service sends them.
using LoginErrorCode = protocol::LoginErrorCode;

// The message of an error code; nothing for a code without one.
std::optional<std::string> LoginErrorMessage(int code);

class zt_LoginPro;

// The ban screen of the sign-in scene: the ban list fetched at start guards the device's address
// and, at sign-in, the account.
class zt_BanSystem : public platform::Component {
 public:
  struct BanUserInfo {
    std::string User;
    std::string Reason;
    std::string IP;
    std::string BannedBy;
  };

  platform::Ref<platform::GameObject> CheckingBanUI;
  platform::Ref<platform::GameObject> BannedUI;
  platform::Ref<platform::ui::Text> BannedText;
  std::vector<BanUserInfo> BanList;
  platform::Ref<zt_LoginPro> Login;

  void GetBanList();
  void Process() { GetBanList(); }
  void CheckBan();
  bool CheckBanAccount(const std::string& username);
  void OnBan(int index);
  // The banned screen for a ban the service named (the sign-in of a banned account).
  void ShowBan(const std::string& reason, const std::string& bannedBy);

  // Lines of a ban-list reply that are not four fields are skipped.
  static std::vector<BanUserInfo> ParseBanList(const std::string& reply);

 private:
  platform::Sequence GetBanListSequence();
};

class zt_LoginPro : public platform::Component {
 public:
  // Scene references.
  std::vector<platform::Ref<platform::GameObject>> Panels;
  platform::Ref<platform::GameObject> LoadingUI;
  std::string DataBasePrefab = "DataBase";
  platform::Ref<platform::GameObject> TermsAndConditions;
  platform::Ref<platform::ui::Button> AdminPanelButon;
  platform::Ref<platform::ui::Button> ClanButton;
  platform::Ref<platform::GameObject> OutdatedUI;
  platform::Ref<platform::ui::Animator> PanelAnim;
  platform::Ref<platform::ui::Text> LogText;
  platform::Ref<platform::ui::Text> LoginSuccessText;
  platform::Ref<platform::ui::CanvasGroup> FadeAlpha;
  platform::Ref<platform::ui::Button> GuestButton;
  platform::Multicast<> OnLogin;

  // Run-time state.
  bool isRequesting = false;
  platform::Ref<zt_DataBase> DataBase;
  bool isLogin = false;
  std::shared_ptr<LoginUserInfo> LocalUserInfo;
  platform::Ref<zt_BanSystem> Ban;
  platform::Ref<zt_SignIn> SignIn;

  void Login(const std::string& user, const std::string& pass);
  void SinUp(const std::string& user, const std::string& nick, const std::string& pass, const std::string& email);
  void ChangePassword(const std::string& pass, const std::string& newpass);
  void RequestNewPassword(const std::string& user, const std::string& email);
  // The service mailed the reset key; the player types it and it travels with the new password.
  void ResetPassword(const std::string& user, const std::string& pass, const std::string& key);
  void PlayAsGuest();
  void Continue();
  void LoadAdminPanel();
  void LoadClanMenu();
  void ChangePanel(int id);
  void ShowTerms(bool active);
  void SetLogText(const std::string& text);
  void ErrorType(const std::string& error);

  // The reset key is made and mailed by the service now; the client keeps none.
  const std::string& GetKey() const { return lastKey; }
  const std::string& CurrentIp() const { return currentIP; }
  static std::string Md5Sum(std::string_view text);

  // The panel shown, -1 while none is.
  int CurrentPanel() const;
  bool isHandshakeDone() const { return handshakeDone_; }
  bool isFading() const { return fading_; }

  void Awake() override;
  void Start() override;

 private:
  friend class zt_RequestGuard;
  void ShowPanelNow(int id);
  bool BeginRequest();
  platform::Sequence Handshake();
  platform::Sequence LoginSequence(std::string user, std::string pass);
  platform::Sequence SignUpSequence(std::string user, std::string nick, std::string pass, std::string email);
  platform::Sequence ChangePasswordSequence(std::string pass, std::string newpass);
  platform::Sequence RequestNewPasswordSequence(std::string user, std::string email);
  platform::Sequence ResetPasswordSequence(std::string user, std::string pass, std::string key);
  platform::Sequence ChangePanelSequence(int id);
  platform::Sequence FadeAndLoad(std::string scene);

  std::string lastKey;
  std::string currentIP;
  bool handshakeDone_ = false;
  bool fading_ = false;
  platform::SequenceHandle panelSwitch_;
};

// The sign-in form.
class zt_SignIn : public platform::Component {
 public:
  static constexpr const char* REMEMBER_KEY = "login.remember.bool";

  platform::Ref<platform::ui::InputField> UserNameInput;
  platform::Ref<platform::ui::InputField> PasswordInput;
  platform::Ref<platform::ui::Text> KillStatic;
  platform::Ref<platform::ui::Text> Deathstatic;
  platform::Ref<platform::ui::Text> ScoreStatic;
  platform::Ref<platform::ui::Text> PlayTimeStatic;
  platform::Ref<platform::ui::Text> CoinsText;
  platform::Ref<platform::ui::Text> ClanNameText;
  platform::Ref<platform::ui::Toggle> RememberToggle;
  platform::Ref<zt_LoginPro> Login;

  void SignIn();
  void OnLogin(const LoginUserInfo& info);

  void Awake() override;
  void OnDisable() override;
};

// The registration form.
class zt_SignUp : public platform::Component {
 public:
  int MaxNameLenght = 15;
  platform::Ref<platform::ui::InputField> UserNameInput;
  platform::Ref<platform::ui::InputField> NickNameInput;
  platform::Ref<platform::ui::InputField> EmailInput;
  platform::Ref<platform::ui::InputField> PasswordInput;
  platform::Ref<platform::ui::InputField> RePasswordInput;
  platform::Ref<zt_LoginPro> Login;

  void SignUp();

  void Awake() override;
  void OnEnable() override;
  void Update() override;
};

// The password change form of the sign-in scene.
class zt_ChangePassword : public platform::Component {
 public:
  platform::Ref<platform::ui::InputField> CurrentPassInput;
  platform::Ref<platform::ui::InputField> NewPassInput;
  platform::Ref<platform::ui::InputField> ReNewPassInput;
  platform::Ref<zt_LoginPro> Login;

  void ResetPassword();
  void Open();
};

// The two-step password reset form.
class zt_ResetPassword : public platform::Component {
 public:
  platform::Ref<platform::ui::InputField> UsernameInput;
  platform::Ref<platform::ui::InputField> EmailInput;
  platform::Ref<platform::ui::InputField> KeyInput;
  platform::Ref<platform::ui::InputField> NewPassInput;
  platform::Ref<platform::ui::InputField> ReNewPassInput;
  platform::Ref<zt_LoginPro> Login;
  std::string user;

  void SendEmail();
  void ChangePassword();
};
