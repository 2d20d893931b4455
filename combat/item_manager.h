#pragma once
// Health and ammunition kits: placed in the map (they come back a while after they are taken) or
// delivered from the air (gone once taken). A player carries a few calls for an air drop: the call
// marker, thrown ahead, makes a supply package fall at it on every client a moment later, and the
// package leaves a kit on the ground.
//
// The scene's zt_ItemManager keeps one record per kit: placed kits by their id (health kits first,
// then ammunition kits, in map order), delivered kits by the calling actor and its count of calls.
// Walking over a kit asks for it; the room's order decides who gets it, and the record's network
// times decide when it is gone and back, so a client that joins later (replaying the buffered
// calls) sees every kit exactly as everyone else does.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "combat/gun_pick_up.h"
#include "combat/pick_up_messages.h"
#include "combat/take_ledger.h"
#include "match/network_helper.h"
#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"
#include "platform/input/key_code.h"

class zt_ItemManager;

enum class zt_KitKind : int { Medical = 0, Ammo = 1 };

// What the two kinds of kit share: noticing the local player on it and asking for it once.
class zt_KitBase : public zt_ManagedBehaviour, public zt_ManagedUpdate {
 public:
  static constexpr float kTriggerRadius = 1.2f;
  static constexpr float kTriggerHeight = 2.5f;

  int m_id = 0;      // placed kits: the id; delivered: its call's count
  int m_owner = 0;   // delivered kits: the calling actor
  int typekit = 1;   // 1 = placed, 2 = delivered
  std::string PickSound = "pick kit";

  virtual zt_KitKind Kind() const = 0;
  // Whether the local character may take it now (a health kit: when hurt).
  virtual bool Wanted(platform::GameObject& character) const = 0;
  // The taker's reward, given once the room has given it the kit.
  virtual void Give() const = 0;
  bool Taken() const { return taken_; }

  void OnEnable() override;
  void OnUpdate() override;

 protected:
  bool taken_ = false;  // asked for in this life on the ground
  bool inside_ = false;
};

class zt_MedicalKit : public zt_KitBase {
 public:
  int m_amount = 25;
  bool Alredy() const { return taken_; }
  zt_KitKind Kind() const override { return zt_KitKind::Medical; }
  bool Wanted(platform::GameObject& character) const override;
  void Give() const override;
};

class zt_AmmoKit : public zt_KitBase {
 public:
  int Bullets = 30;
  int Clips = 3;
  int Projectiles = 2;
  bool Ready() const { return taken_; }
  zt_KitKind Kind() const override { return zt_KitKind::Ammo; }
  bool Wanted(platform::GameObject&) const override { return true; }
  void Give() const override;
};

class zt_ItemManager : public zt_NetworkHelper, public zt_ManagedUpdate {
 public:
  static constexpr const char* kTag = "ItemManager";

  float TimeToRespawn = 15.0f;  // for placed kits that do not say
  std::string PickSound = "pick kit";

  static zt_ItemManager* Instance();

  // A kit placed in the map (before the scene's first frame); ids follow the call order, which the
  // map builder keeps to health kits first.
  zt_KitBase& AddPlaced(zt_KitKind kind, const platform::Vec3& position, int amount, float respawnTime);
  // A delivered kit: shown from `landsAt` (network time) until taken. `templateName` makes it.
  void AddDelivered(const zt_PickUpKey& key, const std::string& templateName, const platform::Vec3& position, double landsAt);

  // Requests: the local player walked over a kit.
  void DisableNew(int id);
  void DestroyGO(const zt_PickUpKey& key);

  // What tests and tools read.
  zt_KitBase* FindPlaced(int id) const;
  zt_KitBase* FindDelivered(const zt_PickUpKey& key) const;
  std::vector<zt_KitBase*> OnGround() const;
  int PlacedCount() const { return static_cast<int>(placed_.size()); }
  // Kits the room gave the local player.
  int takenByLocal = 0;

  void Awake() override;
  void OnUpdate() override;

 private:
  struct Record {
    zt_TakeLedger ledger;
    platform::Ref<platform::GameObject> object;
    platform::Vec3 position{0.0f};
  };
  void OnDisableGO(const zt_DisableKitMessage& m, const platform::RpcInfo& info);
  void OnDestroyGOSync(const zt_DestroyKitMessage& m, const platform::RpcInfo& info);
  void Taken(Record& record, const platform::RpcInfo& info, bool placed);
  void Refresh(Record& record, double now);
  double Now() const;

  std::map<int, Record> placed_;
  std::map<zt_PickUpKey, Record> delivered_;
  int each_id = 0;
  bool registered_ = false;
};

// The call for an air drop on the local player's character.
class zt_ThrowKits : public zt_ManagedBehaviour, public zt_ManagedUpdate {
 public:
  platform::KeyCode ThrowKey = platform::KeyCode::J;
  int AmountOfKits = 3;
  float ForceImpulse = 500.0f;
  float CallDelay = 1.4f;
  std::string DropCallerPrefab = "DropCaller";
  std::string SpawnSound = "throw call";
  // The kit of the player's class: the dispatcher's list index.
  int ClassKit = 0;

  void ThrowCaller(int kitID);
  void OnMobileClick();
  void OnUpdate() override;

 private:
  bool CanThrow() const;
};

// The call marker: after its delay it calls the drop at where it lies.
class zt_DropCaller : public platform::Component {
 public:
  std::string DestroyEffect;
  int KitID = 0;
  void SetUp(int kitToCall, float delay);
};

class zt_DropDelivery;

// The map's dispatcher: turns a called drop into a package falling on every client.
class zt_DropDispacher : public zt_NetworkHelper {
 public:
  struct DropInfo {
    std::string Name;
    std::string Prefab;  // template of the kit left on the ground
  };
  // The seconds a package needs from the call to the kit on the ground: the line and circle grow
  // for two, it falls for DeliveryTime, and it rests for one and a half before it opens.
  static constexpr double kExpandTime = 2.0;
  static constexpr double kOpenTime = 1.5;

  std::string DropDeliveryPrefab = "DropDelivery";
  float DeliveryTime = 10.0f;
  std::vector<DropInfo> AvailableDrops{{"Medical", "MedicalKit"}, {"Ammo", "AmmoKit"}};

  static zt_DropDispacher* Instance();

  void SendDevilery(const platform::Vec3& position, int kitID);
  // Deliveries whose packages are still in the air on this client.
  std::vector<zt_DropDelivery*> InFlight() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void RpcKitDelivery(const zt_KitDeliveryMessage& m, const platform::RpcInfo& info);
  std::map<zt_PickUpKey, bool> heard_;
  int calls_ = 0;
  bool registered_ = false;
  platform::Subscription airKit_;
};

// The falling package as inspectable state, driven by the network time since the call so a
// newcomer sees it where everyone sees it.
class zt_DropDelivery : public zt_ManagedBehaviour, public zt_ManagedUpdate {
 public:
  static constexpr float kSkyHeight = 500.0f;

  float DeliveryTime = 4.0f;
  std::string InstacePrefab;
  platform::Vec3 ground{0.0f};
  double calledAt = 0.0;
  // What the player sees.
  float circleScale = 0.0f;
  float lineLength = 0.0f;
  bool circleShown = false;
  float packageHeight = kSkyHeight;
  bool timeTextShown = false;
  std::string TimeText;

  void Dispatch(const platform::Vec3& position, float deliveryTime, const std::string& prefab, double calledAt);
  void OnUpdate() override;
};
