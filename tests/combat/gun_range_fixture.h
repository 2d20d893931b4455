#pragma once
// A firing range: one offline device with the shipped settings, the dispatcher and the pool, a
// player character carrying the full arsenal at the origin looking down +z, and whatever targets a
// test places. Time advances only through Step().
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "combat/bullet.h"
#include "combat/gun_manager.h"
#include "combat/weapon_content.h"
#include "combat/weapon_seams.h"
#include "match/game_data.h"
#include "platform/core/device.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "runtime/object_pooling.h"
#include "runtime/update_manager.h"
#include "tests/match/match_test_support.h"

namespace gun_test {

inline constexpr double kFrame = 1.0 / 60.0;

// A bot's health as the weapons see it: records every hit.
class RecordingBot : public platform::Component, public zt_IBotHitTarget, public zt_ITeamMember {
 public:
  struct Hit {
    int damage;
    std::string weapon;
    int viewID;
    bool fromBot;
    Team team;
  };
  std::vector<Hit> hits;
  Team team = Team::Team2;
  void DoDamage(int damage, const std::string& weaponName, const platform::Vec3&, int viewID, bool fromBot, Team attackerTeam, bool) override {
    hits.push_back({damage, weaponName, viewID, fromBot, attackerTeam});
  }
  Team MemberTeam() const override { return team; }
};

// The scene's pick-up manager: remembers what was dropped.
class RecordingPickUps : public platform::Component, public zt_IGunPickUpManager {
 public:
  struct Drop {
    int gunID;
    std::array<int, 2> info;
    bool autoDestroy;
  };
  std::vector<Drop> drops;
  void TrownGun(int gunID, const platform::Vec3&, const std::array<int, 2>& info, bool autoDestroy) override { drops.push_back({gunID, info, autoDestroy}); }
};

// A thrown projectile stand-in: keeps the record it was set up with.
class RecordingProjectile : public platform::Component, public zt_IProjectileSetUp {
 public:
  BulletData data;
  int setUps = 0;
  void SetUp(const BulletData& d) override {
    data = d;
    ++setUps;
  }
};

class GunRange : public ::testing::Test {
 protected:
  explicit GunRange(std::function<void(zt_GameData&)> tweak = {})
      : device(platform::DeviceOptions{.name = "range", .seed = 7, .dataDir = match_test::ShippedDataDir()}) {
    device.Run([&] {
      zt_GameData* data = zt_GameData::Instance();
      ASSERT_NE(data, nullptr);
      if (tweak) tweak(*data);
      zt_WeaponContent::RegisterTemplates(device);
      for (const zt_GunInfo& w : data->AllWeapons)
        if (!w.FirstPerson.grenade.empty())
          device.templates().Register(w.FirstPerson.grenade, [this](platform::GameObject& o) {
            o.AddComponent<RecordingProjectile>();
            ++thrown;
          });
      device.templates().Register("Shooter", [](platform::GameObject& o) { zt_WeaponContent::BuildArsenal(o); });
      platform::Scene& scene = device.scene();
      scene.CreateObject("UpdateManager").AddComponent<zt_UpdateManager>();
      scene.CreateObject("ObjectPooling").AddComponent<zt_ObjectPooling>();
      zt_WeaponContent::RegisterPools(scene);
      platform::GameObject* shooter = scene.Instantiate("Shooter", platform::Vec3{0.f}, platform::Identity());
      ASSERT_NE(shooter, nullptr);
      manager = shooter->GetComponentInChildren<zt_GunManager>();
      ASSERT_NE(manager, nullptr);
    });
    Step(2);
  }

  void Step(int frames = 1, double dt = kFrame) {
    for (int i = 0; i < frames; ++i) device.Tick(dt);
  }
  void RunFor(double seconds, double dt = kFrame) {
    const double end = device.time().time + seconds - 1e-9;
    while (device.time().time < end) device.Tick(dt);
  }
  template <typename F>
  decltype(auto) On(F&& fn) {
    return device.Run(std::forward<F>(fn));
  }

  // A static box of `size` centred at `center`, tagged.
  platform::GameObject& Box(const std::string& name, const std::string& tag, const platform::Vec3& center, const platform::Vec3& size) {
    return On([&]() -> platform::GameObject& {
      platform::GameObject& o = device.scene().CreateObject(name);
      o.SetTag(tag);
      o.transform().SetPosition(center);
      o.AddComponent<platform::BoxCollider>().SetSize(size);
      return o;
    });
  }
  // A wall across the line of fire, `distance` ahead of the eye.
  platform::GameObject& Wall(float distance, const std::string& tag = "Concrete") {
    return Box("Wall", tag, {0.f, zt_WeaponContent::kEyeHeight, distance}, {20.f, 20.f, 0.5f});
  }
  // A bot-sized target tagged "AI" straight ahead.
  RecordingBot& Bot(float distance, Team team = Team::Team2) {
    platform::GameObject& o = Box("Bot", "AI", {0.f, zt_WeaponContent::kEyeHeight, distance}, {1.f, 2.f, 1.f});
    auto& bot = On([&]() -> RecordingBot& { return o.AddComponent<RecordingBot>(); });
    bot.team = team;
    return bot;
  }

  int IdOf(const std::string& weapon) {
    const int id = On([&] { return zt_GameData::Instance()->GetWeaponID(weapon); });
    EXPECT_GE(id, 0) << weapon;
    return id;
  }
  // Puts the weapon in the hand at once and waits for it to be drawn.
  zt_Gun& Hold(int gunID) {
    On([&] { manager->ChangeToInstant(manager->IndexOfGunId(gunID)); });
    zt_Gun* gun = manager->GetCurrentWeapon();
    EXPECT_NE(gun, nullptr);
    RunFor(gun->DrawTime + 0.05);
    return *gun;
  }
  void Press() {
    On([&] { manager->SetFire(true); });
    Step();
    On([&] { manager->SetFire(false); });
  }
  int ActiveBullets() {
    int n = 0;
    for (zt_Bullet* b : device.scene().FindObjectsOfType<zt_Bullet>(false)) n += b->gameObject().activeInHierarchy() ? 1 : 0;
    return n;
  }

  platform::Device device;
  zt_GunManager* manager = nullptr;
  int thrown = 0;
};

}  // namespace gun_test
