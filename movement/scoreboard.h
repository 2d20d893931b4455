#pragma once
// The scoreboard side of the in-match interface, as inspectable state: one row per human player
// (keyed by actor number: nicknames repeat and "Ann"+13 reads like "Ann1"+3) and per bot, under
// team 1, team 2 or the one list of free for all and gun race, each ordered by score; the room
// header and the spectator count; the master's kick buttons, which follow every change of master.
// Rows are rebuilt from the shared player properties and the bots' statistics, so the board needs
// no messages of its own; it lives with the movement and presentation layer because it reads both
// the bot roster and the level table.
#include <optional>
#include <string>
#include <vector>

#include "match/match_enums.h"
#include "match/network_helper.h"
#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"
#include "platform/input/key_code.h"

struct BotsStats;
class zt_UIScoreboard;
class zt_UIReferences;

class zt_PlayerScoreboardUI {
 public:
  std::string NameText, KillsText, DeathsText, ScoreText;
  bool KickButton = false;
  std::string LevelIcon;
  int LevelIndex = -1;          // -1: no level shown yet
  float BackgroundAlpha = 1.0f;  // the local player's row is see-through
  int ActorNumber = 0;           // player rows
  std::string BotName;           // bot rows
  Team InitTeam = Team::None;
  int creation = 0;  // creation order: among equal scores the later row stands higher

  bool isBot() const { return !BotName.empty(); }
  int GetScore() const { return score_; }
  Team GetTeam() const { return InitTeam; }
  // The kick button: the master client removes the row's player (event 101 to that player alone).
  // Refused on any other client, on the local player's own row and on bot rows. True when sent.
  bool Kick() const;
  // A click on another player's row opens the scoreboard pop-up for that player; the local
  // player's row and bot rows open nothing.
  void OnClick() const;

 private:
  friend class zt_UIScoreboard;
class zt_UIReferences;
  int score_ = 0;
};

class zt_UIScoreboard : public zt_NetworkHelper, public zt_ManagedUpdate {
 public:
  enum class RoomMenuState : int { Scoreboard = 0, Options = 1, Full = 2, Hidde = 3, Init = 4 };

  RoomMenuState State = RoomMenuState::Init;
  // Held, it shows the board; released, it hides it again.
  platform::KeyCode ScoreboardKey = platform::KeyCode::N;
  bool scoreboardShown = false;
  bool optionsShown = false;
  bool menuBarsShown = false;
  bool changeTeamButtonShown = false;
  int ChangeTeamTimes = 0;
  std::string RoomNameText, GameModeText, MaxPlayerText, SpectatorsCountText;
  int spectators = 0;

  static zt_UIScoreboard* Instance();

  bool isMenuActive() const { return State != RoomMenuState::Hidde; }
  bool isOnlyMenuActive() const { return State == RoomMenuState::Options; }
  bool isScoreboardActive() const { return State == RoomMenuState::Scoreboard; }

  void UpdateScoreboard();
  void UpdateBotScoreboard();
  void SortScoreboard();
  bool ExistPlayerOnList(const Player& player) const { return GetPlayerScoreboardUI(player) != nullptr; }
  const zt_PlayerScoreboardUI* GetPlayerScoreboardUI(const Player& player) const;
  const zt_PlayerScoreboardUI* GetBotScoreboardUI(const std::string& name) const;
  void RemoveUIBot(const std::string& name);
  void ShowScoreboard(bool active);
  void ShowMenu(bool active);
  void GetRoomInfo();
  // The player pop-up of the board (vote kick ...), about the player with that actor number; the
  // player is kept in the interface's PlayerPopUp.
  void OpenScoreboardPopUp(bool active, const Player& player);
  // Whether the player may change team once more this match (and counting one when it does).
  bool CanChangeTeam() const;
  void OnTeamChanged() { ++ChangeTeamTimes; }

  // The rows as the player sees them, top first: under one panel in one-team modes, else team 1's
  // and team 2's.
  std::vector<const zt_PlayerScoreboardUI*> TeamFFAPanel() const { return panels_[0]; }
  std::vector<const zt_PlayerScoreboardUI*> Team1Panel() const { return panels_[1]; }
  std::vector<const zt_PlayerScoreboardUI*> Team2Panel() const { return panels_[2]; }
  const std::vector<zt_PlayerScoreboardUI>& cachePlayerScoreboard() const { return rows_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnUpdate() override;

 private:
  bool OneTeam();
  void InitPlayer(zt_PlayerScoreboardUI& row, const Player& player);
  void InitBot(zt_PlayerScoreboardUI& row, const BotsStats& bot);
  void StartRepeating();
  void Subscribe();
  void Unsubscribe();

  std::vector<zt_PlayerScoreboardUI> rows_;
  std::vector<const zt_PlayerScoreboardUI*> panels_[3];
  int created_ = 0;
  bool subscribed_ = false;
  platform::Subscription playerProps_, roomProps_, left_, master_, menu_;
  platform::Ref<zt_UIReferences> menuUi_;
};
