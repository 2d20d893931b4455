#pragma once
// The match's road to the signed-in account. The account client lives in a subsystem built on top
// of this one, so it installs these hooks on its device when it starts; the match calls them when a
// match ends or the player leaves. Without an installed link (or with a guest) nothing is saved.
#include <functional>

struct zt_AccountLink {
  // True while an account is signed in; a link without it counts as signed in.
  std::function<bool()> isSignedIn;
  // Adds one match's results to the account.
  std::function<void(int score, int kills, int deaths)> SaveData;
  // Stops the play-time record started when the map loaded and saves it.
  std::function<void()> StopAndSaveTime;
  std::function<void(int coins)> SaveNewCoins;
  std::function<void(int score)> SetClanScore;
  // The account's lifetime score, shown next to the name as a level.
  std::function<int()> TotalScore;
  // A request to the account service is still running (the lobby waits for it before loading).
  std::function<bool()> isRunningRequest;

  // The link of the running device when one is installed and its account is signed in; null
  // otherwise.
  static zt_AccountLink* Current();
  static void Install(zt_AccountLink link);
  static void Uninstall();

  // 0 for a guest or without a link.
  static int CurrentTotalScore();
};
