/*
 * Runs coroutines and delayed calls owned by a component and checks on which frame they resume and
 * what stops them. The fixture makes one Host; Start hands it a Sequence inside Run, and Frames
 * steps the device by 0.1 s at a time. The coroutines mark their progress in a journal or counter
 * that the test owns, so these must outlive the sequence. The rest covers nesting, failure,
 * refusal and the cleanup of captured values.
 */
#include <gtest/gtest.h>

#include "platform/core/device.h"
#include "recorder.h"

namespace platform::test {
namespace {

// Five physics steps of 0.02 s fit into one frame, which tells waits per frame from waits per
// step.
constexpr double kFrame = 0.1;

struct Host : Component {};

class SequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device.Run([&] {
      object = &device.scene().CreateObject("host");
      host = &object->AddComponent<Host>();
    });
  }
  SequenceHandle Start(Sequence s) {
    return device.Run([&] { return host->StartSequence(std::move(s)); });
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) device.Tick(kFrame);
  }

  Device device;
  GameObject* object = nullptr;
  Host* host = nullptr;
  Journal journal;
};

Sequence Counting(Journal& j) {
  j.push_back("begin");
  co_await WaitFrame{};
  j.push_back("frame");
  co_await WaitSeconds{0.25};
  j.push_back("seconds");
}

TEST_F(SequenceTest, RunsAtOnceUpToItsFirstWaitThenResumesOnTime) {
  Start(Counting(journal));
  EXPECT_EQ(journal, (Journal{"begin"}));
  Frames(1);
  EXPECT_EQ(journal, (Journal{"begin", "frame"}));
  // The 0.25 s wait starts at 0.1 s and so ends at 0.35 s. The frame at 0.3 s is still too early,
  // and the one at 0.4 s is the first to resume it.
  Frames(2);  // 0.2 s of the 0.25 s wait
  EXPECT_EQ(journal.size(), 2u);
  Frames(1);
  EXPECT_EQ(journal.back(), "seconds");
}

Sequence WaitingFor(bool& flag, Journal& j) {
  co_await WaitUntil([&] { return flag; });
  j.push_back("released");
}

TEST_F(SequenceTest, WaitUntilResumesOnTheFrameTheConditionHolds) {
  bool flag = false;
  Start(WaitingFor(flag, journal));
  Frames(3);
  EXPECT_TRUE(journal.empty());
  flag = true;
  Frames(1);
  EXPECT_EQ(journal, (Journal{"released"}));
}

Sequence Steps(int& count) {
  for (;;) {
    co_await WaitPhysicsStep{};
    ++count;
  }
}

TEST_F(SequenceTest, PhysicsStepWaitResumesOncePerStep) {
  int count = 0;
  Start(Steps(count));
  Frames(10);  // 1 s = 50 steps
  EXPECT_EQ(count, 50);
}

// The label is taken by value, so it is kept in the coroutine's own frame; a reference would
// dangle once the caller's temporary string is gone.
Sequence Forever(Journal& j, std::string label) {
  for (;;) {
    co_await WaitFrame{};
    j.push_back(label);
  }
}

TEST_F(SequenceTest, StopOneStopAllAndStopOnDeactivation) {
  auto a = Start(Forever(journal, "a"));
  Start(Forever(journal, "b"));
  Frames(1);
  EXPECT_EQ(journal.size(), 2u);
  device.Run([&] { host->StopSequence(a); });
  journal.clear();
  Frames(1);
  EXPECT_EQ(journal, (Journal{"b"}));
  // Deactivation ends the sequence for good: activating the object again does not restart it,
  // unlike the enabled flag of a component, which sequences ignore.
  device.Run([&] { object->SetActive(false); });
  device.Run([&] { object->SetActive(true); });
  journal.clear();
  Frames(2);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(device.scheduler().RunningCount(host), 0u);
}

TEST_F(SequenceTest, DisablingTheComponentAloneKeepsItsSequences) {
  Start(Forever(journal, "x"));
  device.Run([&] { host->SetEnabled(false); });
  Frames(2);
  EXPECT_EQ(journal.size(), 2u);
}

TEST_F(SequenceTest, DestroyedOwnerStopsItsSequences) {
  Start(Forever(journal, "x"));
  device.Run([&] { device.scene().Destroy(*object); });
  Frames(3);
  // The object lives until the end of the frame, so one more entry may be written before the
  // sequence stops; a second one may not.
  EXPECT_LE(journal.size(), 1u);
  EXPECT_EQ(device.scheduler().RunningCount(host), 0u);
}

TEST_F(SequenceTest, StartingOnAnInactiveObjectIsRefused) {
  device.Run([&] { object->SetActive(false); });
  // The refusal shows in the returned handle, which tests false, as well as in the log.
  EXPECT_FALSE(Start(Forever(journal, "x")));
  EXPECT_TRUE(device.log().Contains(LogLevel::Error, "inactive"));
}

Sequence Child(Journal& j) {
  j.push_back("child start");
  co_await WaitSeconds{0.3};
  j.push_back("child end");
}

Sequence Parent(Journal& j) {
  j.push_back("parent start");
  co_await Child(j);
  j.push_back("parent end");
}

