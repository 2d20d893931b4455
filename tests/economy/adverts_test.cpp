// The advert controller over the platform's advert kit and store stand-ins.
#include <gtest/gtest.h>

#include "economy/ads_script.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/storage/sqlite_prefs_store.h"
#include "tests/account/account_fixture.h"

namespace {

using Outcome = platform::AdvertKit::Outcome;

// One device with an advert controller. Script the kit's outcomes first, then call Open, then let
// time pass, because loads are answered over later ticks. Until Open is called, ads is null.
struct Phone {
  explicit Phone(std::unique_ptr<platform::PrefsStore> prefs = nullptr)
      : device(platform::DeviceOptions{.name = "phone", .dataDir = std::filesystem::path(ZT_SOURCE_DIR) / "data", .prefs = std::move(prefs)}) {}
  platform::Device device;
  AdsScript* ads = nullptr;

  platform::AdvertKit& Kit() {
    // Current depends on which device is running, hence the detour through Run. The written return
    // type keeps the result a reference to the kit instead of a copy.
    return device.Run([]() -> platform::AdvertKit& { return platform::AdvertKit::Current(); });
  }
  void Open(std::vector<std::string> interstitial, std::vector<std::string> rewarded) {
    device.Run([&] { ads = &zt_AddAdverts(device.scene(), std::move(interstitial), std::move(rewarded)); });
  }
  void RunFor(double seconds) {
    // Advances in steps of 0.02 seconds, so two seconds are about a hundred ticks.
    for (double t = 0; t < seconds; t += 0.02) device.Tick(0.02);
  }
};

// The index moves from 0 to 1 when the first unit fails and is back at 0 once the second has
// filled, so the next load starts with the first unit again. An error and a missing fill both lead
// on to the next unit.
TEST(Adverts, AFailingUnitFallsThroughToTheNextAndTheIndexReturnsToZero) {
  Phone phone;
  phone.Kit().Script("i1", {Outcome::Error});
  phone.Kit().Script("i2", {Outcome::Fill});
  phone.Kit().Script("r1", {Outcome::NoFill});
  phone.Kit().Script("r2", {Outcome::Fill});
  phone.Open({"i1", "i2"}, {"r1", "r2"});
  phone.RunFor(3.0);
  ASSERT_NE(phone.ads->interstitial, nullptr);
  EXPECT_EQ(phone.ads->interstitial->unitId, "i2");
  EXPECT_EQ(phone.ads->interstitialIndex, 0);
  EXPECT_TRUE(phone.ads->rewardedReady);
  EXPECT_EQ(phone.ads->rewardedAd->unitId, "r2");
  EXPECT_TRUE(phone.device.log().Contains(platform::LogLevel::Warning, "interstitial ad failed to load an ad with error : "));
  EXPECT_TRUE(phone.device.log().Contains("Interstitial ad loaded with response : "));
}

// A network with no advert to give is an everyday answer and the network's internal error its own
// passing trouble: neither is an error of the device, for either kind of advert.
TEST(Adverts, NoFillIsNotedAndTheNetworksOwnTroubleIsAWarning) {
  struct Case {
    const char* name;
    Outcome outcome;
    bool interstitial;
    platform::LogLevel expected;
  };
  const Case cases[] = {
      {"interstitial without fill", Outcome::NoFill, true, platform::LogLevel::Info},
      {"interstitial in error", Outcome::Error, true, platform::LogLevel::Warning},
      {"rewarded without fill", Outcome::NoFill, false, platform::LogLevel::Info},
      {"rewarded in error", Outcome::Error, false, platform::LogLevel::Warning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new phone for each case keeps the logs apart; a line left by an earlier case could
    // otherwise satisfy or spoil the checks.
    Phone phone;
    phone.Kit().Script("u1", {c.outcome});
    if (c.interstitial)
      phone.Open({"u1"}, {});
    else
      phone.Open({}, {"u1"});
    phone.RunFor(2.0);
    const std::string text = c.interstitial ? "interstitial ad failed to load an ad with error : " : "Rewarded ad failed to load an ad with error : ";
    const std::string reason = c.outcome == Outcome::NoFill ? "No fill (code 3) for unit u1" : "Internal error (code 0) for unit u1";
    EXPECT_TRUE(phone.device.log().Contains(c.expected, text + reason));
    int errors = 0;
    // Counts error lines in the whole log, so a second message at error level is caught even when
    // the expected line is there too.
    for (const auto& line : phone.device.log().Lines()) errors += line.level == platform::LogLevel::Error;
    EXPECT_EQ(errors, 0);
  }
}

TEST(Adverts, WhenEveryUnitFailsLoadingStopsAfterTheLast) {
  Phone phone;
  // Each unit has a second outcome ready, so a repeated attempt would be possible. A load count of
  // 1 after ten seconds shows that none was made.
  phone.Kit().Script("i1", {Outcome::NoFill, Outcome::NoFill});
  phone.Kit().Script("i2", {Outcome::Error, Outcome::Error});
  phone.Open({"i1", "i2"}, {});
  phone.RunFor(10.0);
  EXPECT_EQ(phone.Kit().LoadsOf("i1"), 1);
  EXPECT_EQ(phone.Kit().LoadsOf("i2"), 1);
  EXPECT_EQ(phone.ads->interstitial, nullptr);
  EXPECT_EQ(phone.ads->interstitialIndex, 0);
  EXPECT_FALSE(phone.ads->rewardedReady) << "no rewarded units: nothing to load, nothing indexed";
  // With nothing loaded, both show calls must pass quietly without reaching the kit.
  phone.device.Run([&] {
    phone.ads->ShowInterstitial();
    phone.ads->ShowRewardedVideo("coins");
  });
  EXPECT_EQ(phone.Kit().shows(), 0);
}

TEST(Adverts, OneLoadPerKindAtATimeAndNoLateAnswerReplacesTheAdvert) {
  Phone phone;
  phone.Kit().Script("i1", {Outcome::Fill, Outcome::Fill, Outcome::Fill});
  phone.Open({"i1"}, {});
  // One tick is enough to send the request but not to have it answered, which leaves the
  // controller in the loading state needed here.
  phone.device.Tick(0.02);
  ASSERT_TRUE(phone.ads->isLoading(platform::AdvertKind::Interstitial));
  phone.device.Run([&] {
    // Both calls arrive while the first load is under way and must not add a request: the count
    // stays at 1.
    phone.ads->LoadInterstitial();
    phone.ads->LoadInterstitial();
  });
  EXPECT_EQ(phone.Kit().LoadsOf("i1"), 1);
  phone.RunFor(2.0);
  ASSERT_NE(phone.ads->interstitial, nullptr);
  // Kept beyond the replacement, so the old advert's destroyed flag can still be read at the end.
  const auto first = phone.ads->interstitial;
  // Shown and closed: a fresh one is loaded, once.
  phone.device.Run([&] { phone.ads->ShowInterstitial(); });
  // Covers the showing, the closing and the load that follows it.
  phone.RunFor(8.0);
  EXPECT_EQ(phone.Kit().shows(), 1);
  // One load at the start and one after closing make two.
  EXPECT_EQ(phone.Kit().LoadsOf("i1"), 2);
  ASSERT_NE(phone.ads->interstitial, nullptr);
  EXPECT_NE(phone.ads->interstitial, first);
  EXPECT_TRUE(phone.ads->interstitial->destroyed == false);
  EXPECT_TRUE(first->destroyed);
}

// Scenes 2 and 0, which show nothing, come before scene 1, because a show uses up the loaded
// interstitial and a later zero would prove nothing. Entering scene 1 also requests the rewarded
// advert again, taking its count from 1 to 2, while scene 2 leaves it at 1.
TEST(Adverts, TheSceneRuleShowsAfterScenesOneAndUpButNotTwo) {
  Phone phone;
  phone.Kit().Script("i1", {Outcome::Fill, Outcome::Fill});
  phone.Kit().Script("r1", {Outcome::Fill, Outcome::Fill, Outcome::Fill});
  phone.Open({"i1"}, {"r1"});
  phone.RunFor(2.0);
  ASSERT_NE(phone.ads->interstitial, nullptr);
  phone.device.Run([&] { phone.ads->OnSceneLoaded(2); });
  EXPECT_EQ(phone.Kit().shows(), 0);
  EXPECT_EQ(phone.Kit().LoadsOf("r1"), 1);
  phone.device.Run([&] { phone.ads->OnSceneLoaded(0); });
  EXPECT_EQ(phone.Kit().shows(), 0);
  phone.device.Run([&] { phone.ads->OnSceneLoaded(1); });
  EXPECT_EQ(phone.Kit().shows(), 1);
  EXPECT_EQ(phone.Kit().LoadsOf("r1"), 2);
}

TEST(Adverts, AFailedPurchaseIsNeverOwnedAndTheNoAdvertsPurchaseSurvivesARestart) {
  account_test::TempFolder folder;
  const auto prefsFile = folder.Path() / "prefs.db";
  {
    Phone phone(std::make_unique<platform::SqlitePrefsStore>(prefsFile));
    // Answers for the purchases in order: the first fails, the second succeeds.
    phone.device.Run([] { platform::InAppStore::Current().Script({false, true}); });
    phone.Kit().Script("i1", {Outcome::Fill});
    phone.Open({"i1"}, {});
    phone.RunFor(1.0);
    phone.device.Run([&] { phone.ads->BuyNoAds(); });
    phone.RunFor(2.0);
    EXPECT_TRUE(phone.ads->purchaseDialog->activeSelf());
    EXPECT_EQ(phone.ads->purchaseDialogText->text(), "The purchase could not be completed.");
    phone.device.Run([&] { phone.ads->OnPurchaseDialogClick(); });
    EXPECT_EQ(phone.ads->NoAdsPriceText->text(), "$1.99") << "a failed purchase is not owned";
    EXPECT_TRUE(phone.ads->NoAdsButton->activeSelf());
    // isShowAds is a number used as a flag: 1 while adverts are shown, 0 once the purchase is
    // owned.
    EXPECT_EQ(phone.ads->isShowAds, 1);

    phone.device.Run([&] { phone.ads->BuyNoAds(); });
    // The same button and dialog are used again, so the earlier failure must not stand in the way
    // of a new attempt.
    phone.RunFor(2.0);
    phone.device.Run([&] { phone.ads->OnPurchaseDialogClick(); });
    EXPECT_EQ(phone.ads->NoAdsPriceText->text(), "Owned");
    EXPECT_FALSE(phone.ads->NoAdsButton->activeSelf());
    phone.device.Run([&] { phone.ads->ShowInterstitial(); });
    EXPECT_EQ(phone.Kit().shows(), 0);
  }
  // Shares only the preferences file with the first phone, whose block has ended and destroyed it
  // by now. What this one knows of the purchase must come from that file.
  Phone restarted(std::make_unique<platform::SqlitePrefsStore>(prefsFile));
  restarted.Kit().Script("i1", {Outcome::Fill});
  restarted.Open({"i1"}, {});
  restarted.RunFor(2.0);
  // An interstitial is still loaded after the purchase. That makes the zero shows below
  // meaningful: an advert was ready and was held back.
  ASSERT_NE(restarted.ads->interstitial, nullptr);
  EXPECT_EQ(restarted.ads->isShowAds, 0);
  EXPECT_TRUE(restarted.ads->NoAdsButtonPurchased->activeSelf());
  restarted.device.Run([&] {
    restarted.ads->ShowInterstitial();
    restarted.ads->OnSceneLoaded(1);
  });
  EXPECT_EQ(restarted.Kit().shows(), 0) << "dying or changing scene shows nothing after the purchase";
}

}  // namespace
