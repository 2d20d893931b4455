#pragma once
// The adverts: one controller for the whole run keeps an interstitial and a rewarded advert loaded
// (each unit list tried in order), shows the interstitial after scene changes and on the local
// player's death, and stops showing it for good once the no-adverts product is bought.
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/advert_kit.h"
#include "platform/core/component.h"
#include "platform/core/object_ref.h"
#include "platform/ui/widgets.h"

class AdsScript : public platform::Component {
 public:
  static constexpr std::string_view kShowAdsKey = "isShowAds";
  static constexpr std::string_view kNoAdsProduct = "no_ads";

  std::vector<std::string> InterstitialUnitIds;
  std::vector<std::string> RewardedUnitIds;
  int loadedLevel = 0;
  int isShowAds = 1;
  platform::Ref<platform::GameObject> NoAdsButton, NoAdsButtonPurchased, purchaseDialog;
  platform::Ref<platform::ui::Text> NoAdsPriceText, purchaseDialogText;
  std::vector<std::string> purchaseSuccess{"Purchase completed, thank you!"};
  std::vector<std::string> purchaseFailed{"The purchase could not be completed."};
  int language = 0;
  std::string rewardedType;
  std::shared_ptr<platform::Advert> interstitial;
  std::shared_ptr<platform::Advert> rewardedAd;
  int rewardedAdIndex = 0;
  int interstitialIndex = 0;
  bool rewardedReady = false;

  // The controller of the running device, or null.
  static AdsScript* Instance();

  void LoadInterstitial();
  void ShowInterstitial();
  void LoadRewardedAd();
  void ShowRewardedVideo(const std::string& type);
  void RequestRewarded();
  // The store's outcome; `isShowAds` false is the no-adverts product.
  void OnPurchaseSuccess(bool isShowAds);
  void OnPurchaseFailed();
  void OnPurchaseDialogClick();
  // Sells the no-adverts product through the device's store.
  void BuyNoAds();
  void OnSceneLoaded(int buildIndex);

  bool isLoading(platform::AdvertKind kind) const { return kind == platform::AdvertKind::Interstitial ? interstitialLoading_ : rewardedLoading_; }

  void Awake() override;
  void Start() override;

 private:
  void OnInterstitialLoaded(std::uint64_t generation, std::shared_ptr<platform::Advert> advert, const platform::AdvertLoadError& error);
  void OnRewardedLoaded(std::uint64_t generation, std::shared_ptr<platform::Advert> advert, const platform::AdvertLoadError& error);

  // One load per kind at a time: a load asked for while one is in flight is dropped, and the
  // answer of a load that a newer one replaced is ignored.
  bool interstitialLoading_ = false;
  bool rewardedLoading_ = false;
  std::uint64_t interstitialGeneration_ = 0;
  std::uint64_t rewardedGeneration_ = 0;
  bool lastPurchaseWasNoAds_ = false;
};

// The controller on an object that survives scene loads, with the no-adverts button and the
// purchase dialog; the unit IDs are the build's.
AdsScript& zt_AddAdverts(platform::Scene& scene, std::vector<std::string> interstitialUnits, std::vector<std::string> rewardedUnits);
