/*
 * Joins the movement, combat, touch and match code through interfaces bound on the device, so that
 * these parts need not know each other's classes. Most adapters receive a character and search its
 * children for the component that does the work; those for the local player start from
 * zt_GameManager. A component that is not found leads to an empty answer, -1 or no action. The
 * Bind functions at the end choose which links a device gets.
 */
#include "assembly/character_assembly.h"

#include <memory>

#include "combat/gun_base.h"
#include "combat/gun_manager.h"
#include "combat/health_readout.h"
#include "combat/player_health_manager.h"
#include "combat/player_network.h"
#include "match/demolition_bomb.h"
#include "match/character_health.h"
#include "match/game_manager.h"
#include "match/room_menu.h"
#include "match/score_modes.h"
#include "movement/first_person_controller.h"
#include "movement/touch_gun_link.h"
#include "platform/core/device.h"

namespace zt_CharacterAssembly {
namespace {

class HealthOfCharacter final : public zt_ICharacterHealth {
 public:
  std::optional<float> HealthOf(const platform::GameObject& character) const override {
    // The search is made on a non-const object, hence the cast; the component found is held as
    // const and only read.
    const auto* health = const_cast<platform::GameObject&>(character).GetComponentInChildren<zt_HealthReadout>(true);
    // No readout gives an empty optional, which keeps a character without health apart from one
    // whose health is 0.
    if (!health) return std::nullopt;
    return health->CurrentHealth();
  }
};

class FallDamageToHealth final : public zt_IFallDamageReceiver {
 public:
  void OnFallDamage(platform::GameObject& character, float damage) override {
    // The damage amount is passed on unchanged; what it does to the character is left to the
    // health manager.
    if (auto* health = character.GetComponentInChildren<zt_PlayerHealthManager>(true)) health->GetFallDamage(damage);
  }
};

class LegsReadout final : public zt_ICharacterMovement {
 public:
  std::optional<zt_MovementReadout> ReadMovement(platform::GameObject& character) const override {
    const auto* legs = character.GetComponentInChildren<zt_FirstPersonController>(true);
    if (!legs) return std::nullopt;
    // The values are copied into a snapshot, so the caller holds no pointer to the controller and
    // must ask again for fresh ones.
    zt_MovementReadout readout;
    readout.State = legs->State;
    readout.Grounded = legs->isGrounded();
    readout.Velocity = legs->Velocity;
    return readout;
  }
};

// The gun manager as the touch layer sees it; every call reads the manager once, as it may be gone.
class MobileGunManager final : public zt_IMobileGun {
 public:
  // Stores a Ref, not ownership, so this wrapper may outlive the manager. From then on commands do
  // nothing, indices and IDs read -1, and the yes/no queries answer false.
  explicit MobileGunManager(zt_GunManager& manager) : manager_(&manager) {}

  void SetFire(bool held) override {
    if (zt_GunManager* m = manager_.get()) m->SetFire(held);
  }
  void SetAim(bool held) override {
    if (zt_GunManager* m = manager_.get()) m->SetAim(held);
  }
  void Reload() override {
    if (zt_GunManager* m = manager_.get()) m->Reload();
  }
  int SwitchNext() override {
    zt_GunManager* m = manager_.get();
    if (!m) return -1;
    m->SwitchNext();
    // Read after the switch, so the caller gets the index the manager holds once SwitchNext has
    // returned.
    return m->currentWeaponIndex;
  }
  int SwitchPrevious() override {
    zt_GunManager* m = manager_.get();
    if (!m) return -1;
    m->SwitchPrevious();
    return m->currentWeaponIndex;
  }
  bool HasCurrentWeapon() const override { return CurrentGun() != nullptr; }
  bool IsAiming() const override {
    const zt_Gun* gun = CurrentGun();
    return gun && gun->isAiming;
  }
  int CurrentGunID() const override {
    const zt_Gun* gun = CurrentGun();
    // -1 stands for no gun in hand, so callers must test for it before using the ID.
    return gun ? gun->GunID : -1;
  }
  int GunIDInSlot(int slot) const override {
    const zt_GunManager* m = manager_.get();
    // The range test has to come before the cast below: a slot of -1 would turn into a huge
    // unsigned index. Valid slots run from 0 to kSlots - 1, so kSlots itself also gives -1.
    if (!m || slot < 0 || slot >= zt_GunManager::kSlots) return -1;
    const zt_Gun* gun = m->PlayerEquip[static_cast<std::size_t>(slot)].get();
    // An empty slot within the range answers -1 as well, just like an invalid one.
    return gun ? gun->GunID : -1;
  }

