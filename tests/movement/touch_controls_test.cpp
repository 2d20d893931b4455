// The touch interface driven by injected fingers, frame by frame: the free finger's view turn, the
// stick, the buttons, two thumbs at once, and the chat line that stops them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "match/game_data.h"
#include "match/game_manager.h"
#include "movement/mobile_persistent_button.h"
#include "movement/touch_bloquer.h"
#include "movement/touch_button.h"
#include "tests/movement/touch_fixture.h"
#include "movement/touch_joystick.h"
#include "movement/touch_pad.h"
#include "movement/weapon_switcher.h"

namespace touch_test {
namespace {

using platform::Vec2;

// Compares whole lines, not parts of them, and does not look at the level, so an expected text
// must be given letter for letter.
bool Logged(platform::Device& device, const std::string& text) {
  const auto& lines = device.log().Lines();
  return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.text == text; });
}

// ---- the view turn

struct LookCase {
  float sensitivity;
  // Handed to SetInvertHorizontal and SetInvertVertical, in that order.
  bool imh, imv;
  Vec2 move;  // pixels in one frame
  // Signed pixels times sensitivity; the test multiplies by the frame time. 60 px to the right at
  // sensitivity 2 is written as 120, and a negative pitch looks up.
  float yaw, pitch;  // expected turn, as multiples of pixels x sensitivity x frame time
};

class FreeFingerLook : public TouchTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(FreeFingerLook, TurnsTheViewBySensitivityTimesTheFingersMovement) {
  const LookCase& c = GetParam();
  // The settings go in before Spawn because a character takes its starting sensitivity when it
  // wakes.
  zt_LookSettings::Of(device).SetSensitivity(device.prefs(), c.sensitivity);
  zt_LookSettings::Of(device).SetInvertHorizontal(device.prefs(), c.imh);
  zt_LookSettings::Of(device).SetInvertVertical(device.prefs(), c.imv);
  Interface();
  Spawn();
  const Vec2 start = layout.LookPoint();
  input.BeginTouch(0, start);
  Frame();
  EXPECT_NEAR(Yaw(), 0.f, 1e-4f) << "a finger that just came down has not moved";
  input.MoveTouch(0, start + c.move);
  Frame();
  // Yaw and pitch are totals since the spawn, so the same numbers must still hold after the
  // resting frame further down.
  EXPECT_NEAR(Yaw(), c.yaw * static_cast<float>(kFrame), 1e-3f);
  EXPECT_NEAR(Pitch(), c.pitch * static_cast<float>(kFrame), 1e-3f);
  Frame();  // resting finger
  EXPECT_NEAR(Yaw(), c.yaw * static_cast<float>(kFrame), 1e-3f) << "a stationary finger gives no turn";
}

// Each inversion flips its own axis only. In the third case 30 px x 5 = 150 is flipped to -150,
// while 12 px up x 5 stays at -60; in the fourth the vertical flip turns -36 into 36 and the yaw
// stays -20 x 3 = -60.
INSTANTIATE_TEST_SUITE_P(Cases, FreeFingerLook,
                         ::testing::Values(LookCase{2.f, false, false, {60.f, 0.f}, 120.f, 0.f},   // right turns right
                                           LookCase{5.f, false, false, {0.f, 30.f}, 0.f, -150.f},  // up looks up
                                           LookCase{5.f, true, false, {30.f, 12.f}, -150.f, -60.f},
                                           LookCase{3.f, false, true, {-20.f, 12.f}, -60.f, 36.f},
                                           LookCase{0.5f, true, true, {-40.f, -40.f}, 20.f, -20.f}));

TEST_F(TouchTest, PitchNeverPassesTheLimits) {
  Interface();
  Spawn();
  Vec2 at = layout.LookPoint();
  input.BeginTouch(0, at);
  Frame();
  for (int i = 0; i < 40; ++i) {  // 40 frames of 300 px up at sensitivity 5: far past straight up
    at.y += 300.f;
    input.MoveTouch(0, at);
    Frame();
    ASSERT_GE(Pitch(), -90.f - 1e-3f);
  }
  EXPECT_NEAR(Pitch(), -90.f, 1e-2f);
  // Going down by the same distance must end at +90, which works only if the overshoot past -90
  // was dropped. Had the 40 x 300 px upward been stored, the equal way down would merely cancel it
  // and end level.
  for (int i = 0; i < 40; ++i) {
    at.y -= 300.f;
    input.MoveTouch(0, at);
    Frame();
    ASSERT_LE(Pitch(), 90.f + 1e-3f);
  }
  EXPECT_NEAR(Pitch(), 90.f, 1e-2f);
}

