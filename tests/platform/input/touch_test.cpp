/*
 * Checks the phase, movement and position reported for each finger over successive frames. A table
 * case injects touch events, ticks a device of its own and compares a text rendering of the whole
 * touch list. A finger shows one phase per frame, so events that would clash, such as coming down
 * and lifting at once, are spread over following frames. Separate tests cover events for fingers
 * that are not there, lookup of touches and the screen size.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "input_fixture.h"

namespace platform::test {
namespace {

// One frame's touches as "id:Phase(dx,dy)@(x,y)" in list order, so a whole frame compares at once.
std::string Describe(const Input& in) {
  std::ostringstream os;
  for (int i = 0; i < in.touchCount(); ++i) {
    const Touch& t = in.GetTouch(i);
    // A blank goes between touches and none before the first, so a frame without touches gives an
    // empty string.
    if (i) os << ' ';
    os << t.fingerId << ':' << TouchPhaseName(t.phase) << '(' << t.deltaPosition.x << ',' << t.deltaPosition.y << ")@(" << t.position.x
       << ',' << t.position.y << ')';
  }
  return os.str();
}

struct TouchFrame {
  std::function<void(Input&)> inject;
  std::string expected;
};

struct TouchCase {
  const char* name;
  std::vector<TouchFrame> frames;
};

// Used for frames without events, since an empty std::function would throw when called.
void Nothing(Input&) {}

TEST_F(InputTest, TouchPhasesOverFrames) {
  const std::vector<TouchCase> cases = {
      {"began, moved, stationary, ended, gone",
       {{[](Input& in) { in.BeginTouch(0, {10.f, 20.f}); }, "0:Began(0,0)@(10,20)"},
        {[](Input& in) { in.MoveTouch(0, {15.f, 18.f}); }, "0:Moved(5,-2)@(15,18)"},
        {Nothing, "0:Stationary(0,0)@(15,18)"},
        {[](Input& in) { in.EndTouch(0, {16.f, 18.f}); }, "0:Ended(1,0)@(16,18)"},
        {Nothing, ""}}},
      {"several moves in a frame add up",
       {{[](Input& in) { in.BeginTouch(3, {0.f, 0.f}); }, "3:Began(0,0)@(0,0)"},
        {[](Input& in) {
           in.MoveTouch(3, {4.f, 0.f});
           // Positions are absolute and the movement is measured from the frame before: 9,2 minus
           // 0,0 gives 9,2, not the sum of both targets.
           in.MoveTouch(3, {9.f, 2.f});
         },
         "3:Moved(9,2)@(9,2)"}}},
      {"a move back to where the frame started is stationary",
       {{[](Input& in) { in.BeginTouch(1, {5.f, 5.f}); }, "1:Began(0,0)@(5,5)"},
        {[](Input& in) {
           in.MoveTouch(1, {8.f, 5.f});
           in.MoveTouch(1, {5.f, 5.f});
         },
         "1:Stationary(0,0)@(5,5)"}}},
      {"a tap inside one frame is seen began, then ended",
       {{[](Input& in) {
          in.BeginTouch(0, {1.f, 1.f});
          in.EndTouch(0);
        },
         "0:Began(0,0)@(1,1)"},
        {Nothing, "0:Ended(0,0)@(1,1)"},
        {Nothing, ""}}},
      {"a move in the frame it began waits for the next frame",
       {{[](Input& in) {
          in.BeginTouch(0, {1.f, 1.f});
          // The start is reported at 1,1 first; the move is kept and shows one frame later as 6
          // minus 1, or 5.
          in.MoveTouch(0, {6.f, 1.f});
        },
         "0:Began(0,0)@(1,1)"},
        {Nothing, "0:Moved(5,0)@(6,1)"},
        {Nothing, "0:Stationary(0,0)@(6,1)"}}},
      {"cancelled by the system",
       {{[](Input& in) { in.BeginTouch(2, {1.f, 1.f}); }, "2:Began(0,0)@(1,1)"},
        {[](Input& in) { in.CancelTouch(2); }, "2:Canceled(0,0)@(1,1)"},
        {Nothing, ""}}},
      {"two fingers at once keep the order they came down in",
       {{[](Input& in) {
          in.BeginTouch(5, {100.f, 100.f});
          in.BeginTouch(2, {300.f, 100.f});
        },
         "5:Began(0,0)@(100,100) 2:Began(0,0)@(300,100)"},
        {[](Input& in) { in.MoveTouch(2, {310.f, 90.f}); }, "5:Stationary(0,0)@(100,100) 2:Moved(10,-10)@(310,90)"},
        {[](Input& in) {
           in.EndTouch(5);
           // Finger 5 keeps its place in the list for the frame that reports its lift, then drops
           // out and finger 2 moves up.
           in.MoveTouch(2, {320.f, 90.f});
         },
         "5:Ended(0,0)@(100,100) 2:Moved(10,0)@(320,90)"},
        {Nothing, "2:Stationary(0,0)@(320,90)"}}},
      {"a finger identifier comes back after its lift is reported",
       {{[](Input& in) { in.BeginTouch(0, {1.f, 1.f}); }, "0:Began(0,0)@(1,1)"},
        {[](Input& in) {
           in.EndTouch(0);
           // The new touch must wait: within one frame the list could not show both the lift and
           // the new start of finger 0.
           in.BeginTouch(0, {50.f, 50.f});
         },
         "0:Ended(0,0)@(1,1)"},
        {Nothing, "0:Began(0,0)@(50,50)"}}},
  };
  for (const TouchCase& c : cases) {
    SCOPED_TRACE(c.name);
    Device d{DeviceOptions{.name = c.name}};
    Input& in = d.Install(std::make_unique<Input>(d));
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
      c.frames[f].inject(in);
      d.Tick(kFrame);
      EXPECT_EQ(Describe(in), c.frames[f].expected) << "frame " << f;
    }
    EXPECT_EQ(d.log().Count(LogLevel::Warning), 0u);
  }
}

TEST_F(InputTest, TouchesThatAreNotThereAreReportedAndIgnored) {
  input.MoveTouch(4, {1.f, 1.f});
  input.EndTouch(5);
  input.BeginTouch(6, {1.f, 1.f});
  Tick();
  input.BeginTouch(6, {9.f, 9.f});
  Tick();
  // The second start of finger 6 is dropped whole, so it keeps its position of 1,1 instead of
  // jumping to 9,9.
  EXPECT_EQ(Describe(input), "6:Stationary(0,0)@(1,1)");
  EXPECT_TRUE(device.log().Contains(LogLevel::Warning, "finger 4 is not on the screen; its move"));
  EXPECT_TRUE(device.log().Contains(LogLevel::Warning, "finger 5 is not on the screen; its lift"));
  EXPECT_TRUE(device.log().Contains(LogLevel::Warning, "finger 6 came down while already on the screen"));
}

TEST_F(InputTest, GetTouchOutsideTheFrameThrowsAndFindTouchLooksUpByFinger) {
  input.BeginTouch(7, {3.f, 4.f});
  Tick();
  // GetTouch takes a place in the list, not a finger number: finger 7 is alone in place 0, so 1 is
  // already outside.
  EXPECT_THROW(input.GetTouch(1), std::out_of_range);
  EXPECT_THROW(input.GetTouch(-1), std::out_of_range);
  ASSERT_NE(input.FindTouch(7), nullptr);
  EXPECT_EQ(input.FindTouch(7)->startPosition, (Vec2{3.f, 4.f}));
  EXPECT_EQ(input.FindTouch(8), nullptr);
}

TEST_F(InputTest, ScreenSizeChangesAtOnce) {
  input.SetScreenSize(1920, 1080);
  EXPECT_EQ(input.screenWidth(), 1920);
  EXPECT_EQ(input.screenHeight(), 1080);
}

}  // namespace
}  // namespace platform::test
