#pragma once
// The administration scene "AdminPanel": zt_BanManagerPro looks up an account, bans it with a
// reason, lifts a ban or changes its status; zt_DataBaseStatictics shows the service's figures.
// Every request carries the signed-in staff account's session: the service decides, the scene
// only offers.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "account/login_database.h"
#include "account/login_user_info.h"
#include "platform/core/component.h"
#include "platform/core/object_ref.h"
#include "platform/ui/widgets.h"

class zt_BanManagerPro : public platform::Component {
 public:
  platform::Ref<platform::ui::InputField> SearchInput;
  platform::Ref<platform::ui::InputField> ReasonText;
  platform::Ref<platform::ui::Text> UserNameText;
  platform::Ref<platform::ui::Text> KillsText;
  platform::Ref<platform::ui::Text> ScoreText;
  platform::Ref<platform::ui::Text> DeathsText;
  platform::Ref<platform::ui::Text> PlayTimeText;
  platform::Ref<platform::ui::Text> IPText;
  platform::Ref<platform::ui::Text> StatusText;
  platform::Ref<platform::ui::Text> LogText;
  // [0] and [1]: the ban controls; [2]: the unban control.
  std::vector<platform::Ref<platform::GameObject>> BanUI;
  // One per status value, in value order.
  std::vector<platform::Ref<platform::ui::Button>> StatusButtons;
  platform::Ref<platform::GameObject> LoadingUI;
  const zt_LoginProDataBase* DataBase = nullptr;
  std::shared_ptr<LoginUserInfo> CurrentUser;
  bool isRequesting = false;

  void Search();
  void Ban();
  void UnBan();
  void ChangeStatus(int newstatus);
  void ShowUserInfo(const LoginUserInfo& info);
  void LoadLevel(const std::string& scene);
  static std::string Md5Sum(std::string_view text);

  // The look-up reply "success|login|kills|deaths|score|address|status|playtime|nick"; nothing
  // for a reply of another shape.
  static std::shared_ptr<LoginUserInfo> ParseUser(const std::string& reply);

  void Awake() override;
  void Start() override;

 private:
  void SetLog(const std::string& text);
  void SetLoading(bool on);
  void ShowBanControls(bool banned);
  void EnableStatusButtons(int current);
  // The staff account's session; empty without a signed-in account.
  static std::string Session();
};

class zt_DataBaseStatictics : public platform::Component {
 public:
  platform::Ref<platform::ui::Text> PlayersCountText;
  platform::Ref<platform::ui::Text> LastPlayersCountText;
  platform::Ref<platform::ui::Text> BanPlayersCountText;
  platform::Ref<platform::ui::Text> GamePlayTimeText;

  void Start() override;
};
