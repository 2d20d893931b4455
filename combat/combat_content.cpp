#include "combat/combat_content.h"

#include "combat/kill_feed.h"
#include "combat/kill_streak.h"
#include "match/map_scenes.h"
#include "match/ui_references.h"

namespace zt_CombatContent {

void RegisterCombatContent(platform::Device& device) {
  zt_MapScenes::AddMapContributor(device, [](platform::Scene& scene, const zt_MapData&) {
    auto& feed = scene.CreateObject("KillFeed").AddComponent<zt_KillFeed>();
    auto* ui = scene.FindObjectOfType<zt_UIReferences>(true);
    platform::Transform* panel = ui && ui->LocalKillPanel ? &ui->LocalKillPanel->transform() : nullptr;
    platform::GameObject& notice = scene.CreateObject("LocalKillNotice", panel);
    feed.IndividualNotice = platform::Ref<zt_LocalKillUI>(notice.AddComponent<zt_LocalKillUI>());
    notice.SetActive(false);
    platform::GameObject& streaks = scene.CreateObject("KillStreak");
    streaks.AddComponent<KillStreak::zt_KillNotifier>();
    streaks.AddComponent<KillStreak::zt_KillStreakManager>();
  });
}

}  // namespace zt_CombatContent
