#include "combat/combat_content.h"

#include "combat/body_part_manager.h"
#include "combat/kill_feed.h"
#include "combat/kill_streak.h"
#include "combat/weapon_content.h"
#include "combat/player_health_manager.h"
#include "combat/projectile_content.h"
#include "match/ui_references.h"
#include "platform/physics/physics_world.h"

namespace zt_CombatContent {

namespace {
// The hit boxes' layer, when the game has not named one already.
constexpr int kPlayerLayer = 9;
}  // namespace

void RegisterCombatContent(platform::Device& device) {
  zt_WeaponContent::RegisterTemplates(device);
  zt_ProjectileContent::RegisterTemplates(device);
  auto& physics = platform::PhysicsWorld::Of(device);
  if (physics.NameToLayer(zt_BodyPartManager::kHitBoxLayer) < 0) physics.SetLayerName(kPlayerLayer, zt_BodyPartManager::kHitBoxLayer);
}

void AddCombatToMap(platform::Scene& scene, const zt_MapData&) {
  zt_WeaponContent::RegisterPools(scene);
  auto& feed = scene.CreateObject("KillFeed").AddComponent<zt_KillFeed>();
  auto* ui = scene.FindObjectOfType<zt_UIReferences>(true);
  platform::Transform* panel = ui && ui->LocalKillPanel ? &ui->LocalKillPanel->transform() : nullptr;
  platform::GameObject& notice = scene.CreateObject("LocalKillNotice", panel);
  feed.IndividualNotice = platform::Ref<zt_LocalKillUI>(notice.AddComponent<zt_LocalKillUI>());
  notice.SetActive(false);
  platform::GameObject& streaks = scene.CreateObject("KillStreak");
  streaks.AddComponent<KillStreak::zt_KillNotifier>();
  streaks.AddComponent<KillStreak::zt_KillStreakManager>();
}

void AddCombatToCharacter(platform::GameObject& character) {
  zt_WeaponContent::BuildArsenal(character);
  auto& health = character.AddComponent<zt_PlayerHealthManager>();
  platform::GameObject& body = character.scene().CreateObject("RemoteBody", &character.transform());
  health.BodyManager = platform::Ref<zt_BodyPartManager>(zt_BodyPartManager::BuildHumanoid(body));
}

}  // namespace zt_CombatContent
