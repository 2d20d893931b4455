// The look arithmetic called directly, the stored look settings, and the desktop road of the turn.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "match/game_data.h"
#include "match/ui_references.h"
#include "movement/movement_input.h"
#include "movement/touch_gun_link.h"
#include "movement/touch_pad.h"
#include "movement/view_look.h"
#include "platform/core/device.h"
#include "platform/input/input.h"

namespace {

using platform::Vec2;

// One input with both invert flags and the turn expected from it, in degrees. The touch and mouse
// tables share it and fill it by position, so the field order has to match their rows.
struct TurnCase {
  Vec2 input;
  bool invertH, invertV;
  float yaw, pitch;
};

// TouchTurn takes no sensitivity because ScaleInput has already applied it. Yaw keeps the sign of
// x and pitch takes the opposite sign of y; each invert flag flips its own axis and leaves the
// other alone.
TEST(LookArithmetic, TouchTurnFollowsTheFingerUnlessInverted) {
  const TurnCase cases[] = {
      {{3.f, 2.f}, false, false, 3.f, -2.f},  // right turns right, up looks up (negative pitch)
      {{3.f, 2.f}, true, false, -3.f, -2.f},
      {{3.f, 2.f}, false, true, 3.f, 2.f},
      {{3.f, 2.f}, true, true, -3.f, 2.f},
      {{-1.5f, -4.f}, false, false, -1.5f, 4.f},
      {{0.f, 0.f}, true, true, 0.f, 0.f},
  };
  for (const TurnCase& c : cases) {
    const zt_Look::Turn t = zt_Look::TouchTurn(c.input, c.invertH, c.invertV);
    EXPECT_FLOAT_EQ(t.yaw, c.yaw) << c.input.x << "," << c.input.y << " invH " << c.invertH << " invV " << c.invertV;
    EXPECT_FLOAT_EQ(t.pitch, c.pitch) << c.input.x << "," << c.input.y << " invH " << c.invertH << " invV " << c.invertV;
  }
}

// The two sensitivities differ (2 across, 3 up and down) so that swapped axes would show. In the
// last row -2 x 2 gives a yaw of -4, inverted to 4, and 0.5 x 3 gives a pitch of -1.5, inverted to
// 1.5.
TEST(LookArithmetic, MouseTurnScalesEachAxisByItsOwnSensitivity) {
  const TurnCase cases[] = {
      {{1.f, 1.f}, false, false, 2.f, -3.f},
      {{1.f, 1.f}, true, false, -2.f, -3.f},
      {{1.f, 1.f}, false, true, 2.f, 3.f},
      {{-2.f, 0.5f}, true, true, 4.f, 1.5f},
  };
  for (const TurnCase& c : cases) {
    const zt_Look::Turn t = zt_Look::MouseTurn(c.input, 2.f, 3.f, c.invertH, c.invertV);
    EXPECT_FLOAT_EQ(t.yaw, c.yaw);
    EXPECT_FLOAT_EQ(t.pitch, c.pitch);
  }
}

TEST(LookArithmetic, SensitivityFollowsTheWeaponInHand) {
  struct Case {
    bool hasWeapon, aiming;
    float expected;
  } cases[] = {
      {true, false, 5.f},   // look sensitivity
      {true, true, 2.f},    // aim sensitivity
      {false, true, 7.f},   // nothing in hand: unchanged
      {false, false, 7.f},
  };
  // The arguments after the flags are the current, look and aim sensitivities. With no weapon the
  // current 7 comes back even when the aiming flag is set, so the weapon is decided first.
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(zt_Look::PickSensitivity(c.hasWeapon, c.aiming, 7.f, 5.f, 2.f), c.expected) << c.hasWeapon << c.aiming;
}

// The uneven limits -45 and 40 catch a clamp that assumes a symmetric range.
TEST(LookArithmetic, PitchIsClampedBetweenTheLimits) {
  struct Case {
    float pitch, minimum, maximum, expected;
  } cases[] = {
      {30.f, -90.f, 90.f, 30.f},   {-60.f, -90.f, 90.f, -60.f}, {120.f, -90.f, 90.f, 90.f},
      {-150.f, -90.f, 90.f, -90.f}, {50.f, -45.f, 40.f, 40.f},   {-50.f, -45.f, 40.f, -45.f},
      {0.f, -90.f, 90.f, 0.f},
  };
  for (const Case& c : cases) {
    const platform::Quat q = platform::AngleAxis(c.pitch, platform::kRight);
    const platform::Quat r = zt_Look::ClampRotationAroundXAxis(q, c.minimum, c.maximum);
    // The clamp returns a quaternion scaled so that w is 1, which has unit length only at zero
    // pitch. PitchDegrees has to read the angle correctly from that form: 120 degrees clamped to
    // 90 comes back with x = tan(45 degrees) = 1.
    EXPECT_FLOAT_EQ(r.w, 1.f);
    EXPECT_NEAR(zt_Look::PitchDegrees(r), c.expected, 1e-3f) << c.pitch << " in [" << c.minimum << ", " << c.maximum << "]";
  }
}

TEST(LookArithmetic, TouchPadInputIsPixelsTimesSensitivityTimesFrameTime) {
  // 2.5 x 0.02 s gives a factor of 0.05, so 12 pixels become 0.6 and -6 become -0.3.
  const Vec2 in = zt_TouchLook::ScaleInput({12.f, -6.f}, 2.5f, 0.02f);
  EXPECT_FLOAT_EQ(in.x, 0.6f);
  EXPECT_FLOAT_EQ(in.y, -0.3f);

  platform::Touch t;
  t.deltaPosition = {4.f, 5.f};
  // The delta stays at (4, 5) through these phases, so the zero result comes from the phase alone.
  // A finger that has just landed or is lifting must not turn the view.
  for (auto phase : {platform::TouchPhase::Began, platform::TouchPhase::Stationary, platform::TouchPhase::Ended, platform::TouchPhase::Canceled}) {
    t.phase = phase;
    EXPECT_EQ(zt_TouchLook::FingerMovement(t), Vec2(0.f)) << platform::TouchPhaseName(phase);
  }
  t.phase = platform::TouchPhase::Moved;
  EXPECT_EQ(zt_TouchLook::FingerMovement(t), Vec2(4.f, 5.f));
}

// GoogleTest builds a new fixture for each test, so stored values do not leak from one test into
// the next. The device is declared before the scope that refers to it and is therefore destroyed
// after it.
class LookSettingsTest : public ::testing::Test {
 protected:
  platform::Device device;
  platform::Device::Scope scope{device};
};

TEST_F(LookSettingsTest, LoadTakesStoredValuesAndTheDefaultsForMissingOnes) {
  DefaultSettingsData defaults;
  zt_LookSettings s;
  s.Load(device.prefs(), defaults);
  EXPECT_FLOAT_EQ(s.m_sensitive, 5.f);
  EXPECT_FLOAT_EQ(s.SensitivityAim, 2.f);
  EXPECT_EQ(s.WeaponCameraFog, 60);
  EXPECT_FALSE(s.imv);
  EXPECT_FALSE(s.imh);

  device.prefs().SetFloat("quor.settings.sensitivity", 3.5f);
  device.prefs().SetFloat("quor.settings.sensitivity.aim", 1.25f);
  device.prefs().SetInt("quor.weapon.fov", 70);
  device.prefs().SetInt("quor.settings.imv", 1);
  device.prefs().SetInt("quor.settings.imh", 0);
  // Loading again into the same object must replace what the first load left there.
  // WeaponCameraFog is filled from the weapon field of view key.
  s.Load(device.prefs(), defaults);
  EXPECT_FLOAT_EQ(s.m_sensitive, 3.5f);
  EXPECT_FLOAT_EQ(s.SensitivityAim, 1.25f);
  EXPECT_EQ(s.WeaponCameraFog, 70);
  EXPECT_TRUE(s.imv);
  EXPECT_FALSE(s.imh);
}

TEST_F(LookSettingsTest, EachChangeIsStoredAtOnceUnderItsKey) {
  zt_LookSettings s;
  s.SetSensitivity(device.prefs(), 4.f);
  s.SetAimSensitivity(device.prefs(), 1.5f);
  s.SetInvertVertical(device.prefs(), true);
  s.SetInvertHorizontal(device.prefs(), true);
  EXPECT_FLOAT_EQ(device.prefs().GetFloat("quor.settings.sensitivity"), 4.f);
  EXPECT_FLOAT_EQ(device.prefs().GetFloat("quor.settings.sensitivity.aim"), 1.5f);
  EXPECT_EQ(device.prefs().GetInt("quor.settings.imv"), 1);
  EXPECT_EQ(device.prefs().GetInt("quor.settings.imh"), 1);
  s.SetInvertHorizontal(device.prefs(), false);
  // The fallback of 7 tells a stored 0 from a missing key: switching the option off must write the
  // value, not delete it.
  EXPECT_EQ(device.prefs().GetInt("quor.settings.imh", 7), 0);

  zt_LookSettings reloaded;
  reloaded.Load(device.prefs(), DefaultSettingsData{});
  EXPECT_FLOAT_EQ(reloaded.m_sensitive, 4.f);
  EXPECT_TRUE(reloaded.imv);
  EXPECT_FALSE(reloaded.imh);
}

// Load replaces a value that is not a number by the default, and pulls one outside the range to
// the nearer limit: 1e6 becomes 20, -3 becomes 0.1, and a field of view of 500 or -60 becomes 90
// or 40.
TEST_F(LookSettingsTest, StoredValuesOutOfRangeOrGarbageAreBroughtIntoRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<void(platform::PrefsStore&)> store;
    std::function<bool(const zt_LookSettings&)> holds;
  };
  const Case cases[] = {
      {"sensitivity not a number", [&](auto& p) { p.SetFloat("quor.settings.sensitivity", nan); }, [](const auto& s) { return s.m_sensitive == 5.f; }},
      {"sensitivity too high", [](auto& p) { p.SetFloat("quor.settings.sensitivity", 1e6f); }, [](const auto& s) { return s.m_sensitive == 20.f; }},
      {"aim sensitivity negative", [](auto& p) { p.SetFloat("quor.settings.sensitivity.aim", -3.f); }, [](const auto& s) { return s.SensitivityAim == 0.1f; }},
      {"field of view too wide", [](auto& p) { p.SetInt("quor.weapon.fov", 500); }, [](const auto& s) { return s.WeaponCameraFog == 90; }},
      {"field of view negative", [](auto& p) { p.SetInt("quor.weapon.fov", -60); }, [](const auto& s) { return s.WeaponCameraFog == 40; }},
      {"in range kept", [](auto& p) { p.SetFloat("quor.settings.sensitivity", 7.25f); }, [](const auto& s) { return s.m_sensitive == 7.25f; }},
  };
  for (const Case& c : cases) {
    // Clearing the store leaves each case with just the value it writes itself.
    device.prefs().DeleteAll();
    c.store(device.prefs());
    zt_LookSettings s;
    s.Load(device.prefs(), DefaultSettingsData{});
    EXPECT_TRUE(c.holds(s)) << c.what;
  }
  // This object was never loaded, so it still has its initial sensitivity of 2, not the default of
  // 5 that Load would supply. That is why the rejected value leaves 2 in the store.
  zt_LookSettings s;
  s.SetSensitivity(device.prefs(), nan);
  EXPECT_FLOAT_EQ(device.prefs().GetFloat("quor.settings.sensitivity"), 2.f) << "a setter keeps the value it had";
  s.SetWeaponFov(device.prefs(), 64.99f);
  // The fraction is dropped, not rounded: 64.99 is stored as 64.
  EXPECT_EQ(device.prefs().GetInt("quor.weapon.fov"), 64);
}

