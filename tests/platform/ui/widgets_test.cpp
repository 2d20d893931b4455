/*
 * Exercises the UI widgets directly: text limits, clicks, change events, animator states and
 * visibility. Each test gets a fresh fixture with its own device, creates objects in that device's
 * scene inside Run, and then works on the returned references or pointers for as long as the
 * fixture lives. Listeners record what they hear in local variables, so a test can check both the
 * widget's state and how often it reported a change.
 */
#include <gtest/gtest.h>

#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/ui/widgets.h"

namespace {

using namespace platform::ui;

class WidgetsTest : public ::testing::Test {
 protected:
  template <typename W>
  W& Make(const std::string& name) {
    // The return type is spelled out because a lambda without it would return the component by
    // value, and the test would no longer hold the one in the scene.
    return device_.Run([&]() -> W& { return device_.scene().CreateObject(name).AddComponent<W>(); });
  }
  platform::Device device_;
};

// The é takes two bytes, so the three characters kept are four bytes long; cutting at three bytes
// would leave only "h\xC3\xA9". Listeners hear the shortened text, not the text passed in. A limit
// of 0 means no limit.
TEST_F(WidgetsTest, InputFieldLimitCountsCharactersAndReportsChanges) {
  auto& field = Make<InputField>("Name");
  std::vector<std::string> heard;
  field.onValueChanged.Add([&](const std::string& text) { heard.push_back(text); });
  field.SetCharacterLimit(3);
  field.SetText("h\xC3\xA9llo");
  EXPECT_EQ(field.text(), "h\xC3\xA9l") << "a two-byte letter is one character";
  field.SetText("h\xC3\xA9l");
  EXPECT_EQ(heard, (std::vector<std::string>{"h\xC3\xA9l"})) << "the same text is no change";
  field.SetCharacterLimit(0);
  field.SetText("longer text");
  EXPECT_EQ(field.text(), "longer text");
  field.SetCharacterLimit(2);
  EXPECT_EQ(field.text(), "lo") << "a new limit applies to the text already typed";
}

// A refused click returns false, raises no event and is not counted, so four attempts leave both
// counters at 2.
TEST_F(WidgetsTest, ButtonPressesOnlyWhenShownAndInteractable) {
  auto& button = Make<Button>("Go");
  int presses = 0;
  button.onClick.Add([&] { ++presses; });
  EXPECT_TRUE(button.Click());
  button.SetInteractable(false);
  EXPECT_FALSE(button.Click());
  button.SetInteractable(true);
  SetVisible(&button, false);
  EXPECT_FALSE(IsVisible(&button));
  EXPECT_FALSE(button.Click());
  SetVisible(&button, true);
  EXPECT_TRUE(button.Click());
  EXPECT_EQ(presses, 2);
  EXPECT_EQ(button.clickCount(), 2);
}

// A new toggle is off, so the first SetIsOn(false) changes nothing and goes unreported.
TEST_F(WidgetsTest, ToggleReportsOnlyChanges) {
  auto& toggle = Make<Toggle>("Remember");
  std::vector<bool> heard;
  toggle.onValueChanged.Add([&](bool on) { heard.push_back(on); });
  toggle.SetIsOn(false);
  toggle.SetIsOn(true);
  toggle.SetIsOn(true);
  EXPECT_EQ(heard, (std::vector<bool>{true}));
}

TEST_F(WidgetsTest, AnimatorKeepsWhatWasPlayed) {
  auto& anim = Make<Animator>("Panels");
  anim.SetStateLength("change", 0.5f);
  anim.Play("change");
  anim.Play("idle");
  EXPECT_EQ(anim.currentState(), "idle");
  EXPECT_EQ(anim.played(), (std::vector<std::string>{"change", "idle"}));
  EXPECT_FLOAT_EQ(anim.StateLength("change"), 0.5f);
  EXPECT_FLOAT_EQ(anim.CurrentStateLength(), 0.f) << "a state nobody described lasts no time";
}

// The label itself stays active; only its parent is switched off, so visibility has to take the
// parents into account.
TEST_F(WidgetsTest, HiddenParentHidesTheWidget) {
  auto* text = device_.Run([&] {
    auto& parent = device_.scene().CreateObject("Row");
    auto& t = device_.scene().CreateObject("Label", &parent.transform()).AddComponent<Text>();
    parent.SetActive(false);
    return &t;
  });
  EXPECT_FALSE(IsVisible(text));
  EXPECT_FALSE(IsVisible(nullptr));
  SetVisible(nullptr, true);  // an empty reference is ignored
}

}  // namespace
