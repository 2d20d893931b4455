// The touch buttons driving the real arsenal through the device's binding: fire held empties the
// magazine, reload refills it, and aim puts the gun to the eye and the look on the aim sensitivity.
#include <gtest/gtest.h>

#include "combat/gun_base.h"
#include "combat/weapon_content.h"
#include "runtime/object_pooling.h"
#include "tests/movement/touch_fixture.h"

namespace touch_test {
namespace {

// Plays with a real weapon through simulated fingers: a touch on a button reaches the gun manager
// through the link the device sets up, and the tests read the result from the gun and the look.
// Each test calls Interface first and ArmedSpawn second, and only then are manager, look and the
// current weapon there to use.
class TouchArsenalTest : public TouchTest {
 protected:
  TouchArsenalTest() : TouchTest(WithCombat()) {}
  // Static because it runs in the constructor's initializer list, before the base class exists.
  static zt_DeviceAssembly::Contents WithCombat() {
    auto parts = PhoneParts();
    parts.combat = true;
    return parts;
  }

  // Builds the character by hand. The pools are registered before the arsenal, the components are
  // added between BeginConstruction and EndConstruction, and the match start is fired before the
  // local spawn. It returns void because the ASSERT macros need that.
  void ArmedSpawn() {
    device.scene().CreateObject("ObjectPooling").AddComponent<zt_ObjectPooling>();
    zt_WeaponContent::RegisterPools(device.scene());
    platform::Scene& s = device.scene();
    s.BeginConstruction();
    platform::GameObject& o = s.CreateObject("Player");
    o.transform().SetPosition({0.f, 1.1f, 0.f});
    zt_MovementContent::AddMovementToCharacter(o);
    zt_TouchControls::AddLookToCharacter(o);
    manager = &zt_WeaponContent::BuildArsenal(o);
    s.EndConstruction();
    character = &o;
    controller = o.GetComponent<zt_FirstPersonController>();
    controller->isControlable = true;
    look = o.GetComponent<zt_ViewLook>();
    ASSERT_NE(o.GetComponent<zt_TouchGunLink>()->gun(), nullptr) << "the device handed the arsenal to the touch layer";
    zt_EventHandler::onMatchStart().Fire();
    zt_EventHandler::PlayerLocalSpawnEvent();
    Frames(60);
    ASSERT_NE(manager->GetCurrentWeapon(), nullptr);
  }
  zt_GunManager* manager = nullptr;
};

TEST_F(TouchArsenalTest, FireHeldShootsAndReloadRefills) {
  Interface();
  ArmedSpawn();
  zt_Gun* gun = manager->GetCurrentWeapon();
  // Taken before the first shot, so it serves as the full magazine that the reload must restore.
  const int full = gun->bulletsLeft;
  ASSERT_GT(full, 1);
  input.BeginTouch(3, layout.Center(Id::Fire));
  Frames(30);
  EXPECT_TRUE(manager->FireHeld());
  const int afterBurst = gun->bulletsLeft;
  EXPECT_LT(afterBurst, full) << "holding fire shoots";
  input.EndTouch(3);
  Frames(30);
  EXPECT_FALSE(manager->FireHeld());
  // Read 30 frames after the release, so only shots later than that count as a failure.
  const int afterRelease = gun->bulletsLeft;
  Frames(30);
  EXPECT_EQ(gun->bulletsLeft, afterRelease) << "no shots once the finger lifted";

  Tap(2, Id::Reload);
  // Six simulated seconds turned into a number of frames, to let the reload run to its end.
  Frames(static_cast<int>(6.0 / kFrame));
  EXPECT_EQ(gun->bulletsLeft, full);
}

TEST_F(TouchArsenalTest, AimTogglesTheGunsAimAndTheLookSensitivity) {
  // The two sensitivities differ, so the value read later tells which one is in force. Both are
  // stored before the character is built.
  zt_LookSettings::Of(device).SetSensitivity(device.prefs(), 6.f);
  zt_LookSettings::Of(device).SetAimSensitivity(device.prefs(), 1.5f);
  Interface();
  ArmedSpawn();
  Tap(1, Id::Aim);
  Frames(2);
  EXPECT_TRUE(manager->AimHeld());
  EXPECT_TRUE(manager->GetCurrentWeapon()->isAiming);
  EXPECT_FLOAT_EQ(look->m_MouseLook.XSensitivity, 1.5f);
  // A second tap on the same button ends the aim; lifting the finger after the first one did not.
  Tap(1, Id::Aim);
  Frames(2);
  EXPECT_FALSE(manager->GetCurrentWeapon()->isAiming);
  EXPECT_FLOAT_EQ(look->m_MouseLook.XSensitivity, 6.f);
}

}  // namespace
}  // namespace touch_test
