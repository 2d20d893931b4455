#pragma once
// The end-of-match summary of a one-match game: the local player's results with their bonuses and
// coins, written into the summary screen and saved to the signed-in account. The screen then
// leaves the room, by request or by itself after a minute.
#include "match/network_helper.h"
#include "match/ui_references.h"

struct ScoreRewards;

// The summary's numbers, worked out from the player's results alone.
struct zt_MatchSummary {
  int kills = 0;
  int deaths = 0;
  int score = 0;
  int headshots = 0;
  int kdr = 0;
  int seconds = 0;  // time played, whole seconds
  int timeBonus = 0;
  int headshotBonus = 0;
  int winBonus = 0;
  int total = 0;
  int coins = 0;

  static zt_MatchSummary Compute(int kills, int deaths, int score, int headshots, double playedSeconds, bool winner,
                                 const ScoreRewards& rewards, int coinScoreValue);
};

class zt_GameFinish : public zt_NetworkHelper {
 public:
  static constexpr double kAutoLeaveSeconds = 60.0;

  static zt_GameFinish* Instance();

  zt_TextWidget PlayerNameText, KillsText, DeathsText, ScoreText, KDRText, TimePlayedText, WinScoreText, HeadshotsText, TotalScoreText,
      CoinsText;
  bool contentShown = false;
  zt_MatchSummary summary;

  void CollectData();
  void Show();
  void GoToLobby();
  void AutoLeave() { GoToLobby(); }

  void Awake() override;
};