 private:
  const zt_Gun* CurrentGun() const {
    const zt_GunManager* m = manager_.get();
    return m ? m->GetCurrentWeapon() : nullptr;
  }
  platform::Ref<zt_GunManager> manager_;
};

class CharacterArsenal final : public zt_IMobileArsenal {
 public:
  std::shared_ptr<zt_IMobileGun> ArsenalOf(platform::GameObject& character) override {
    auto* manager = character.GetComponentInChildren<zt_GunManager>(true);
    // Each call makes a new wrapper, so the caller should keep the one it gets. Null means the
    // character has no gun manager.
    return manager ? std::make_shared<MobileGunManager>(*manager) : nullptr;
  }
};

class LocalArsenal final : public zt_IGunSwitcher {
 public:
  void SwitchToGunID(int gunID) override {
    const zt_GameManager* gm = zt_GameManager::Instance();
    platform::GameObject* local = gm ? gm->LocalPlayer.get() : nullptr;
    // The chained conditions cover a missing game manager, a missing local player and a player
    // without a gun manager; in each case the switch is silently skipped.
    if (auto* manager = local ? local->GetComponentInChildren<zt_GunManager>(true) : nullptr) manager->SwitchToGunID(gunID);
  }
};

// The demolition bomb holds the local character's weapons while it plants or defuses.
class LocalWeaponBlock final : public zt_IWeaponBlock {
 public:
  void BlockAllWeapons() override {
    if (zt_GunManager* manager = Local()) manager->BlockAllWeapons();
  }
  void ReleaseWeapons(bool takeFirst) override {
    if (zt_GunManager* manager = Local()) manager->ReleaseWeapons(takeFirst);
  }

 private:
  // Looked up anew for each block or release, so the call reaches the character that is local at
  // that moment. A release after a change of character therefore goes to the new one's manager,
  // not to the one that was blocked.
  static zt_GunManager* Local() {
    const zt_GameManager* gm = zt_GameManager::Instance();
    platform::GameObject* local = gm ? gm->LocalPlayer.get() : nullptr;
    return local ? local->GetComponentInChildren<zt_GunManager>(true) : nullptr;
  }
};

}  // namespace

// Binds both directions between legs and combat: fall damage goes from movement to health, and
// movement readings go back to whoever asks for them.
void BindLegsToCombat(platform::Device& device) {
  device.Bind<zt_IFallDamageReceiver>(std::make_shared<FallDamageToHealth>());
  device.Bind<zt_ICharacterMovement>(std::make_shared<LegsReadout>());
}

void BindTouchToArsenal(platform::Device& device) { device.Bind<zt_IMobileArsenal>(std::make_shared<CharacterArsenal>()); }

void BindGunRaceToArsenal(platform::Device& device) { device.Bind<zt_IGunSwitcher>(std::make_shared<LocalArsenal>()); }

namespace {
class HealthSuicide final : public zt_ICharacterSuicide {
 public:
  void Suicide(platform::GameObject& character) override {
    // Goes through the health manager, so a character without one is left untouched.
    if (auto* health = character.GetComponentInChildren<zt_PlayerHealthManager>(true)) health->Suicide();
  }
};
}  // namespace

void BindSuicideToHealth(platform::Device& device) { device.Bind<zt_ICharacterSuicide>(std::make_shared<HealthSuicide>()); }
void BindBombToArsenal(platform::Device& device) { device.Bind<zt_IWeaponBlock>(std::make_shared<LocalWeaponBlock>()); }
void BindObjectivesToHealth(platform::Device& device) { device.Bind<zt_ICharacterHealth>(std::make_shared<HealthOfCharacter>()); }

}  // namespace zt_CharacterAssembly
