/*
 * Fills a zt_MapData from a map's settings and refuses content that cannot carry the modes it
 * lists. ReadSettings reads the modes before the lists, because later checks ask HasMode and
 * SpawnPointCount about what has been read so far. Each list is read by a lambda that checks the
 * ranges of one element, while rules spanning several fields run on the map once the lists they
 * need are filled. Bad input is reported through SettingsReader::Fail under the key at fault. The
 * upper limit of gun IDs depends on the weapon table and is checked by CheckWeapons when the scene
 * is built.
 */
#include "match/map_data.h"

#include <algorithm>

namespace {

using platform::EnumName;
using platform::SettingsReader;

// Team::None has no entry, so a spawn point cannot name it in a map file.
const std::initializer_list<EnumName<Team>> kTeams{{"All", Team::All}, {"Team1", Team::Team1}, {"Team2", Team::Team2}};
// All is left out as well: a flag belongs to Team1 or Team2, and the CTF check at the end of
// ReadSettings builds on that.
const std::initializer_list<EnumName<Team>> kFlagTeams{{"Team1", Team::Team1}, {"Team2", Team::Team2}};
const std::initializer_list<EnumName<MapDamageKind>> kDamageKinds{{"Fire", MapDamageKind::Fire}, {"OutOfBounds", MapDamageKind::OutOfBounds}};
const std::initializer_list<EnumName<MapPickUpDetect>> kDetectModes{{"Raycast", MapPickUpDetect::Raycast}, {"Trigger", MapPickUpDetect::Trigger}};
const std::initializer_list<EnumName<MapKitType>> kKitTypes{{"Medical", MapKitType::Medical}, {"Ammo", MapKitType::Ammo}};

void ReadPose(SettingsReader& r, MapPose& pose) {
  r.Required("Position", pose.Position);
  r.Optional("Rotation", pose.Rotation);
}

// The test is written as a negated "greater than" so that NaN fails too; "value <= 0" would let it
// through.
void RequirePositive(SettingsReader& r, std::string_view key, float value) {
  if (!(value > 0.0f)) r.Fail(key, "must be greater than 0, found " + std::to_string(value));
}

}  // namespace

bool zt_MapData::HasMode(GameMode mode) const { return std::find(Modes.begin(), Modes.end(), mode) != Modes.end(); }

// Counts exact matches only: a point of Team::All does not add to the count of Team1 or Team2.
int zt_MapData::SpawnPointCount(Team team) const {
  return static_cast<int>(std::count_if(SpawnPoints.begin(), SpawnPoints.end(), [&](const MapSpawnPoint& p) { return p.team == team; }));
}

// The name has no extension: scene "Depot" gives "maps/Depot", and error messages append ".json"
// themselves.
std::string MapResourceName(std::string_view sceneName) { return "maps/" + std::string(sceneName); }

