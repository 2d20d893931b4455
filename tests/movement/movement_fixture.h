#pragma once
// One offline device in a small walled room with physics, a dispatcher and the shipped settings; a
// player character built as the map scenes build it, driven frame by frame with injected input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assembly/device_assembly.h"
#include "match/game_data.h"
#include "match/map_data.h"
#include "match/map_objects.h"
#include "match/match_enums.h"
#include "match/ui_references.h"
#include "movement/first_person_controller.h"
#include "movement/jump_platform.h"
#include "movement/ladder.h"
#include "movement/map_world.h"
#include "movement/movement_input.h"
#include "platform/core/device.h"
#include "platform/input/input.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/presentation/audio_source.h"
#include "runtime/event_handler.h"
#include "runtime/update_manager.h"

namespace movement_test {

inline std::filesystem::path ShippedDataDir() { return std::filesystem::path(ZT_SOURCE_DIR) / "data"; }

inline MapBox Box(std::string name, platform::Vec3 center, platform::Vec3 size) {
  MapBox b;
  b.Name = std::move(name);
  b.Center = center;
  b.Size = size;
  return b;
}

// The health side of fall damage as the device would bind it: remembers what reached one character.
class FallDamageRecorder final : public zt_IFallDamageReceiver {
 public:
  explicit FallDamageRecorder(const platform::GameObject& character) : character_(&character) {}
  void OnFallDamage(platform::GameObject& character, float damage) override {
    if (&character == character_) received.push_back(damage);
  }
  std::vector<float> received;

 private:
  const platform::GameObject* character_;
};

class MovementTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  MovementTest()
      : device(platform::DeviceOptions{.name = "phone", .dataDir = ShippedDataDir()}), scope(device) {
    zt_DeviceAssembly::Assemble(device, zt_DeviceAssembly::Contents{.match = false, .movement = true});
    device.scene().CreateObject("UpdateManager").AddComponent<zt_UpdateManager>();
    zt_CursorState::Current().visible = false;  // the game holds the cursor, as in play
    impacts = zt_EventHandler::OnSmallImpact().Add([this] { ++smallImpacts; });
  }
  ~MovementTest() override { zt_EventHandler::OnSmallImpact().Remove(impacts); }

  // A 40 x 40 floor with its top at y = 0, and whatever else a test adds.
  void Room(std::vector<MapBox> extra = {}) {
    zt_MapData map;
    map.Name = "TestRoom";
    map.Geometry.push_back(Box("Floor", {0.f, -0.5f, 0.f}, {40.f, 1.f, 40.f}));
    for (auto& b : extra) map.Geometry.push_back(b);
    zt_MovementContent::BuildMapWorld(device.scene(), map);
  }

  // A ladder placed the way the map scene places one, then equipped by the movement contributor.
  zt_Ladder& Ladder(platform::Vec3 foot, float yaw, float height) {
    MapLadder record;
    record.Position = foot;
    record.RotationY = yaw;
    record.Height = height;
    platform::Scene& s = device.scene();
    s.BeginConstruction();
    platform::GameObject& o = s.CreateObject("Ladder");
    o.transform().SetPosition(foot);
    o.transform().SetRotation(platform::Euler(0.f, yaw, 0.f));
    o.AddComponent<zt_MapLadder>().data = record;
    zt_Ladder& ladder = zt_Ladder::Equip(o, record);
    s.EndConstruction();
    return ladder;
  }

  zt_JumpPlatform& Pad(platform::Vec3 at, float force, float radius = 1.2f) {
    MapJumpPlatform record;
    record.Position = at;
    record.Force = force;
    record.Radius = radius;
    platform::Scene& s = device.scene();
    s.BeginConstruction();
    platform::GameObject& o = s.CreateObject("JumpPlatform");
    o.transform().SetPosition(at);
    zt_JumpPlatform& pad = zt_JumpPlatform::Equip(o, record);
    s.EndConstruction();
    return pad;
  }

  // A player standing with its feet at `feet`, facing yaw degrees (0: +z), accepting control.
  zt_FirstPersonController& Spawn(platform::Vec3 feet, float yaw = 0.f) {
    platform::Scene& s = device.scene();
    s.BeginConstruction();
    platform::GameObject& o = s.CreateObject("Player");
    o.transform().SetPosition(feet + platform::Vec3(0.f, 1.1f, 0.f));
    o.transform().SetRotation(platform::Euler(0.f, yaw, 0.f));
    zt_MovementContent::AddMovementToCharacter(o);
    s.EndConstruction();
    auto* c = o.GetComponent<zt_FirstPersonController>();
    c->isControlable = true;
    player = c;
    RunFor(1.0);  // settles on the floor (its first landing), and JumpMinRate has passed since it woke
    return *c;
  }

  // From now on the device hands the fall damage to a recorder that keeps what `p` took.
  const std::vector<float>& RecordFallDamage(const zt_FirstPersonController& p) {
    auto recorder = std::make_shared<FallDamageRecorder>(p.gameObject());
    device.Bind<zt_IFallDamageReceiver>(recorder);
    return recorder->received;
  }

  void RunFor(double seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) device.Tick(kFrame);
  }
  template <typename F>
  bool RunUntil(F&& condition, double limit) {
    for (double t = 0.0; t < limit; t += kFrame) {
      if (condition()) return true;
      device.Tick(kFrame);
    }
    return condition();
  }

  platform::Input& input() { return platform::Input::Of(device); }
  platform::Vec3 Position() const { return player->transform().position(); }
  float FeetY() const { return player->transform().position().y - 1.f; }
  platform::CharacterController& capsule() const { return *player->characterController(); }
  int Played(const std::string& clip) const { return platform::AudioJournal::Of(const_cast<platform::Device&>(device)).CountOf(clip); }

  // Lets the player fall (or be thrown) and runs until it stands again.
  bool UntilLanded(double limit = 6.0) {
    RunFor(0.1);
    return RunUntil([&] { return player->isGrounded() && !player->Fall.isFalling; }, limit);
  }

  // Moves the player to `feet` at once, as a teleport.
  void Teleport(platform::Vec3 feet) {
    player->transform().SetPosition(feet + platform::Vec3(0.f, 1.1f, 0.f));
    platform::PhysicsWorld::Of(device).SyncTransforms();
  }

  platform::Device device;
  platform::Device::Scope scope;
  zt_FirstPersonController* player = nullptr;
  int smallImpacts = 0;
  platform::Subscription impacts;
};

}  // namespace movement_test
