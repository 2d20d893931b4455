#pragma once
// The local event bus: the local player's components tell each other about local happenings without
// holding references to each other. Every event is a callback list of the running device; firing
// calls every subscriber at once, in subscription order. Nothing here crosses the network.
//
//   auto s = zt_EventHandler::onLocalKill().Add([](const KillInfo& k) { ... });   // when enabled
//   zt_EventHandler::onLocalKill().Remove(s);                                      // when disabled
#include <string>

#include "platform/core/math.h"
#include "platform/core/multicast.h"
#include "platform/core/transform.h"
#include "runtime/event_records.h"

class zt_EventHandler {
 public:
  template <typename... Args>
  using Event = platform::Multicast<Args...>;

  // The lists of the running device.
  static Event<>& onMatchStart();
  static Event<int>& OnChangeWeapon();
  static Event<float>& OnFall();
  static Event<int>& onPickUpItem();
  static Event<platform::Vec3, int>& onAirKit();
  static Event<int, int, int>& OnKitAmmo();
  static Event<const KillInfo&>& onLocalKill();
  static Event<>& OnRoundEnd();
  static Event<>& OnSmallImpact();
  static Event<const DamageData&>& OnDamage();
  static Event<>& onLocalPlayerDeath();
  static Event<>& onLocalPlayerSpawn();
  static Event<const ShakerPresent&, const std::string&, float>& onLocalPlayerShake();
  static Event<bool, bool, bool, bool, bool>& OnEffectChange();
  static Event<const GunPickUpData&>& OnPickUpGun();
  static Event<platform::Transform*, bool, bool>& RemoteActorsChange();

  static void CallOnMatchStart() { onMatchStart().Fire(); }
  static void ChangeWeaponEvent(int GunID) { OnChangeWeapon().Fire(GunID); }
  static void EventFall(float m_amount) { OnFall().Fire(m_amount); }
  static void PickUpEvent(int Amount) { onPickUpItem().Fire(Amount); }
  static void KitAirEvent(const platform::Vec3& m_position, int type) { onAirKit().Fire(m_position, type); }
  static void OnAmmo(int bullets, int Clips, int projectiles) { OnKitAmmo().Fire(bullets, Clips, projectiles); }
  static void FireLocalKillEvent(const KillInfo& info) { onLocalKill().Fire(info); }
  static void OnRoundEndEvent() { OnRoundEnd().Fire(); }
  static void OnSmallImpactEvent() { OnSmallImpact().Fire(); }
  static void LocalGetDamageEvent(const DamageData& data) { OnDamage().Fire(data); }
  static void PlayerLocalDeathEvent() { onLocalPlayerDeath().Fire(); }
  static void PlayerLocalSpawnEvent() { onLocalPlayerSpawn().Fire(); }
  static void DoPlayerCameraShake(const ShakerPresent& preset, const std::string& key, float influence) {
    onLocalPlayerShake().Fire(preset, key, influence);
  }
  static void SetEffectChange(bool chrab, bool anti, bool bloom, bool ssao, bool motionb) {
    OnEffectChange().Fire(chrab, anti, bloom, ssao, motionb);
  }
  // The settings menu reaches the effect switches through this overload as well.
  static void PlayerLocalSpawnEvent(bool chrab, bool anti, bool bloom, bool ssao, bool motionb) {
    SetEffectChange(chrab, anti, bloom, ssao, motionb);
  }
  static void PickUpGunEvent(const GunPickUpData& data) { OnPickUpGun().Fire(data); }
  static void OnRemoteActorChange(platform::Transform* actor, bool spawning, bool isRealPlayer) {
    RemoteActorsChange().Fire(actor, spawning, isRealPlayer);
  }
};
