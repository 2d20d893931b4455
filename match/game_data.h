#pragma once
// The game-wide settings asset "GameData" (data/GameData.json): switches, lists and defaults that
// every other part of the game reads through zt_GameData::Instance(). Designers fill it in; apart
// from the run-time fields marked below nothing writes it while the game runs.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match/color.h"
#include "match/gun_info.h"
#include "match/match_enums.h"
#include "platform/core/sequence.h"
#include "platform/core/settings_reader.h"

struct ScoreRewards {
  int ScorePerKill = 50;
  int ScorePerHeadShot = 25;  // on top of the kill
  int ScoreForWinMatch = 100;
  int ScorePerTimePlayed = 3;
};

struct VirtualCoin {
  int InitialCoins = 1000;    // coins of a newly registered account
  int CoinScoreValue = 1000;  // score points per coin earned at the end of a match
  int UserCoins = 0;          // run-time; never read from the file
};

struct SceneInfo {
  std::string ShowName;       // map name shown to players
  std::string m_Scene;        // the editor's reference to the scene asset; not used at run time
  std::string RealSceneName;  // the scene to load
  std::string Preview;        // preview picture
};

struct DefaultSettingsData {
  float DefaultSensitivity = 5.0f;
  float DefaultSensitivityAim = 2.0f;
  int DefaultQualityLevel = 3;
  int DefaultAnisoTropic = 2;
  float DefaultVolume = 1.0f;
  int DefaultWeaponFoV = 60;
  bool DefaultShowFrameRate = false;
  bool DefaultMotionBlur = true;
};

struct GameModesEnabled {
  std::string ModeName;  // shown in menus
  GameMode gameMode = GameMode::TDM;
  bool isEnabled = true;
  bool AutoTeamSelection = false;
  int RequiredPlayersToStart = 1;
  std::vector<int> GameGoalsOptions{50, 100, 150, 200};
  std::string GoalName = "Kills";
  OnRoundStartedSpawn onRoundStartedSpawn = OnRoundStartedSpawn::SpawnAfterSelectTeam;
  OnPlayerDie onPlayerDie = OnPlayerDie::SpawnAfterDelay;

  // "100 Kills". A goal index outside the options (a stale menu choice after the settings
  // changed) gives the empty text rather than a made-up goal.
  std::string GetGoalFullName(int goalID) const;
};

// A staff member, whose name is reserved for whoever knows the password.
struct GameTeamInfo {
  std::string UserName;
  Role m_Role = Role::Moderator;
  std::string Password;  // an argon2id digest (see staff_credentials.h), never clear text
  Color m_Color{1.0f, 1.0f, 1.0f, 1.0f};
};

// The per-device "static" side of the settings: which object is cached, whether a load has
// finished or is running, and the hook through which the signed-in account's clan is read.
struct zt_GameDataStatics;

class zt_GameData {
 public:
  static constexpr std::string_view kResourceType = "GameData";
  static constexpr const char* kResourceName = "GameData";

  bool UseLobbyChat = true;
  bool UseVoiceChat = true;
  bool BulletTracer = false;
  bool DropGunOnDeath = true;
  bool SelfGrenadeDamage = true;
  bool CanFireWhileRunning = true;
  bool HealthRegeneration = true;
  bool ShowTeamMateHealthBar = true;
  bool CanChangeTeam = false;
  bool KillCamFollowEnemys = true;
  bool ShowBlood = true;
  bool DetectAFK = false;
  bool MasterCanKickPlayers = true;
  bool ArriveKitsCauseDamage = true;
  bool CalculateNetworkFootSteps = false;
  bool Lock60FPS = true;
  bool ShowNetworkStats = false;
  bool RememberPlayerName = true;
  bool ShowWeaponLoadout = true;
  bool useCountDownOnStart = true;
  bool AutoWeaponFire = false;
  bool LockWeaponsByLevel = true;
  AmmunitionType AmmoType = AmmunitionType::Bullets;
  KillFeedWeaponShowMode killFeedWeaponShowMode = KillFeedWeaponShowMode::WeaponIcon;
  LobbyJoinMethod lobbyJoinMethod = LobbyJoinMethod::WaitingRoom;
  ScoreRewards ScoreReward;
  VirtualCoin VirtualCoins;
  std::string GameVersion = "1.0";
  float AFKTimeLimit = 60.0f;
  int CountDownTime = 7;
  float PlayerRespawnTime = 5.0f;
  int MaxChangeTeamTimes = 3;
  std::string MainMenuScene = "MainMenu";
  std::string OnDisconnectScene = "MainMenu";
  Color highLightColor{0.0f, 1.0f, 0.0f, 1.0f};
  std::vector<SceneInfo> AllScenes;
  std::vector<zt_GunInfo> AllWeapons;
  DefaultSettingsData DefaultSettings;
  std::vector<GameModesEnabled> gameModes;
  std::string Team1Name = "Team1";
  Color Team1Color{0.0f, 0.0f, 1.0f, 1.0f};
  std::string Team2Name = "Team2";
  Color Team2Color{0.0f, 1.0f, 0.0f, 1.0f};
  // Template names. Player1 is the character of Team2 and of players without a team, Player2 that
  // of Team1.
  std::string Player1;
  std::string Player2;
  std::string BotTeam1;
  std::string BotTeam2;
  std::vector<GameTeamInfo> GameTeam;
  // Run-time: the staff entry the local player proved to be, and whether a chat line is being typed.
  std::optional<GameTeamInfo> CurrentTeamUser;
  bool isChating = false;

  // The cached settings of the running device. With nothing cached and no asynchronous load
  // running, "GameData" is loaded at once; null when it is missing or invalid (the log says why).
  static zt_GameData* Instance();
  // Start-up load spread over frames; always ends with isDataCached() true, loaded or not.
  static platform::Sequence AsyncLoadData();
  static bool isDataCached();
  static bool isCaching();
  // Drops the cached settings (the asset is unloaded): isDataCached() is false again and the next
  // Instance() reads the file anew.
  static void Unload();

  // Entry `ID` of the weapon table; any ID outside it gives the first weapon.
  const zt_GunInfo& GetWeapon(int ID) const;
  // Exact, case-sensitive name; -1 when no weapon has it.
  int GetWeaponID(std::string_view gunName) const;
  std::vector<std::string> AllWeaponStringList() const;
  // 1: a staff name (ask for the password); 2: refused ("[" or "{" would fake a clan tag or
  // markup); 0: free, and any staff identity proved before is forgotten.
  int CheckPlayerName(std::string_view pName);
  // True when `Pass` is the password of the staff entry named `PName`; that entry becomes
  // CurrentTeamUser. A wrong password leaves CurrentTeamUser as it was.
  bool CheckPasswordUse(std::string_view PName, std::string_view Pass);
  // " [clan]" for a signed-in clan member (the clan comes from the device's zt_IAccountLink),
  // computed once and then kept for the rest of the run; empty otherwise (and asked again next
  // time).
  std::string RolePrefix();

  static void ReadSettings(platform::SettingsReader& reader, zt_GameData& data);

 private:
  std::string _role;
};
