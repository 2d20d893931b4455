/*
 * Registers a scene for each map file and a template for each player character, and turns a loaded
 * map into scene objects. A registered scene runs BuildMap, which loads the map, checks its name
 * and gun IDs, and only then lets Build create objects, so a refused map leaves nothing half
 * built. On an error the player leaves the room and goes to the main menu scene. Build hands out
 * network view ids by order of creation, so its sequence has to be the same on every client.
 * Contributors bound on the device extend maps and characters at fixed points of that sequence.
 */
#include "match/map_scenes.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "match/game_data.h"
#include "match/game_finish.h"
#include "match/game_manager.h"
#include "match/game_mode_object.h"
#include "match/map_objects.h"
#include "match/objective_content.h"
#include "match/match_time_manager.h"
#include "match/player_character.h"
#include "match/room_menu.h"
#include "match/room_settings.h"
#include "match/round_modes_map.h"
#include "match/score_modes.h"
#include "match/spawn_point.h"
#include "match/follow_camera.h"
#include "match/ui_references.h"
#include "platform/replication/network_bridge.h"
#include "runtime/object_pooling.h"
#include "runtime/update_manager.h"

namespace zt_MapScenes {
namespace {

// Adapts a plain function to the contributor interface. An empty std::function is accepted here
// and throws std::bad_function_call only when a map is built.
class FunctionMapContributor final : public zt_IMapContributor {
 public:
  explicit FunctionMapContributor(std::function<void(platform::Scene&, const zt_MapData&)> build) : build_(std::move(build)) {}
  // The same stored function serves every map built, so state it captures carries over from one
  // map to the next.
  void AddToMap(platform::Scene& scene, const zt_MapData& map) override { build_(scene, map); }

 private:
  std::function<void(platform::Scene&, const zt_MapData&)> build_;
};

// The counterpart for characters: the function gets the object after its network view and
// zt_PlayerCharacter have been added.
class FunctionCharacterContributor final : public zt_ICharacterContributor {
 public:
  explicit FunctionCharacterContributor(std::function<void(platform::GameObject&)> build) : build_(std::move(build)) {}
  void AddToCharacter(platform::GameObject& character) override { build_(character); }

