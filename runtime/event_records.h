#pragma once
// Payload records of the game's local events.
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/object_ref.h"

struct KillInfo {
  std::string Killer;
  std::string Killed;
  std::string KillMethod;  // weapon name or cause
  bool byHeadShot = false;
};

struct GunPickUpData {
  int ID = 0;  // gun ID
  platform::Ref<platform::GameObject> ItemObject;
  float Value1 = 0.f;
  int Clips = 0;
  int Bullets = 0;
};

// A camera shake preset made by a designer.
struct ShakerPresent {
  float Duration = 0.4f;
  float amplitude = 1.f;
  float frequency = 0.98f;
  int octaves = 2;
  float persistance = 0.2f;
  float lacunarity = 20.f;
  float burstFrequency = 0.5f;
  int burstContrast = 2;
  float fadeInTime = 0.2f;
  float currentTime = 1.f;
  float influence = 1.f;
  bool starting = false;
};

// Defined with the damage model; the bus only passes it on.
struct DamageData;
