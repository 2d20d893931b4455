#include "match/round_modes_map.h"

#include "match/elimination.h"
#include "platform/replication/network_bridge.h"
#include "platform/replication/network_view.h"

namespace {

platform::GameObject& NetworkedObject(platform::Scene& scene, const std::string& name) {
  platform::GameObject& o = scene.CreateObject(name);
  auto& view = o.AddComponent<platform::NetworkView>();
  if (auto* bridge = platform::NetworkBridge::Find(o.device())) view.SetViewId(bridge->NextSceneViewId());
  return o;
}

}  // namespace

void zt_AddRoundModes(platform::Scene& scene, const zt_MapData& map) {
  if (map.HasMode(GameMode::ELIM)) NetworkedObject(scene, "Elimination").AddComponent<zt_Elimination>();
}
