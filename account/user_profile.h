#pragma once
// zt_UserProfile: the lobby's profile window. Shows the signed-in record and changes its nick name
// and password through the account web service.
#include <string>

#include "account/login_user_info.h"
#include "platform/core/component.h"
#include "platform/core/multicast.h"
#include "platform/ui/widgets.h"

class zt_UserProfile : public platform::Component {
 public:
  static zt_UserProfile* Instance();

  platform::Ref<platform::ui::Text> ProfileNameText;
  platform::Ref<platform::ui::Text> NameText;
  platform::Ref<platform::ui::Text> ScoreText;
  platform::Ref<platform::ui::Text> KillsText;
  platform::Ref<platform::ui::Text> DeathsText;
  platform::Ref<platform::ui::Text> CoinsText;
  platform::Ref<platform::ui::Text> BarCoinsText;
  platform::Ref<platform::ui::Text> PlayTimeText;
  platform::Ref<platform::ui::Text> ClanText;
  platform::Ref<platform::ui::Text> LogText;
  // Nick change: the current password and the new nick.
  platform::Ref<platform::ui::InputField> NickPasswordInput;
  platform::Ref<platform::ui::InputField> NewNickInput;
  // Password change: current, new, repeated.
  platform::Ref<platform::ui::InputField> CurrentPassInput;
  platform::Ref<platform::ui::InputField> NewPassInput;
  platform::Ref<platform::ui::InputField> RePassInput;
  platform::Ref<platform::ui::Button> ChangeNameButton;
  platform::Ref<platform::GameObject> SuccessWindow;
  platform::Ref<platform::GameObject> SettingsWindow;
  platform::Ref<platform::GameObject> ProfileWindow;

  void OnLogin();
  void ChangeName();
  void ChangePass();
  void OnSettings();
  void OnProfile();
  // Shows a message and clears it 5 seconds later.
  void SetLog(const std::string& text);
  void CleanLog();

  bool isChangingName() const { return changingName_; }
  bool isChangingPass() const { return changingPass_; }

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  platform::Subscription updates_;
  bool changingName_ = false;
  bool changingPass_ = false;
};