TEST_F(TouchTest, AFingerThatCameDownOnAControlNeverTurnsTheView) {
  Interface();
  Spawn();
  for (Id control : {Id::Fire, Id::Reload, Id::Aim, Id::Stick}) {
    const Vec2 at = layout.Center(control);
    input.BeginTouch(1, at);
    Frame();
    // The finger moves in two steps, so a view that took it over only after it had left the
    // control would still show up in the second one.
    input.MoveTouch(1, at + Vec2(-200.f, 150.f));  // slides far off the control
    Frame();
    input.MoveTouch(1, at + Vec2(-400.f, 300.f));
    Frame();
    EXPECT_NEAR(Yaw(), 0.f, 1e-4f) << TouchControlName(control);
    EXPECT_NEAR(Pitch(), 0.f, 1e-4f) << TouchControlName(control);
    input.EndTouch(1);
    // Lets the lift be handled before the next control is pressed with the same finger number.
    Frames(2);
  }
  // Every press on a control adds its finger to this list and its lift must take it out, even when
  // the lift happens far off the control. A number left behind would keep a later finger with the
  // same id from turning the view.
  EXPECT_TRUE(built.helper->ActiveIgnoreTouches.empty());
}

TEST_F(TouchTest, TheViewFingerKeepsTheViewUntilItLifts) {
  Interface();
  Spawn();
  const Vec2 a = layout.LookPoint();
  const Vec2 b = a + Vec2(100.f, 50.f);
  input.BeginTouch(0, a);
  Frame();
  // The second finger comes down in the same frame in which the first one moves, so the view must
  // stay with the finger that already had it.
  input.BeginTouch(1, b);
  input.MoveTouch(0, a + Vec2(10.f, 0.f));
  Frame();
  const float afterFirst = Yaw();
  EXPECT_GT(afterFirst, 0.f);
  input.MoveTouch(1, b + Vec2(-90.f, 0.f));  // the newcomer moves, the view finger rests
  Frame();
  EXPECT_FLOAT_EQ(Yaw(), afterFirst) << "a second free finger does not take the view";
  input.EndTouch(0);
  Frame();  // the view finger reports its lift
  Frame();  // gone: the remaining free finger takes over
  // From 90 to 180 px left of where it came down: this step turns the view left, below the stored
  // yaw.
  input.MoveTouch(1, b + Vec2(-180.f, 0.f));
  Frame();
  EXPECT_LT(Yaw(), afterFirst);
}

TEST_F(TouchTest, AimSwitchesTheLookToTheAimSensitivityAndBack) {
  zt_LookSettings::Of(device).SetSensitivity(device.prefs(), 6.f);
  zt_LookSettings::Of(device).SetAimSensitivity(device.prefs(), 1.5f);
  Interface();
  Spawn();
  Vec2 at = layout.LookPoint();
  input.BeginTouch(0, at);
  Frame();
  // Moves the resting finger another 20 px and returns only the turn this adds, so the calls do
  // not depend on each other. The finger stays down throughout, which lets the aim change in the
  // middle of a drag.
  const auto turnOnce = [&] {
    const float before = Yaw();
    at.x += 20.f;
    input.MoveTouch(0, at);
    Frame();
    return Yaw() - before;
  };
  EXPECT_NEAR(turnOnce(), Degrees(20.f, 6.f), 1e-3f);
  Tap(1, Id::Aim);
  EXPECT_TRUE(built.helper->isAim());
  EXPECT_EQ(gun->aimCommands, std::vector<bool>{true});
  // The same 20 px now count 20 x 1.5 = 30 instead of 20 x 6 = 120, each times the frame time.
  EXPECT_NEAR(turnOnce(), Degrees(20.f, 1.5f), 1e-3f);
  // The drag is purely horizontal, so the vertical sensitivity has to be read directly.
  EXPECT_NEAR(look->m_MouseLook.YSensitivity, 1.5f, 1e-6f);
  Tap(1, Id::Aim);
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(gun->aimCommands, (std::vector<bool>{true, false}));
  EXPECT_NEAR(turnOnce(), Degrees(20.f, 6.f), 1e-3f);
}

