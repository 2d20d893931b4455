#pragma once
// What the score modes put on screen, as inspectable state.
#include <string>

#include "match/color.h"

struct zt_FreeForAllUI {
  bool contentShown = false;
  std::string ScoreText;
};

struct zt_TeamDeathMatchUI {
  bool contentShown = false;
  std::string Team1ScoreText;
  std::string Team2ScoreText;
  Color Team1UI{1.0f};
  Color Team2UI{1.0f};
};

struct zt_GunRaceUI {
  bool contentShown = false;
  std::string ScoreText;
  int pointAudioPlays = 0;  // the advance sound
  int effectsSpawned = 0;   // the advance effect, 1.5 units in front of the character
};

// The end text of a score mode: heading by round style, winner line in capitals (empty while the
// result is being decided).
void zt_ShowScoreModeEnd(const std::string& winnerName);
