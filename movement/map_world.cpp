/*
 * Builds the physical side of a map and of its characters. BuildMapWorld turns the map's boxes
 * into static geometry, then equips the ladders and jump platforms already placed in the scene.
 * AddMovementToCharacter gives a character the tag, capsule, camera root and controller that those
 * triggers and the movement code work with. Bad map entries are logged and left out rather than
 * stopping the build.
 */
#include "movement/map_world.h"

#include <string>

#include "match/map_objects.h"
#include "match/map_scenes.h"
#include "movement/first_person_controller.h"
#include "movement/jump_platform.h"
#include "movement/ladder.h"
#include "platform/input/input.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/static_geometry.h"
#include "platform/presentation/audio_source.h"

namespace zt_MovementContent {
namespace {

std::string MapFile(const zt_MapData& map) { return MapResourceName(map.Name) + ".json"; }

}  // namespace

void InstallMovement(platform::Device& device) {
  platform::PhysicsWorld::Of(device);
  platform::Input::Of(device);
}

void BuildMapWorld(platform::Scene& scene, const zt_MapData& map) {
  platform::Device& device = scene.device();
  platform::PhysicsWorld::Of(device);

  platform::StaticGeometry geometry;
  for (const MapBox& box : map.Geometry) {
    platform::StaticBox b;
    b.name = box.Name;
    b.center = box.Center;
    b.size = box.Size;
    b.rotation = platform::Euler(0.f, box.RotationY, 0.f);
    geometry.boxes.push_back(b);
  }
  try {
    platform::AddStaticGeometry(scene, geometry, "StaticGeometry");
  } catch (const platform::StaticGeometryError& e) {
    // One bad box must not leave the whole map without a floor: build the boxes one by one.
    device.log().Error("The map '" + map.Name + "' (" + MapFile(map) + ") has geometry the physics cannot take: " + e.what());
    // The fallback gathers the boxes under one parent with the name the single object would have
    // had.
    platform::GameObject& root = scene.CreateObject("StaticGeometry");
    for (std::size_t i = 0; i < geometry.boxes.size(); ++i) {
      platform::StaticGeometry one;
      one.boxes.push_back(geometry.boxes[i]);
      try {
        platform::AddStaticGeometry(scene, one, geometry.boxes[i].name, &root.transform());
      } catch (const platform::StaticGeometryError&) {
        // The index is the box's place in the map's Geometry list, since boxes were copied in
        // order, so a designer can find the entry.
        device.log().Error(MapFile(map) + ": Geometry: entry " + std::to_string(i) + " ('" + geometry.boxes[i].name + "') is left out.");
      }
    }
  }

  for (auto* placed : scene.FindObjectsOfType<zt_MapLadder>(true)) {
    // An object that already has its component is skipped, which avoids a second set of points and
    // triggers.
    if (placed->gameObject().GetComponent<zt_Ladder>()) continue;
    zt_Ladder::Equip(placed->gameObject(), placed->data);
  }
  int index = 0;
  for (auto* placed : scene.FindObjectsOfType<zt_MapJumpPlatform>(true)) {
    // Counted before either skip, so the number in the log covers every platform found and not
    // just those equipped.
    const int i = index++;
    if (placed->gameObject().GetComponent<zt_JumpPlatform>()) continue;
    // Written as a negated comparison so that NaN is refused along with zero and negative radii.
    if (!(placed->data.Radius > 0.f)) {
      device.log().Error(MapFile(map) + ": JumpPlatforms: entry " + std::to_string(i) + " has Radius " + std::to_string(placed->data.Radius) +
                         "; it needs a value above 0 and is left out.");
      continue;
    }
    zt_JumpPlatform::Equip(placed->gameObject(), placed->data);
  }
}

void AddMovementToCharacter(platform::GameObject& character) {
  // Jump pads only throw objects with this tag. A tag set earlier is kept, so a character tagged
  // otherwise is not thrown.
  if (character.CompareTag("Untagged")) character.SetTag(zt_JumpPlatform::kPlayerTag);
  auto& cc = character.AddComponent<platform::CharacterController>();
  cc.SetRadius(kCharacterRadius);
  cc.SetHeight(kCharacterHeight);
  // The object's origin is the capsule's middle, which puts the feet 1 below it at height 2. The
  // ladder points rely on this when they lift a standing character.
  cc.SetCenter(platform::Vec3(0.f));
  cc.SetStepOffset(kCharacterStepOffset);
  cc.SetSlopeLimit(kCharacterSlopeLimit);

  platform::GameObject& camera = character.scene().CreateObject("CameraRoot", &character.transform());
  // Measured from the capsule's middle, so the camera sits 1.8 above the feet.
  camera.transform().SetLocalPosition({0.f, kCameraRootHeight, 0.f});

  auto& audio = character.AddComponent<platform::AudioSource>();
  audio.playOnAwake = false;

  auto& controller = character.AddComponent<zt_FirstPersonController>();
  controller.CameraRoot = platform::Ref<platform::GameObject>(camera);
}

}  // namespace zt_MovementContent
