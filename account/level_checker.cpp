/*
 * Watches the local player's level during a match and fills the menu's level list. The checker
 * takes the saved score's level as its baseline when enabled, then recomputes the level after
 * kills and property changes and raises the banner when it has grown. The preview turns one score
 * into a row per level, plus a summary of the current and next level.
 */
#include "account/level_checker.h"

#include <algorithm>

#include "account/user_database.h"
#include "match/network_callbacks.h"
#include "match/text_case.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"
#include "runtime/event_handler.h"

void zt_LevelChecker::OnEnable() {
  const zt_LevelManager* levels = zt_LevelManager::Instance();
  actualLevel = levels ? levels->GetLevelID() : 0;
  bannerShown = false;
  kill_ = zt_EventHandler::onLocalKill().Add([this](const KillInfo&) { CheckLevel(); });
  // A kill's score reaches the local player's properties a moment after the kill itself.
  props_ = zt_NetworkCallbacks::Instance().onPlayerPropertiesUpdate.Add([this](const platform::net::Player& p, const platform::net::Table&) {
    // Property updates arrive for other players too, so the actor number is compared first.
    auto* bridge = platform::NetworkBridge::Find(device());
    if (bridge && p.ActorNumber() == bridge->client().LocalActorNumber()) CheckLevel();
  });
}

void zt_LevelChecker::OnDisable() {
  zt_EventHandler::onLocalKill().Remove(kill_);
  zt_NetworkCallbacks::Instance().onPlayerPropertiesUpdate.Remove(props_);
  CancelInvoke();
}

void zt_LevelChecker::CheckLevel() {
  const zt_LevelManager* levels = zt_LevelManager::Instance();
  if (!levels) return;
  const int level = levels->GetLevelID(zt_LevelManager::GetRuntimeLocalScore());
  // A jump over several levels shows one banner, and a level already announced does not show
  // again.
  if (level <= actualLevel) return;
  CancelInvoke("Hide");
  levelText = std::to_string(level);
  bannerShown = true;
  animatorState = "show";
  actualLevel = level;
  // With the defaults the hide animation starts after 0.5 + 5 = 5.5 seconds, and the banner goes
  // off 0.5 seconds later.
  Invoke("Hide", [this] { Hide(); }, static_cast<double>(showClipLength + showTime));
  if (!newLevelSound.empty()) ++soundsPlayed;
}

void zt_LevelChecker::Hide() {
  animatorState = "hide";
  Invoke("Deactivate", [this] { bannerShown = false; }, static_cast<double>(showClipLength));
}

void zt_LevelPreviewUI::Set(const LevelInfo& info, int score, bool& levelToReachDetected) {
  Icon = info.Icon;
  NameText = zt_ToUpper(info.Name);
  XpText = std::to_string(info.ScoreNeeded) + "XP";
  // A reached level matches none of the branches and keeps the default fill of 1.
  if (score < 0) {
    ProgressFill = 0.0f;
  } else if (info.ScoreNeeded < 1) {
    ProgressFill = 1.0f;
  } else if (score < info.ScoreNeeded) {
    ProgressFill = std::clamp(static_cast<float>(score) / static_cast<float>(info.ScoreNeeded), 0.0f, 1.0f);
    levelToReachDetected = true;
  }
}

int zt_LevelPreview::PreviewScore() {
  const zt_DataBase* db = zt_DataBase::Instance();
  return db && db->LocalUser ? db->LocalUser->Score : kScoreWithoutAccount;
}

void zt_LevelPreview::Awake() {
  rows.clear();
  LevelToReachDetected = false;
  const zt_LevelManager* levels = zt_LevelManager::Instance();
  const int score = PreviewScore();
  if (levels)
    for (const LevelInfo& info : levels->Levels) {
      zt_LevelPreviewUI row;
      // With 500 points and requirements 0, 400, 1000 and 2000 the fills are 1, 1, 0.5 and 0: the
      // third row sets the flag, so the fourth gets -1.
      row.Set(info, LevelToReachDetected ? -1 : score, LevelToReachDetected);
      rows.push_back(row);
    }
  listShown = false;
}

void zt_LevelPreview::ShowList() {
  LevelToReachDetected = false;
  listShown = true;
  const zt_LevelManager* levels = zt_LevelManager::Instance();
  const int score = PreviewScore();
  ScoreText = std::to_string(score) + " XP";
  if (!levels) return;
  CurrentLevelImg = levels->GetLevel(score).Icon;
  const LevelInfo* next = levels->GetNextLevel(score);
  NextLevelImg = next ? next->Icon : std::string();
  // The ratio is taken from zero, not from the current level's requirement: 500 of 1000 gives 0.5.
  ProgressSlider = next && next->ScoreNeeded > 0 ? static_cast<float>(score) / static_cast<float>(next->ScoreNeeded) : 1.0f;
}
