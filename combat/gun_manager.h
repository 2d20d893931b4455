#pragma once
// The local player's four-slot arsenal: primary, secondary, special (grenade) and knife. It owns
// every first-person gun the character carries, switches between them, performs the quick knife and
// quick grenade, picks up and drops guns, blocks and releases all weapons, and holds the commands
// the guns read. Those commands are its public face: the touch buttons, the match runner's
// autopilot and the keys all call the same operations below.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "combat/gun_base.h"
#include "match/match_enums.h"
#include "platform/core/object_ref.h"
#include "runtime/event_records.h"
#include "runtime/managed_behaviour.h"

class zt_AutoWeaponFire;
namespace platform {
class Animator;
}

class zt_GunManager : public zt_ManagedBehaviour, public zt_IDeathWeaponDrop {
 public:
  static constexpr int kSlots = 4;
  enum Slot { Primary = 0, Secondary = 1, Special = 2, KnifeSlot = 3 };

  struct LoadOut {
    int primary = 0;
    int secondary = 0;
    int Knife = 0;
    int Special = 0;
  };
  struct PlayerClassLoadOut {
    LoadOut m_AssaultClass;
    LoadOut m_EngineerClass;
    LoadOut m_ReconClass;
    LoadOut m_SupportClass;
    const LoadOut& Of(PlayerClass c) const;
  };

  std::vector<platform::Ref<zt_Gun>> AllGuns;
  std::array<platform::Ref<zt_Gun>, kSlots> PlayerEquip{};
  PlayerClassLoadOut ClassLoadOut;
  PlayerClass ChosenClass = PlayerClass::Assault;
  int currentWeaponIndex = 0;
  int PreviousGun = -1;
  float SwichTime = 1.f;
  float PickUpTime = 2.5f;
  platform::Ref<zt_Gun> CurrentGun;
  bool CanSwich = false;
  bool isFastFire = false;
  bool isGameStarted = false;
  bool isBlocked = false;
  platform::Ref<platform::Animator> HeadAnimator;
  platform::Ref<platform::GameObject> TrowPoint;
  // Where the aim ray starts and looks: the first-person camera (recoil included).
  platform::Ref<platform::GameObject> ViewCamera;
  platform::Ref<zt_AutoWeaponFire> AutoFireAssist;

  // --- commands: what a touch button, a key or the autopilot asks for ---
  void SetFire(bool held);
  void SetAim(bool held);
  void Reload();
  void SwitchFireMode();
  // Slot 0..3; ignored when it is the current slot, empty, or switching is blocked.
  bool SwitchToSlot(int slot);
  void SwitchNext();
  void SwitchPrevious();
  void QuickKnife();
  void QuickGrenade();
  bool FireHeld() const { return fireHeld_; }
  bool AimHeld() const { return aimHeld_; }

  // --- operations the rest of the game calls ---
  void GetClass();
  void TakeWeapon(platform::GameObject& weapon);
  void BlockAllWeapons();
  void ReleaseWeapons(bool takeFirst);
  zt_Gun* GetCurrentWeapon() const { return CurrentGun.get(); }
  int GetCurrentGunID() const;
  void ChangeTo(int allGunsIndex);
  void ChangeToInstant(int allGunsIndex);
  void PickUpGun(const GunPickUpData& data);
  void ThrwoCurrent(bool AutoDestroy) override;
  zt_Gun* GetGunOnListById(int id) const;
  int IndexOfGunId(int id) const;
  void OnReturnWeapon();
  void PlaySound(int id);
  void OnMatchStart();
  // Gun race: the weapon with this ID replaces the current slot's at once.
  void SwitchToGunID(int gunID);

  // The state the replication stream reads.
  PlayerFPState CurrentFPState() const;
  bool isSwitching() const { return switching_; }

  // Whether the character belongs to this device (copies carry no working arsenal).
  bool isLocal() const;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  platform::Sequence ChangeGun(platform::Ref<zt_Gun> from, platform::Ref<zt_Gun> next, int newSlot);
  platform::Sequence SwapPickedUp(platform::Ref<zt_Gun> dropped, platform::Ref<zt_Gun> taken, std::array<int, 2> info);
  void ShowOnly(zt_Gun* gun);
  void HideAll();
  void StartQuick(int slot, bool knife);
  zt_IGunPickUpManager* PickUpManager() const;

  bool fireHeld_ = false;
  bool aimHeld_ = false;
  bool switching_ = false;
  bool woke_ = false;
  platform::Subscription matchStartSub_, pickUpSub_;
};
