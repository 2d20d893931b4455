/*
 * Builds the scene objects for the round modes a map offers. Each mode's logic sits on an object
 * with a network view, and demolition also gets its bomb, a bomb manager and a zone for each bomb
 * site found in the scene.
 */
#include "match/round_modes_map.h"

#include "match/demolition.h"
#include "match/elimination.h"
#include "platform/replication/network_bridge.h"
#include "platform/replication/network_view.h"

namespace {

platform::GameObject& NetworkedObject(platform::Scene& scene, const std::string& name) {
  platform::GameObject& o = scene.CreateObject(name);
  auto& view = o.AddComponent<platform::NetworkView>();
  // Without a bridge the object is still created, but its view gets no id here.
  if (auto* bridge = platform::NetworkBridge::Find(o.device())) view.SetViewId(bridge->NextSceneViewId());
  return o;
}

// The bomb waits where the attackers come into the map: the middle of their spawn points.
platform::Vec3 BombStart(const zt_MapData& map, Team attackers) {
  platform::Vec3 sum(0.f);
  int n = 0;
  for (const MapSpawnPoint& p : map.SpawnPoints)
    if (p.team == attackers) {
      sum += p.Position;
      ++n;
    }
  // Two attacker spawn points at x = 2 and x = 6 put the bomb at x = 4. With none it goes to the
  // origin, which also avoids a division by zero.
  return n > 0 ? sum / static_cast<float>(n) : platform::Vec3(0.f);
}

void AddDemolition(platform::Scene& scene, const zt_MapData& map) {
  platform::GameObject& object = NetworkedObject(scene, "Demolition");
  auto& mode = object.AddComponent<zt_Demolition>();
  platform::GameObject& bombObject = scene.CreateObject("DemolitionBomb");
  scene.CreateObject(zt_DemolitionBomb::kModelName, &bombObject.transform());
  auto& bomb = bombObject.AddComponent<zt_DemolitionBomb>();
  // Needs the mode component first, since that names the attacking team.
  bomb.InitialPosition = BombStart(map, mode.terroristsTeam);
  bombObject.transform().SetPosition(bomb.InitialPosition);
  auto& manager = object.AddComponent<zt_DemolitionBombManager>();
  manager.Bomb = platform::Ref<zt_DemolitionBomb>(bomb);
  // Zones are attached to objects already placed under this name, so they must exist before this
  // runs; a site without one is skipped.
  for (const MapBombSite& site : map.BombSites)
    if (platform::GameObject* placed = scene.Find("BombSite " + site.Name)) {
      auto& zone = placed->AddComponent<zt_DemolitionBombZone>();
      zone.ZoneName = site.Name;
      zone.Radius = site.Radius;
    }
}

}  // namespace

void zt_AddRoundModes(platform::Scene& scene, const zt_MapData& map) {
  if (map.HasMode(GameMode::ELIM)) NetworkedObject(scene, "Elimination").AddComponent<zt_Elimination>();
  if (map.HasMode(GameMode::DM)) AddDemolition(scene, map);
}