// The desktop road: the mouse turns the view only while the game holds the cursor.
class DesktopLookTest : public ::testing::Test {
 protected:
  DesktopLookTest() {
    zt_LookSettings::Of(device).m_sensitive = 2.f;
    character = &device.scene().CreateObject("Character");
    // The head is a child of the character: yaw is read from the character and pitch from the
    // head, so the two can be checked apart.
    head = &device.scene().CreateObject("Head", &character->transform());
    look.Init(character->transform(), head->transform(), nullptr);
  }
  // Queues the movement, then runs one frame of 0.02 s so that the look can read it. The tests
  // call LookRotation themselves afterwards, and the easing steps below depend on this frame
  // length.
  void MouseFrame(Vec2 delta) {
    input.MoveMouse(delta);
    device.Tick(0.02);
  }
  // Zero means facing +z and positive means right. The result wraps at 180 degrees, which is far
  // beyond the turns made here.
  float Yaw() const {
    const platform::Vec3 f = character->transform().localRotation() * platform::kForward;
    return glm::degrees(std::atan2(f.x, f.z));
  }

  platform::Device device;
  platform::Device::Scope scope{device};
  platform::Input& input = platform::Input::Of(device);
  platform::GameObject* character = nullptr;
  platform::GameObject* head = nullptr;
  MouseLook look;
};

