#pragma once
// One offline phone in a walled-off floor: the movement world, the dispatcher, the touch interface
// built from the standard layout and a local character with its view turn and a stand-in arsenal.
// Tests drive it through injected touches, frame by frame, as a thumb would.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

#include <glm/trigonometric.hpp>

#include "assembly/device_assembly.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/map_data.h"
#include "match/ui_references.h"
#include "movement/first_person_controller.h"
#include "movement/map_world.h"
#include "movement/movement_input.h"
#include "movement/touch_controls.h"
#include "movement/touch_gun_link.h"
#include "movement/touch_helper.h"
#include "movement/touch_layout.h"
#include "movement/view_look.h"
#include "platform/core/device.h"
#include "platform/input/input.h"
#include "runtime/event_handler.h"
#include "runtime/update_manager.h"

namespace touch_test {

// Remembers every command the touch layer sends; aiming follows the aim command at once.
struct FakeGun : zt_IMobileGun {
  std::vector<bool> fireCommands;
  std::vector<bool> aimCommands;
  int reloads = 0;
  bool fireHeld = false;
  bool aiming = false;
  bool hasWeapon = true;
  int slot = 0;
  std::array<int, 4> ids{0, 1, -1, 3};

  void SetFire(bool held) override {
    fireCommands.push_back(held);
    fireHeld = held;
  }
  void SetAim(bool held) override {
    aimCommands.push_back(held);
    aiming = held;
  }
  void Reload() override { ++reloads; }
  int SwitchNext() override { return Step(+1); }
  int SwitchPrevious() override { return Step(-1); }
  bool HasCurrentWeapon() const override { return hasWeapon; }
  bool IsAiming() const override { return aiming; }
  int CurrentGunID() const override { return ids[static_cast<std::size_t>(slot)]; }
  int GunIDInSlot(int s) const override { return s >= 0 && s < 4 ? ids[static_cast<std::size_t>(s)] : -1; }

 private:
  int Step(int dir) {
    // Skips empty slots, as the gun manager does.
    for (int i = 1; i <= 4; ++i) {
      const int next = ((slot + dir * i) % 4 + 4) % 4;
      if (ids[static_cast<std::size_t>(next)] >= 0) return slot = next;
    }
    return slot;
  }
};

class TouchTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;
  using Id = zt_TouchControlId;

  // A phone without the match's scenes: the test builds its scene by hand.
  static zt_DeviceAssembly::Contents PhoneParts() {
    return zt_DeviceAssembly::Contents{.match = false, .movement = true, .touchControls = true, .phone = true};
  }

  explicit TouchTest(zt_DeviceAssembly::Contents parts = PhoneParts())
      : device(platform::DeviceOptions{.name = "phone", .dataDir = std::filesystem::path(ZT_SOURCE_DIR) / "data"}), scope(device) {
    zt_DeviceAssembly::Assemble(device, parts);
    device.scene().CreateObject("UpdateManager").AddComponent<zt_UpdateManager>();
    zt_CursorState::Current().visible = false;
  }

  // Builds the interface and the floor; settings stored before this are what the look starts with.
  void Interface() {
    zt_MapData map;
    map.Name = "TouchRoom";
    MapBox floor;
    floor.Name = "Floor";
    floor.Center = {0.f, -0.5f, 0.f};
    floor.Size = {200.f, 1.f, 200.f};
    map.Geometry.push_back(floor);
    zt_MovementContent::BuildMapWorld(device.scene(), map);
    built = zt_TouchControls::Build(device.scene(), zt_TouchLayout::ForScreen(input.screenWidth(), input.screenHeight()));
    layout = zt_TouchLayout::Of(device);
  }

  // The local character, standing and controllable, with the stand-in arsenal; then the spawn
  // event that shows the controls.
  void Spawn(bool withGun = true) {
    platform::Scene& s = device.scene();
    s.BeginConstruction();
    platform::GameObject& o = s.CreateObject("Player");
    o.transform().SetPosition({0.f, 1.1f, 0.f});
    zt_MovementContent::AddMovementToCharacter(o);
    zt_TouchControls::AddLookToCharacter(o);
    s.EndConstruction();
    character = &o;
    controller = o.GetComponent<zt_FirstPersonController>();
    controller->isControlable = true;
    look = o.GetComponent<zt_ViewLook>();
    if (withGun) o.GetComponent<zt_TouchGunLink>()->SetGun(gun);
    Frames(30);  // settles on the floor
    zt_EventHandler::PlayerLocalSpawnEvent();
  }

  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) device.Tick(kFrame);
  }
  void Frame() { device.Tick(kFrame); }

  // Signed degrees, positive to the right of the starting facing (+z).
  float Yaw() const {
    const platform::Vec3 f = character->transform().localRotation() * platform::kForward;
    return glm::degrees(std::atan2(f.x, f.z));
  }
  float Pitch() const { return zt_Look::PitchDegrees(look->Head->transform().localRotation()); }
  // Turn per frame for a finger that moves `pixels`, at a look sensitivity.
  static float Degrees(float pixels, float sensitivity) { return pixels * sensitivity * static_cast<float>(kFrame); }

  void Tap(int finger, Id control) {
    input.BeginTouch(finger, layout.Center(control));
    input.EndTouch(finger);
    Frames(2);
  }

  platform::Device device;
  platform::Device::Scope scope;
  platform::Input& input = platform::Input::Of(device);
  zt_TouchControls::Built built;
  zt_TouchLayout layout;
  std::shared_ptr<FakeGun> gun = std::make_shared<FakeGun>();
  platform::GameObject* character = nullptr;
  zt_FirstPersonController* controller = nullptr;
  zt_ViewLook* look = nullptr;
};

}  // namespace touch_test