void zt_MapData::ReadSettings(SettingsReader& r, zt_MapData& map) {
  r.Required("Name", map.Name);
  r.Optional("ShowName", map.ShowName);
  std::vector<std::string> modes;
  r.Required("Modes", modes);
  for (std::size_t i = 0; i < modes.size(); ++i) {
    // The dereference below needs a filled optional, so Fail must not return for an unknown name.
    // A mode listed twice is stored twice, which HasMode does not mind.
    auto mode = TryParseGameMode(modes[i]);
    if (!mode) r.Fail("Modes", "entry " + std::to_string(i) + " \"" + modes[i] + "\" is not one of " + zt_NameList(kGameModeNames));
    map.Modes.push_back(*mode);
  }
  r.Optional("GunOrderList", map.GunOrderList);
  // Only the lower bound can be tested here; 0 is a valid gun ID.
  for (std::size_t i = 0; i < map.GunOrderList.size(); ++i)
    if (map.GunOrderList[i] < 0) r.Fail("GunOrderList", "entry " + std::to_string(i) + " is a negative gun ID");
  if (map.HasMode(GameMode::GR) && map.GunOrderList.empty()) r.Fail("GunOrderList", "is missing or empty, but the map carries gun race");
  r.Object("RoomCamera", [&](SettingsReader& c) { ReadPose(c, map.RoomCamera); });
  r.List("Geometry", map.Geometry, [](SettingsReader& c, MapBox& b) {
    c.Required("Name", b.Name);
    c.Required("Center", b.Center);
    c.Required("Size", b.Size);
    c.Optional("RotationY", b.RotationY);
    // A flat box such as 4 x 0 x 4 is refused, and so is a side that is NaN.
    if (!(b.Size.x > 0 && b.Size.y > 0 && b.Size.z > 0)) c.Fail("Size", "every side must be greater than 0");
  });
  r.List("SpawnPoints", map.SpawnPoints, [](SettingsReader& c, MapSpawnPoint& p) {
    c.Enum("Team", p.team, kTeams, true);
    c.Required("Position", p.Position);
    c.Optional("RotationY", p.RotationY);
    c.Optional("SpawnSpace", p.SpawnSpace);
    if (p.SpawnSpace < 0) c.Fail("SpawnSpace", "must not be negative");
  }, true);
  // Spawning draws a point from a list; a map must never hand the controller an empty one.
  if (map.SpawnPoints.empty()) r.Fail("SpawnPoints", "is empty: a map needs at least one spawn point");
  // Every mode except FFA counts as a team mode, GR included. A map with FFA and TDM whose points
  // are All, All and Team1 fails for Team2, while a map with FFA alone may use All points
  // throughout.
  const bool teamModes = std::any_of(map.Modes.begin(), map.Modes.end(), [](GameMode m) { return m != GameMode::FFA; });
  if (teamModes)
    for (Team t : {Team::Team1, Team::Team2})
      if (map.SpawnPointCount(t) == 0)
        r.Fail("SpawnPoints", "has no point of " + ToString(t) + ", which the map's team modes need");
  r.List("Flags", map.Flags, [](SettingsReader& c, MapFlag& f) {
    c.Enum("Team", f.team, kFlagTeams, true);
    c.Required("Position", f.Position);
    c.Optional("ReturnTime", f.ReturnTime);
    if (f.ReturnTime < 0.0f) c.Fail("ReturnTime", "must be 0 or more seconds");
  });
  r.List("ControlPoints", map.ControlPoints, [](SettingsReader& c, MapControlPoint& p) {
    c.Required("Name", p.Name);
    c.Required("Position", p.Position);
    c.Optional("Radius", p.Radius);
    // Runs after the optional read, so it holds for whatever radius the record ends up with, given
    // in the file or not.
    RequirePositive(c, "Radius", p.Radius);
  });
  r.List("BombSites", map.BombSites, [](SettingsReader& c, MapBombSite& s) {
    c.Required("Name", s.Name);
    c.Required("Position", s.Position);
    c.Optional("Radius", s.Radius);
    RequirePositive(c, "Radius", s.Radius);
  });
  r.List("Ladders", map.Ladders, [](SettingsReader& c, MapLadder& l) {
    c.Required("Position", l.Position);
    c.Optional("RotationY", l.RotationY);
    c.Required("Height", l.Height);
    RequirePositive(c, "Height", l.Height);
  });
  r.List("JumpPlatforms", map.JumpPlatforms, [](SettingsReader& c, MapJumpPlatform& j) {
    c.Required("Position", j.Position);
    c.Optional("Radius", j.Radius);
    c.Required("Force", j.Force);
    RequirePositive(c, "Force", j.Force);
  });
  r.List("DamageAreas", map.DamageAreas, [](SettingsReader& c, MapDamageArea& a) {
    c.Enum("Kind", a.Kind, kDamageKinds, true);
    c.Required("Center", a.Center);
    c.Required("Size", a.Size);
    c.Optional("DamagePerSecond", a.DamagePerSecond);
  });
  r.List("Kits", map.Kits, [](SettingsReader& c, MapKit& k) {
    c.Enum("Type", k.Type, kKitTypes, true);
    c.Required("Position", k.Position);
    c.Optional("Amount", k.Amount);
    c.Optional("RespawnTime", k.RespawnTime);
  });
  r.List("GunPickUps", map.GunPickUps, [](SettingsReader& c, MapGunPickUp& g) {
    c.Required("GunID", g.GunID);
    c.Required("Position", g.Position);
    c.Enum("Detect", g.Detect, kDetectModes, false);
    c.Optional("Clips", g.Clips);
    c.Optional("Bullets", g.Bullets);
    c.Optional("RespawnTime", g.RespawnTime);
    // Together with CheckWeapons this keeps the ID within the weapon table. A pick-up with 0 clips
    // and 0 bullets is accepted.
    if (g.GunID < 0) c.Fail("GunID", "must be 0 or more, found " + std::to_string(g.GunID));
    if (g.Clips < 0) c.Fail("Clips", "must be 0 or more, found " + std::to_string(g.Clips));
    if (g.Bullets < 0) c.Fail("Bullets", "must be 0 or more, found " + std::to_string(g.Bullets));
    if (g.RespawnTime < 0.0f) c.Fail("RespawnTime", "must be 0 or more, found " + std::to_string(g.RespawnTime));
  });
  r.List("CoverPoints", map.CoverPoints, [](SettingsReader& c, MapCoverPoint& p) { c.Required("Position", p.Position); });
  // The size is tested first, so the two elements are only touched when they exist. As kFlagTeams
  // offers two teams, two flags of different teams mean one of each; two Team1 flags or three
  // flags in all are refused.
  if (map.HasMode(GameMode::CTF) && (map.Flags.size() != 2 || map.Flags[0].team == map.Flags[1].team))
    r.Fail("Flags", "capture the flag needs exactly one flag of each team");
  // The check goes one way: control points or bomb sites in a map that does not list their mode
  // are accepted and still placed.
  if (map.HasMode(GameMode::CP) && map.ControlPoints.empty()) r.Fail("ControlPoints", "is empty, but the map carries cover point");
  if (map.HasMode(GameMode::DM) && map.BombSites.empty()) r.Fail("BombSites", "is empty, but the map carries demolition");
}
