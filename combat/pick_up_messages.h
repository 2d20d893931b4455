#pragma once
// The remote calls of what lies on the ground: weapons dropped and taken, kits taken and delivered
// from the air. Every call names its item by a number the room agrees on (the map's own index, or
// the sender's actor with the sender's running count), never by a scene object's name, so nothing
// a message says can reach a player's character. Who sent it is the service's stamp.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include <glm/geometric.hpp>

#include "platform/core/math.h"
#include "platform/net/message_record.h"

// Bounds far above any map: a position or a count from the network stays a number the game can
// add up and draw.
inline constexpr double kMaxPickUpCoordinate = 100000.0;
inline constexpr std::int32_t kMaxPickUpNumber = 1 << 30;
inline constexpr std::int32_t kMaxPickUpAmmo = 100000;

inline bool zt_PickUpPositionOk(const platform::Vec3& p) {
  const auto within = [](float v) { return v >= -kMaxPickUpCoordinate && v <= kMaxPickUpCoordinate; };
  return within(p.x) && within(p.y) && within(p.z);
}

// A weapon thrown to the ground by the sender (on death, or replaced by one picked up). The push
// travels in the call: the thrower's character may be gone by the time a client creates the pick-up.
struct zt_TrowGunMessage {
  static constexpr std::string_view kName = "TrowGunRPC";
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;

  std::int32_t gunID = 0;
  platform::Vec3 position{0.0f};
  platform::Vec3 direction{0.0f, 0.0f, 1.0f};
  std::int32_t number = 0;  // the sender's count of its drops
  std::int32_t clips = 0;   // reserve, in magazines
  std::int32_t bullets = 0;
  bool autoDestroy = true;

  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_TrowGunMessage;
    return std::tuple{Field("gunID", &R::gunID).Range(0, 100000),
                      Field("position", &R::position),
                      Field("direction", &R::direction),
                      Field("number", &R::number).Range(1, kMaxPickUpNumber),
                      Field("clips", &R::clips).Range(0, kMaxPickUpAmmo),
                      Field("bullets", &R::bullets).Range(0, kMaxPickUpAmmo),
                      Field("autoDestroy", &R::autoDestroy)};
  }
  bool Check(std::string& error) const {
    if (!zt_PickUpPositionOk(position)) error = "'position' must lie within the map's bounds";
    else if (glm::length(direction) > 1.01f) error = "'direction' must be a direction (at most 1 long)";
    return error.empty();
  }
};

// The sender takes the weapon pick-up `owner`/`number` (owner 0: placed in the map, numbered in map
// order; otherwise the actor that dropped it and its count). The pick-up's own record says what
// the taker gets; the first take in the room's order wins.
struct zt_PickUpMessage {
  static constexpr std::string_view kName = "PickUp";
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;

  std::int32_t owner = 0;
  std::int32_t number = 0;

  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_PickUpMessage;
    return std::tuple{Field("owner", &R::owner).Range(0, kMaxPickUpNumber), Field("number", &R::number).Range(0, kMaxPickUpNumber)};
  }
};

// The sender takes the placed kit with this id (ids follow the map's kits: health kits first).
struct zt_DisableKitMessage {
  static constexpr std::string_view kName = "DisableGO";
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;

  std::int32_t id = 0;

  static constexpr auto Fields() { return std::tuple{platform::net::Field("id", &zt_DisableKitMessage::id).Range(0, kMaxPickUpNumber)}; }
};

// The sender takes the delivered kit `owner`/`number`: the delivery that the actor `owner` called
// as its `number`th.
struct zt_DestroyKitMessage {
  static constexpr std::string_view kName = "DestroyGOSync";
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;

  std::int32_t owner = 0;
  std::int32_t number = 0;

  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_DestroyKitMessage;
    return std::tuple{Field("owner", &R::owner).Range(1, kMaxPickUpNumber), Field("number", &R::number).Range(1, kMaxPickUpNumber)};
  }
};

// An air drop called by the sender: its `number`th, of the kit `kitID` of the dispatcher's list.
struct zt_KitDeliveryMessage {
  static constexpr std::string_view kName = "RpcKitDelivery";
  static constexpr platform::net::Sender kSender = platform::net::Sender::Anyone;

  platform::Vec3 position{0.0f};
  std::int32_t kitID = 0;
  std::int32_t number = 0;

  static constexpr auto Fields() {
    using platform::net::Field;
    using R = zt_KitDeliveryMessage;
    return std::tuple{Field("position", &R::position), Field("kitID", &R::kitID).Range(0, 1000),
                      Field("number", &R::number).Range(1, kMaxPickUpNumber)};
  }
  bool Check(std::string& error) const {
    if (!zt_PickUpPositionOk(position)) error = "'position' must lie within the map's bounds";
    return error.empty();
  }
};