TEST_F(DesktopLookTest, MouseTurnsOnlyWhileTheCursorIsHeld) {
  zt_CursorState::Current().visible = true;
  MouseFrame({50.f, 0.f});  // "Mouse X" = 50 px x 0.1
  look.LookRotation(character->transform(), &head->transform(), nullptr);
  EXPECT_NEAR(Yaw(), 0.f, 1e-4f);

  // With the cursor held, 50 px x 0.1 x sensitivity 2 gives 10 degrees. A yaw of 20 would mean
  // that the movement ignored in the frame before had been saved up.
  zt_CursorState::Current().visible = false;
  MouseFrame({50.f, 20.f});
  look.LookRotation(character->transform(), &head->transform(), nullptr);
  EXPECT_NEAR(Yaw(), 5.f * 2.f, 1e-3f);
  EXPECT_NEAR(zt_Look::PitchDegrees(head->transform().localRotation()), -2.f * 2.f, 1e-3f);
}

TEST_F(DesktopLookTest, OnALadderTheMouseYawGivesWayToTheLadderFacing) {
  zt_CursorState::Current().visible = false;
  platform::GameObject& insertion = device.scene().CreateObject("Insertion");
  insertion.transform().SetRotation(platform::Euler(0.f, 90.f, 0.f));
  // This movement alone would turn the character by 10 degrees, while the ladder step gives 9, so
  // the tolerance of 0.05 tells the two apart.
  MouseFrame({50.f, 0.f});
  look.LookRotation(character->transform(), &head->transform(), &insertion.transform());
  // One step of the easing at 5 per second over 0.02 s toward 90 degrees, mouse ignored.
  EXPECT_NEAR(Yaw(), 90.f * 0.1f, 0.05f);
}

