/*
 * Follows the settings object through its life on a device: a synchronous load on first use, a
 * load streamed over frames, stopping, unloading and reloading. The zt_GameData calls work on the
 * state of the current device, which device.Run selects, and Tick moves a streamed load forward.
 * isCaching means such a load is under way; isDataCached means it has ended, whether or not it
 * produced settings. The last tests check that devices do not share settings and that run-time
 * writes stay out of the loaded asset.
 */
#include <gtest/gtest.h>

#include <memory>

#include "match/account_link.h"
#include "match/game_data.h"
#include "match_test_support.h"

namespace {

using match_test::ScratchData;
using nlohmann::json;

constexpr double kFrame = 1.0 / 60.0;
// Bounds the wait to 30 frames, half a second of device time, so a load that never ends fails the
// test instead of hanging it.
constexpr int kFrameLimit = 30;

// An account that is in a clan, as the account subsystem would answer for it.
struct ClanAccount final : zt_IAccountLink {
  // Apart from ClanName, the answers are neutral and the writes are dropped, so the clan is the
  // only thing this account adds to a test.
  bool isSignedIn() const override { return true; }
  void SaveData(int, int, int) override {}
  void RecordTime() override {}
  void StopAndSaveTime() override {}
  void SaveNewCoins(int) override {}
  void SetClanScore(int) override {}
  int TotalScore() const override { return 0; }
  bool isRunningRequest() const override { return false; }
  std::optional<std::string> ClanName() const override { return "Wolves"; }
};

// Start runs the sequence up to its first wait before it returns, which is why tests can read
// isCaching without a tick. The handle lets a test stop the load or ask whether it is still
// running.
platform::SequenceHandle StartAsyncLoad(platform::Device& device) {
  return device.Run([&] { return device.scheduler().Start(nullptr, zt_GameData::AsyncLoadData()); });
}

// Ticks until the load has announced itself; false when it never did within the limit.
bool TickUntilCached(platform::Device& device) {
  for (int i = 0; i < kFrameLimit; ++i) {
    if (device.Run([] { return zt_GameData::isDataCached(); })) return true;
    device.Tick(kFrame);
  }
  // The loop looks before it ticks, so this last look is needed to see an announcement made during
  // the final tick.
  return device.Run([] { return zt_GameData::isDataCached(); });
}

TEST(GameDataInstance, LoadsOnFirstUseAndKeepsTheSameObject) {
  auto device = match_test::ShippedDevice();
  device.Run([] {
    zt_GameData* first = zt_GameData::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(zt_GameData::Instance(), first);
    // A synchronous load does not announce itself; only the start-up load does.
    EXPECT_FALSE(zt_GameData::isDataCached());
  });
}

// Absence is reported by a null pointer and a logged error that names the file, so callers must
// test the pointer.
TEST(GameDataInstance, MissingSettingsGiveNone) {
  ScratchData scratch;
  auto device = scratch.MakeDevice();
  device.Run([] {
    EXPECT_EQ(zt_GameData::Instance(), nullptr);
    EXPECT_TRUE(platform::Device::Current().log().Contains(platform::LogLevel::Error, "GameData.json"));
  });
}

TEST(GameDataAsyncLoad, CompletesOverFramesAndInstanceWaitsForIt) {
  auto device = match_test::ShippedDevice();
  StartAsyncLoad(device);
  device.Run([] {
    EXPECT_TRUE(zt_GameData::isCaching());
    EXPECT_FALSE(zt_GameData::isDataCached());
    // No second, synchronous load while the streamed one runs.
    EXPECT_EQ(zt_GameData::Instance(), nullptr);
  });
  ASSERT_TRUE(TickUntilCached(device));
  device.Run([] {
    EXPECT_FALSE(zt_GameData::isCaching());
    const zt_GameData* data = zt_GameData::Instance();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->AllWeapons.empty());
  });
}

TEST(GameDataAsyncLoad, WithSettingsAlreadyCachedItAnnouncesAtOnce) {
  auto device = match_test::ShippedDevice();
  zt_GameData* before = device.Run([] { return zt_GameData::Instance(); });
  ASSERT_NE(before, nullptr);
  StartAsyncLoad(device);
  // There is no tick between the start and these checks, so the announcement must come in the
  // sequence's first step.
  device.Run([&] {
    EXPECT_TRUE(zt_GameData::isDataCached());
    EXPECT_FALSE(zt_GameData::isCaching());
    EXPECT_EQ(zt_GameData::Instance(), before);
  });
}

TEST(GameDataAsyncLoad, ABadFileStillEndsTheLoad) {
  ScratchData scratch;
  scratch.WriteText("GameData", "{ not json");
  auto device = scratch.MakeDevice();
  StartAsyncLoad(device);
  // The announcement marks the end of the load, not its success. Without it, code waiting for the
  // settings would wait for ever on a bad file, and after it such code must still test Instance
  // for null.
  ASSERT_TRUE(TickUntilCached(device));
  device.Run([] {
    EXPECT_FALSE(zt_GameData::isCaching());
    EXPECT_EQ(zt_GameData::Instance(), nullptr);
    EXPECT_TRUE(platform::Device::Current().log().Contains(platform::LogLevel::Error, "GameData.json: syntax error"));
  });
}

