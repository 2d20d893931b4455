/*
 * Checks how injected keys, axis values and mouse movement turn into axis readings over a run of
 * frames. The tests inject first, then tick, then read, because an injection takes effect with the
 * following tick and not at the call. Key-driven axes move gradually toward the held direction,
 * while the raw reading jumps straight to -1, 0 or 1.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "input_fixture.h"

namespace platform::test {
namespace {

struct AxisFrame {
  std::set<KeyCode> held;  // keys down during this frame
  float value;
  float raw;
};

struct AxisCase {
  const char* name;
  const char* axis;
  std::vector<AxisFrame> frames;
};

// Frames of 0.1 s with the default sensitivity and gravity of 3 per second: 0.3 per frame.
TEST_F(InputTest, KeyAxesRiseFallAndSnap) {
  using K = KeyCode;
  // A step that would pass the end is clamped: 0.9 plus 0.3 reads 1, not 1.2. In the reversal the
  // value stands at 0.6 when A replaces D; it is first set to zero and then moves by 0.3, so it
  // reads -0.3 and not 0.3.
  const std::vector<AxisCase> cases = {
      {"rises to 1 and stays", "Horizontal",
       {{{K::D}, 0.3f, 1.f}, {{K::D}, 0.6f, 1.f}, {{K::D}, 0.9f, 1.f}, {{K::D}, 1.f, 1.f}, {{K::D}, 1.f, 1.f}}},
      {"falls back by gravity", "Horizontal", {{{K::D}, 0.3f, 1.f}, {{K::D}, 0.6f, 1.f}, {{}, 0.3f, 0.f}, {{}, 0.f, 0.f}, {{}, 0.f, 0.f}}},
      {"a reversal starts from zero", "Horizontal", {{{K::D}, 0.3f, 1.f}, {{K::D}, 0.6f, 1.f}, {{K::A}, -0.3f, -1.f}}},
      {"both directions cancel", "Horizontal", {{{K::A, K::D}, 0.f, 0.f}}},
      {"arrows drive the same axis", "Vertical", {{{K::UpArrow}, 0.3f, 1.f}, {{K::S}, -0.3f, -1.f}}},
      {"other keys leave it", "Vertical", {{{K::D, K::Space}, 0.f, 0.f}}},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.name);
    Device d{DeviceOptions{.name = c.name}};
    Input& in = d.Install(std::make_unique<Input>(d));
    std::set<KeyCode> down;
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
      // Only keys missing from the new frame are released. Keys that stay held are pressed again
      // below, which counts as no new press.
      for (KeyCode k : down)
        if (!c.frames[f].held.contains(k)) in.ReleaseKey(k);
      for (KeyCode k : c.frames[f].held) in.PressKey(k);
      down = c.frames[f].held;
      d.Tick(kFrame);
      EXPECT_NEAR(in.GetAxis(c.axis), c.frames[f].value, 1e-5f) << "frame " << f;
      EXPECT_EQ(in.GetAxisRaw(c.axis), c.frames[f].raw) << "frame " << f;
    }
  }
}

TEST_F(InputTest, InjectedAxisHoldsUntilClearedThenKeysRuleAgain) {
  input.PressKey(KeyCode::D);
  input.SetAxis("Horizontal", -0.5f);
  EXPECT_EQ(input.GetAxis("Horizontal"), 0.f);  // not before the frame
  Tick();
  EXPECT_EQ(input.GetAxis("Horizontal"), -0.5f);
  EXPECT_EQ(input.GetAxisRaw("Horizontal"), -0.5f);
  Tick();
  EXPECT_EQ(input.GetAxis("Horizontal"), -0.5f);
  input.ClearAxis("Horizontal");
  Tick();
  EXPECT_EQ(input.GetAxisRaw("Horizontal"), 1.f);
  EXPECT_NEAR(input.GetAxis("Horizontal"), 0.3f, 1e-5f);  // snapped from the opposite side
}

TEST_F(InputTest, MouseAxesAreLastFrameMovementScaled) {
  input.SetMousePosition({100.f, 100.f});
  Tick();
  input.MoveMouse({30.f, -10.f});
  input.MoveMouse({20.f, 0.f});
  Tick();
  EXPECT_EQ(input.mousePosition(), (Vec2{150.f, 90.f}));
  EXPECT_EQ(input.mouseDelta(), (Vec2{50.f, -10.f}));
  // The two moves add up to 50 and -10, and the axes report a tenth of that.
  EXPECT_NEAR(input.GetAxis("Mouse X"), 5.f, 1e-5f);
  EXPECT_NEAR(input.GetAxis("Mouse Y"), -1.f, 1e-5f);
  Tick();
  EXPECT_EQ(input.GetAxis("Mouse X"), 0.f);
  EXPECT_EQ(input.mousePosition(), (Vec2{150.f, 90.f}));
}

TEST_F(InputTest, CustomAxisUsesItsOwnKeysAndRates) {
  // At 0.1 s a frame, a sensitivity of 10 covers a full unit per frame: E takes the axis from 0 to
  // 1 at once, then Q takes it from 1 to 0 and on to -1. With snapping, the first frame of Q would
  // already read -1.
  input.DefineAxis({.name = "Lean", .positive = {KeyCode::E}, .negative = {KeyCode::Q}, .sensitivity = 10.f, .gravity = 1.f, .snap = false});
  input.PressKey(KeyCode::E);
  Tick();
  EXPECT_EQ(input.GetAxis("Lean"), 1.f);
  input.ReleaseKey(KeyCode::E);
  input.PressKey(KeyCode::Q);
  Tick();
  EXPECT_NEAR(input.GetAxis("Lean"), 0.f, 1e-5f);  // no snap: it sweeps through zero at its sensitivity
  Tick();
  EXPECT_NEAR(input.GetAxis("Lean"), -1.f, 1e-5f);
}

TEST_F(InputTest, UndefinedAxisReadsZeroAndIsReportedOnce) {
  Tick();
  EXPECT_EQ(input.GetAxis("Fire1"), 0.f);
  EXPECT_EQ(input.GetAxisRaw("Fire1"), 0.f);
  EXPECT_EQ(device.log().Count(LogLevel::Error), 1u);
  EXPECT_TRUE(device.log().Contains(LogLevel::Error, "'Fire1'"));
}

}  // namespace
}  // namespace platform::test
