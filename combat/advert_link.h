#pragma once
// The full-screen advert a player may see when the kill camera shows their death. Whoever
// assembles the device binds it; without a binding nothing is shown.
class zt_IInterstitialAdverts {
 public:
  virtual ~zt_IInterstitialAdverts() = default;
  virtual void ShowInterstitial() = 0;
};
