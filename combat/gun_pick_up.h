#pragma once
// Weapons lying in the map: placed there by the level's designer or dropped by players (on death,
// or when a picked-up weapon replaces the one in hand). The scene's zt_GunPickUpManager keeps one
// record per pick-up, keyed by the number the room agrees on — (0, map index) for a placed one,
// (dropping actor, its count) for a dropped one — and takes it off the ground on every client when
// the room's order says someone took it. The record, never the taker, says which weapon and how
// much ammunition the taker gets. Both calls are buffered, so a client that joins later replays
// them and, from the network times they were sent at, sees exactly the pick-ups everyone sees.
//
// zt_GunPickUp is the object on the ground: it notices the local player standing at it (or looking
// at it), shows the prompt and sends the take on the E key or the touch button.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "combat/pick_up_messages.h"
#include "combat/take_ledger.h"
#include "combat/weapon_seams.h"
#include "match/network_helper.h"
#include "platform/core/object_ref.h"

class zt_GunPickUpManager;

// Where a pick-up comes from: owner 0 and the map's index for a placed one, or the dropping actor
// and its count of drops.
struct zt_PickUpKey {
  int owner = 0;
  int number = 0;
  auto operator<=>(const zt_PickUpKey&) const = default;
};

class zt_GunPickUp : public zt_ManagedBehaviour, public zt_ManagedUpdate {
 public:
  enum class DetectMode : int { Raycast = 0, Trigger = 1 };
  struct AmmoInfo {
    int Clips = 0;    // reserve, in magazines
    int Bullets = 0;  // rounds in the magazine
  };
  static constexpr float kArmingTime = 2.0f;
  // The stand-in for the pick-up's trigger volume: a player whose feet are this close (and not far
  // above or below) stands in it.
  static constexpr float kTriggerRadius = 1.5f;
  static constexpr float kTriggerHeight = 2.5f;
  // How far and how squarely the view must rest on a pick-up in Raycast mode.
  static constexpr float kFocusDistance = 4.0f;
  static constexpr float kFocusAngle = 20.0f;

  int GunID = 0;
  DetectMode m_DetectMode = DetectMode::Trigger;
  bool PickupOnCollide = true;  // armed; the manager's record says from when
  bool AutoDestroy = true;
  float DestroyIn = 15.0f;
  AmmoInfo Info;

  bool SentPickup = false;
  bool Into = false;
  bool Equiped = false;
  bool isFocus = false;
  std::uint8_t uniqueLocal = 0;
  zt_PickUpKey key;

  // The touch button's action: the same request as the E key.
  void Pickup();
  void FocusThis(bool focus);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;

 private:
  friend class zt_GunPickUpManager;
  platform::GameObject* LocalCharacter() const;
  bool PlayerInside(const platform::GameObject& character) const;
  bool ViewRestsOn(const platform::GameObject& character) const;
  void Enter(platform::GameObject& character);
  void Leave();
  void ShowPrompt(bool show);
  platform::Ref<zt_GunPickUpManager> manager_;
};

class zt_GunPickUpManager : public zt_NetworkHelper, public zt_IGunPickUpManager, public zt_ManagedUpdate {
 public:
  // The map's placed weapons, numbered in this order.
  struct Placed {
    int GunID = 0;
    platform::Vec3 Position{0.0f};
    zt_GunPickUp::DetectMode Mode = zt_GunPickUp::DetectMode::Trigger;
    int Clips = 0;
    int Bullets = 0;
    float RespawnTime = 0.0f;  // 0: gone once taken
  };

  float ForceImpulse = 350.0f;
  float DestroyIn = 15.0f;
  platform::Ref<zt_GunPickUp> LastTrigger;

  // The scene's manager, or null.
  static zt_GunPickUpManager* Instance();

  // Puts the map's weapons on the ground (before the scene's first frame).
  void Place(const Placed& placed);

  void TrownGun(int gunID, const platform::Vec3& position, const std::array<int, 2>& info, bool autoDestroy) override;
  void SendPickUp(const zt_PickUpKey& key);

  // What tests and tools read: the pick-up on the ground under a key, if any.
  zt_GunPickUp* Find(const zt_PickUpKey& key) const;
  // Every pick-up on the ground right now, in key order.
  std::vector<zt_GunPickUp*> OnGround() const;
  // Pick-ups this client has heard of (taken and expired ones included).
  std::size_t Known() const { return records_.size(); }
  // Weapons the room gave the local player.
  int takenByLocal = 0;

  void Awake() override;
  void OnUpdate() override;

 private:
  struct Record {
    int gunID = 0;
    int clips = 0;
    int bullets = 0;
    platform::Vec3 position{0.0f};
    zt_GunPickUp::DetectMode mode = zt_GunPickUp::DetectMode::Trigger;
    bool autoDestroy = false;
    zt_TakeLedger ledger;
    platform::Ref<platform::GameObject> object;
  };
  void OnTrowGun(const zt_TrowGunMessage& m, const platform::RpcInfo& info);
  void OnPickUp(const zt_PickUpMessage& m, const platform::RpcInfo& info);
  // The template of a weapon's pick-up; null (and the error logged) when it has none.
  const std::string* PickUpTemplate(int gunID) const;
  void Show(const zt_PickUpKey& key, Record& record);
  double Now() const;

  std::map<zt_PickUpKey, Record> records_;
  int drops_ = 0;
  int placed_ = 0;
  bool registered_ = false;
};
