/*
 * Turns a map's flags and control points into playable objectives. Each mode needs both its entry
 * among the map's modes and at least one item in the matching list; the code then adds a component
 * to every placed object found and creates one object for the mode's logic.
 */
#include "match/objective_content.h"

#include "match/capture_of_flag.h"
#include "match/cover_point.h"
#include "match/game_mode_object.h"
#include "match/map_objects.h"
#include "platform/replication/network_bridge.h"

namespace zt_ObjectiveContent {

void AddObjectivesToMap(platform::Scene& scene, const zt_MapData& map) {
  if (map.HasMode(GameMode::CTF) && !map.Flags.empty()) {
    for (zt_MapFlag* flag : scene.FindObjectsOfType<zt_MapFlag>(true)) flag->gameObject().AddComponent<zt_FlagPoint>();
    scene.CreateObject("CaptureOfFlag").AddComponent<zt_CaptureOfFlag>();
  }
  if (map.HasMode(GameMode::CP) && !map.ControlPoints.empty()) {
    platform::GameObject& logic = scene.CreateObject("CoverPoint");
    auto& view = logic.AddComponent<platform::NetworkView>();
    if (auto* bridge = platform::NetworkBridge::Find(logic.device())) view.SetViewId(bridge->NextSceneViewId());
    auto& mode = logic.AddComponent<zt_CoverPoint>();
    // Control points in file order: a point's identifier is its place in the map's list.
    const std::vector<zt_MapControlPoint*> placed = scene.FindObjectsOfType<zt_MapControlPoint>(true);
    // All entries are pushed before any base is linked, so the list no longer grows while the
    // second loop fills it by index.
    for (std::size_t i = 0; i < placed.size(); ++i) {
      zt_CPBaseInfo info;
      info.Name = placed[i]->data.Name;
      // "Alpha" gives "A"; an empty name gives an empty letter.
      info.Letter = placed[i]->data.Name.substr(0, 1);
      mode.objetivePoints.push_back(std::move(info));
    }
    for (std::size_t i = 0; i < placed.size(); ++i) {
      auto& base = placed[i]->gameObject().AddComponent<zt_CoverPointBase>();
      base.PointID = static_cast<int>(i);
      base.Radius = placed[i]->data.Radius;
      mode.objetivePoints[i].pointBase = platform::Ref<zt_CoverPointBase>(base);
    }
  }
}

}  // namespace zt_ObjectiveContent
