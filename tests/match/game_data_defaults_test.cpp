/*
 * Pins the values that a settings object and its nested records hold before a file is read. The
 * objects are built directly and need no device. A key left out of a settings file keeps its value
 * from here, so changing a default also changes the game for files that omit that key. The last
 * two tests cover the goal text, which is put together from the default options and unit.
 */
#include <gtest/gtest.h>

#include "match/game_data.h"

namespace {

// A new settings object carries the documented defaults; a settings file may leave any of these out.
TEST(GameDataDefaults, SwitchesOfANewSettingsObject) {
  // C++ accepts a const object without an initializer only if its type has a user-provided default
  // constructor or its plain members have initial values, so a new bool or number without one may
  // stop this line from compiling.
  const zt_GameData d;
  struct Case {
    const char* name;
    bool value;
    bool expected;
  };
  const Case cases[] = {
      {"UseLobbyChat", d.UseLobbyChat, true},
      {"UseVoiceChat", d.UseVoiceChat, true},
      {"BulletTracer", d.BulletTracer, false},
      {"DropGunOnDeath", d.DropGunOnDeath, true},
      {"SelfGrenadeDamage", d.SelfGrenadeDamage, true},
      {"CanFireWhileRunning", d.CanFireWhileRunning, true},
      {"HealthRegeneration", d.HealthRegeneration, true},
      {"ShowTeamMateHealthBar", d.ShowTeamMateHealthBar, true},
      {"CanChangeTeam", d.CanChangeTeam, false},
      {"KillCamFollowEnemys", d.KillCamFollowEnemys, true},
      {"ShowBlood", d.ShowBlood, true},
      {"DetectAFK", d.DetectAFK, false},
      {"MasterCanKickPlayers", d.MasterCanKickPlayers, true},
      {"ArriveKitsCauseDamage", d.ArriveKitsCauseDamage, true},
      {"CalculateNetworkFootSteps", d.CalculateNetworkFootSteps, false},
      {"Lock60FPS", d.Lock60FPS, true},
      {"ShowNetworkStats", d.ShowNetworkStats, false},
      {"RememberPlayerName", d.RememberPlayerName, true},
      {"ShowWeaponLoadout", d.ShowWeaponLoadout, true},
      {"useCountDownOnStart", d.useCountDownOnStart, true},
      {"AutoWeaponFire", d.AutoWeaponFire, false},
      {"LockWeaponsByLevel", d.LockWeaponsByLevel, true},
      {"isChating", d.isChating, false},
  };
  // The name is printed because two bare booleans would not tell which switch differs. EXPECT goes
  // on after a failure, so one run reports each wrong row.
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
}

TEST(GameDataDefaults, ValuesOfANewSettingsObject) {
  const zt_GameData d;
  EXPECT_EQ(d.AmmoType, AmmunitionType::Bullets);
  EXPECT_EQ(d.killFeedWeaponShowMode, KillFeedWeaponShowMode::WeaponIcon);
  EXPECT_EQ(d.lobbyJoinMethod, LobbyJoinMethod::WaitingRoom);
  EXPECT_EQ(d.GameVersion, "1.0");
  EXPECT_FLOAT_EQ(d.AFKTimeLimit, 60.0f);
  EXPECT_EQ(d.CountDownTime, 7);
  EXPECT_FLOAT_EQ(d.PlayerRespawnTime, 5.0f);
  EXPECT_EQ(d.MaxChangeTeamTimes, 3);
  EXPECT_EQ(d.MainMenuScene, "MainMenu");
  EXPECT_EQ(d.OnDisconnectScene, "MainMenu");
  EXPECT_EQ(d.highLightColor, Color(0, 1, 0, 1));
  EXPECT_EQ(d.Team1Name, "Team1");
  EXPECT_EQ(d.Team1Color, Color(0, 0, 1, 1));
  EXPECT_EQ(d.Team2Name, "Team2");
  EXPECT_EQ(d.Team2Color, Color(0, 1, 0, 1));
  // A new object is not yet a playable one: the loader refuses a file whose AllWeapons or
  // AllScenes is empty, so these two lists must come from the file.
  EXPECT_TRUE(d.AllScenes.empty());
  EXPECT_TRUE(d.AllWeapons.empty());
  EXPECT_TRUE(d.gameModes.empty());
  EXPECT_TRUE(d.GameTeam.empty());
  // An absent value means no staff user. A default GameTeamInfo could not express that, because
  // its role already reads Moderator.
  EXPECT_FALSE(d.CurrentTeamUser.has_value());
  EXPECT_TRUE(d.Player1.empty() && d.Player2.empty() && d.BotTeam1.empty() && d.BotTeam2.empty());
}

TEST(GameDataDefaults, NestedRecords) {
  const zt_GameData d;
  EXPECT_EQ(d.ScoreReward.ScorePerKill, 50);
  EXPECT_EQ(d.ScoreReward.ScorePerHeadShot, 25);
  EXPECT_EQ(d.ScoreReward.ScoreForWinMatch, 100);
  EXPECT_EQ(d.ScoreReward.ScorePerTimePlayed, 3);
  EXPECT_EQ(d.VirtualCoins.InitialCoins, 1000);
  EXPECT_EQ(d.VirtualCoins.CoinScoreValue, 1000);
  EXPECT_FLOAT_EQ(d.DefaultSettings.DefaultSensitivity, 5.0f);
  EXPECT_FLOAT_EQ(d.DefaultSettings.DefaultSensitivityAim, 2.0f);
  EXPECT_EQ(d.DefaultSettings.DefaultQualityLevel, 3);
  EXPECT_EQ(d.DefaultSettings.DefaultAnisoTropic, 2);
  EXPECT_FLOAT_EQ(d.DefaultSettings.DefaultVolume, 1.0f);
  EXPECT_EQ(d.DefaultSettings.DefaultWeaponFoV, 60);
  EXPECT_FALSE(d.DefaultSettings.DefaultShowFrameRate);
  EXPECT_TRUE(d.DefaultSettings.DefaultMotionBlur);

  const GameModesEnabled m;
  EXPECT_TRUE(m.ModeName.empty());
  EXPECT_EQ(m.gameMode, GameMode::TDM);
  EXPECT_TRUE(m.isEnabled);
  EXPECT_FALSE(m.AutoTeamSelection);
  EXPECT_EQ(m.RequiredPlayersToStart, 1);
  // The order matters as well as the numbers, since GetGoalFullName picks a goal by its position
  // in this list.
  EXPECT_EQ(m.GameGoalsOptions, (std::vector<int>{50, 100, 150, 200}));
  EXPECT_EQ(m.GoalName, "Kills");
  EXPECT_EQ(m.onRoundStartedSpawn, OnRoundStartedSpawn::SpawnAfterSelectTeam);
  EXPECT_EQ(m.onPlayerDie, OnPlayerDie::SpawnAfterDelay);

  const GameTeamInfo staff;
  EXPECT_EQ(staff.m_Role, Role::Moderator);

  const zt_GunInfo gun;
  EXPECT_EQ(gun.Type, GunType::Machinegun);
  // The loader demands a FireRate above 0, which this default meets.
  EXPECT_FLOAT_EQ(gun.FireRate, 0.1f);
  EXPECT_FLOAT_EQ(gun.ReloadTime, 2.5f);
  EXPECT_EQ(gun.FirstPerson.bulletsPerClip, 50);
  EXPECT_EQ(gun.FirstPerson.BulletName, "bullet");
}

// The argument is a position, not a goal: 1 picks 100 from 50, 100, 150, 200, and a blank and
// GoalName follow.
TEST(GoalFullName, NumberBlankAndUnit) {
  const GameModesEnabled m;
  EXPECT_EQ(m.GetGoalFullName(1), "100 Kills");
  EXPECT_EQ(m.GetGoalFullName(0), "50 Kills");
  EXPECT_EQ(m.GetGoalFullName(3), "200 Kills");
}

// A menu index left over from other settings must not read outside the options.
TEST(GoalFullName, IndexOutsideTheOptionsGivesNoText) {
  const GameModesEnabled m;
  // Four options make 0 to 3 valid, so -1 and 4 are the nearest positions outside. The result is
  // wholly empty, without the unit.
  EXPECT_EQ(m.GetGoalFullName(-1), "");
  EXPECT_EQ(m.GetGoalFullName(4), "");
}

}  // namespace
