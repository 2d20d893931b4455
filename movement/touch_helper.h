#pragma once
// The hub of the touch interface on the local player's phone: which finger is the free one that
// turns the view, which fingers rest on controls, and the button presses turned into callback
// lists that the gun, the first-person controller, the air-drop caller, the in-match menu, the
// chat and the voice component subscribe to. The lists are the device's "static" state, so a
// listener can subscribe before the interface exists.
#include <vector>

#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"
#include "runtime/managed_behaviour.h"

namespace platform {
class Device;
class GameObject;
}  // namespace platform

class zt_TouchHelper : public zt_ManagedBehaviour, public zt_ManagedUpdate {
 public:
  // The per-device "static" side.
  struct Statics {
    int m_Touch = -1;             // the chosen free finger, -1 for none
    std::vector<int> m_Touches;   // reused by every query
    platform::Multicast<> OnFireClick;
    platform::Multicast<> OnReload;
    platform::Multicast<> OnKit;
    platform::Multicast<> OnPause;
    platform::Multicast<bool> OnTransmit;
    // The in-match chat's open/close toggle.
    platform::Multicast<> OnChatToggle;
    // Changes of the held fire button and of the aim toggle, for the gun that holds them as
    // commands rather than polling this helper.
    platform::Multicast<bool> OnFireDownChanged;
    platform::Multicast<bool> OnAimChanged;
    platform::Ref<zt_TouchHelper> instance;
  };
  static Statics& statics();
  static Statics& statics(platform::Device& device);

  static zt_TouchHelper* Instance();

  // Crouch and jump go straight to the movement input record, where the controller listens.
  static platform::Multicast<>& OnCrouch();
  static platform::Multicast<>& OnJump();

  platform::Ref<platform::GameObject> PushToTalkButton;
  platform::Ref<platform::GameObject> m_Canvas;
  std::vector<int> ActiveIgnoreTouches;

  bool FireDown() const { return fireDown_; }
  void SetFireDown(bool down);
  bool isAim() const { return isAim_; }

  void OnFireClicked();
  void OnReloadClicked();
  void OnCrouchClicked();
  void OnJumpClicked();
  void OnKitClicked();
  void OnPauseClick();
  void EnableMicro(bool on);
  void OnChat();
  void SetAim();
  void OnPushToTalkChange(bool active);
  bool canvasShown() const { return canvasShown_; }

  static int GetUsableTouch();

  void Awake() override;
  void OnDestroy() override;
  platform::UpdatePhase Phase() const override { return platform::UpdatePhase::Input; }
  void OnUpdate() override;

 private:
  static bool Chatting();
  void ShowCanvas(bool shown);

  bool fireDown_ = false;
  bool isAim_ = false;
  bool canvasShown_ = true;
  platform::Subscription spawn_;
};