TEST_F(TouchTest, WithNothingInHandTheLookKeepsTheSensitivityItStartedWith) {
  zt_LookSettings::Of(device).SetSensitivity(device.prefs(), 4.f);
  Interface();
  Spawn(/*withGun=*/false);
  zt_LookSettings::Of(device).SetSensitivity(device.prefs(), 9.f);  // changed after the character woke
  Vec2 at = layout.LookPoint();
  input.BeginTouch(0, at);
  Frame();
  input.MoveTouch(0, at + Vec2(10.f, 0.f));
  Frame();
  // 10 px x 4 = 40 times the frame time; had the later setting been picked up, it would be 90.
  EXPECT_NEAR(Yaw(), Degrees(10.f, 4.f), 1e-3f);
}

// ---- the stick

TEST_F(TouchTest, AFingerOnTheStickWalksTheCharacter) {
  Interface();
  Spawn();
  const platform::Vec3 start = character->transform().position();
  input.BeginTouch(0, layout.Center(Id::Stick));
  Frame();
  EXPECT_EQ(zt_MovementInput::Of(device).Axis, Vec2(0.f)) << "pressed at the centre";
  // StickPoint takes fractions of the way from the centre to the rim, so 0.6 upward must come out
  // as 0.6 on the vertical axis.
  input.MoveTouch(0, layout.StickPoint({0.f, 0.6f}));
  Frame();
  EXPECT_NEAR(zt_MovementInput::Of(device).Axis.y, 0.6f, 1e-4f);
  EXPECT_NEAR(zt_MovementInput::Of(device).Axis.x, 0.f, 1e-4f);
  Frames(60);
  const platform::Vec3 walked = character->transform().position() - start;
  EXPECT_GT(walked.z, 1.f) << "forward is +z for an unturned character";
  EXPECT_NEAR(walked.x, 0.f, 0.05f);
  input.EndTouch(0);
  Frames(2);
  EXPECT_EQ(zt_MovementInput::Of(device).Axis, Vec2(0.f));
  // The stick has to forget the finger as well as clear the axis, because while it holds one it
  // ignores the others and a new thumb could not take it.
  EXPECT_EQ(built.stick->lastId, zt_Joystick::kNoFinger);
  EXPECT_EQ(built.stick->Knob.anchoredPosition, Vec2(0.f));
}

