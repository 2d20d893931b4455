/*
 * Keeps one interstitial and one rewarded advert loaded, shows them on scene changes or on
 * request, and handles the purchase that turns interstitials off. Both kinds follow the same
 * cycle: a load tries the unit ids in order, the result is stored with its event handlers, and
 * closing or failing to show starts the next load. Answers from the advert kit and the store
 * arrive through callbacks, which hold a Ref to this component and do nothing once it is gone.
 * Generation numbers and pointer comparisons keep answers about an earlier advert from touching
 * the present one.
 */
#include "economy/ads_script.h"

#include <algorithm>

#include "account/database_utils.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"

AdsScript* AdsScript::Instance() { return platform::Device::Current().scene().FindObjectOfType<AdsScript>(true); }

void AdsScript::Awake() {
  gameObject().scene().DontDestroyOnLoad(gameObject());
  // The scene callback may outlast this object, so it holds a Ref and checks it rather than
  // capturing `this`.
  platform::Ref<AdsScript> self(*this);
  device().OnSceneLoaded([self](const std::string& scene) {
    AdsScript* ads = self.get();
    if (!ads) return;
    const auto& scenes = zt_DataBaseUtils::BuildScenes();
    const auto it = std::find(scenes.begin(), scenes.end(), scene);
    // Scenes are identified by their position in the build list; a name not listed gives -1, which
    // triggers no adverts.
    ads->OnSceneLoaded(it == scenes.end() ? -1 : static_cast<int>(it - scenes.begin()));
  });
}

void AdsScript::Start() {
  platform::AdvertKit::Current().Initialize([] {});
  // A device with no saved value shows adverts; a completed purchase stores 0.
  isShowAds = device().prefs().GetInt(kShowAdsKey, 1);
  const auto& scenes = zt_DataBaseUtils::BuildScenes();
  const auto it = std::find(scenes.begin(), scenes.end(), device().sceneName());
  loadedLevel = it == scenes.end() ? -1 : static_cast<int>(it - scenes.begin());
  if (isShowAds == 0) {
    if (auto* b = NoAdsButton.get()) b->SetActive(false);
    if (auto* b = NoAdsButtonPurchased.get()) b->SetActive(true);
  }
  // Loading doesn't look at isShowAds: the flag is tested when an interstitial is about to be
  // shown, and rewarded adverts ignore it.
  LoadRewardedAd();
  LoadInterstitial();
}

void AdsScript::OnSceneLoaded(int buildIndex) {
  // Scenes 1, 3 and up trigger adverts; 0, 2 and unlisted scenes (-1) do not. The interstitial
  // shown here has to be loaded already, as ShowInterstitial doesn't wait for a load.
  if (buildIndex >= 1 && buildIndex != 2) {
    LoadRewardedAd();
    ShowInterstitial();
  }
}

namespace {

// A network with no advert to give at the moment ("no fill") is an everyday answer, not a fault:
// it is noted. The network's own trouble is worth a warning (the next load tries again); only a
// load the network refuses is an error of the game, so a device's errors stay the things to fix.
void LogLoadFailure(platform::Log& log, const std::string& text, const platform::AdvertLoadError& error) {
  if (error.NoFill())
    log.Info(text + error.message);
  else if (error.NetworkTrouble())
    log.Warning(text + error.message);
  else
    log.Error(text + error.message);
}

}  // namespace

// ---- interstitial -------------------------------------------------------------------------------

void AdsScript::LoadInterstitial() {
  // One load at a time: a call during a load is dropped, not queued.
  if (InterstitialUnitIds.empty() || interstitialLoading_) return;
  if (interstitial) platform::AdvertKit::Current().Destroy(*interstitial);
  interstitial = nullptr;
  if (interstitialIndex < 0 || static_cast<std::size_t>(interstitialIndex) >= InterstitialUnitIds.size()) interstitialIndex = 0;
  // Flag and generation are set before Load, so an answer that comes back at once already finds
  // them in place.
  interstitialLoading_ = true;
  const std::uint64_t generation = ++interstitialGeneration_;
  platform::Ref<AdsScript> self(*this);
  platform::AdvertKit::Current().Load(platform::AdvertKind::Interstitial, InterstitialUnitIds[static_cast<std::size_t>(interstitialIndex)],
                                      [self, generation](std::shared_ptr<platform::Advert> advert, const platform::AdvertLoadError& error) {
                                        if (AdsScript* ads = self.get()) ads->OnInterstitialLoaded(generation, std::move(advert), error);
                                      });
}