 private:
  std::function<void(platform::GameObject&)> build_;
};

platform::Quat Yaw(float degrees) { return platform::Euler(0.0f, degrees, 0.0f); }

// Map objects that talk over the network get their view ids here, in this fixed order on every
// client: the controller, the room menu with the clock, then flags, control points, bomb sites and
// kits in file order; contributors follow.
void GiveSceneView(platform::GameObject& object) {
  // Each call takes the next id from the bridge, so adding, dropping or moving one call shifts all
  // later ids. With two flags and one control point, the controller takes the first id, the menu
  // the second, the flags the third and fourth, and the control point the fifth. Without a bridge
  // the view is added but gets no id here.
  auto& view = object.AddComponent<platform::NetworkView>();
  if (auto* bridge = platform::NetworkBridge::Find(object.device())) view.SetViewId(bridge->NextSceneViewId());
}

// The component receives its own copy of the record, so it does not depend on the zt_MapData after
// the build. Position and yaw are passed separately because the records name them differently
// (Position or Center) and some have no rotation.
template <typename Record>
platform::GameObject& Place(platform::Scene& scene, const std::string& name, const Record& record, const glm::vec3& position, float yaw,
                            platform::Transform* parent = nullptr) {
  platform::GameObject& o = scene.CreateObject(name, parent);
  o.transform().SetPosition(position);
  o.transform().SetRotation(Yaw(yaw));
  o.AddComponent<zt_MapObject<Record>>().data = record;
  return o;
}

// For objects that belong to one mode: they get a view id and the mode they serve. Build calls it
// for whatever the map lists, not just for the mode being played.
void ModeObject(platform::GameObject& o, GameMode mode) {
  GiveSceneView(o);
  o.AddComponent<zt_GameModeObject>().m_GameMode = mode;
}

// Returns the first error found, or an empty string when there is none. Without a zt_GameData
// there is no table to compare with and the check is skipped.
std::string CheckWeapons(const zt_MapData& map, const std::string& file) {
  zt_GameData* data = zt_GameData::Instance();
  if (!data) return {};
  // Valid IDs end at the table size minus 1: with 12 weapons, 11 passes and 12 is reported.
  // Negative IDs were already refused by ReadSettings, so the upper bound is enough.
  for (std::size_t i = 0; i < map.GunOrderList.size(); ++i)
    if (map.GunOrderList[i] >= static_cast<int>(data->AllWeapons.size()))
      return file + ": GunOrderList: entry " + std::to_string(i) + " is gun ID " + std::to_string(map.GunOrderList[i]) + ", but the weapon table has " +
             std::to_string(data->AllWeapons.size()) + " weapons";
  for (std::size_t i = 0; i < map.GunPickUps.size(); ++i)
    if (map.GunPickUps[i].GunID >= static_cast<int>(data->AllWeapons.size()))
      return file + ": GunPickUps: entry " + std::to_string(i) + " is gun ID " + std::to_string(map.GunPickUps[i].GunID) + ", but the weapon table has " +
             std::to_string(data->AllWeapons.size()) + " weapons";
  return {};
}

// Expects a map that has passed the checks in BuildMap, as it tests nothing itself. Moving a block
// that calls GiveSceneView changes the ids of everything after it.
void Build(platform::Device& device, const zt_MapData& map) {
  platform::Scene& scene = device.scene();
  scene.CreateObject("UpdateManager").AddComponent<zt_UpdateManager>();
  scene.CreateObject("ObjectPooling").AddComponent<zt_ObjectPooling>();

  platform::GameObject& ui = scene.CreateObject("UI");
  auto& references = ui.AddComponent<zt_UIReferences>();
  // Both panels are children of the UI object and are handed to zt_UIReferences, so other code can
  // reach them without searching by name.
  references.KillFeedPanel = platform::Ref<platform::GameObject>(scene.CreateObject("KillFeedPanel", &ui.transform()));
  references.LocalKillPanel = platform::Ref<platform::GameObject>(scene.CreateObject("LocalKillPanel", &ui.transform()));
  scene.CreateObject("GameFinish", &ui.transform()).AddComponent<zt_GameFinish>();

  platform::GameObject& controller = scene.CreateObject("GameManager");
  GiveSceneView(controller);
  auto& gm = controller.AddComponent<zt_GameManager>();

  platform::GameObject& menu = scene.CreateObject("RoomMenu");
  GiveSceneView(menu);
  menu.AddComponent<zt_RoomSettings>();
  menu.AddComponent<zt_MatchTimeManager>();
  menu.AddComponent<zt_RoomMenu>();
  // The camera hangs under the menu object, and the controller keeps a reference to it. Its pose
  // uses all three Euler angles, unlike the placed objects, which only turn about the vertical
  // axis.
  platform::GameObject& camera = scene.CreateObject("RoomCamera", &menu.transform());
  camera.transform().SetPosition(map.RoomCamera.Position);
  camera.transform().SetRotation(platform::Euler(map.RoomCamera.Rotation));
  gm.m_RoomCamera = platform::Ref<platform::GameObject>(camera);
  // Watches the others only while the menu spectates.
  scene.CreateObject("SpectatorCamera", &menu.transform()).AddComponent<zt_SpectatorCamera>().SetEnabled(false);

  platform::GameObject& geometry = scene.CreateObject("Geometry");
  for (const MapBox& box : map.Geometry) Place(scene, box.Name, box, box.Center, box.RotationY, &geometry.transform());

  // Spawn points do not go through Place: zt_SpawnPoint takes just the team and the scatter
  // radius, and the pose lives in the transform. The index keeps names apart, as in "SpawnPoint
  // Team1 4".
  for (std::size_t i = 0; i < map.SpawnPoints.size(); ++i) {
    const MapSpawnPoint& p = map.SpawnPoints[i];
    platform::GameObject& o = scene.CreateObject("SpawnPoint " + ToString(p.team) + " " + std::to_string(i));
    o.transform().SetPosition(p.Position);
    o.transform().SetRotation(Yaw(p.RotationY));
    auto& point = o.AddComponent<zt_SpawnPoint>();
    point.m_Team = p.team;
    point.SpawnSpace = p.SpawnSpace;
  }

  // Place runs first and returns the object, then ModeObject gives it its view, so ids follow the
  // order of the list in the file.
  for (const MapFlag& f : map.Flags) ModeObject(Place(scene, "Flag " + ToString(f.team), f, f.Position, 0.0f), GameMode::CTF);
  for (const MapControlPoint& p : map.ControlPoints) ModeObject(Place(scene, "ControlPoint " + p.Name, p, p.Position, 0.0f), GameMode::CP);
  for (const MapBombSite& s : map.BombSites) ModeObject(Place(scene, "BombSite " + s.Name, s, s.Position, 0.0f), GameMode::DM);
  for (const MapLadder& l : map.Ladders) Place(scene, "Ladder", l, l.Position, l.RotationY);
  for (const MapJumpPlatform& j : map.JumpPlatforms) Place(scene, "JumpPlatform", j, j.Position, 0.0f);
  for (const MapDamageArea& a : map.DamageAreas) Place(scene, a.Kind == MapDamageKind::Fire ? "FireArea" : "OutOfBounds", a, a.Center, 0.0f);
  // Kits get a view id but no zt_GameModeObject, since they are not tied to a mode. Ladders, jump
  // platforms, damage areas and cover points get neither.
  for (const MapKit& k : map.Kits) GiveSceneView(Place(scene, k.Type == MapKitType::Medical ? "MedicalKit" : "AmmoKit", k, k.Position, 0.0f));
  for (const MapCoverPoint& c : map.CoverPoints) Place(scene, "CoverPoint", c, c.Position, 0.0f);

  // The logic of every mode the map carries; only the room's mode binds.
  platform::GameObject& modes = scene.CreateObject("GameModes");
  if (map.HasMode(GameMode::FFA)) modes.AddComponent<zt_FreeForAll>();
  if (map.HasMode(GameMode::TDM)) modes.AddComponent<zt_TeamDeathMatch>();
  // ReadSettings guarantees that the list is not empty when the map carries GR.
  if (map.HasMode(GameMode::GR)) modes.AddComponent<zt_GunRace>().GunOrderList = map.GunOrderList;
  zt_AddRoundModes(scene, map);

  // Contributors find the objects above already in place, but must not count on what
  // AddObjectivesToMap adds, because that runs after them.
  for (const auto& contributor : device.BoundAll<zt_IMapContributor>()) contributor->AddToMap(scene, map);
  zt_ObjectiveContent::AddObjectivesToMap(scene, map);
}

// Leaves the room before changing the scene. The message queue is resumed first, so that the
// client does not stay paused after the failed load.
void LeaveBrokenMap(platform::Device& device) {
  if (auto* bridge = platform::NetworkBridge::Find(device); bridge && bridge->client().InRoom()) {
    bridge->client().SetQueuePaused(false);
    bridge->client().LeaveRoom();
  }
  zt_GameData* data = zt_GameData::Instance();
  // The literal name is the fallback for a device that has no zt_GameData.
  device.LoadScene(data ? data->MainMenuScene : std::string("MainMenu"));
}

}  // namespace

// Returns true only when the scene was built. On false the error has been logged and the way back
// to the menu has begun.
bool BuildMap(platform::Device& device, const std::string& sceneName) {
  const std::string resource = MapResourceName(sceneName);
  auto loaded = device.resources().TryLoad<zt_MapData>(resource);
  std::string error = loaded.error;
  // The file name decides the scene name, so a copied file with a stale Name is refused:
  // "maps/Depot.json" must contain the name "Depot".
  if (loaded.value && loaded.value->Name != sceneName)
    error = resource + ".json: Name: \"" + loaded.value->Name + "\" does not match the scene name \"" + sceneName + "\"";
  if (error.empty() && loaded.value) error = CheckWeapons(*loaded.value, resource + ".json");
  if (!error.empty()) {
    device.log().Error("The map '" + sceneName + "' cannot be loaded: " + error);
    LeaveBrokenMap(device);
    return false;
  }
  Build(device, *loaded.value);
  return true;
}

// The builder keeps a reference to the device, which must outlive the registration, and its own
// copy of the name. The map is loaded when the builder runs, so a broken file does not stop
// registration and shows up only when its scene is loaded.
void RegisterMapScene(platform::Device& device, const std::string& sceneName) {
  device.scenes().Register(sceneName, [&device, sceneName] { BuildMap(device, sceneName); });
}

int RegisterMapScenes(platform::Device& device) {
  const std::filesystem::path folder = device.resources().dataDir() / "maps";
  std::error_code ec;
  std::vector<std::string> names;
  // Subfolders are not searched, and the extension must match exactly: "Depot.json" gives "Depot",
  // "Depot.JSON" is skipped. If the folder cannot be opened, the error code is set, the loop does
  // not run and the function returns 0.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  if (ec) device.log().Error("The map folder '" + folder.string() + "' cannot be read: " + ec.message());
  // A directory iterator has no specified order; sorting makes the order of registration
  // independent of the file system.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) RegisterMapScene(device, name);
  return static_cast<int>(names.size());
}

void RegisterPlayerTemplates(platform::Device& device) {
  // Without a zt_GameData no template names are known and nothing is registered; no error is
  // logged.
  zt_GameData* data = device.Run([] { return zt_GameData::Instance(); });
  if (!data) return;
  for (const std::string& name : {data->Player1, data->Player2}) {
    if (name.empty()) continue;
    device.templates().Register(name, [&device](platform::GameObject& o) {
      o.AddComponent<platform::NetworkView>();
      o.AddComponent<zt_PlayerCharacter>();
      // The bound contributors are looked up whenever this function runs, not when the template is
      // registered.
      for (const auto& contributor : device.BoundAll<zt_ICharacterContributor>()) contributor->AddToCharacter(o);
    });
  }
}

void RegisterMatchContent(platform::Device& device) {
  RegisterMapScenes(device);
  RegisterPlayerTemplates(device);
}

// The function is moved into the contributor, and the caller binds the returned pointer on the
// device.
std::shared_ptr<zt_IMapContributor> MapContributor(std::function<void(platform::Scene& scene, const zt_MapData& map)> build) {
  return std::make_shared<FunctionMapContributor>(std::move(build));
}

std::shared_ptr<zt_ICharacterContributor> CharacterContributor(std::function<void(platform::GameObject& character)> build) {
  return std::make_shared<FunctionCharacterContributor>(std::move(build));
}

}  // namespace zt_MapScenes