TEST_F(SequenceTest, NestedSequenceIsAwaitedAndStoppedWithItsParent) {
  auto h = Start(Parent(journal));
  EXPECT_EQ(journal, (Journal{"parent start", "child start"}));
  // The child's 0.3 s wait ends on the third frame, and the parent continues in that same frame
  // rather than one later.
  Frames(3);
  EXPECT_EQ(journal.back(), "parent end");
  EXPECT_FALSE(device.scheduler().IsRunning(h));

  journal.clear();
  h = Start(Parent(journal));
  device.Run([&] { host->StopSequence(h); });
  Frames(5);
  EXPECT_EQ(journal, (Journal{"parent start", "child start"}));
}

// Takes the handle by reference because the body runs up to its first wait before Start returns,
// when the caller's variable is not yet assigned. Reading it only after that wait finds the real
// handle.
Sequence StopsItself(Host& host, SequenceHandle& self, Journal& j) {
  co_await WaitFrame{};
  host.StopSequence(self);
  j.push_back("after stop");  // runs on until the next wait, as a stopped sequence does
  co_await WaitFrame{};
  j.push_back("never");
}

TEST_F(SequenceTest, ASequenceMayStopItself) {
  SequenceHandle self;
  self = Start(StopsItself(*host, self, journal));
  Frames(3);
  EXPECT_EQ(journal, (Journal{"after stop"}));
}

Sequence Throws() {
  co_await WaitFrame{};
  throw std::runtime_error("boom");
}

TEST_F(SequenceTest, AFailingSequenceIsLoggedAndDropped) {
  // The exception surfaces during a later Tick, not here. It must not escape from Tick; it ends up
  // in the log, and the sequence is no longer counted.
  Start(Throws());
  Frames(2);
  EXPECT_TRUE(device.log().Contains(LogLevel::Error, "boom"));
  EXPECT_EQ(device.scheduler().RunningCount(host), 0u);
}

TEST_F(SequenceTest, RepeatingCallRunsFirstAfterMThenEveryN) {
  std::vector<double> at;
  // The delay comes first, then the interval: calls fall at 0.5, 0.8 and 1.1 s, and the next would
  // be at 1.4 s, past the twelve frames.
  device.Run([&] { host->InvokeRepeating("tick", [&] { at.push_back(device.time().time); }, 0.5, 0.3); });
  Frames(12);  // up to 1.2 s
  ASSERT_EQ(at.size(), 3u);
  EXPECT_NEAR(at[0], 0.5, 1e-9);
  EXPECT_NEAR(at[1], 0.8, 1e-9);
  EXPECT_NEAR(at[2], 1.1, 1e-9);
  device.Run([&] { host->CancelInvoke("tick"); });
  Frames(10);
  EXPECT_EQ(at.size(), 3u);
}

TEST_F(SequenceTest, LongFrameCatchesUpOnEveryDueCall) {
  int calls = 0;
  device.Run([&] { host->InvokeRepeating("tick", [&] { ++calls; }, 0.0, 0.25); });
  device.Tick(1.0);
  EXPECT_EQ(calls, 5);  // at 0, 0.25, 0.5, 0.75 and 1.0
}

TEST_F(SequenceTest, DelayedCallRunsOnceAndDiesWithItsOwner) {
  int calls = 0;
  device.Run([&] {
    // 0.15 s lies between two frames, so the call waits for the frame at 0.2 s.
    host->Invoke("once", [&] { ++calls; }, 0.15);
    EXPECT_TRUE(host->IsInvoking("once"));
  });
  Frames(1);
  EXPECT_EQ(calls, 0);
  Frames(1);
  EXPECT_EQ(calls, 1);
  Frames(5);
  EXPECT_EQ(calls, 1);

  device.Run([&] {
    host->Invoke("late", [&] { ++calls; }, 0.5);
    // The call is still pending when its owner goes, and the ten frames below pass its due time
    // without running it.
    device.scene().Destroy(*object);
  });
  Frames(10);
  EXPECT_EQ(calls, 1);
}

TEST_F(SequenceTest, RepeatingCallWithoutIntervalIsRefused) {
  // Because a frame catches up on each due call, an interval of zero would leave the next call due
  // at the same moment forever.
  device.Run([&] { EXPECT_FALSE(host->InvokeRepeating("spin", [] {}, 0.0, 0.0)); });
  EXPECT_TRUE(device.log().Contains(LogLevel::Error, "spin"));
}

}  // namespace
}  // namespace platform::test

namespace platform::test {
namespace {

Sequence HoldsOwningCondition(std::shared_ptr<int> counter, Journal& j) {
  // A closure that owns a capture is named first and then awaited; it must be destroyed once.
  auto waiting = [counter] { return *counter < 3; };
  co_await WaitWhile(waiting);
  j.push_back("done");
}

TEST_F(SequenceTest, AwaitedConditionWithOwningCaptureIsDestroyedOnce) {
  auto counter = std::make_shared<int>(0);
  Start(HoldsOwningCondition(counter, journal));
  // The counter reads 1, 2 and 3 on the three frames, so the condition fails, and the wait ends,
  // only on the third.
  for (int i = 0; i < 3; ++i) {
    ++*counter;
    Frames(1);
  }
  EXPECT_EQ(journal, (Journal{"done"}));
  Frames(1);
  // Only the test's own pointer is left. A higher count would mean that the coroutine or a copy of
  // the closure was not destroyed, and destroying one twice would have taken the count too low.
  EXPECT_EQ(counter.use_count(), 1);
}

}  // namespace
}  // namespace platform::test
