#include "movement/match_hud.h"

#include "account/level_checker.h"
#include "match/ui_references.h"
#include "movement/chat_room.h"
#include "movement/crosshair.h"
#include "movement/scoreboard.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"

namespace zt_MatchHud {

void AddHudToMap(platform::Scene& scene) {
  auto* ui = scene.FindObjectOfType<zt_UIReferences>(true);
  platform::Transform* parent = ui ? &ui->transform() : nullptr;
  scene.CreateObject("Scoreboard", parent).AddComponent<zt_UIScoreboard>();
  platform::GameObject& chat = scene.CreateObject("ChatRoom", parent);
  auto& view = chat.AddComponent<platform::NetworkView>();
  if (auto* bridge = platform::NetworkBridge::Find(scene.device())) view.SetViewId(bridge->NextSceneViewId());
  chat.AddComponent<zt_ChatRoom>();
  scene.CreateObject("Crosshair", parent).AddComponent<zt_UCrosshair>();
  scene.CreateObject("LevelChecker", parent).AddComponent<zt_LevelChecker>();
}

}  // namespace zt_MatchHud
