#pragma once
// What the touch layer asks of the local player's arsenal, and the component that carries the
// touch interface's fire, aim and reload to it. The arsenal itself lives with the guns, in a
// subsystem that does not build on this one: whoever assembles the device binds zt_IMobileArsenal,
// which hands each character's arsenal over when the character wakes, so the touch layer builds
// and is tested without the guns.
#include <memory>

#include "platform/core/multicast.h"
#include "runtime/managed_behaviour.h"

class zt_IMobileGun {
 public:
  virtual ~zt_IMobileGun() = default;
  virtual void SetFire(bool held) = 0;
  virtual void SetAim(bool held) = 0;
  virtual void Reload() = 0;
  // Each answers the slot in hand afterwards (unchanged when the switch was refused).
  virtual int SwitchNext() = 0;
  virtual int SwitchPrevious() = 0;
  virtual bool HasCurrentWeapon() const = 0;
  virtual bool IsAiming() const = 0;  // the weapon in hand is aimed
  virtual int CurrentGunID() const = 0;  // -1 with nothing in hand
  virtual int GunIDInSlot(int slot) const = 0;  // -1 for an empty slot
};

// The arsenals of the device's characters (device.Bind<zt_IMobileArsenal>).
class zt_IMobileArsenal {
 public:
  virtual ~zt_IMobileArsenal() = default;
  // The arsenal `character` carries; null when it carries none.
  virtual std::shared_ptr<zt_IMobileGun> ArsenalOf(platform::GameObject& character) = 0;
};

// On the character; only the copy this client owns acts.
class zt_TouchGunLink : public zt_ManagedBehaviour {
 public:
  // Replaces the arsenal the device's zt_IMobileArsenal handed over.
  void SetGun(std::shared_ptr<zt_IMobileGun> gun);
  zt_IMobileGun* gun() const { return gun_.get(); }
  bool isOwner() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Subscribe();
  void Unsubscribe();

  std::shared_ptr<zt_IMobileGun> gun_;
  bool subscribed_ = false;
  platform::Subscription fire_, aim_, reload_;
};
