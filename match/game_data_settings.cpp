// Reading GameData.json. Every field is optional and keeps the default of a new settings object,
// except what the game cannot run without: at least one map and at least one weapon. Values that
// would break the game later (a weapon that can never stop firing, clear-text staff passwords) are
// refused here, with the file and the field, instead of failing somewhere in a match.
#include <map>
#include <string>

#include "match/game_data.h"
#include "match/staff_credentials.h"

namespace {

using platform::SettingsReader;

// Enumerations are written by name in the file: the name is what a designer sees in the editor and
// what survives a reordering of the enumeration.
template <typename E, std::size_t N>
void ReadEnum(SettingsReader& r, std::string_view key, E& out, const std::array<zt_EnumEntry<E>, N>& table) {
  if (!r.Has(key)) return;
  std::string text;
  r.Optional(key, text);
  const auto value = zt_ParseByName(table, text);
  if (!value) r.Fail(key, "\"" + text + "\" is not one of " + zt_NameList(table));
  out = *value;
}

void ReadScoreRewards(SettingsReader& r, ScoreRewards& s) {
  r.Optional("ScorePerKill", s.ScorePerKill);
  r.Optional("ScorePerHeadShot", s.ScorePerHeadShot);
  r.Optional("ScoreForWinMatch", s.ScoreForWinMatch);
  r.Optional("ScorePerTimePlayed", s.ScorePerTimePlayed);
}

void ReadVirtualCoin(SettingsReader& r, VirtualCoin& c) {
  r.Optional("InitialCoins", c.InitialCoins);
  r.Optional("CoinScoreValue", c.CoinScoreValue);
  // The coins earned are the match score divided by it.
  if (c.CoinScoreValue <= 0) r.Fail("CoinScoreValue", "must be at least 1");
}

void ReadSceneInfo(SettingsReader& r, SceneInfo& s) {
  r.Optional("ShowName", s.ShowName);
  r.Optional("m_Scene", s.m_Scene);
  r.Required("RealSceneName", s.RealSceneName);
  r.Optional("Preview", s.Preview);
  if (s.RealSceneName.empty()) r.Fail("RealSceneName", "must name the scene to load");
}

void ReadDefaultSettings(SettingsReader& r, DefaultSettingsData& d) {
  r.Optional("DefaultSensitivity", d.DefaultSensitivity);
  r.Optional("DefaultSensitivityAim", d.DefaultSensitivityAim);
  r.Optional("DefaultQualityLevel", d.DefaultQualityLevel);
  r.Optional("DefaultAnisoTropic", d.DefaultAnisoTropic);
  r.Optional("DefaultVolume", d.DefaultVolume);
  r.Optional("DefaultWeaponFoV", d.DefaultWeaponFoV);
  r.Optional("DefaultShowFrameRate", d.DefaultShowFrameRate);
  r.Optional("DefaultMotionBlur", d.DefaultMotionBlur);
}

void ReadGunSettings(SettingsReader& r, zt_GunSettings& g) {
  r.Optional("BulletName", g.BulletName);
  r.Optional("bulletsPerClip", g.bulletsPerClip);
  r.Optional("numberOfClips", g.numberOfClips);
  r.Optional("maxNumberOfClips", g.maxNumberOfClips);
  r.Optional("AutoReload", g.AutoReload);
  r.Optional("pelletsPerShot", g.pelletsPerShot);
  r.Optional("delayForSecondFireSound", g.delayForSecondFireSound);
  r.Optional("roundsPerBurst", g.roundsPerBurst);
  r.Optional("lagBetweenShots", g.lagBetweenShots);
  r.Optional("impactForce", g.impactForce);
  r.Optional("bulletSpeed", g.bulletSpeed);
  r.Optional("DelayFire", g.DelayFire);
  r.Optional("baseSpread", g.baseSpread);
  r.Optional("maxSpread", g.maxSpread);
  r.Optional("spreadPerSecond", g.spreadPerSecond);
  r.Optional("decreaseSpreadPerSec", g.decreaseSpreadPerSec);
  r.Optional("RecoilAmount", g.RecoilAmount);
  r.Optional("RecoilSpeed", g.RecoilSpeed);
  r.Optional("CanAuto", g.CanAuto);
  r.Optional("CanSemi", g.CanSemi);
  r.Optional("CanSingle", g.CanSingle);
  r.Optional("SplitReloadAnimation", g.SplitReloadAnimation);
  r.Optional("ThrowByAnimation", g.ThrowByAnimation);
  r.Optional("SoundReloadByAnim", g.SoundReloadByAnim);
  r.Optional("CrossHairScale", g.CrossHairScale);
  r.Optional("AimFog", g.AimFog);
  r.Optional("grenade", g.grenade);
  // A negative reserve would be spent as if it were ammunition.
  if (g.numberOfClips < 0) r.Fail("numberOfClips", "must not be negative");
  // Spread is clamped between the two; a lower bound above the upper one has no answer.
  if (g.maxSpread < g.baseSpread) r.Fail("maxSpread", "must not be below baseSpread");
}

void ReadGunInfo(SettingsReader& r, zt_GunInfo& g) {
  r.Required("Name", g.Name);
  ReadEnum(r, "Type", g.Type, kGunTypeNames);
  r.Optional("Damage", g.Damage);
  r.Optional("FireRate", g.FireRate);
  r.Optional("ReloadTime", g.ReloadTime);
  r.Optional("Range", g.Range);
  r.Optional("Accuracy", g.Accuracy);
  r.Optional("Weight", g.Weight);
  r.Optional("Price", g.Price);
  r.Optional("LevelUnlock", g.LevelUnlock);
  r.Optional("PickUpPrefab", g.PickUpPrefab);
  r.Optional("GunIcon", g.GunIcon);
  r.Object("FirstPerson", [&](SettingsReader& fr) { ReadGunSettings(fr, g.FirstPerson); });
  // Kills and pick-ups find a weapon by its name.
  if (g.Name.empty()) r.Fail("Name", "must not be empty");
  // The fire loop advances by FireRate until it catches up with the clock; zero never catches up.
  if (g.FireRate <= 0.0f) r.Fail("FireRate", "must be more than 0 seconds");
  // Negative damage would heal the target.
  if (g.Damage < 0) r.Fail("Damage", "must not be negative");
  // A negative price would pay the player for buying.
  if (g.Price < 0) r.Fail("Price", "must not be negative");
}

void ReadGameMode(SettingsReader& r, GameModesEnabled& m) {
  r.Optional("ModeName", m.ModeName);
  ReadEnum(r, "gameMode", m.gameMode, kGameModeNames);
  r.Optional("isEnabled", m.isEnabled);
  r.Optional("AutoTeamSelection", m.AutoTeamSelection);
  r.Optional("RequiredPlayersToStart", m.RequiredPlayersToStart);
  r.Optional("GameGoalsOptions", m.GameGoalsOptions);
  r.Optional("GoalName", m.GoalName);
  ReadEnum(r, "onRoundStartedSpawn", m.onRoundStartedSpawn, kOnRoundStartedSpawnNames);
  ReadEnum(r, "onPlayerDie", m.onPlayerDie, kOnPlayerDieNames);
  // The room creator must be able to pick a goal.
  if (m.GameGoalsOptions.empty()) r.Fail("GameGoalsOptions", "must offer at least one goal");
}

void ReadGameTeamInfo(SettingsReader& r, GameTeamInfo& t) {
  r.Required("UserName", t.UserName);
  ReadEnum(r, "m_Role", t.m_Role, kRoleNames);
  r.Required("Password", t.Password);
  r.Optional("m_Color", t.m_Color);
  // An empty staff name would reserve the empty player name.
  if (t.UserName.empty()) r.Fail("UserName", "must not be empty");
  // The value is not repeated in the message: it may be a real password typed in by mistake.
  if (!IsStaffPasswordDigest(t.Password))
    r.Fail("Password", "must be an argon2id digest (made with MakeStaffPasswordDigest), not clear text");
}

}  // namespace