TEST_F(TouchTest, TheStickBeyondItsRimReportsLengthOneAndTheKnobStopsAtTheEdge) {
  Interface();
  Spawn();
  const platform::ScreenRect back = layout.Rect(Id::Stick);
  input.BeginTouch(0, layout.Center(Id::Stick));
  Frame();
  // The vector (3, 3) is about 4.24 long and gets scaled back to length one, which leaves the
  // square root of 0.5, about 0.707, on each axis. The direction survives and only the length is
  // cut.
  input.MoveTouch(0, layout.StickPoint({3.f, 3.f}));  // far outside, up and right
  Frame();
  // The stick's upward direction is reported in z, not y, to match the ground plane.
  const platform::Vec3 v = built.stick->InputVector();
  EXPECT_NEAR(glm::length(v), 1.f, 1e-4f);
  EXPECT_NEAR(v.x, std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(v.z, std::sqrt(0.5f), 1e-4f);
  const Vec2 knob = built.stick->Knob.anchoredPosition;
  // The knob moves by the vector times half the background's size: on a background 200 px wide,
  // 0.707 puts it 70.7 px from the centre.
  EXPECT_NEAR(knob.x, v.x * back.width * 0.5f, 1e-3f);
  EXPECT_NEAR(knob.y, v.z * back.height * 0.5f, 1e-3f);

  // A second finger pressing the held stick changes nothing, and its lift does not free the stick.
  input.BeginTouch(1, layout.StickPoint({-0.5f, -0.5f}));
  Frame();
  // Finger 0 still owns the stick, so the position of finger 1 must not reach the axis.
  EXPECT_EQ(built.stick->lastId, 0);
  EXPECT_NEAR(built.stick->Horizontal(), std::sqrt(0.5f), 1e-4f);
  input.EndTouch(1);
  Frames(2);
  EXPECT_EQ(built.stick->lastId, 0);
  EXPECT_NEAR(zt_MovementInput::Of(device).Axis.y, std::sqrt(0.5f), 1e-4f);
}

TEST_F(TouchTest, StickAndLookThumbsWorkTogether) {
  Interface();
  Spawn();
  const platform::Vec3 start = character->transform().position();
  Vec2 lookAt = layout.LookPoint();
  input.BeginTouch(0, layout.Center(Id::Stick));
  input.BeginTouch(1, lookAt);
  Frame();
  // Set once and then left alone: a finger that rests away from the centre keeps the axis at its
  // value for all 30 frames.
  input.MoveTouch(0, layout.StickPoint({0.f, 1.f}));
  for (int i = 0; i < 30; ++i) {
    lookAt.x += 15.f;
    input.MoveTouch(1, lookAt);
    Frame();
  }
  // The press frame adds no turn, so exactly 30 steps of 15 px count: 450 px x 5 = 2250 times the
  // frame time. The tolerance is wider than elsewhere because 30 small turns add up their
  // rounding.
  EXPECT_NEAR(Yaw(), 30 * Degrees(15.f, 5.f), 0.05f);  // the shipped look sensitivity
  EXPECT_NEAR(zt_MovementInput::Of(device).Axis.y, 1.f, 1e-4f);
  const platform::Vec3 walked = character->transform().position() - start;
  // Only the ground distance is measured, since the path curves while the view turns.
  EXPECT_GT(glm::length(Vec2(walked.x, walked.z)), 1.f);
  EXPECT_GT(walked.x, 0.f) << "the walk bends with the turn to the right";
}

TEST_F(TouchTest, TheStickLetsGoWhenItIsTakenOffTheScreen) {
  Interface();
  Spawn();
  input.BeginTouch(0, layout.Center(Id::Stick));
  Frame();
  input.MoveTouch(0, layout.StickPoint({0.f, 1.f}));
  Frame();
  ASSERT_GT(zt_MovementInput::Of(device).Axis.y, 0.9f);
  built.stick->SetEnabled(false);
  // No frame runs in between, so switching the stick off must itself clear the axis. With the
  // finger still down, the last value of about 1 would otherwise keep the character walking.
  EXPECT_EQ(zt_MovementInput::Of(device).Axis, Vec2(0.f));
}

TEST(TouchStick, WithoutAKnobTheStickReportsAndSwitchesOff) {
  platform::Device device;
  platform::Device::Scope scope(device);
  platform::GameObject& o = device.scene().CreateObject("Stick");
  auto& stick = o.AddComponent<zt_Joystick>();
  // The missing knob is noticed once the device ticks; the stick then logs the line and disables
  // itself.
  device.Tick(0.02);
  EXPECT_TRUE(Logged(device, "Please add the stick for joystick work!."));
  EXPECT_FALSE(stick.enabled());
}

// ---- the buttons

TEST_F(TouchTest, HoldingFireHoldsTheTriggerUntilTheFingerLifts) {
  Interface();
  Spawn();
  int clicks = 0;
  zt_TouchHelper::statics(device).OnFireClick.Add([&] { ++clicks; });
  input.BeginTouch(3, layout.Center(Id::Fire));
  Frame();
  EXPECT_TRUE(built.helper->FireDown());
  EXPECT_TRUE(gun->fireHeld);
  // Fire counts its click on the press, while the finger is still down, unlike reload, which waits
  // for the lift.
  EXPECT_EQ(clicks, 1);
  Frames(20);
  EXPECT_TRUE(gun->fireHeld);
  EXPECT_EQ(gun->fireCommands, std::vector<bool>{true}) << "held, not re-pressed every frame";
  input.EndTouch(3);
  Frame();
  EXPECT_FALSE(built.helper->FireDown());
  EXPECT_EQ(gun->fireCommands, (std::vector<bool>{true, false}));
}

TEST_F(TouchTest, AGunHandedOverWhileFireIsHeldStartsFiring) {
  Interface();
  Spawn(/*withGun=*/false);
  input.BeginTouch(3, layout.Center(Id::Fire));
  Frame();
  ASSERT_TRUE(built.helper->FireDown());
  // No frame runs between SetGun and the check: handing over the gun must itself pass on the
  // trigger that is already held. Aim is off, so no aim command goes with it.
  character->GetComponent<zt_TouchGunLink>()->SetGun(gun);
  EXPECT_EQ(gun->fireCommands, std::vector<bool>{true});
  EXPECT_TRUE(gun->aimCommands.empty());
  character->GetComponent<zt_TouchGunLink>()->SetEnabled(false);
  // The finger is still on the button here, so the release comes from disabling the link and not
  // from a lift.
  EXPECT_FALSE(gun->fireHeld) << "a link that stops listening lets go of the trigger";
}

TEST_F(TouchTest, TheFireButtonSlidesWithTheThumbWithinItsRadiusAndSnapsBack) {
  Interface();
  Spawn();
  auto* slide = built.fireSlide;
  const platform::Vec3 home = slide->defaultRawPosition;
  const Vec2 home2(home.x, home.y);
  // Pressing exactly at home makes the finger's offset equal to the button's, so 60 px of thumb
  // must give 60 px of slide.
  input.BeginTouch(3, home2);
  Frame();
  input.MoveTouch(3, home2 + Vec2(60.f, 0.f));
  Frame();
  EXPECT_NEAR(slide->position().x, home.x + 60.f, 1e-3f);
  input.MoveTouch(3, home2 + Vec2(160.f, 0.f));  // beyond 100 px from home: stays where it was
  Frame();
  // A thumb beyond the radius is ignored rather than clamped: clamping would have put the button
  // 100 px from home, not 60.
  EXPECT_NEAR(slide->position().x, home.x + 60.f, 1e-3f);
  EXPECT_TRUE(gun->fireHeld) << "still firing while the thumb drifts";
  input.EndTouch(3);
  Frame();
  EXPECT_NEAR(slide->position().x, home.x, 1e-3f);
  EXPECT_EQ(slide->anchoredPosition, slide->defaultPosition);
  // The control's rect has to come back along with the picture, since the layout still gives the
  // original place for the next press.
  EXPECT_EQ(built.controls[static_cast<int>(Id::Fire)]->rect, layout.Rect(Id::Fire));
}

TEST_F(TouchTest, ReloadCrouchAndJumpButtonsAct) {
  Interface();
  Spawn();
  Tap(2, Id::Reload);
  EXPECT_EQ(gun->reloads, 1);
  // Crouch is a toggle: the first tap goes down, the second stands up again.
  Tap(2, Id::Crouch);
  EXPECT_TRUE(controller->Crounching);
  Tap(2, Id::Crouch);
  EXPECT_FALSE(controller->Crounching);
  const float ground = character->transform().position().y;
  Tap(2, Id::Jump);
  float highest = ground;
  // The jump's peak falls somewhere inside these frames, so the highest point is kept instead of
  // the last one.
  for (int i = 0; i < 30; ++i) {
    Frame();
    highest = std::max(highest, character->transform().position().y);
  }
  EXPECT_GT(highest, ground + 0.3f);
}

TEST_F(TouchTest, AFingerSlidOffAButtonBeforeLiftingDoesNotClick) {
  Interface();
  Spawn();
  input.BeginTouch(2, layout.Center(Id::Reload));
  Frame();
  // The lift is reported over the look area, away from the button. A click needs both the press
  // and the lift on the same control.
  input.EndTouch(2, layout.LookPoint());
  Frames(2);
  EXPECT_EQ(gun->reloads, 0);
}

TEST_F(TouchTest, WeaponButtonsSwitchAndShowTheIconOfTheWeaponInTheNewSlot) {
  Interface();
  platform::GameObject& gmObject = device.scene().CreateObject("GameManager");
  zt_GameManager& gm = gmObject.AddComponent<zt_GameManager>();
  Spawn();
  // Set before the event is raised, so that a listener looking up the local player finds this
  // character.
  gm.LocalPlayer = platform::Ref<platform::GameObject>(*character);
  zt_EventHandler::PlayerLocalSpawnEvent();
  const zt_GameData* data = zt_GameData::Instance();
  ASSERT_NE(data, nullptr);
  ASSERT_GE(data->AllWeapons.size(), 4u);

  // The two waits bracket the one-second delay: 0.9 s is too early for the icon, and 1.1 s in
  // total is late enough.
  Frames(static_cast<int>(0.9 / kFrame));
  EXPECT_EQ(built.switcher->PreviewImage.sprite, "") << "the icon waits a second for the drawn gun";
  Frames(static_cast<int>(0.2 / kFrame));
  EXPECT_EQ(built.switcher->PreviewImage.sprite, data->GetWeapon(gun->ids[0]).GunIcon);

  Tap(4, Id::NextWeapon);
  EXPECT_EQ(gun->slot, 1);
  // After a switch the icon is there right away, without the wait that follows a spawn.
  EXPECT_EQ(built.switcher->PreviewImage.sprite, data->GetWeapon(gun->ids[1]).GunIcon);
  Tap(4, Id::NextWeapon);  // slot 2 is empty and skipped
  EXPECT_EQ(gun->slot, 3);
  EXPECT_EQ(built.switcher->PreviewImage.sprite, data->GetWeapon(gun->ids[3]).GunIcon);
  // The empty slot 2 is skipped backwards as well, from 3 to 1.
  Tap(4, Id::PreviousWeapon);
  EXPECT_EQ(gun->slot, 1);
  EXPECT_EQ(built.switcher->PreviewImage.sprite, data->GetWeapon(gun->ids[1]).GunIcon);
}

TEST_F(TouchTest, TheOtherButtonsReachTheirListeners) {
  Interface();
  Spawn();
  auto& s = zt_TouchHelper::statics(device);
  int kits = 0, pauses = 0, chats = 0;
  std::vector<bool> transmit;
  s.OnKit.Add([&] { ++kits; });
  s.OnPause.Add([&] { ++pauses; });
  s.OnChatToggle.Add([&] { ++chats; });
  s.OnTransmit.Add([&](bool on) { transmit.push_back(on); });
  Tap(5, Id::Kit);
  Tap(5, Id::Pause);
  Tap(5, Id::Chat);
  EXPECT_EQ(kits, 1);
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(chats, 1);

  Tap(5, Id::PushToTalk);
  EXPECT_TRUE(transmit.empty()) << "hidden until push-to-talk is chosen";
  // The control exists from the start but takes no presses until this call shows it.
  built.helper->OnPushToTalkChange(true);
  input.BeginTouch(5, layout.Center(Id::PushToTalk));
  Frames(3);
  input.EndTouch(5);
  Frames(2);
  // Three frames of holding give a single true, and the lift a single false: listeners hear the
  // changes, not every frame.
  EXPECT_EQ(transmit, (std::vector<bool>{true, false}));
}

TEST_F(TouchTest, TheControlsWaitForTheLocalPlayersSpawn) {
  Interface();
  platform::Scene& s = device.scene();
  // The character is put together by hand because this test has to raise the spawn event itself,
  // at a moment it chooses.
  s.BeginConstruction();
  platform::GameObject& o = s.CreateObject("Player");
  o.transform().SetPosition({0.f, 1.1f, 0.f});
  zt_MovementContent::AddMovementToCharacter(o);
  zt_TouchControls::AddLookToCharacter(o);
  s.EndConstruction();
  o.GetComponent<zt_TouchGunLink>()->SetGun(gun);
  Frames(5);
  input.BeginTouch(0, layout.Center(Id::Fire));
  Frames(2);
  EXPECT_TRUE(gun->fireCommands.empty());
  EXPECT_FALSE(built.helper->canvasShown());
  // Lifted before the event, so the fire command checked at the end can come only from a new press
  // on the visible control.
  input.EndTouch(0);
  Frames(2);
  zt_EventHandler::PlayerLocalSpawnEvent();
  // Checked without a frame in between: the event itself shows the controls.
  EXPECT_TRUE(built.helper->canvasShown());
  input.BeginTouch(0, layout.Center(Id::Fire));
  Frame();
  EXPECT_EQ(gun->fireCommands, std::vector<bool>{true});
}

// ---- the chat line

TEST_F(TouchTest, WhileChattingTheViewAndTheButtonsIgnoreTheFingers) {
  Interface();
  Spawn();
  input.BeginTouch(3, layout.Center(Id::Fire));
  Frame();
  ASSERT_TRUE(gun->fireHeld);
  zt_GameData::Instance()->isChating = true;
  // Finger 3 stays on the fire button, so the trigger is let go because of the chat and not
  // because of a lift.
  Frame();
  EXPECT_FALSE(gun->fireHeld) << "opening the chat lets go of the trigger";

  Vec2 at = layout.LookPoint();
  // This finger comes down during the chat and stays down until after it, which the last check
  // relies on.
  input.BeginTouch(0, at);
  Frame();
  input.MoveTouch(0, at + Vec2(80.f, 40.f));
  Frame();
  Tap(2, Id::Reload);
  Tap(2, Id::Crouch);
  Tap(2, Id::Aim);
  EXPECT_NEAR(Yaw(), 0.f, 1e-4f);
  EXPECT_NEAR(Pitch(), 0.f, 1e-4f);
  EXPECT_EQ(gun->reloads, 0);
  EXPECT_FALSE(controller->Crounching);
  EXPECT_FALSE(built.helper->isAim());

  int chats = 0;
  zt_TouchHelper::statics(device).OnChatToggle.Add([&] { ++chats; });
  Tap(2, Id::Chat);
  EXPECT_EQ(chats, 1) << "the chat button still closes the chat";

  zt_GameData::Instance()->isChating = false;
  // 20 px further right than during the chat. The finger need not lift and press again to get the
  // view back.
  input.MoveTouch(0, at + Vec2(100.f, 40.f));
  Frame();
  EXPECT_GT(Yaw(), 0.f);
}

// ---- bookkeeping of control fingers

TEST_F(TouchTest, FingerBookkeepingMismatchesOnlyWarn) {
  Interface();
  // The handlers are called directly, because a real finger cannot come down twice without lifting
  // in between.
  auto* bloquer = built.controls[static_cast<int>(Id::Reload)]->GetComponent<zt_TouchBloquer>();
  platform::PointerEvent ev;
  ev.pointerId = 7;
  bloquer->OnPointerDown(ev);
  bloquer->OnPointerDown(ev);
  EXPECT_TRUE(Logged(device, "Touch 7 is already in the list of active touches to ignore!"));
  // The repeated press only logs a warning and leaves a single entry, so one lift is enough to
  // clear it.
  EXPECT_EQ(built.helper->ActiveIgnoreTouches, std::vector<int>{7});
  bloquer->OnPointerUp(ev);
  bloquer->OnPointerUp(ev);
  EXPECT_TRUE(Logged(device, "Touch 7 is not in the list of active touches to ignore!"));
  EXPECT_TRUE(built.helper->ActiveIgnoreTouches.empty());
}

// ---- the layout a driver reads

TEST(TouchLayout, ControlsFitTheScreenAndLeaveTheLookAreaFree) {
  // The sizes cover different shapes as well as scales: 16:9 twice, the wider 20:9 and the
  // narrower 5:3.
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{2400, 1080}, std::pair{800, 480}}) {
    const zt_TouchLayout l = zt_TouchLayout::ForScreen(w, h);
    const auto overlap = [](const platform::ScreenRect& a, const platform::ScreenRect& b) {
      // Strict comparisons let neighbours share an edge: a control ending at x = 100 and one
      // starting there do not overlap.
      return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    for (int i = 0; i < kTouchControlCount; ++i) {
      const auto& r = l.rects[static_cast<std::size_t>(i)];
      const std::string name(TouchControlName(static_cast<zt_TouchControlId>(i)));
      EXPECT_GE(r.x, 0.f) << name << " " << w << "x" << h;
      EXPECT_GE(r.y, 0.f) << name << " " << w << "x" << h;
      EXPECT_LE(r.x + r.width, static_cast<float>(w)) << name << " " << w << "x" << h;
      EXPECT_LE(r.y + r.height, static_cast<float>(h)) << name << " " << w << "x" << h;
      EXPECT_FALSE(overlap(r, l.LookArea)) << name << " covers the look area at " << w << "x" << h;
      // Starting at i + 1 checks each pair once and keeps a control from being compared with
      // itself.
      for (int j = i + 1; j < kTouchControlCount; ++j)
        EXPECT_FALSE(overlap(r, l.rects[static_cast<std::size_t>(j)]))
            << name << " and " << TouchControlName(static_cast<zt_TouchControlId>(j)) << " at " << w << "x" << h;
    }
  }
}

}  // namespace
}  // namespace touch_test