// Both the account client and the lobby start the load; the second must not announce settings that
// are not there yet.
TEST(GameDataAsyncLoad, ASecondStartWaitsForTheFirst) {
  auto device = match_test::ShippedDevice();
  StartAsyncLoad(device);
  const auto second = StartAsyncLoad(device);
  device.Run([] { EXPECT_FALSE(zt_GameData::isDataCached()); });
  ASSERT_TRUE(TickUntilCached(device));
  device.Run([] { EXPECT_NE(zt_GameData::Instance(), nullptr); });
  // One more frame lets the second sequence notice the announcement, whichever of the two ran
  // first in the frame before.
  device.Tick(kFrame);
  EXPECT_FALSE(device.scheduler().IsRunning(second));
}

TEST(GameDataAsyncLoad, StoppedHalfWayLetsInstanceLoadAgain) {
  auto device = match_test::ShippedDevice();
  const auto handle = StartAsyncLoad(device);
  device.Run([&] {
    ASSERT_TRUE(zt_GameData::isCaching());
    // Stopping has to clear the caching flag. If it stayed set, Instance would go on waiting for a
    // load that no longer runs and keep returning null.
    device.scheduler().Stop(handle);
    EXPECT_FALSE(zt_GameData::isCaching());
    EXPECT_FALSE(zt_GameData::isDataCached());
    EXPECT_NE(zt_GameData::Instance(), nullptr);
  });
}

// The device's state goes before its scheduler; a load still waiting then must not touch freed state.
TEST(GameDataAsyncLoad, DeviceCanGoAwayDuringTheLoad) {
  // Held by pointer so that the test can destroy the device at a chosen moment.
  auto device = std::make_unique<platform::Device>(platform::DeviceOptions{.dataDir = match_test::ShippedDataDir()});
  StartAsyncLoad(*device);
  device->Tick(kFrame);
  // Makes sure the load is still waiting; had it finished in the first tick, the reset below would
  // prove nothing.
  ASSERT_TRUE(device->Run([] { return zt_GameData::isCaching(); }));
  device.reset();
  SUCCEED() << "destroyed without touching freed state (the sanitizers watch this)";
}

TEST(GameDataUnload, ForgetsTheSettingsAndTheAnnouncement) {
  ScratchData scratch;
  json doc = match_test::ShippedGameData();
  // 4 here and 9 below both differ from the built-in default of 7, so the number read back tells
  // which file it came from.
  doc["CountDownTime"] = 4;
  scratch.WriteGameData(doc);
  auto device = scratch.MakeDevice();
  StartAsyncLoad(device);
  ASSERT_TRUE(TickUntilCached(device));
  device.Run([&] {
    ASSERT_EQ(zt_GameData::Instance()->CountDownTime, 4);
    zt_GameData::Unload();
    EXPECT_FALSE(zt_GameData::isDataCached());

    doc["CountDownTime"] = 9;
    // The file changes only after Unload. Getting 9 shows that the next Instance reads it afresh;
    // a copy left in a cache would give 4.
    scratch.WriteGameData(doc);
    const zt_GameData* reloaded = zt_GameData::Instance();
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->CountDownTime, 9);
  });
}

TEST(GameDataDevices, EachDeviceHasItsOwnSettingsAndRunTimeState) {
  ScratchData scratch;
  json doc = match_test::ShippedGameData();
  doc["CountDownTime"] = 3;
  scratch.WriteGameData(doc);
  auto phoneA = match_test::ShippedDevice("A");
  auto phoneB = scratch.MakeDevice("B");

  StartAsyncLoad(phoneA);
  ASSERT_TRUE(TickUntilCached(phoneA));
  phoneB.Run([] { EXPECT_FALSE(zt_GameData::isDataCached()); });

  // The pointers are used after Run has returned, which works because each object lives on with
  // its device.
  zt_GameData* a = phoneA.Run([] { return zt_GameData::Instance(); });
  zt_GameData* b = phoneB.Run([] { return zt_GameData::Instance(); });
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(b->CountDownTime, 3);
  EXPECT_NE(a->CountDownTime, 3);

  phoneA.Run([] {
    zt_GameData::Instance()->isChating = true;
    zt_GameData::Instance()->CurrentTeamUser = zt_GameData::Instance()->GameTeam.at(0);
  });
  // Bound after the settings were loaded, so RolePrefix must ask for the account when it is
  // called, not during the load. Device B gets no account and keeps an empty prefix.
  phoneA.Bind<zt_IAccountLink>(std::make_shared<ClanAccount>());
  phoneB.Run([] {
    EXPECT_FALSE(zt_GameData::Instance()->isChating);
    EXPECT_FALSE(zt_GameData::Instance()->CurrentTeamUser.has_value());
    EXPECT_EQ(zt_GameData::Instance()->RolePrefix(), "");
  });
  phoneA.Run([] { EXPECT_EQ(zt_GameData::Instance()->RolePrefix(), " [Wolves]"); });
}

// Run-time writes go to the device's own copy, so reloading gives the designer's values back.
TEST(GameDataDevices, RunTimeWritesDoNotReachTheSettingsAsset) {
  auto device = match_test::ShippedDevice();
  device.Run([] {
    zt_GameData::Instance()->VirtualCoins.UserCoins = 777;
    // Loads the asset itself, not the copy that Instance returns; if the two were one object, 777
    // would show up here.
    const auto asset = platform::Device::Current().resources().Load<zt_GameData>("GameData");
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->VirtualCoins.UserCoins, 0);
  });
}

}  // namespace