void zt_GameData::ReadSettings(SettingsReader& r, zt_GameData& d) {
  r.Optional("UseLobbyChat", d.UseLobbyChat);
  r.Optional("UseVoiceChat", d.UseVoiceChat);
  r.Optional("BulletTracer", d.BulletTracer);
  r.Optional("DropGunOnDeath", d.DropGunOnDeath);
  r.Optional("SelfGrenadeDamage", d.SelfGrenadeDamage);
  r.Optional("CanFireWhileRunning", d.CanFireWhileRunning);
  r.Optional("HealthRegeneration", d.HealthRegeneration);
  r.Optional("ShowTeamMateHealthBar", d.ShowTeamMateHealthBar);
  r.Optional("CanChangeTeam", d.CanChangeTeam);
  r.Optional("KillCamFollowEnemys", d.KillCamFollowEnemys);
  r.Optional("ShowBlood", d.ShowBlood);
  r.Optional("DetectAFK", d.DetectAFK);
  r.Optional("MasterCanKickPlayers", d.MasterCanKickPlayers);
  r.Optional("ArriveKitsCauseDamage", d.ArriveKitsCauseDamage);
  r.Optional("CalculateNetworkFootSteps", d.CalculateNetworkFootSteps);
  r.Optional("Lock60FPS", d.Lock60FPS);
  r.Optional("ShowNetworkStats", d.ShowNetworkStats);
  r.Optional("RememberPlayerName", d.RememberPlayerName);
  r.Optional("ShowWeaponLoadout", d.ShowWeaponLoadout);
  r.Optional("useCountDownOnStart", d.useCountDownOnStart);
  r.Optional("AutoWeaponFire", d.AutoWeaponFire);
  r.Optional("LockWeaponsByLevel", d.LockWeaponsByLevel);
  ReadEnum(r, "AmmoType", d.AmmoType, kAmmunitionTypeNames);
  ReadEnum(r, "killFeedWeaponShowMode", d.killFeedWeaponShowMode, kKillFeedWeaponShowModeNames);
  ReadEnum(r, "lobbyJoinMethod", d.lobbyJoinMethod, kLobbyJoinMethodNames);
  r.Object("ScoreReward", [&](SettingsReader& sr) { ReadScoreRewards(sr, d.ScoreReward); });
  r.Object("VirtualCoins", [&](SettingsReader& cr) { ReadVirtualCoin(cr, d.VirtualCoins); });
  r.Optional("GameVersion", d.GameVersion);
  r.InRange("AFKTimeLimit", d.AFKTimeLimit, 0.0f, 3600.0f);
  r.InRange("CountDownTime", d.CountDownTime, 0, 600);
  r.InRange("PlayerRespawnTime", d.PlayerRespawnTime, 0.0f, 600.0f);
  r.InRange("MaxChangeTeamTimes", d.MaxChangeTeamTimes, 0, 1000);
  r.Optional("MainMenuScene", d.MainMenuScene);
  r.Optional("OnDisconnectScene", d.OnDisconnectScene);
  r.Optional("highLightColor", d.highLightColor);
  r.List("AllScenes", d.AllScenes, ReadSceneInfo, true);
  r.List("AllWeapons", d.AllWeapons, ReadGunInfo, true);
  r.Object("DefaultSettings", [&](SettingsReader& dr) { ReadDefaultSettings(dr, d.DefaultSettings); });
  r.List("gameModes", d.gameModes, ReadGameMode);
  r.Optional("Team1Name", d.Team1Name);
  r.Optional("Team1Color", d.Team1Color);
  r.Optional("Team2Name", d.Team2Name);
  r.Optional("Team2Color", d.Team2Color);
  r.Optional("Player1", d.Player1);
  r.Optional("Player2", d.Player2);
  r.Optional("BotTeam1", d.BotTeam1);
  r.Optional("BotTeam2", d.BotTeam2);
  r.List("GameTeam", d.GameTeam, ReadGameTeamInfo);

  // The game has nothing to play without a map, and nothing to hand a player without a weapon:
  // every weapon lookup answers an entry of this table.
  if (d.AllScenes.empty()) r.Fail("AllScenes", "must list at least one map");
  if (d.AllWeapons.empty()) r.Fail("AllWeapons", "must list at least one weapon: weapon lookups have no answer otherwise");
  // Weapons are found by name (kill feed, pick-ups, damage areas); a second weapon of the same name
  // could never be found.
  std::map<std::string, std::size_t> seen;
  for (std::size_t i = 0; i < d.AllWeapons.size(); ++i) {
    const auto [it, fresh] = seen.emplace(d.AllWeapons[i].Name, i);
    if (!fresh)
      r.Fail("AllWeapons[" + std::to_string(i) + "].Name",
             "\"" + d.AllWeapons[i].Name + "\" is already the name of AllWeapons[" + std::to_string(it->second) + "]");
  }
}
