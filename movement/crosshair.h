#pragma once
// The crosshair in the middle of the local player's screen, as inspectable state: the style each
// gun picks when drawn, the kick of a shot, narrowing and fading while aiming, the smaller size
// while crouching, and the hit marker. Purely local: it reads and writes no network state. It
// reads crouching itself from the legs the device is assembled with.
#include <vector>

#include "combat/weapon_seams.h"
#include "platform/core/multicast.h"
#include "runtime/managed_behaviour.h"

class zt_UCrosshairInfo {
 public:
  bool isStatic = false;
  float NormalScaleAmount = 50.0f;
  float OnFireScaleAmount = 75.0f;
  float OnAimScaleAmount = 35.0f;
  bool shown = false;
};

class zt_UCrosshair : public zt_ManagedBehaviour, public zt_ManagedUpdate, public zt_IGunCrosshair {
 public:
  float ScaleLerp = 5.0f;
  float RotationSpeed = 2.0f;
  float OnFireScaleRate = 0.1f;
  float OnCrouchReduce = 8.0f;
  float Duration = 1.0f;
  float IncreaseAmount = 25.0f;
  // Knife, shotgun, grenade and everything else: the styles the guns ask for by index.
  std::vector<zt_UCrosshairInfo> Crosshairs{4};

  bool Block = false;
  bool isAim = false;
  bool isCrouch = false;
  int currentCross = 0;
  // The container's state: its size (both axes), its alpha and whether it is shown.
  float InitSizeDelta = 50.0f;
  float sizeDelta = 50.0f;
  float alpha = 1.0f;
  bool shown = false;
  double lastTimeFire = 0.0;
  // The hit marker.
  float defaultHitSize = 10.0f;
  float hitSize = 10.0f;
  float hitAlpha = 0.0f;
  float hitDuration = 1.0f;

  static zt_UCrosshair* Instance();

  const zt_UCrosshairInfo* GetCrosshair() const;
  float CrouchVector() const { return isCrouch ? OnCrouchReduce : 0.0f; }

  void Change(int id) override;
  void OnFire() override;
  void OnAim(bool aim) override;
  void Show(bool show) override;
  void SetBlock(bool block) override { Block = block; }
  void OnCrouch(bool crouch);
  void OnHit() override;
  void Reset();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;

 private:
  bool Static() const;
  platform::Subscription death_;
};
