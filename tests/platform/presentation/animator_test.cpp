/*
 * Checks the Animator component as a record of what game code asked of it: typed parameters,
 * triggers, played states per layer, a capped history and look-at settings. Parameters can be
 * reached by name or through an AnimatorParameter object, and both ways must lead to the same
 * value and the same refusals. Most changes are made inside device.Run, so that they happen with
 * that device running, while results are read back outside it. Time moves only when a test ticks
 * the device, and misuse shows up as warnings in that device's log.
 */
#include <gtest/gtest.h>

#include "platform/presentation/animator.h"
#include "presentation_fixture.h"

namespace platform::test {
namespace {

class AnimatorTest : public PresentationTest {
 protected:
  // Created as the fixture is constructed, on an object named "bot"; that name appears in the
  // expected warnings.
  Animator& anim = Add<Animator>("bot");
};

TEST_F(AnimatorTest, ParametersKeepTheirTypedValues) {
  device.Run([&] {
    anim.SetFloat("Speed", 3.5f);
    anim.SetInteger("UpperState", 4);
    anim.SetBool("Crouch", true);
    anim.SetTrigger("play");
  });
  EXPECT_EQ(anim.GetFloat("Speed"), 3.5f);
  EXPECT_EQ(anim.GetInteger("UpperState"), 4);
  EXPECT_TRUE(anim.GetBool("Crouch"));
  EXPECT_TRUE(anim.GetBool("play"));  // a trigger reads as a bool too
  EXPECT_EQ(anim.ParameterType("UpperState"), AnimatorParameterType::Int);
  EXPECT_EQ(anim.ParameterType("Missing"), std::nullopt);
  // Nothing was declared here, so setting a new name creates the parameter with the type of that
  // call, without a warning.
  EXPECT_EQ(device.log().Count(LogLevel::Warning), 0u);
}

// A plain function pointer is enough for act, as the lambdas in the table capture nothing and get
// the animator as an argument.
struct MisuseCase {
  const char* name;
  void (*act)(Animator&);
  const char* warning;
};

TEST_F(AnimatorTest, DeclaredParametersRefuseUnknownNamesAndWrongTypes) {
  const std::vector<MisuseCase> cases = {
      {"misspelt name", [](Animator& a) { a.SetBool("Crounch", true); }, "parameter 'Crounch' does not exist"},
      {"float set as int", [](Animator& a) { a.SetInteger("Speed", 2); }, "parameter 'Speed' is a float, not a int"},
      {"bool set as trigger", [](Animator& a) { a.SetTrigger("Crouch"); }, "parameter 'Crouch' is a bool, not a trigger"},
      {"read of an unknown name", [](Animator& a) { (void)a.GetFloat("Turn"); }, "parameter 'Turn' does not exist"},
  };
  for (const MisuseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own device, so the warning count starts at zero and a warning given in one
    // row cannot silence another.
    Device d{DeviceOptions{.name = c.name}};
    // The explicit return type keeps this a reference; without it the lambda would try to return
    // the Animator by value.
    Animator& a = d.Run([&]() -> Animator& { return d.scene().CreateObject("bot").AddComponent<Animator>(); });
    // Once parameters are declared, unknown names are refused. In the first test, with none
    // declared, they were created on use.
    a.AddParameter("Speed", AnimatorParameterType::Float);
    a.AddParameter("Crouch", AnimatorParameterType::Bool);
    d.Run([&] {
      c.act(a);
      c.act(a);  // said once, however often it happens
    });
    EXPECT_EQ(d.log().Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(d.log().Contains(LogLevel::Warning, c.warning));
    // A refused set must not write: both parameters still hold their defaults.
    EXPECT_EQ(a.GetFloat("Speed"), 0.f);
    EXPECT_FALSE(a.GetBool("Crouch"));
  }
}

// Numbered parameters are the named ones: what one sets the other reads, on every animator, and a
// declaration made after the first numbered set still decides what is refused.
TEST_F(AnimatorTest, NumberedParametersAreTheNamedOnes) {
  // Two objects made from "Speed" stand for the same parameter, so the 2.5 set through speedAgain
  // replaces the 2 set through speed.
  static const AnimatorParameter speed("Speed"), crouch("Crouch"), upper("UpperState"), speedAgain("Speed");
  Animator& other = device.Run([&]() -> Animator& { return device.scene().CreateObject("other").AddComponent<Animator>(); });
  device.Run([&] {
    anim.SetFloat(speed, 2.f);
    anim.SetBool(crouch, true);
    anim.SetInteger(upper, 3);
    anim.SetFloat(speedAgain, 2.5f);
    // The same AnimatorParameter objects serve several animators, each keeping its own value: 7
    // here, 2.5 on anim.
    other.SetFloat(speed, 7.f);
    other.SetInteger(speed, 9);  // a float set as an int: refused, as by name
  });
  EXPECT_EQ(anim.GetFloat("Speed"), 2.5f);
  EXPECT_TRUE(anim.GetBool("Crouch"));
  EXPECT_EQ(anim.GetInteger("UpperState"), 3);
  EXPECT_EQ(other.GetFloat("Speed"), 7.f);
  EXPECT_TRUE(device.log().Contains(LogLevel::Warning, "Animator on 'other': parameter 'Speed' is a float, not a int"));

  device.Run([&] {
    // Alternates between name and number after the number has been used, so a value kept
    // separately for either would show up as stale.
    anim.SetFloat("Speed", 1.f);
    EXPECT_EQ(anim.GetFloat("Speed"), 1.f);
    anim.SetFloat(speed, 4.f);
  });
  EXPECT_EQ(anim.GetFloat("Speed"), 4.f);

  // Declared anew as an int, the parameter refuses the float it took before.
  anim.AddParameter("Speed", AnimatorParameterType::Int);
  device.Run([&] {
    anim.SetFloat(speed, 5.f);
    anim.SetInteger(speed, 6);
  });
  // The float 5 was refused and the int 6 taken, so the new declaration also governs parameter
  // objects used before it.
  EXPECT_EQ(anim.GetInteger("Speed"), 6);
  EXPECT_TRUE(device.log().Contains(LogLevel::Warning, "Animator on 'bot': parameter 'Speed' is a int, not a float"));
}

// A numbered read sees what any set left, by number or by name, and refuses what the name refuses.
TEST_F(AnimatorTest, NumberedBoolReadsAsTheNamedOne) {
  static const AnimatorParameter crouch("Crouch"), fire("Fire");
  device.Run([&] {
    EXPECT_FALSE(anim.GetBool(crouch));  // never set: read by name
    anim.SetBool(crouch, true);
    EXPECT_TRUE(anim.GetBool(crouch));
    anim.SetBool("Crouch", false);  // set by name after the number found it
    EXPECT_FALSE(anim.GetBool(crouch));
    anim.SetTrigger("Fire");
    EXPECT_TRUE(anim.GetBool(fire));  // a trigger reads as a bool
  });
  anim.AddParameter("Crouch", AnimatorParameterType::Float);
  // Redeclared as a float, the parameter no longer reads as a bool: the result is false, with a
  // warning.
  device.Run([&] { EXPECT_FALSE(anim.GetBool(crouch)); });
  EXPECT_TRUE(device.log().Contains(LogLevel::Warning, "Animator on 'bot': parameter 'Crouch' is a float, not a bool"));
}

TEST_F(AnimatorTest, TriggersStaySetUntilResetOrConsumed) {
  device.Run([&] { anim.SetTrigger("play"); });
  // Frames passing must not clear a trigger; only a reset or a consume does.
  Tick();
  Tick();
  EXPECT_TRUE(anim.IsTriggerSet("play"));
  // ConsumeTrigger tells whether the trigger was set and clears it in the same call, so the second
  // call returns false.
  EXPECT_TRUE(anim.ConsumeTrigger("play"));
  EXPECT_FALSE(anim.ConsumeTrigger("play"));
  device.Run([&] {
    anim.SetTrigger("play");
    anim.ResetTrigger("play");
  });
  EXPECT_FALSE(anim.IsTriggerSet("play"));
  EXPECT_FALSE(anim.ConsumeTrigger("never"));
  // Two sets and one reset make three entries; consuming adds none, nor does asking for a trigger
  // that was never set.
  ASSERT_EQ(anim.history().size(), 3u);
  EXPECT_EQ(anim.history()[2].kind, AnimatorEvent::Kind::ResetTrigger);
}

TEST_F(AnimatorTest, PlayedStatesAdvanceWithSpeedAndFrameTime) {
  anim.SetStateLength("hide", 2.f);
  device.Run([&] { anim.Play("hide"); });
  Tick();
  Tick();
  EXPECT_EQ(anim.currentState(), "hide");
  // Two frames of 0.1 s give 0.2 s, which is 0.1 of the state's length of 2 s.
  EXPECT_NEAR(anim.timeInState(), 0.2f, 1e-5f);
  EXPECT_NEAR(anim.normalizedTime(), 0.1f, 1e-5f);
  anim.speed = 2.f;
  // The third argument is a fraction of the state's length: 0.5 of 2 s starts it at 1.0 s. One
  // frame at speed 2 then adds 0.2, giving 1.2.
  device.Run([&] { anim.Play("hide", 0, 0.5f); });
  Tick();
  EXPECT_NEAR(anim.timeInState(), 1.2f, 1e-5f);
  EXPECT_EQ(anim.CurrentStateLength(), 2.f);
  anim.SetEnabled(false);
  Tick();
  EXPECT_NEAR(anim.timeInState(), 1.2f, 1e-5f);  // a disabled animator holds still
}

TEST_F(AnimatorTest, LayersPlayAndWeighIndependently) {
  // By default the base layer has full weight and the layers above it none, even before they
  // exist.
  EXPECT_EQ(anim.GetLayerWeight(0), 1.f);
  EXPECT_EQ(anim.GetLayerWeight(2), 0.f);
  device.Run([&] {
    anim.Play("Idle");
    anim.Play("Right Hit", 2);
    // Weights are limited to 1, so 1.5 reads back as 1.
    anim.SetLayerWeight(1, 1.5f);
    anim.Play("Nowhere", -1);
  });
  EXPECT_EQ(anim.currentState(0), "Idle");
  EXPECT_EQ(anim.currentState(1), "");
  EXPECT_EQ(anim.currentState(2), "Right Hit");
  EXPECT_EQ(anim.GetLayerWeight(1), 1.f);
  // Playing on layer 2 brings the layers below it into being, so the count is 3 with layer 1
  // empty. The play on layer -1 adds nothing.
  EXPECT_EQ(anim.layerCount(), 3);
  EXPECT_TRUE(device.log().Contains(LogLevel::Warning, "layer -1 does not exist"));
}

TEST_F(AnimatorTest, HistoryKeepsTheLatestEntries) {
  device.Run([&] {
    // Five more plays than fit, so s0 to s4 are dropped and s5 becomes the oldest entry.
    for (std::size_t i = 0; i < Animator::kHistoryCapacity + 5; ++i) anim.Play("s" + std::to_string(i));
  });
  ASSERT_EQ(anim.history().size(), Animator::kHistoryCapacity);
  EXPECT_EQ(anim.history().front().name, "s5");
  EXPECT_EQ(anim.history().back().name, "s" + std::to_string(Animator::kHistoryCapacity + 4));
}

TEST_F(AnimatorTest, LookAtKeepsWhatWasAskedFor) {
  anim.SetLookAtWeight(1.f, 0.5f, 1.f, 1.f, 0.5f);
  anim.SetLookAtPosition({1.f, 2.f, 3.f});
  // The second argument of SetLookAtWeight is the body's weight, after the overall one.
  EXPECT_EQ(anim.lookAtWeights().body, 0.5f);
  EXPECT_EQ(anim.lookAtPosition(), (Vec3{1.f, 2.f, 3.f}));
}

}  // namespace
}  // namespace platform::test
