/*
 * Checks key and button state as game code sees it: held, down and up, each read after a tick.
 * Injected changes wait in order for the next tick, and a key takes at most one change per frame,
 * so a fast tap is stretched over several frames instead of being lost. Further tests cover
 * components reading input during a frame, refused injections, key names and how a device gets its
 * input service.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "input_fixture.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace platform::test {
namespace {

struct KeyState {
  bool held, down, up;
  bool operator==(const KeyState&) const = default;
};

// Lets a failed comparison print the three flags by name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const KeyState& s) { return os << "{held " << s.held << ", down " << s.down << ", up " << s.up << "}"; }

// '+' presses and '-' releases the key before the frame.
struct KeyFrame {
  std::string inject;
  KeyState expected;
};

struct KeyCase {
  const char* name;
  std::vector<KeyFrame> frames;
};

TEST_F(InputTest, KeyDownAndUpLastExactlyOneFrame) {
  // Changes that do not fit in a frame are carried over. For +-+ the first frame sees the press,
  // the second the release and the third the second press; only the fourth, with nothing left to
  // apply, is plain holding.
  const std::vector<KeyCase> cases = {
      {"press, hold, release",
       {{"+", {true, true, false}}, {"", {true, false, false}}, {"-", {false, false, true}}, {"", {false, false, false}}}},
      {"a tap inside one frame is pressed, then released next frame",
       {{"+-", {true, true, false}}, {"", {false, false, true}}, {"", {false, false, false}}}},
      {"press, release, press before one frame spreads over three",
       {{"+-+", {true, true, false}}, {"", {false, false, true}}, {"", {true, true, false}}, {"", {true, false, false}}}},
      {"pressing a held key is no new press", {{"+", {true, true, false}}, {"+", {true, false, false}}}},
      {"releasing a free key is no release", {{"-", {false, false, false}}}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Device d{DeviceOptions{.name = c.name}};
    Input& in = d.Install(std::make_unique<Input>(d));
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
      for (char op : c.frames[f].inject) op == '+' ? in.PressKey(KeyCode::Space) : in.ReleaseKey(KeyCode::Space);
      d.Tick(kFrame);
      EXPECT_EQ((KeyState{in.GetKey(KeyCode::Space), in.GetKeyDown(KeyCode::Space), in.GetKeyUp(KeyCode::Space)}), c.frames[f].expected)
          << "frame " << f;
    }
  }
}

TEST_F(InputTest, InjectionWaitsForTheNextFrame) {
  input.PressKey(KeyCode::W);
  EXPECT_FALSE(input.GetKey(KeyCode::W));
  Tick();
  EXPECT_TRUE(input.GetKey(KeyCode::W));
  EXPECT_FALSE(input.GetKey(KeyCode::S));
}

// Reads the jump key in every physics step and every Update, and presses another key from Update
// the way the match runner's autopilot does.
class KeyReader : public Component {
 public:
  std::vector<std::string> seen;
  // Asks for one press; Update clears it, so later frames do not inject F again.
  bool injectFromUpdate = false;
  void FixedUpdate() override { Note("fixed"); }
  void Update() override {
    Note("update");
    if (injectFromUpdate) Input::Current().PressKey(KeyCode::F);
    injectFromUpdate = false;
  }
  // Runs after Update in the same frame, so it shows whether the press made there has leaked into
  // the current frame.
  void LateUpdate() override { seen.push_back(std::string("late F ") + (Input::Current().GetKey(KeyCode::F) ? "held" : "up")); }

 private:
  void Note(const char* where) { seen.push_back(std::string(where) + (Input::Current().GetKeyDown(KeyCode::Space) ? " down" : " -")); }
};

TEST_F(InputTest, EveryPassOfAFrameSeesTheSameKeys) {
  KeyReader* reader = nullptr;
  device.Run([&] { reader = &device.scene().CreateObject("reader").AddComponent<KeyReader>(); });
  input.PressKey(KeyCode::Space);
  reader->injectFromUpdate = true;
  Tick(0.04);  // two physics steps
  Tick(0.02);
  // Space counts as down in both physics steps and in Update of the first frame, and in none of
  // the second. F, pressed from the first Update, is still up in that frame's LateUpdate and held
  // one frame later.
  EXPECT_EQ(reader->seen, (std::vector<std::string>{"fixed down", "fixed down", "update down", "late F up", "fixed -", "update -", "late F held"}));
}

TEST_F(InputTest, AnyKeyCountsKeysAndMouseButtons) {
  Tick();
  EXPECT_FALSE(input.anyKey());
  input.PressMouseButton(1);
  Tick();
  EXPECT_TRUE(input.anyKey());
  EXPECT_TRUE(input.anyKeyDown());
  EXPECT_TRUE(input.GetMouseButtonDown(1));
  Tick();
  EXPECT_TRUE(input.anyKey());
  EXPECT_FALSE(input.anyKeyDown());
  // The button goes up in the same frame in which Shift goes down, so anyKey stays true on account
  // of Shift alone.
  input.ReleaseMouseButton(1);
  input.PressKey(KeyCode::LeftShift);
  Tick();
  EXPECT_TRUE(input.GetMouseButtonUp(1));
  EXPECT_FALSE(input.GetMouseButton(1));
  EXPECT_TRUE(input.GetKeyDown(KeyCode::LeftShift));
  EXPECT_TRUE(input.anyKey());
}

TEST_F(InputTest, NonsenseInjectionIsRefusedAtOnce) {
  EXPECT_THROW(input.PressKey(KeyCode::None), std::invalid_argument);
  EXPECT_THROW(input.PressKey(static_cast<KeyCode>(kKeyCodeLimit)), std::invalid_argument);
  EXPECT_THROW(input.PressMouseButton(-1), std::invalid_argument);
  EXPECT_THROW(input.PressMouseButton(Input::kMouseButtonCount), std::invalid_argument);
  EXPECT_THROW(input.BeginTouch(-1, {0.f, 0.f}), std::invalid_argument);
  // Writing to an undefined axis throws, while reading one yields zero and a logged error.
  EXPECT_THROW(input.SetAxis("Jump", 1.f), std::invalid_argument);
  EXPECT_THROW(input.SetScreenSize(0, 720), std::invalid_argument);
  // Out-of-range reads are simply not held.
  EXPECT_FALSE(input.GetKey(static_cast<KeyCode>(-5)));
  EXPECT_FALSE(input.GetMouseButton(99));
}

TEST(KeyCodeTest, NamesReadBackAndNumbersMatchStoredSettings) {
  EXPECT_EQ(static_cast<int>(KeyCode::F), 102);
  EXPECT_EQ(static_cast<int>(KeyCode::Space), 32);
  for (KeyCode k : {KeyCode::A, KeyCode::Z, KeyCode::Alpha5, KeyCode::LeftShift, KeyCode::Escape, KeyCode::F12, KeyCode::UpArrow}) {
    SCOPED_TRACE(KeyName(k));
    EXPECT_EQ(ParseKeyCode(KeyName(k)), k);
  }
  EXPECT_EQ(ParseKeyCode("leftshift"), KeyCode::LeftShift);
  EXPECT_EQ(ParseKeyCode("NoSuchKey"), std::nullopt);
  // A code without a name of its own still gets a readable one made from its number.
  EXPECT_EQ(KeyName(static_cast<KeyCode>(400)), "Key400");
}

TEST(InputServiceTest, OfInstallsOnceAndCurrentFindsIt) {
  Device d{DeviceOptions{.name = "lazy"}};
  // Looking the service up does not create it; the first call of Of does, and later calls return
  // that same object.
  EXPECT_EQ(d.Find<Input>(), nullptr);
  Input& first = Input::Of(d);
  EXPECT_EQ(&Input::Of(d), &first);
  EXPECT_EQ(d.Run([] { return &Input::Current(); }), &first);
  EXPECT_EQ(first.screenWidth(), Input::kDefaultScreenWidth);
  EXPECT_EQ(first.screenHeight(), Input::kDefaultScreenHeight);
}

}  // namespace
}  // namespace platform::test
