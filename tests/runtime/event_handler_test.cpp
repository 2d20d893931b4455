/*
 * Checks how the runtime's event lists treat their subscribers: the order of calls, the payload,
 * and changes made to a list while it is being fired. Events are fired and lists reached inside
 * Device::Run, because the static zt_EventHandler functions work on the lists of the device being
 * run. A firing goes through the subscribers present when it began, so additions and removals made
 * by a subscriber count from the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/device.h"
#include "runtime/event_handler.h"

namespace {

TEST(EventHandlerTest, FiringWithoutSubscribersDoesNothing) {
  platform::Device device;
  device.Run([] {
    zt_EventHandler::FireLocalKillEvent(KillInfo{"a", "b", "Knife", false});
    zt_EventHandler::CallOnMatchStart();
    EXPECT_TRUE(zt_EventHandler::onLocalKill().empty());
  });
}

TEST(EventHandlerTest, SubscribersRunInOrderWithThePayload) {
  platform::Device device;
  device.Run([] {
    std::vector<std::string> seen;
    zt_EventHandler::onLocalKill().Add([&](const KillInfo& k) { seen.push_back("1:" + k.Killed); });
    zt_EventHandler::onLocalKill().Add([&](const KillInfo& k) { seen.push_back(std::string("2:") + (k.byHeadShot ? "head" : "body")); });
    zt_EventHandler::FireLocalKillEvent(KillInfo{"me", "you", "Rifle", true});
    EXPECT_EQ(seen, (std::vector<std::string>{"1:you", "2:head"}));
  });
}

TEST(EventHandlerTest, RemovalDuringTheEventTakesEffectFromTheNextFiring) {
  platform::Device device;
  device.Run([] {
    int selfCalls = 0, laterCalls = 0;
    // Both handles exist before either subscription because the first callback reads them by
    // reference, and `later` is only assigned after that callback has been added.
    platform::Subscription self, later;
    self = zt_EventHandler::onLocalPlayerDeath().Add([&] {
      ++selfCalls;
      zt_EventHandler::onLocalPlayerDeath().Remove(self);
      zt_EventHandler::onLocalPlayerDeath().Remove(later);
    });
    later = zt_EventHandler::onLocalPlayerDeath().Add([&] { ++laterCalls; });
    zt_EventHandler::PlayerLocalDeathEvent();
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(laterCalls, 1);  // already in this firing's list
    zt_EventHandler::PlayerLocalDeathEvent();
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(laterCalls, 1);
  });
}

TEST(EventHandlerTest, SubscribingDuringTheEventWaitsForTheNextFiring) {
  platform::Device device;
  device.Run([] {
    int added = 0;
    // The outer subscriber adds another inner one at each firing. The second firing runs the inner
    // one added by the first, while the one it adds itself has to wait, so the count is 1 and not
    // 2.
    zt_EventHandler::OnRoundEnd().Add([&] { zt_EventHandler::OnRoundEnd().Add([&] { ++added; }); });
    zt_EventHandler::OnRoundEndEvent();
    EXPECT_EQ(added, 0);
    zt_EventHandler::OnRoundEndEvent();
    EXPECT_EQ(added, 1);
  });
}

TEST(EventHandlerTest, EachDeviceHasItsOwnLists) {
  platform::Device a, b;
  int calls = 0;
  a.Run([&] { zt_EventHandler::OnChangeWeapon().Add([&](int id) { calls += id; }); });
  // Device `b` has no subscriber, so its 5 must not show up in `calls`; the later 3 fired on `a`
  // must.
  b.Run([] { zt_EventHandler::ChangeWeaponEvent(5); });
  EXPECT_EQ(calls, 0);
  a.Run([] { zt_EventHandler::ChangeWeaponEvent(3); });
  EXPECT_EQ(calls, 3);
}

TEST(EventHandlerTest, EffectOverloadOfTheSpawnEventReachesTheEffectList) {
  platform::Device device;
  device.Run([] {
    int spawns = 0;
    std::vector<bool> flags;
    zt_EventHandler::onLocalPlayerSpawn().Add([&] { ++spawns; });
    zt_EventHandler::OnEffectChange().Add([&](bool a, bool b, bool c, bool d, bool e) { flags = {a, b, c, d, e}; });
    // Neighbouring flags differ, so two adjacent arguments exchanged on the way would show in the
    // comparison.
    zt_EventHandler::PlayerLocalSpawnEvent(true, false, true, false, true);
    EXPECT_EQ(spawns, 0);
    EXPECT_EQ(flags, (std::vector<bool>{true, false, true, false, true}));
  });
}

}  // namespace
