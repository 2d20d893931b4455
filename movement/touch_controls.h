#pragma once
// The touch interface of a match scene on a phone: the canvas with the stick, the buttons, the
// free-finger touch pad and the helper, built from a layout; and the map and character parts that
// build it into every map on a phone and give every character its view turn and gun link.
//
// Driving it as a person would (all through platform::Input, positions from zt_TouchLayout::Of):
//   stick    BeginTouch(f, layout.Center(Stick)), MoveTouch(f, layout.StickPoint({x, y})), EndTouch(f)
//   look     BeginTouch(f, layout.LookPoint()), then MoveTouch(f, ...) a little every frame
//   fire     BeginTouch(f, layout.Center(Fire)) holds the trigger until EndTouch(f)
//   buttons  a tap (BeginTouch + EndTouch over the button) on Aim (toggles), Reload, Crouch, Jump,
//            PreviousWeapon, NextWeapon, Kit, Pause, Chat; PushToTalk transmits while held
// The controls show from the local player's first spawn on.
#include "movement/touch_layout.h"
#include "platform/core/object_ref.h"

namespace platform {
class Device;
class GameObject;
class Scene;
}  // namespace platform
namespace QUOR::Mobile {
class zt_PersitentButton;
}
class zt_Joystick;
class zt_TouchButton;
class zt_TouchControl;
class zt_TouchHelper;
class zt_TouchPad;
class zt_WeaponMobileSwitcher;

namespace zt_TouchControls {

inline constexpr const char* kCanvasName = "TouchControls";
inline constexpr int kControlSortOrder = 10;

struct Built {
  platform::GameObject* canvas = nullptr;
  zt_TouchHelper* helper = nullptr;
  zt_TouchPad* pad = nullptr;
  zt_Joystick* stick = nullptr;
  QUOR::Mobile::zt_PersitentButton* fireSlide = nullptr;
  zt_WeaponMobileSwitcher* switcher = nullptr;
  zt_TouchControl* controls[kTouchControlCount] = {};
  zt_TouchButton* buttons[kTouchControlCount] = {};  // null for the stick
};

// Builds the interface into the scene and records the layout as the device's.
Built Build(platform::Scene& scene, const zt_TouchLayout& layout);

// The map contributor: the interface, sized for the device's screen, when the device is a phone
// (zt_MovementInput::isMobile at map load).
void AddTouchControlsToMap(platform::Scene& scene);

// The character contributor: zt_TouchGunLink and zt_ViewLook (both idle on other players' copies).
void AddLookToCharacter(platform::GameObject& character);

}  // namespace zt_TouchControls
