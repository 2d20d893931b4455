#pragma once
// The levels as the player sees them: the banner that pops up in a match when the local player's
// score crosses into a new level, and the menu's list of levels with the progress towards the next.
// Both are inspectable state.
#include <string>
#include <vector>

#include "account/level_manager.h"
#include "platform/core/component.h"
#include "platform/core/multicast.h"

class zt_LevelChecker : public platform::Component {
 public:
  float showTime = 5.0f;
  float showClipLength = 0.5f;  // the banner's show animation
  std::string newLevelSound = "new level";
  // What the player sees and hears.
  bool bannerShown = false;
  std::string levelText;
  std::string animatorState;
  int soundsPlayed = 0;
  int actualLevel = 0;

  void OnEnable() override;
  void OnDisable() override;
  // Compares the level of the saved score plus the match's score with the one last shown.
  void CheckLevel();

 private:
  void Hide();
  platform::Subscription kill_, props_;
};

class zt_LevelPreviewUI {
 public:
  std::string Icon;
  std::string NameText;
  std::string XpText;
  float ProgressFill = 1.0f;  // the template's own fill until a score says otherwise

  // One row: `score` < 0 for rows after the first level not reached.
  void Set(const LevelInfo& info, int score, bool& levelToReachDetected);
};

class zt_LevelPreview : public platform::Component {
 public:
  static constexpr int kScoreWithoutAccount = 10000;

  std::vector<zt_LevelPreviewUI> rows;
  bool LevelToReachDetected = false;
  bool listShown = false;
  std::string CurrentLevelImg;
  std::string NextLevelImg;
  std::string ScoreText;
  float ProgressSlider = 0.0f;

  // The account's score, or 10000 when there is no account service.
  static int PreviewScore();

  void Awake() override;
  void ShowList();
  void HideList() { listShown = false; }
};