void AdsScript::OnInterstitialLoaded(std::uint64_t generation, std::shared_ptr<platform::Advert> advert, const platform::AdvertLoadError& error) {
  // Only the answer to the latest load counts. An older one returns before it can clear the
  // loading flag or replace the advert.
  if (generation != interstitialGeneration_) return;
  interstitialLoading_ = false;
  platform::Log& log = device().log();
  if (!advert) {
    LogLoadFailure(log, "interstitial ad failed to load an ad with error : ", error);
    // A failure moves on to the next unit id. With three ids, failures at 0 and 1 lead to loads of
    // 1 and 2; a failure at 2 ends the chain and resets the index. The loading flag has to be
    // cleared before this point, otherwise the nested call would return at once.
    if (static_cast<std::size_t>(interstitialIndex) + 1 < InterstitialUnitIds.size()) {
      ++interstitialIndex;
      LoadInterstitial();
    } else {
      interstitialIndex = 0;
    }
    return;
  }
  log.Info("Interstitial ad loaded with response : " + advert->responseInfo);
  interstitial = advert;
  interstitialIndex = 0;
  platform::Ref<AdsScript> self(*this);
  // The advert holds these handlers, so capturing it by shared_ptr would make a cycle that keeps
  // it alive. The weak pointer also tells whether this advert is still the stored one.
  std::weak_ptr<platform::Advert> weak = advert;
  advert->onClosed.Add([self, weak] {
    AdsScript* ads = self.get();
    if (!ads || weak.lock() != ads->interstitial) return;
    ads->device().log().Info("Interstitial Ad full screen content closed.");
    ads->LoadInterstitial();
  });
  advert->onFailedToShow.Add([self, weak](const std::string& why) {
    AdsScript* ads = self.get();
    if (!ads || weak.lock() != ads->interstitial) return;
    ads->device().log().Error("Interstitial ad failed to open full screen content with error : " + why);
    ads->LoadInterstitial();
  });
}

void AdsScript::ShowInterstitial() {
  if (isShowAds != 1 || !interstitial) return;
  platform::AdvertKit& kit = platform::AdvertKit::Current();
  if (kit.CanShow(*interstitial)) kit.Show(interstitial);
}

// ---- rewarded -----------------------------------------------------------------------------------

void AdsScript::LoadRewardedAd() {
  if (RewardedUnitIds.empty() || rewardedLoading_) return;
  if (rewardedAd) platform::AdvertKit::Current().Destroy(*rewardedAd);
  rewardedAd = nullptr;
  rewardedReady = false;
  if (rewardedAdIndex < 0 || static_cast<std::size_t>(rewardedAdIndex) >= RewardedUnitIds.size()) rewardedAdIndex = 0;
  rewardedLoading_ = true;
  const std::uint64_t generation = ++rewardedGeneration_;
  platform::Ref<AdsScript> self(*this);
  platform::AdvertKit::Current().Load(platform::AdvertKind::Rewarded, RewardedUnitIds[static_cast<std::size_t>(rewardedAdIndex)],
                                      [self, generation](std::shared_ptr<platform::Advert> advert, const platform::AdvertLoadError& error) {
                                        if (AdsScript* ads = self.get()) ads->OnRewardedLoaded(generation, std::move(advert), error);
                                      });
}

void AdsScript::OnRewardedLoaded(std::uint64_t generation, std::shared_ptr<platform::Advert> advert, const platform::AdvertLoadError& error) {
  if (generation != rewardedGeneration_) return;
  rewardedLoading_ = false;
  platform::Log& log = device().log();
  if (!advert) {
    rewardedReady = false;
    LogLoadFailure(log, "Rewarded ad failed to load an ad with error : ", error);
    // Same fallback through the unit ids as for interstitials; after the last one fails, a later
    // scene load starts again from the first.
    if (static_cast<std::size_t>(rewardedAdIndex) + 1 < RewardedUnitIds.size()) {
      ++rewardedAdIndex;
      LoadRewardedAd();
    } else {
      rewardedAdIndex = 0;
    }
    return;
  }
  log.Info("Rewarded ad loaded with response : " + advert->responseInfo);
  rewardedAd = advert;
  rewardedAdIndex = 0;
  rewardedReady = true;
  platform::Ref<AdsScript> self(*this);
  std::weak_ptr<platform::Advert> weak = advert;
  // Shared guard for the handlers below: gives the component only while it exists and still holds
  // this advert, so late events from a replaced advert are ignored.
  auto current = [self, weak]() -> AdsScript* {
    AdsScript* ads = self.get();
    return ads && weak.lock() == ads->rewardedAd ? ads : nullptr;
  };
  advert->onPaid.Add([current](std::int64_t value, const std::string& currency) {
    if (AdsScript* ads = current()) ads->device().log().Info("Rewarded ad paid " + std::to_string(value) + " " + currency + ".");
  });
  advert->onImpression.Add([current] {
    if (AdsScript* ads = current()) ads->device().log().Info("Rewarded ad recorded an impression.");
  });
  advert->onClicked.Add([current] {
    if (AdsScript* ads = current()) ads->device().log().Info("Rewarded ad was clicked.");
  });
  advert->onOpened.Add([current] {
    if (AdsScript* ads = current()) {
      ads->rewardedAdIndex = 0;
      ads->device().log().Info("Rewarded ad full screen content opened.");
    }
  });
  advert->onClosed.Add([current] {
    if (AdsScript* ads = current()) {
      ads->LoadRewardedAd();
      ads->device().log().Info("Rewarded ad full screen content closed.");
    }
  });
  advert->onFailedToShow.Add([current](const std::string& why) {
    if (AdsScript* ads = current()) {
      ads->LoadRewardedAd();
      ads->device().log().Error("Rewarded ad failed to open full screen content with error : " + why);
    }
  });
}

