/*
 * Runs zt_UpdateManager through a device's ticks and checks which components it calls, and in what
 * order. The small components below implement different managed operations and register with the
 * manager when they wake; those with a journal write their label to it when called. The tests then
 * add, disable or destroy components, some from inside an update, and compare the journal with the
 * expected turns. The manager is created first in SetUp, because a component that wakes without
 * one is not registered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/device.h"
#include "runtime/update_manager.h"

namespace {

using Journal = std::vector<std::string>;

struct Regular : zt_ManagedBehaviour, zt_ManagedUpdate {
  Journal* journal = nullptr;
  std::string label;
  platform::UpdatePhase phase = platform::UpdatePhase::Action;
  // An optional hook, run after the label is written, so a component that disables itself or
  // others here still appears in the journal for that turn.
  std::function<void(Regular&)> onUpdate;
  platform::UpdatePhase Phase() const override { return phase; }
  void OnUpdate() override {
    journal->push_back(label);
    if (onUpdate) onUpdate(*this);
  }
};

struct SlowOnly : zt_ManagedBehaviour, zt_ManagedSlowUpdate {
  std::vector<double> calls;
  void OnSlowUpdate() override { calls.push_back(device().time().time); }
};

struct LateAndFixed : zt_ManagedBehaviour, zt_ManagedLateUpdate, zt_ManagedFixedUpdate {
  int late = 0, fixed = 0;
  // Optional here, unlike in Regular: components made with Add leave it null and are only counted.
  Journal* journal = nullptr;
  std::string label;
  platform::UpdatePhase phase = platform::UpdatePhase::Action;
  platform::UpdatePhase Phase() const override { return phase; }
  void OnLateUpdate() override { ++late; }
  void OnFixedUpdate() override {
    ++fixed;
    if (journal) journal->push_back(label);
  }
};

// Forgets to hand its destruction to the base, so only the dispatcher's existence check protects it.
struct Careless : zt_ManagedBehaviour, zt_ManagedUpdate {
  int* calls = nullptr;
  void OnUpdate() override { ++*calls; }
  // The empty overrides keep the base from taking the component off the manager's list when it is
  // disabled or destroyed.
  void OnDisable() override {}
  void OnDestroy() override {}
};

class UpdateManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device.Run([&] { manager = &device.scene().CreateObject("UpdateManager").AddComponent<zt_UpdateManager>(); });
  }
  template <typename T>
  T& Add(const std::string& name) {
    return device.Run([&]() -> T& { return device.scene().CreateObject(name).AddComponent<T>(); });
  }
  Regular& AddRegular(const std::string& label) {
    // The component has woken and registered, in the default Action phase, by the time Add
    // returns. The journal only has to be set before the next frame, but a different phase would
    // come too late, which is what AddIn is for.
    auto& r = Add<Regular>(label);
    r.journal = &journal;
    r.label = label;
    return r;
  }
  // One that registers in `phase` (the dispatcher reads it when the component wakes).
  template <typename T = Regular>
  T& AddIn(const std::string& label, platform::UpdatePhase phase) {
    return device.Run([&]() -> T& {
      platform::Scene& scene = device.scene();
      // Waking is held back until EndConstruction, so the phase assigned in between is the one the
      // component registers with.
      scene.BeginConstruction();
      auto& c = scene.CreateObject(label).AddComponent<T>();
      c.journal = &journal;
      c.label = label;
      c.phase = phase;
      scene.EndConstruction();
      return c;
    });
  }
  void Frame(double dt = 0.02) { device.Tick(dt); }

  platform::Device device;
  zt_UpdateManager* manager = nullptr;
  Journal journal;
};

TEST_F(UpdateManagerTest, ComponentsJoinTheListsOfTheOperationsTheyImplement) {
  AddRegular("r");
  Add<SlowOnly>("s");
  auto& lf = Add<LateAndFixed>("lf");
  EXPECT_EQ(manager->regularUpdateArrayCount(), 1);
  EXPECT_EQ(manager->slowUpdateArrayCount(), 1);
  EXPECT_EQ(manager->lateUpdateArrayCount(), 1);
  EXPECT_EQ(manager->fixedUpdateArrayCount(), 1);
  for (int i = 0; i < 5; ++i) Frame();
  // LateAndFixed is on two lists, and a frame of 0.02 s gives it one late call and one physics
  // step, hence 5 of each.
  EXPECT_EQ(lf.late, 5);
  EXPECT_EQ(lf.fixed, 5);
  EXPECT_TRUE(lf.isRegister);
}

TEST_F(UpdateManagerTest, NothingIsDispatchedBeforeTheDispatcherStarts) {
  AddRegular("r");
  EXPECT_FALSE(manager->Initializate);
  // Update is called by hand before any tick. The manager has not started, so it must leave the
  // registered entry alone; the first frame then both starts it and dispatches.
  device.Run([&] { manager->Update(); });
  EXPECT_TRUE(journal.empty());
  Frame();
  EXPECT_EQ(journal, (Journal{"r"}));
}

TEST_F(UpdateManagerTest, SlowUpdateRunsAtMostTwiceASecondAndNeverWhileDisabled) {
  auto& slow = Add<SlowOnly>("s");
  for (int i = 0; i < 100; ++i) Frame();  // 2 s
  // 100 frames of 0.02 s make 2 s, which at one call per half second gives 4.
  EXPECT_EQ(slow.calls.size(), 4u);
  // The small tolerance absorbs rounding in the summed frame times.
  for (std::size_t i = 1; i < slow.calls.size(); ++i) EXPECT_GE(slow.calls[i] - slow.calls[i - 1], 0.5 - 1e-6);
  device.Run([&] { slow.SetEnabled(false); });
  for (int i = 0; i < 100; ++i) Frame();
  EXPECT_EQ(slow.calls.size(), 4u);
  EXPECT_EQ(manager->slowUpdateArrayCount(), 0);
}

TEST_F(UpdateManagerTest, WithoutSlowEntriesTheSlowClockStands) {
  AddRegular("r");
  // These 50 frames cover a full second, long enough for the slow clock to have moved had there
  // been a slow entry.
  for (int i = 0; i < 50; ++i) Frame();
  EXPECT_EQ(manager->lastSlowCall, 0.f);
}

TEST_F(UpdateManagerTest, DisablingItselfDuringItsUpdateDoesNotCostTheNextEntryItsTurn) {
  auto& a = AddRegular("a");
  AddRegular("b");
  AddRegular("c");
  // Removing "a" from the front moves "b" into its place. A loop that simply stepped on would go
  // straight to "c", so the journal must show all three.
  a.onUpdate = [](Regular& self) { self.SetEnabled(false); };
  Frame();
  EXPECT_EQ(journal, (Journal{"a", "b", "c"}));
  EXPECT_EQ(manager->regularUpdateArrayCount(), 2);
  journal.clear();
  Frame();
  EXPECT_EQ(journal, (Journal{"b", "c"}));
}

TEST_F(UpdateManagerTest, DisablingAnEarlierEntryDuringTheTickKeepsLaterTurns) {
  auto& a = AddRegular("a");
  auto& b = AddRegular("b");
  AddRegular("c");
  // The entry that leaves stands before the one running: "c" slides from index 2 to index 1, which
  // is the current one, and must still get its turn.
  b.onUpdate = [&](Regular&) { a.SetEnabled(false); };
  Frame();
  EXPECT_EQ(journal, (Journal{"a", "b", "c"}));
}

TEST_F(UpdateManagerTest, AnEntryAddedDuringATickIsCalledInThatTick) {
  auto& a = AddRegular("a");
  Regular* late = nullptr;
  a.onUpdate = [&](Regular&) {
    // Without this guard each later update of "a" would create another component.
    if (late) return;
    auto& obj = device.scene().CreateObject("late");
    obj.SetActive(false);
    late = &obj.AddComponent<Regular>();
    late->journal = &journal;
    late->label = "late";
    obj.SetActive(true);
  };
  Frame();
  EXPECT_EQ(journal, (Journal{"a", "late"}));
}

TEST_F(UpdateManagerTest, PhasesRunInTheirOrderAndEachInTheOrderOfRegistration) {
  using platform::UpdatePhase;
  const std::pair<const char*, UpdatePhase> registered[] = {
      {"replication", UpdatePhase::Replication}, {"action 1", UpdatePhase::Action},         {"input", UpdatePhase::Input},
      {"action 2", UpdatePhase::Action},         {"resolution", UpdatePhase::Resolution}, {"movement", UpdatePhase::Movement},
      {"action 3", UpdatePhase::Action},
  };
  // Registration follows the table, which mixes the phases on purpose; only the three Action
  // entries are expected to keep their relative order.
  for (const auto& [label, phase] : registered) AddIn(label, phase);
  Frame();
  EXPECT_EQ(journal, (Journal{"input", "movement", "action 1", "action 2", "action 3", "resolution", "replication"}));
  EXPECT_EQ(manager->regularUpdateArrayCount(), 7);
  // Leaving and coming back puts a component at the end of its own phase, not of the frame.
  journal.clear();
  // Disabling removes "action 1" and enabling adds it again, so it should now follow "action 3"
  // while still preceding the resolution phase.
  auto& again = *device.scene().Find("action 1")->GetComponent<Regular>();
  device.Run([&] {
    again.SetEnabled(false);
    again.SetEnabled(true);
  });
  Frame();
  EXPECT_EQ(journal, (Journal{"input", "movement", "action 2", "action 3", "action 1", "resolution", "replication"}));
}

TEST_F(UpdateManagerTest, PhysicsStepsFollowThePhasesToo) {
  // Registered in the reverse of their phase order, so a dispatcher that went by registration
  // alone would call "late" first.
  AddIn<LateAndFixed>("late", platform::UpdatePhase::Replication);
  AddIn<LateAndFixed>("early", platform::UpdatePhase::Movement);
  Frame();
  EXPECT_EQ(journal, (Journal{"early", "late"}));
}

TEST_F(UpdateManagerTest, AnEntryAddedDuringATickRunsThenOnlyIfItsPhaseIsStillToCome) {
  auto& trigger = AddIn("trigger", platform::UpdatePhase::Action);
  trigger.onUpdate = [&](Regular& self) {
    self.onUpdate = nullptr;
    AddIn("later phase", platform::UpdatePhase::Replication);
    AddIn("same phase", platform::UpdatePhase::Action);
    AddIn("earlier phase", platform::UpdatePhase::Input);
  };
  Frame();
  // During the Action phase, Replication is still to come and the Action list is still being
  // walked, so both of those newcomers run at once. Input has already passed, so "earlier phase"
  // first appears in the next frame, at its head.
  EXPECT_EQ(journal, (Journal{"trigger", "same phase", "later phase"}));
  journal.clear();
  Frame();
  EXPECT_EQ(journal, (Journal{"earlier phase", "trigger", "same phase", "later phase"}));
}

TEST_F(UpdateManagerTest, LeavingDuringAnEarlierPhaseKeepsEveryLaterTurn) {
  auto& input = AddIn("input", platform::UpdatePhase::Input);
  AddIn("action", platform::UpdatePhase::Action);
  AddIn("replication", platform::UpdatePhase::Replication);
  // The entry removed belongs to a phase not yet reached, so the start of the phases after it
  // shifts while the tick is running. "replication" must be neither skipped nor called twice.
  input.onUpdate = [&](Regular&) { device.scene().Find("action")->GetComponent<Regular>()->SetEnabled(false); };
  Frame();
  EXPECT_EQ(journal, (Journal{"input", "replication"}));
  EXPECT_EQ(manager->regularUpdateArrayCount(), 2);
}

TEST_F(UpdateManagerTest, DestroyedEntryIsSkippedButStaysListedUntilRemoved) {
  int calls = 0;
  auto& c = Add<Careless>("careless");
  c.calls = &calls;
  Frame();
  EXPECT_EQ(calls, 1);
  // The object lives until the end of the next frame, so that frame still calls it and brings the
  // count to 2. The frame after finds it gone and skips it, yet the entry remains on the list.
  device.Run([&] { device.scene().Destroy(c.gameObject()); });
  Frame();  // destroyed at the end of this frame
  Frame();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(manager->regularUpdateArrayCount(), 1);
}

TEST_F(UpdateManagerTest, AComponentThatWokeWithoutADispatcherRegistersWhenEnabledLater) {
  // A second device without a manager. The fixture's manager belongs to the other device, so this
  // component has nothing to register with when it wakes.
  platform::Device bare;
  Regular* r = nullptr;
  bare.Run([&] {
    r = &bare.scene().CreateObject("r").AddComponent<Regular>();
    r->journal = &journal;
    r->label = "r";
  });
  EXPECT_FALSE(r->isRegister);
  bare.Run([&] {
    bare.scene().CreateObject("UpdateManager").AddComponent<zt_UpdateManager>();
    // Creating the manager does not pick up components that are already awake; being enabled again
    // is what makes this one register.
    r->SetEnabled(false);
    r->SetEnabled(true);
  });
  EXPECT_TRUE(r->isRegister);
  bare.Tick(0.02);
  EXPECT_EQ(journal, (Journal{"r"}));
}

TEST_F(UpdateManagerTest, ComponentDisabledWhenItWakesStaysOutOfTheLists) {
  auto& lf = device.Run([&]() -> LateAndFixed& {
    auto& obj = device.scene().CreateObject("lf");
    obj.SetActive(false);
    auto& c = obj.AddComponent<LateAndFixed>();
    // Disabled while its object is still inactive, so the component is already off when activation
    // would otherwise have registered it.
    c.SetEnabled(false);
    obj.SetActive(true);
    return c;
  });
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(lf.late + lf.fixed, 0);
  EXPECT_EQ(manager->lateUpdateArrayCount(), 0);
}

TEST_F(UpdateManagerTest, RemoveAndDestroyTakesTheObjectAway) {
  auto& r = AddRegular("r");
  platform::Ref<platform::GameObject> obj(r.gameObject());
  device.Run([&] { zt_UpdateManager::RemoveSpecificItemAndDestroyIt(&r); });
  // The entry leaves the list at once, while the object itself goes with the next frame.
  EXPECT_EQ(manager->regularUpdateArrayCount(), 0);
  Frame();
  EXPECT_FALSE(obj);
}

}  // namespace
