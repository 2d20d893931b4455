/*
 * Wires the combat pieces into a device in three stages. RegisterCombatContent sets up the
 * templates and the hit-box layer, AddCombatToMap creates the scene objects for the kill feed, the
 * streaks and the pick-ups, and AddCombatToCharacter gives a character its arsenal, health and
 * body. The stages keep no state here; what they build lives in the device, the scene or the
 * character.
 */
#include "combat/combat_content.h"

#include "combat/body_part_manager.h"
#include "combat/gun_pick_up.h"
#include "combat/item_manager.h"
#include "combat/kill_feed.h"
#include "combat/kill_streak.h"
#include "combat/weapon_content.h"
#include "combat/player_health_manager.h"
#include "combat/projectile_content.h"
#include "match/ui_references.h"
#include "match/game_data.h"
#include "platform/physics/physics_world.h"
#include "platform/replication/network_bridge.h"

namespace zt_CombatContent {

namespace {
// The hit boxes' layer, when the game has not named one already.
constexpr int kPlayerLayer = 9;
// The id is the next one the bridge hands out, so it depends on the scene views made before. An
// extra or reordered call on one device would put different objects under the same id. Without a
// bridge the view is added but gets no id here.
void GiveSceneView(platform::GameObject& object) {
  auto& view = object.AddComponent<platform::NetworkView>();
  if (auto* bridge = platform::NetworkBridge::Find(object.device())) view.SetViewId(bridge->NextSceneViewId());
}

// The weapons lying in the map, the kits and the air drops: one manager each, with its own network
// view, in this order on every device.
void AddPickUpsToMap(platform::Scene& scene, const zt_MapData& map) {
  platform::GameObject& guns = scene.CreateObject("PickUpManager");
  GiveSceneView(guns);
  auto& pickUps = guns.AddComponent<zt_GunPickUpManager>();
  for (const MapGunPickUp& g : map.GunPickUps)
    pickUps.Place({g.GunID, g.Position, g.Detect == MapPickUpDetect::Raycast ? zt_GunPickUp::DetectMode::Raycast : zt_GunPickUp::DetectMode::Trigger, g.Clips,
                   g.Bullets, g.RespawnTime});

  platform::GameObject& items = scene.CreateObject("ItemManager");
  items.SetTag(zt_ItemManager::kTag);
  GiveSceneView(items);
  // The kits are walked once per kind: a map listing ammo, medical, ammo places the medical kit
  // first and then the two ammo kits in their listed order.
  auto& manager = items.AddComponent<zt_ItemManager>();
  // Health kits take the first ids, then the ammunition kits.
  for (const MapKitType kind : {MapKitType::Medical, MapKitType::Ammo})
    for (const MapKit& k : map.Kits)
      if (k.Type == kind) manager.AddPlaced(kind == MapKitType::Medical ? zt_KitKind::Medical : zt_KitKind::Ammo, k.Position, k.Amount, k.RespawnTime);

  platform::GameObject& drops = scene.CreateObject("DropDispacher");
  GiveSceneView(drops);
  drops.AddComponent<zt_DropDispacher>();
}

void RegisterPickUpTemplates(platform::Device& device) {
  // Instance() takes no device, so the lookup goes through device.Run. Without settings only the
  // gun pick-ups go unregistered; the kits and the drop caller do not depend on them.
  const zt_GameData* data = device.Run([] { return zt_GameData::Instance(); });
  if (data)
    for (const zt_GunInfo& gun : data->AllWeapons)
      if (!gun.PickUpPrefab.empty()) device.templates().Register(gun.PickUpPrefab, [](platform::GameObject& o) { o.AddComponent<zt_GunPickUp>(); });
  device.templates().Register("MedicalKit", [](platform::GameObject& o) { o.AddComponent<zt_MedicalKit>(); });
  device.templates().Register("AmmoKit", [](platform::GameObject& o) { o.AddComponent<zt_AmmoKit>(); });
  device.templates().Register("DropCaller", [](platform::GameObject& o) { o.AddComponent<zt_DropCaller>(); });
}

}  // namespace

void RegisterCombatContent(platform::Device& device) {
  zt_WeaponContent::RegisterTemplates(device);
  RegisterPickUpTemplates(device);
  zt_ProjectileContent::RegisterTemplates(device);
  auto& physics = platform::PhysicsWorld::Of(device);
  // A negative index means the name is not in use yet; a layer the game has already named keeps
  // its own number.
  if (physics.NameToLayer(zt_BodyPartManager::kHitBoxLayer) < 0) physics.SetLayerName(kPlayerLayer, zt_BodyPartManager::kHitBoxLayer);
}

void AddCombatToMap(platform::Scene& scene, const zt_MapData& map) {
  zt_WeaponContent::RegisterPools(scene);
  auto& feed = scene.CreateObject("KillFeed").AddComponent<zt_KillFeed>();
  auto* ui = scene.FindObjectOfType<zt_UIReferences>(true);
  // Without the UI or its panel the notice gets a null parent, but it is still created so that the
  // feed has one to refer to.
  platform::Transform* panel = ui && ui->LocalKillPanel ? &ui->LocalKillPanel->transform() : nullptr;
  platform::GameObject& notice = scene.CreateObject("LocalKillNotice", panel);
  feed.IndividualNotice = platform::Ref<zt_LocalKillUI>(notice.AddComponent<zt_LocalKillUI>());
  notice.SetActive(false);
  platform::GameObject& streaks = scene.CreateObject("KillStreak");
  streaks.AddComponent<KillStreak::zt_KillNotifier>();
  streaks.AddComponent<KillStreak::zt_KillStreakManager>();
  AddPickUpsToMap(scene, map);
}

void AddCombatToCharacter(platform::GameObject& character) {
  zt_WeaponContent::BuildArsenal(character);
  auto& health = character.AddComponent<zt_PlayerHealthManager>();
  platform::GameObject& body = character.scene().CreateObject("RemoteBody", &character.transform());
  // BuildHumanoid returns the body's manager, and storing it in health is what links the two
  // components.
  health.BodyManager = platform::Ref<zt_BodyPartManager>(zt_BodyPartManager::BuildHumanoid(body));
  character.AddComponent<zt_ThrowKits>();
}

}  // namespace zt_CombatContent
