#pragma once
// A gun's weapon animation: the round-by-round reload of shotguns and of guns whose art splits the
// reload, inserting one round every InsertSpeed seconds until the magazine is full, the reserve is
// dry or the gun fires (which cancels what is left).
#include <string>

#include "platform/core/component.h"

class zt_Gun;

class zt_WeaponAnimation : public platform::Component {
 public:
  float InsertSpeed = 1.f;  // seconds per inserted round
  // Clip lengths of the art.
  float StartReloadLength = 0.3f;
  float AfterReloadLength = 0.3f;

  void SplitReload(float reloadTime, int n);
  void CancelReload() { cancelRequested_ = true; }
  bool isSplitReloading() const { return running_; }

  void OnDisable() override;

 private:
  platform::Sequence SplitReloadSequence(int n);
  zt_Gun* Gun() const;

  bool cancelRequested_ = false;
  bool running_ = false;
};
