/*
 * ForScreen works out a rectangle in pixels for each control, measured from the bottom-left corner
 * of the screen, and returns it as a new record. It does not touch the device's record, which Of
 * returns and whoever builds the controls has to fill. StickPoint runs the joystick's mapping
 * backwards, from a wanted push to a finger position.
 */
#include "movement/touch_layout.h"

#include <algorithm>

#include "platform/core/device.h"

std::string_view TouchControlName(zt_TouchControlId id) {
  switch (id) {
    case zt_TouchControlId::Stick: return "Joystick";
    case zt_TouchControlId::Fire: return "FireButton";
    case zt_TouchControlId::Aim: return "AimButton";
    case zt_TouchControlId::Reload: return "ReloadButton";
    case zt_TouchControlId::Crouch: return "CrouchButton";
    case zt_TouchControlId::Jump: return "JumpButton";
    case zt_TouchControlId::PreviousWeapon: return "PreviousWeaponButton";
    case zt_TouchControlId::NextWeapon: return "NextWeaponButton";
    case zt_TouchControlId::Kit: return "KitButton";
    case zt_TouchControlId::Pause: return "PauseButton";
    case zt_TouchControlId::Chat: return "ChatButton";
    case zt_TouchControlId::PushToTalk: return "PushToTalkButton";
  }
  // Reached only by a value outside the enum. With no default case, a compiler that warns about
  // switches can point out a new control that has no name.
  return "?";
}

zt_TouchLayout zt_TouchLayout::ForScreen(int width, int height) {
  zt_TouchLayout l;
  l.screenWidth = width;
  l.screenHeight = height;
  // Sized for a 1280 x 720 screen and scaled with the shorter side's share, so the controls keep a
  // thumb's size on larger screens and still fit on small ones.
  const float W = static_cast<float>(width);
  const float H = static_cast<float>(height);
  // A 2400 x 1080 screen gives min(1.875, 1.5) = 1.5, so the fire button is 225 pixels wide.
  const float u = std::min(W / 1280.f, H / 720.f);
  // The first argument runs from the screen's right edge to the control's left edge, so it must be
  // at least w. At 1280 x 720 the fire button spans x from 1080 to 1230.
  const auto fromRight = [&](float right, float bottom, float w, float h) { return platform::ScreenRect{W - right * u, bottom * u, w * u, h * u}; };
  using Id = zt_TouchControlId;
  l.Rect(Id::Stick) = {40.f * u, 40.f * u, 260.f * u, 260.f * u};
  l.Rect(Id::Fire) = fromRight(200.f, 140.f, 150.f, 150.f);
  l.Rect(Id::Aim) = fromRight(200.f, 320.f, 110.f, 110.f);
  l.Rect(Id::Reload) = fromRight(340.f, 60.f, 110.f, 110.f);
  l.Rect(Id::Crouch) = fromRight(340.f, 200.f, 110.f, 110.f);
  l.Rect(Id::Jump) = fromRight(120.f, 20.f, 100.f, 100.f);
  l.Rect(Id::Kit) = fromRight(470.f, 60.f, 100.f, 100.f);
  l.Rect(Id::PushToTalk) = fromRight(110.f, 200.f + 320.f, 90.f, 90.f);
  l.Rect(Id::PreviousWeapon) = {W * 0.5f - 170.f * u, 20.f * u, 150.f * u, 70.f * u};
  l.Rect(Id::NextWeapon) = {W * 0.5f + 20.f * u, 20.f * u, 150.f * u, 70.f * u};
  l.Rect(Id::Pause) = {20.f * u, H - 90.f * u, 70.f * u, 70.f * u};
  l.Rect(Id::Chat) = {110.f * u, H - 90.f * u, 70.f * u, 70.f * u};
  // This area takes shares of the screen instead of u. At 1280 x 720 it spans x from 512 to 896
  // and y from 324 to 540, between the stick and the right-hand buttons.
  l.LookArea = {W * 0.4f, H * 0.45f, W * 0.3f, H * 0.3f};
  return l;
}

// At 1280 x 720 the stick's centre is (170, 170), so a push of (1, 0) gives (300, 170), the right
// rim, which the joystick reads as x = 1.
platform::Vec2 zt_TouchLayout::StickPoint(platform::Vec2 push) const {
  const platform::ScreenRect& stick = Rect(zt_TouchControlId::Stick);
  return stick.center() + push * stick.size() * 0.5f;
}

zt_TouchLayout& zt_TouchLayout::Of(platform::Device& device) { return device.State<zt_TouchLayout>(); }
