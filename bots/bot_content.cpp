/*
 * Equips a device with its bots and assembles each bot and the bot side of a map scene.
 * InstallBots names the hit-box layer and registers BuildBot as the builder behind both team
 * templates, so a bot spawned later finds the layer by name. BuildBotsScene turns a map's boxes
 * into a navigation mesh, marks its cover points and creates the roster object. The roster's
 * component also tells a map from other scenes: the scene-loaded handler clears the mesh when it
 * finds none. BuildBot joins the components by references, so those referred to are created first.
 */
#include "bots/bot_content.h"

#include "bots/ai_animation.h"
#include "bots/ai_cover_point.h"
#include "bots/ai_manager.h"
#include "bots/ai_shooter_agent.h"
#include "bots/ai_shooter_health.h"
#include "bots/ai_shooter_weapon.h"
#include "match/game_data.h"
#include "match/map_objects.h"
#include "platform/nav/nav_geometry.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/navigation_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/presentation/animator.h"
#include "platform/presentation/audio_source.h"
#include "platform/replication/network_bridge.h"

namespace zt_BotContent {
namespace {

// The bots' hit boxes, when the game has not named a layer for them already.
constexpr int kBotLayer = 10;

// A negative result means that no layer carries the name; Bone then leaves the layer of the hit
// box alone.
int BotLayer(platform::Device& device) {
  auto& physics = platform::PhysicsWorld::Of(device);
  return physics.NameToLayer(kBotLayerName);
}

// The guns bots carry: the automatic rifles of the weapon table.
std::vector<AIWeapon> BotGuns(const zt_GameData& data) {
  // GunID is the index in the full weapon table, not in the list returned here: with rifles at
  // table places 0 and 3, the two guns get the ids 0 and 3. Table order is kept.
  std::vector<AIWeapon> guns;
  for (std::size_t i = 0; i < data.AllWeapons.size(); ++i) {
    const zt_GunInfo& w = data.AllWeapons[i];
    if (w.Type != GunType::Machinegun) continue;
    AIWeapon gun;
    gun.Name = w.Name;
    gun.GunID = static_cast<int>(i);
    // Magazine, rate and damage are the same for each bot rifle, whatever the table says; only the
    // name, the id and the bullet differ.
    gun.Bullets = 30;
    gun.AttackRate = 0.3f;
    gun.Damage = 20.0f;
    gun.BulletName = w.FirstPerson.BulletName;
    gun.ReloadAudio = {"ReloadOut", "ReloadIn", "ReloadBolt"};
    guns.push_back(std::move(gun));
  }
  return guns;
}

std::string GrenadeTemplate(const zt_GameData& data) {
  // The first match in table order wins. A damage of exactly 100 qualifies, 99 does not, and an
  // entry without a template name is passed over. No match gives an empty string.
  for (const zt_GunInfo& w : data.AllWeapons)
    if (w.Type == GunType::Grenade && w.Damage >= 100 && !w.FirstPerson.grenade.empty()) return w.FirstPerson.grenade;
  return {};
}

// Makes one hit box under the model: a sphere for the head, a capsule otherwise. Its zt_AIHitBox
// leads back to the bot's health, so the health component must exist before the first call.
platform::GameObject& Bone(platform::GameObject& model, const std::string& name, const platform::Vec3& at, int layer, bool head,
                           zt_AIShooterHealth& health, zt_AIAnimation& animation) {
  platform::GameObject& bone = model.scene().CreateObject(name, &model.transform());
  bone.transform().SetLocalPosition(at);
  bone.SetTag(kBotTag);
  if (layer >= 0) bone.SetLayer(layer);
  platform::Collider* collider = nullptr;
  if (head) {
    auto& sphere = bone.AddComponent<platform::SphereCollider>();
    // Centred 1.7 above the model's origin, as BuildBot places it, the sphere reaches from 1.55 to
    // 1.85.
    sphere.SetRadius(0.15f);
    collider = &sphere;
  } else {
    auto& capsule = bone.AddComponent<platform::CapsuleCollider>();
    capsule.SetRadius(0.35f);
    capsule.SetHeight(1.4f);
    collider = &capsule;
  }
  auto& body = bone.AddComponent<platform::Rigidbody>();
  // Kinematic, so that gravity and collisions do not pull the bone away from the model it hangs
  // on.
  body.SetIsKinematic(true);
  auto& box = bone.AddComponent<zt_AIHitBox>();
  box.AI = platform::Ref<zt_AIShooterHealth>(health);
  box.m_Collider = platform::Ref<platform::Component>(collider);
  box.isHead = head;
  // Both lists grow by one per bone, so the same index means the same bone in each: 0 is the body
  // and 1 the head, in the order BuildBot makes them.
  animation.mRigidBody.emplace_back(&body);
  animation.HitBoxes.emplace_back(&box);
  return bone;
}

}  // namespace

// Runs for each bot made from a template. Without game data the bot is still built, but its weapon
// list and grenade stay as the weapon component created them.
void BuildBot(platform::GameObject& bot) {
  platform::Device& device = bot.device();
  platform::Scene& scene = bot.scene();
  const zt_GameData* data = zt_GameData::Instance();
  bot.SetTag(kBotTag);
  bot.AddComponent<platform::NetworkView>();
  auto& nav = bot.AddComponent<platform::NavMeshAgent>();
  nav.SetSpeed(kBotSpeed);
  nav.SetAngularSpeed(360.0f);
  nav.SetAcceleration(16.0f);
  auto& agent = bot.AddComponent<zt_AIShooterAgent>();
  auto& weapon = bot.AddComponent<zt_AIShooterWeapon>();
  auto& health = bot.AddComponent<zt_AIShooterHealth>();
  auto& feet = bot.AddComponent<platform::AudioSource>();
  // Otherwise the source would sound as soon as the bot appears.
  feet.playOnAwake = false;
  agent.FootStepSource = platform::Ref<platform::AudioSource>(feet);
  agent.FootSteps = {"Footstep1", "Footstep2", "Footstep3"};

  // A child of the bot itself and not of the model, so it follows the bot's position whatever the
  // animation does to the model.
  platform::GameObject& aim = scene.CreateObject("AimTarget", &bot.transform());
  aim.transform().SetLocalPosition({0.0f, kAimHeight, 0.0f});
  agent.AimTarget = platform::Ref<platform::GameObject>(aim);

  platform::GameObject& model = scene.CreateObject("Model", &bot.transform());
  model.AddComponent<platform::Animator>();
  auto& animation = model.AddComponent<zt_AIAnimation>();
  const int layer = BotLayer(device);
  Bone(model, "Body", {0.0f, 0.9f, 0.0f}, layer, false, health, animation);
  Bone(model, "Head", {0.0f, 1.7f, 0.0f}, layer, true, health, animation);

  // Both launch points hang on the model and turn with it; the rifles fire from the right side,
  // grenades leave from the left.
  platform::GameObject& muzzle = scene.CreateObject("FirePoint", &model.transform());
  muzzle.transform().SetLocalPosition({0.25f, 1.4f, 0.6f});
  platform::GameObject& hand = scene.CreateObject("GrenadeFirePoint", &model.transform());
  hand.transform().SetLocalPosition({-0.25f, 1.6f, 0.3f});
  weapon.GrenadeFirePoint = platform::Ref<platform::GameObject>(hand);
  auto& fireSound = muzzle.AddComponent<platform::AudioSource>();
  fireSound.playOnAwake = false;
  fireSound.SetClip("RifleShot");
  weapon.FireSource = platform::Ref<platform::AudioSource>(fireSound);
  if (data) {
    weapon.m_AIWeapons = BotGuns(*data);
    weapon.Grenade = GrenadeTemplate(*data);
  }
  // By reference, since the objects are written into the weapon component's own list. The guns
  // share one muzzle and start hidden. zt_BotWeaponMessage names a gun by its place in this list,
  // so the order must be the same on each client; it follows the weapon table.
  for (AIWeapon& gun : weapon.m_AIWeapons) {
    platform::GameObject& model3d = scene.CreateObject(gun.Name, &model.transform());
    model3d.SetActive(false);
    gun.WeaponObject = platform::Ref<platform::GameObject>(model3d);
    gun.FirePoint = platform::Ref<platform::GameObject>(muzzle);
  }
}

bool BuildMapNavigation(platform::Device& device, const zt_MapData& map) {
  platform::NavMeshBuildInput input;
  // Map boxes turn about the vertical axis only, so the other two angles are 0.
  for (const MapBox& box : map.Geometry) platform::AddOrientedBox(input, box.Center, box.Size, platform::Euler(0.0f, box.RotationY, 0.0f));
  auto& world = platform::NavigationWorld::Of(device);
  try {
    world.Build(input);
  } catch (const platform::NavMeshError& e) {
    // Drops a mesh that an earlier map may have left, which would lead bots through the wrong
    // walls.
    world.Clear();
    device.log().Error("The navigation mesh of the map '" + map.Name + "' cannot be built: " + e.what());
    return false;
  }
  return true;
}

void BuildBotsScene(platform::Scene& scene, const zt_MapData& map) {
  platform::Device& device = scene.device();
  // The result is not needed here: after a failure the scene still gets its cover points and
  // roster, and the error is already logged.
  BuildMapNavigation(device, map);

  scene.CreateObject("AICoverPointManager").AddComponent<zt_AICovertPointManager>();
  for (zt_MapCoverPoint* point : scene.FindObjectsOfType<zt_MapCoverPoint>(true)) {
    // The maps place their cover points behind crates and walls, where a bot ducks.
    point->gameObject().AddComponent<zt_AICoverPoint>().Crouch = true;
  }

  platform::GameObject& roster = scene.CreateObject("AIManager");
  auto& view = roster.AddComponent<platform::NetworkView>();
  // Without a bridge the view keeps the id it was created with.
  if (auto* bridge = platform::NetworkBridge::Find(device)) view.SetViewId(bridge->NextSceneViewId());
  // Added last, when the object already has its view and, given a bridge, the view its id.
  roster.AddComponent<zt_AIMananger>();
}

void InstallBots(platform::Device& device) {
  auto& physics = platform::PhysicsWorld::Of(device);
  // A layer the game has already named keeps its number; 10 is only the fallback.
  if (physics.NameToLayer(kBotLayerName) < 0) physics.SetLayerName(kBotLayer, kBotLayerName);
  // Relies on the map contributor having created the roster by the time the scene counts as
  // loaded; otherwise the mesh just built would be cleared.
  device.OnSceneLoaded([&device](const std::string&) {
    // Scenes that are not maps (the lobby) have no walkable surface.
    if (!device.scene().FindObjectOfType<zt_AIMananger>(true)) platform::NavigationWorld::Of(device).Clear();
  });
  // zt_GameData::Instance() takes no device, so it is asked inside Run of the device being
  // installed. No game data, or an empty team name, registers nothing. Both names share one
  // builder, so the team has to be set after the bot is built.
  device.Run([&device] {
    if (const zt_GameData* data = zt_GameData::Instance())
      for (const std::string& name : {data->BotTeam1, data->BotTeam2})
        if (!name.empty()) device.templates().Register(name, [](platform::GameObject& bot) { BuildBot(bot); });
  });
}

}  // namespace zt_BotContent
