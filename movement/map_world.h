#pragma once
// Movement's part of a device: every map scene gets a physics world built from the map's geometry,
// with working ladders and jump platforms, and every player character gets its capsule and the
// first-person controller. Whoever assembles the device calls the map and character parts from its
// contributors.
#include "match/map_data.h"
#include "platform/core/device.h"

namespace zt_MovementContent {

// Once per device, before its first map loads: installs the physics world and the input service
// when the device has none yet.
void InstallMovement(platform::Device& device);

// The map contributor: the static geometry of the map's boxes, and the ladders and jump platforms
// the map scene placed (objects carrying zt_MapLadder / zt_MapJumpPlatform) equipped with their
// triggers. A box the physics cannot take is logged with the map's file and the entry, and the rest
// of the map is built.
void BuildMapWorld(platform::Scene& scene, const zt_MapData& map);

// The character contributor: tag "Player", a capsule sized for a standing player, the camera root,
// a sound source and zt_FirstPersonController.
void AddMovementToCharacter(platform::GameObject& character);

// The capsule of a standing player.
inline constexpr float kCharacterRadius = 0.5f;
inline constexpr float kCharacterHeight = 2.f;
inline constexpr float kCharacterStepOffset = 0.3f;
inline constexpr float kCharacterSlopeLimit = 45.f;
inline constexpr float kCameraRootHeight = 0.8f;

}  // namespace zt_MovementContent
