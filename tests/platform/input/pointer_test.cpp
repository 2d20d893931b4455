/*
 * Checks how fingers and the left mouse button are handed to on-screen controls. A pointer that
 * comes down inside a usable control is captured by it, and from then on its drags and its lift go
 * to that control wherever it moves; a finger that lands elsewhere stays free even if it later
 * slides onto one. The recording controls append their callbacks to a shared journal, so a test
 * can compare the full sequence of events in a single step after ticking.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "input_fixture.h"
#include "platform/core/game_object.h"

namespace platform::test {
namespace {

using Journal = std::vector<std::string>;

class Control : public PointerTarget {
 public:
  Control(Journal& journal, std::string label, ScreenRect area, int order = 0) : journal_(journal), label_(std::move(label)) {
    rect = area;
    sortOrder = order;
  }
  void OnPointerDown(const PointerEvent& e) override { Note("down", e); }
  void OnDrag(const PointerEvent& e) override { Note("drag", e); }
  void OnPointerUp(const PointerEvent& e) override { Note("up", e); }

 private:
  // Builds one entry such as stick down 0 @100,100: label, event, pointer number and position. The
  // expected journals are written in this form, so changing it breaks them.
  void Note(const char* what, const PointerEvent& e) {
    std::ostringstream os;
    os << label_ << ' ' << what << ' ' << e.pointerId << " @" << e.position.x << ',' << e.position.y;
    journal_.push_back(os.str());
  }
  Journal& journal_;
  std::string label_;
};

class PointerTest : public InputTest {
 protected:
  Journal journal;
  Control& AddControl(const std::string& label, ScreenRect area, int order = 0) {
    // The spelled-out return type matters: without it the lambda would return a copy of the new
    // control, not a reference to the one in the scene.
    return device.Run([&]() -> Control& { return device.scene().CreateObject(label).AddComponent<Control>(journal, label, area, order); });
  }
};

constexpr ScreenRect kStick{0.f, 0.f, 200.f, 200.f};

TEST_F(PointerTest, ACapturedFingerStaysWithItsControlOffTheRectangle) {
  Control& stick = AddControl("stick", kStick);
  input.BeginTouch(0, {100.f, 100.f});
  Tick();
  EXPECT_FALSE(input.GetTouch(0).isFree());
  EXPECT_EQ(input.GetTouch(0).target.get(), &stick);
  EXPECT_EQ(stick.pressedCount(), 1);
  input.MoveTouch(0, {600.f, 400.f});  // far outside the stick
  Tick();
  Tick();  // stationary: no drag
  // A lift may bring its own position; it arrives in the up event itself, with no extra drag for
  // the last 50 units.
  input.EndTouch(0, {650.f, 400.f});
  Tick();
  EXPECT_EQ(journal, (Journal{"stick down 0 @100,100", "stick drag 0 @600,400", "stick up 0 @650,400"}));
  EXPECT_EQ(stick.pressedCount(), 0);
}

TEST_F(PointerTest, AFreeFingerAlongsideACapturedOne) {
  AddControl("stick", kStick);
  input.BeginTouch(0, {50.f, 50.f});
  input.BeginTouch(1, {900.f, 400.f});
  Tick();
  input.MoveTouch(1, {950.f, 420.f});
  input.MoveTouch(0, {60.f, 50.f});
  Tick();
  const std::vector<Touch> free = input.FreeTouches();
  ASSERT_EQ(free.size(), 1u);
  EXPECT_EQ(free[0].fingerId, 1);
  EXPECT_EQ(free[0].phase, TouchPhase::Moved);
  EXPECT_EQ(free[0].deltaPosition, (Vec2{50.f, 20.f}));
  EXPECT_EQ(journal, (Journal{"stick down 0 @50,50", "stick drag 0 @60,50"}));
  // A free finger that slides onto a control is not taken by it.
  input.MoveTouch(1, {100.f, 100.f});
  Tick();
  EXPECT_TRUE(input.FindTouch(1)->isFree());
  EXPECT_EQ(journal.size(), 2u);
}

struct OrderCase {
  const char* name;
  int firstOrder;
  int secondOrder;
  const char* winner;
};

TEST_F(PointerTest, TheTopMostControlTakesTheFinger) {
  const std::vector<OrderCase> cases = {
      {"equal order: the later one is on top", 0, 0, "second"},
      {"a higher order beats creation order", 5, 0, "first"},
      {"a higher order on the later one", -1, 2, "second"},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    Device d{DeviceOptions{.name = c.name}};
    Input& in = d.Install(std::make_unique<Input>(d));
    Journal j;
    d.Run([&] {
      d.scene().CreateObject("first").AddComponent<Control>(j, "first", ScreenRect{0.f, 0.f, 100.f, 100.f}, c.firstOrder);
      d.scene().CreateObject("second").AddComponent<Control>(j, "second", ScreenRect{50.f, 50.f, 100.f, 100.f}, c.secondOrder);
    });
    // The point 75,75 lies in both squares, which span 0 to 100 and 50 to 150, so only the order
    // decides.
    in.BeginTouch(0, {75.f, 75.f});
    d.Tick(kFrame);
    EXPECT_EQ(j, (Journal{std::string(c.winner) + " down 0 @75,75"}));
  }
}

TEST_F(PointerTest, HiddenDisabledAndMissedControlsLeaveTheFingerFree) {
  // This control and the next both cover the point 10,10, so only being inactive or disabled keeps
  // the finger free.
  Control& hidden = AddControl("hidden", kStick, 3);
  Control& disabled = AddControl("disabled", kStick, 2);
  // Spans x from 300 up to but not including 400.
  AddControl("edge", ScreenRect{300.f, 0.f, 100.f, 100.f});
  device.Run([&] {
    hidden.gameObject().SetActive(false);
    disabled.SetEnabled(false);
  });
  input.BeginTouch(0, {10.f, 10.f});
  input.BeginTouch(1, {400.f, 50.f});  // on the right edge, which belongs to the next control
  Tick();
  EXPECT_TRUE(input.FindTouch(0)->isFree());
  EXPECT_TRUE(input.FindTouch(1)->isFree());
  EXPECT_TRUE(journal.empty());
}

TEST_F(PointerTest, AControlDestroyedWhileHeldHearsNothingAndTheFingerStaysTaken) {
  Control& button = AddControl("fire", kStick);
  input.BeginTouch(0, {10.f, 10.f});
  Tick();
  device.Run([&] { device.scene().Destroy(button.gameObject()); });
  Tick();
  input.MoveTouch(0, {20.f, 10.f});
  Tick();
  // Being taken is remembered apart from who took it: the target reference turns empty, yet the
  // finger does not become free and cannot start to act as a free one in mid-press.
  EXPECT_FALSE(input.FindTouch(0)->isFree());
  EXPECT_FALSE(input.FindTouch(0)->target);
  input.EndTouch(0);
  Tick();
  EXPECT_EQ(journal, (Journal{"fire down 0 @10,10"}));
}

TEST_F(PointerTest, TheLeftMouseButtonIsAPointerToo) {
  AddControl("menu", ScreenRect{0.f, 0.f, 100.f, 50.f});
  input.SetMousePosition({20.f, 20.f});
  input.PressMouseButton(0);
  Tick();
  input.MoveMouse({200.f, 0.f});
  Tick();
  Tick();
  input.ReleaseMouseButton(0);
  Tick();
  input.SetMousePosition({30.f, 30.f});
  input.PressMouseButton(1);  // only the left button presses controls
  Tick();
  // The mouse reports as pointer -1, a number no finger can have since BeginTouch refuses it. The
  // tick without movement adds no drag.
  EXPECT_EQ(journal, (Journal{"menu down -1 @20,20", "menu drag -1 @220,20", "menu up -1 @220,20"}));
}

// A control that reads the frame's touches from its own callback.
class Peeker : public PointerTarget {
 public:
  // Stays -1 until a callback has run; each later press overwrites it.
  int freeSeenOnDown = -1;
  void OnPointerDown(const PointerEvent&) override { freeSeenOnDown = static_cast<int>(Input::Current().FreeTouches().size()); }
};

TEST_F(PointerTest, CallbacksSeeTheWholeFrameAlready) {
  Peeker* peeker = nullptr;
  device.Run([&] {
    peeker = &device.scene().CreateObject("peeker").AddComponent<Peeker>();
    peeker->rect = kStick;
  });
  input.BeginTouch(0, {10.f, 10.f});
  input.BeginTouch(1, {700.f, 10.f});
  input.BeginTouch(2, {20.f, 20.f});
  Tick();
  // Fingers 0 and 2 land on the control and finger 1 misses it, so one free touch remains. Both
  // presses count, hence 2 below.
  EXPECT_EQ(peeker->freeSeenOnDown, 1);
  EXPECT_EQ(peeker->pressedCount(), 2);
}

}  // namespace
}  // namespace platform::test
