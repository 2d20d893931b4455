#pragma once
// Where the on-screen controls sit. The layout is a plain record made for a screen size, kept per
// device once the controls are built from it, so a driver (a test, the match runner's simulated
// person) can ask where to put a finger for each control and for the free screen that turns the
// view.
#include <array>
#include <string_view>

#include "platform/core/math.h"
#include "platform/input/pointer_target.h"

namespace platform {
class Device;
}

enum class zt_TouchControlId { Stick, Fire, Aim, Reload, Crouch, Jump, PreviousWeapon, NextWeapon, Kit, Pause, Chat, PushToTalk };
inline constexpr int kTouchControlCount = 12;
std::string_view TouchControlName(zt_TouchControlId id);

struct zt_TouchLayout {
  int screenWidth = 0;
  int screenHeight = 0;
  std::array<platform::ScreenRect, kTouchControlCount> rects{};
  // Free screen, clear of every control: a finger put down here turns the view.
  platform::ScreenRect LookArea;

  // The standard arrangement for a landscape phone screen: the stick bottom left, fire and its
  // neighbours bottom right, weapon switching bottom centre, menu and chat top left.
  static zt_TouchLayout ForScreen(int width, int height);

  const platform::ScreenRect& Rect(zt_TouchControlId id) const { return rects[static_cast<std::size_t>(id)]; }
  platform::ScreenRect& Rect(zt_TouchControlId id) { return rects[static_cast<std::size_t>(id)]; }
  platform::Vec2 Center(zt_TouchControlId id) const { return Rect(id).center(); }
  platform::Vec2 LookPoint() const { return LookArea.center(); }
  // A point on the stick's back image that pushes it by (x right, y forward), each in -1..1.
  platform::Vec2 StickPoint(platform::Vec2 push) const;

  // The layout the device's controls were built with; empty (zero screen) before that.
  static zt_TouchLayout& Of(platform::Device& device);
};