void AdsScript::ShowRewardedVideo(const std::string& type) {
  // The type is only stored here; it has no influence on which advert is shown.
  rewardedType = type;
  RequestRewarded();
}

void AdsScript::RequestRewarded() {
  if (!rewardedAd) return;
  platform::AdvertKit& kit = platform::AdvertKit::Current();
  // The reward itself grants nothing in this game.
  if (kit.CanShow(*rewardedAd)) kit.Show(rewardedAd, [] {});
}

// ---- the no-adverts purchase --------------------------------------------------------------------

void AdsScript::BuyNoAds() {
  platform::Ref<AdsScript> self(*this);
  platform::InAppStore::Current().Purchase(std::string(kNoAdsProduct), [self](bool success, const std::string&) {
    AdsScript* ads = self.get();
    if (!ads) return;
    if (success) {
      // The argument says whether adverts are still to be shown, so false stands for the
      // no-adverts purchase.
      ads->OnPurchaseSuccess(false);
    } else {
      ads->OnPurchaseFailed();
    }
  });
}

void AdsScript::OnPurchaseSuccess(bool showAds) {
  lastPurchaseWasNoAds_ = !showAds;
  // The language picks the text, clamped to the list: language 5 with two texts uses index 1. The
  // list is tested for empty first, because clamping to an upper bound of -1 would be undefined.
  if (auto* t = purchaseDialogText.get())
    t->SetText(purchaseSuccess.empty() ? std::string() : purchaseSuccess[static_cast<std::size_t>(std::clamp<int>(language, 0, static_cast<int>(purchaseSuccess.size()) - 1))]);
  if (auto* d = purchaseDialog.get()) d->SetActive(true);
  if (!showAds) {
    // Saved as well as set in memory, so the next Start finds 0 and swaps the buttons again.
    device().prefs().SetInt(kShowAdsKey, 0);
    isShowAds = 0;
    if (auto* b = NoAdsButton.get()) b->SetActive(false);
    if (auto* b = NoAdsButtonPurchased.get()) b->SetActive(true);
  }
}

// isShowAds and the buttons stay untouched, so a failed attempt doesn't undo an earlier purchase.
void AdsScript::OnPurchaseFailed() {
  lastPurchaseWasNoAds_ = false;
  if (auto* t = purchaseDialogText.get())
    t->SetText(purchaseFailed.empty() ? std::string() : purchaseFailed[static_cast<std::size_t>(std::clamp<int>(language, 0, static_cast<int>(purchaseFailed.size()) - 1))]);
  if (auto* d = purchaseDialog.get()) d->SetActive(true);
}

void AdsScript::OnPurchaseDialogClick() {
  if (auto* d = purchaseDialog.get()) d->SetActive(false);
  // Only what was bought reads "Owned": a failed or cancelled purchase leaves the price shown.
  if (isShowAds == 0) {
    if (auto* t = NoAdsPriceText.get()) t->SetText("Owned");
    if (auto* b = NoAdsButton.get()) b->SetActive(false);
  }
}

AdsScript& zt_AddAdverts(platform::Scene& scene, std::vector<std::string> interstitialUnits, std::vector<std::string> rewardedUnits) {
  platform::GameObject& root = scene.CreateObject("AdsScript");
  // The object stays inactive while it is assembled, so that the component wakes with its unit ids
  // and widget references set. Start loads adverts from those ids; with empty lists both loads
  // would return without asking for anything.
  root.SetActive(false);
  auto& ads = root.AddComponent<AdsScript>();
  ads.InterstitialUnitIds = std::move(interstitialUnits);
  ads.RewardedUnitIds = std::move(rewardedUnits);
  platform::GameObject& button = scene.CreateObject("NoAdsButton", &root.transform());
  ads.NoAdsButton = platform::Ref<platform::GameObject>(button);
  ads.NoAdsPriceText = platform::Ref<platform::ui::Text>(scene.CreateObject("PriceText", &button.transform()).AddComponent<platform::ui::Text>());
  ads.NoAdsPriceText->SetText("$1.99");
  ads.NoAdsButtonPurchased = platform::Ref<platform::GameObject>(scene.CreateObject("NoAdsButtonPurchased", &root.transform()));
  ads.NoAdsButtonPurchased->SetActive(false);
  platform::GameObject& dialog = scene.CreateObject("PurchaseDialog", &root.transform());
  ads.purchaseDialog = platform::Ref<platform::GameObject>(dialog);
  ads.purchaseDialogText = platform::Ref<platform::ui::Text>(scene.CreateObject("DialogText", &dialog.transform()).AddComponent<platform::ui::Text>());
  dialog.SetActive(false);
  root.SetActive(true);
  return ads;
}
