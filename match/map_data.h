#pragma once
// A map as designers ship it: data/maps/<scene name>.json. Static geometry is kept as boxes so the
// physics and navigation code can build their worlds from the same file; everything a mode or a
// later feature places in the map is listed here even where no code uses it yet.
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "match/match_enums.h"
#include "platform/core/settings_reader.h"

struct MapPose {
  glm::vec3 Position{0.0f};
  glm::vec3 Rotation{0.0f};  // Euler degrees
};

struct MapBox {
  std::string Name;
  glm::vec3 Center{0.0f};
  glm::vec3 Size{1.0f};
  float RotationY = 0.0f;
};

struct MapSpawnPoint {
  Team team = Team::All;
  glm::vec3 Position{0.0f};
  float RotationY = 0.0f;
  float SpawnSpace = 3.0f;  // radius of the random scatter around the point
};

// Flags belong to capture the flag, control points to cover point, bomb sites to demolition.
struct MapFlag {
  Team team = Team::Team1;
  glm::vec3 Position{0.0f};
  float ReturnTime = 0.0f;  // seconds a dropped flag lies before it goes home by itself
};
struct MapControlPoint {
  std::string Name;
  glm::vec3 Position{0.0f};
  float Radius = 5.0f;
};
struct MapBombSite {
  std::string Name;
  glm::vec3 Position{0.0f};
  float Radius = 4.0f;
};

struct MapLadder {
  glm::vec3 Position{0.0f};  // foot of the ladder
  float RotationY = 0.0f;
  float Height = 4.0f;
};
struct MapJumpPlatform {
  glm::vec3 Position{0.0f};
  float Radius = 1.0f;
  float Force = 12.0f;
};

enum class MapDamageKind : std::int32_t { Fire = 0, OutOfBounds = 1 };
struct MapDamageArea {
  MapDamageKind Kind = MapDamageKind::Fire;
  glm::vec3 Center{0.0f};
  glm::vec3 Size{1.0f};
  float DamagePerSecond = 10.0f;
};

enum class MapKitType : std::int32_t { Medical = 0, Ammo = 1 };
struct MapKit {
  MapKitType Type = MapKitType::Medical;
  glm::vec3 Position{0.0f};
  int Amount = 0;
  float RespawnTime = 30.0f;
};

// A weapon lying in the map from the start. Detect: "Trigger" (standing at it is enough) or
// "Raycast" (the player must look at it). Clips are reserve magazines, Bullets the loaded ones.
enum class MapPickUpDetect : std::int32_t { Raycast = 0, Trigger = 1 };
struct MapGunPickUp {
  int GunID = 0;
  glm::vec3 Position{0.0f};
  MapPickUpDetect Detect = MapPickUpDetect::Trigger;
  int Clips = 2;
  int Bullets = 30;
  float RespawnTime = 0.0f;  // 0: gone once taken
};

struct MapCoverPoint {
  glm::vec3 Position{0.0f};
};

struct zt_MapData {
  static constexpr std::string_view kResourceType = "Map";

  std::string Name;      // the scene name, equal to the file's name
  std::string ShowName;  // the name players see
  // The modes whose logic the map carries; a room of any other mode plays without mode logic.
  std::vector<GameMode> Modes;
  // The weapon sequence of gun race: gun IDs of the weapon table.
  std::vector<int> GunOrderList;
  MapPose RoomCamera;
  std::vector<MapBox> Geometry;
  std::vector<MapSpawnPoint> SpawnPoints;
  std::vector<MapFlag> Flags;
  std::vector<MapControlPoint> ControlPoints;
  std::vector<MapBombSite> BombSites;
  std::vector<MapLadder> Ladders;
  std::vector<MapJumpPlatform> JumpPlatforms;
  std::vector<MapDamageArea> DamageAreas;
  std::vector<MapKit> Kits;
  std::vector<MapGunPickUp> GunPickUps;
  std::vector<MapCoverPoint> CoverPoints;

  bool HasMode(GameMode mode) const;
  int SpawnPointCount(Team team) const;

  static void ReadSettings(platform::SettingsReader& reader, zt_MapData& map);
};

// The resource name of a map scene: maps live in their own folder of the data directory.
std::string MapResourceName(std::string_view sceneName);