TEST_F(DesktopLookTest, SmoothingEasesTowardTheTarget) {
  zt_CursorState::Current().visible = false;
  look.smooth = true;
  MouseFrame({100.f, 0.f});  // target 20 degrees
  look.LookRotation(character->transform(), &head->transform(), nullptr);
  // One step covers 5 x 0.02 = a tenth of the way, so 2 of the 20 degrees; without smoothing the
  // whole 20 would show at once.
  EXPECT_NEAR(Yaw(), 20.f * 5.f * 0.02f, 0.05f);
}

TEST_F(DesktopLookTest, ThePhoneRoadIgnoresSmoothingAndTheLadder) {
  zt_MovementInput::Of(device).isMobile = true;
  look.smooth = true;
  platform::GameObject& pad = device.scene().CreateObject("Pad");
  zt_TouchPad& touchPad = pad.AddComponent<zt_TouchPad>();
  platform::GameObject& insertion = device.scene().CreateObject("Insertion");
  insertion.transform().SetRotation(platform::Euler(0.f, 90.f, 0.f));
  // The touch needs a frame of its own before it moves, because a finger in its Began phase
  // contributes no movement. The second frame then carries the 30 pixels.
  input.BeginTouch(0, {400.f, 400.f});
  device.Tick(0.02);
  input.MoveTouch(0, {430.f, 400.f});
  device.Tick(0.02);
  // Refresh has to follow the frame with the move and precede LookRotation, so that the pad holds
  // the new movement. The turn is 30 x 2 x 0.02 = 1.2 degrees, whereas an easing step toward the
  // ladder would give about 9.
  touchPad.Refresh();
  look.LookRotation(character->transform(), &head->transform(), &insertion.transform());
  EXPECT_NEAR(Yaw(), 30.f * 2.f * 0.02f, 1e-3f);  // the full turn at once, not toward the ladder
}

}  // namespace
