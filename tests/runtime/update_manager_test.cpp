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
  std::function<void(Regular&)> onUpdate;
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
  void OnLateUpdate() override { ++late; }
  void OnFixedUpdate() override { ++fixed; }
};

// Forgets to hand its destruction to the base, so only the dispatcher's existence check protects it.
struct Careless : zt_ManagedBehaviour, zt_ManagedUpdate {
  int* calls = nullptr;
  void OnUpdate() override { ++*calls; }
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
    auto& r = Add<Regular>(label);
    r.journal = &journal;
    r.label = label;
    return r;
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
  EXPECT_EQ(lf.late, 5);
  EXPECT_EQ(lf.fixed, 5);
  EXPECT_TRUE(lf.isRegister);
}

TEST_F(UpdateManagerTest, NothingIsDispatchedBeforeTheDispatcherStarts) {
  AddRegular("r");
  EXPECT_FALSE(manager->Initializate);
  device.Run([&] { manager->Update(); });
  EXPECT_TRUE(journal.empty());
  Frame();
  EXPECT_EQ(journal, (Journal{"r"}));
}

TEST_F(UpdateManagerTest, SlowUpdateRunsAtMostTwiceASecondAndNeverWhileDisabled) {
  auto& slow = Add<SlowOnly>("s");
  for (int i = 0; i < 100; ++i) Frame();  // 2 s
  EXPECT_EQ(slow.calls.size(), 4u);
  for (std::size_t i = 1; i < slow.calls.size(); ++i) EXPECT_GE(slow.calls[i] - slow.calls[i - 1], 0.5 - 1e-6);
  device.Run([&] { slow.SetEnabled(false); });
  for (int i = 0; i < 100; ++i) Frame();
  EXPECT_EQ(slow.calls.size(), 4u);
  EXPECT_EQ(manager->slowUpdateArrayCount(), 0);
}

TEST_F(UpdateManagerTest, WithoutSlowEntriesTheSlowClockStands) {
  AddRegular("r");
  for (int i = 0; i < 50; ++i) Frame();
  EXPECT_EQ(manager->lastSlowCall, 0.f);
}

TEST_F(UpdateManagerTest, DisablingItselfDuringItsUpdateDoesNotCostTheNextEntryItsTurn) {
  auto& a = AddRegular("a");
  AddRegular("b");
  AddRegular("c");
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
  b.onUpdate = [&](Regular&) { a.SetEnabled(false); };
  Frame();
  EXPECT_EQ(journal, (Journal{"a", "b", "c"}));
}

TEST_F(UpdateManagerTest, AnEntryAddedDuringATickIsCalledInThatTick) {
  auto& a = AddRegular("a");
  Regular* late = nullptr;
  a.onUpdate = [&](Regular&) {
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

TEST_F(UpdateManagerTest, DestroyedEntryIsSkippedButStaysListedUntilRemoved) {
  int calls = 0;
  auto& c = Add<Careless>("careless");
  c.calls = &calls;
  Frame();
  EXPECT_EQ(calls, 1);
  device.Run([&] { device.scene().Destroy(c.gameObject()); });
  Frame();  // destroyed at the end of this frame
  Frame();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(manager->regularUpdateArrayCount(), 1);
}

TEST_F(UpdateManagerTest, AComponentThatWokeWithoutADispatcherRegistersWhenEnabledLater) {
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
  EXPECT_EQ(manager->regularUpdateArrayCount(), 0);
  Frame();
  EXPECT_FALSE(obj);
}

}  // namespace
