#pragma once
// The remote calls on a player's character: its health on every copy, and what its guns show to
// the others. Everything but a hit comes from the character's owner.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "combat/damage_data.h"
#include "match/gun_info.h"
#include "platform/core/math.h"
#include "platform/net/message_record.h"

// Health and damage are bounded far above any designer's value, so nothing from the network can
// overflow a sum or a display.
inline constexpr double kMaxNetworkHealth = 100000.0;

// One hit, buffered so that a newcomer's copy replays the health it went through. Anyone may hurt
// a player; who hit is the sender the service stamps, which the victim checks against the rest.
struct zt_SyncDamageMessage {
  static constexpr std::string_view kName = "SyncDamage";
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;

  float damage = 0.0f;
  std::string killer;
  DamageCause cause = DamageCause::Player;
  platform::Vec3 direction{0.0f};
  bool isHeatShot = false;
  std::int32_t weaponID = 0;
  platform::net::PlayerRef sender;  // as the sender wrote it; receivers trust only the service's stamp

  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_SyncDamageMessage;
    return std::tuple{Field("damage", &R::damage).Range(0, kMaxNetworkHealth), Field("killer", &R::killer).MaxLength(256),
                      Field("cause", &R::cause),                                Field("m_direction", &R::direction),
                      Field("isHeatShot", &R::isHeatShot),                      Field("weaponID", &R::weaponID).Range(-1, 100000),
                      Field("m_sender", &R::sender)};
  }
  bool Check(std::string& error) const {
    if (!zt_IsDamageCause(static_cast<std::int32_t>(cause))) error = "'cause' must be a known damage cause";
    return error.empty();
  }
  static zt_SyncDamageMessage From(const DamageData& data, int senderActor);
};

// Health regained (regeneration, a medical kit): the owner's new health and the amount added.
struct zt_PickUpHealthMessage {
  static constexpr std::string_view kName = "PickUpHealth";
  static constexpr platform::net::Sender kSender = platform::net::Sender::ViewOwner;
  float health = 0.0f;
  float added = 0.0f;
  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_PickUpHealthMessage;
    return std::tuple{Field("health", &R::health).Range(0, kMaxNetworkHealth), Field("added", &R::added).Range(0, kMaxNetworkHealth)};
  }
};

// The owner's current health, told to a newcomer.
struct zt_SyncHealthMessage {
  static constexpr std::string_view kName = "RpcSyncHealth";
  static constexpr platform::net::Sender kSender = platform::net::Sender::ViewOwner;
  float health = 0.0f;
  static constexpr auto Fields() { return std::tuple{platform::net::Field("health", &zt_SyncHealthMessage::health).Range(0, kMaxNetworkHealth)}; }
};

// Sent when the character is made: how long it may not be hurt, from the call's network time.
struct zt_SpawnProtectionMessage {
  static constexpr std::string_view kName = "RpcSpawnProtection";
  static constexpr platform::net::Sender kSender = platform::net::Sender::ViewOwner;
  std::int32_t seconds = 0;
  static constexpr auto Fields() { return std::tuple{platform::net::Field("seconds", &zt_SpawnProtectionMessage::seconds).Range(0, 3600)}; }
};

// A shot of the owner's gun, for the third-person copies to show.
struct zt_FireSyncMessage {
  static constexpr std::string_view kName = "FireSync";
  static constexpr platform::net::Sender kSender = platform::net::Sender::ViewOwner;
  GunType type = GunType::Shotgun;
  platform::Vec3 hitPosition{0.0f};
  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_FireSyncMessage;
    return std::tuple{Field("type", &R::type).Range(0, static_cast<double>(GunType::Knife)), Field("hitPosition", &R::hitPosition)};
  }
};

// A grenade thrown by the owner: the copies throw the same one.
struct zt_FireGrenadeMessage {
  static constexpr std::string_view kName = "FireGrenadeRpc";
  static constexpr platform::net::Sender kSender = platform::net::Sender::ViewOwner;
  float spread = 0.0f;
  platform::Vec3 position{0.0f};
  platform::Quat rotation = platform::Identity();
  platform::Vec3 angular{0.0f};
  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_FireGrenadeMessage;
    return std::tuple{Field("spread", &R::spread), Field("position", &R::position), Field("rotation", &R::rotation), Field("angular", &R::angular)};
  }
};

// The owner's grenade model shown or hidden when it has grenades left or not.
struct zt_SyncOffAmmoGrenadeMessage {
  static constexpr std::string_view kName = "SyncOffAmmoGrenade";
  static constexpr platform::net::Sender kSender = platform::net::Sender::ViewOwner;
  bool active = false;
  static constexpr auto Fields() { return std::tuple{platform::net::Field("active", &zt_SyncOffAmmoGrenadeMessage::active)}; }
};

// The owner's weapons blocked (climbing, a menu) or free again.
struct zt_WeaponBlockedMessage {
  static constexpr std::string_view kName = "RPCSetWBlocked";
  static constexpr platform::net::Sender kSender = platform::net::Sender::ViewOwner;
  bool blocked = false;
  static constexpr auto Fields() { return std::tuple{platform::net::Field("blocked", &zt_WeaponBlockedMessage::blocked)}; }
};
