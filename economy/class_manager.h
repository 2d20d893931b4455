#pragma once
// Class loadouts: for each of the four classes the player's primary, secondary, knife and grenade,
// stored on the device ("ClassManager" in data/ holds the defaults, the weapons each class may
// carry and what each slot accepts). At spawn the arsenal takes them through SetUpClasses, which
// lets only weapons through that the signed-in account may carry: a stored choice made by another
// account on this device, or edited by hand, falls back to the slot's default.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "combat/gun_manager.h"
#include "match/gun_info.h"
#include "match/match_enums.h"
#include "platform/core/settings_reader.h"

namespace QUOR::ClassCustomization {

struct ClassInfo {
  int ID = 0;
  // The weapon descriptor; null for an ID outside the weapon table.
  const zt_GunInfo* Info() const;
};

struct ClassAllowedWeaponsType {
  bool AllowMachineGuns = true;
  bool AllowPistols = true;
  bool AllowShotguns = true;
  bool AllowSnipers = true;
  bool AllowKnifes = true;
  bool AllowGrenades = true;
};

}  // namespace QUOR::ClassCustomization

class zt_ClassManager {
 public:
  static constexpr std::string_view kResourceType = "ClassManager";
  static constexpr const char* kResourceName = "ClassManager";
  // The application's product name, which the second class key carries.
  static constexpr std::string_view kProductName = "zt_game";

  enum Slot : int { PrimarySlot = 0, SecondarySlot = 1, KnifeSlot = 2, GrenadeSlot = 3 };
  static constexpr int kClasses = 4;
  static constexpr int kSlots = 4;

  // The weapon IDs of one class, in slot order.
  using ClassSlots = std::array<int, kSlots>;

  PlayerClass m_Class = PlayerClass::Assault;
  // Defaults and current choices by class (PlayerClass value) and slot.
  std::array<ClassSlots, kClasses> Defaults{{{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}}};
  std::array<ClassSlots, kClasses> Current{{{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}}};
  int ClassKit = 0;

  // Which weapons each class may carry, in display order; empty: any weapon.
  std::array<std::vector<QUOR::ClassCustomization::ClassInfo>, kClasses> ClassWeapons;
  std::array<QUOR::ClassCustomization::ClassAllowedWeaponsType, kSlots> SlotAllowed;

  // The running device's asset, its stored choices read on creation; null when the asset is
  // missing or invalid.
  static zt_ClassManager* Instance();

  void Init() { GetID(); }
  void GetID();
  void SaveClass();
  void DeleteKeys();

  int Get(PlayerClass c, int slot) const;
  // Sets and stores one class-and-slot choice at once.
  void Set(PlayerClass c, int slot, int weaponID);
  int Default(PlayerClass c, int slot) const;

  // Fills the arsenal's class loadouts with the choices that may be carried and copies the class.
  void SetUpClasses(zt_GunManager& gm) const;
  // The loadouts SetUpClasses hands over: each stored choice, or the slot's default where the
  // choice may not be carried (a warning says why).
  zt_GunManager::PlayerClassLoadOut LoadOuts() const;

  // Why a weapon may not go into a class and slot; empty when it may. Checked at spawn and in
  // the editor: unknown ID, not in the class's list, a type the slot does not accept, not owned
  // by the signed-in account, or above the player's level.
  std::string Refusal(PlayerClass c, int slot, int weaponID) const;
  bool isAllowedWeapon(const zt_GunInfo& gun, int slot) const;
  const std::vector<QUOR::ClassCustomization::ClassInfo>& ClassList(PlayerClass c) const;

  // Storage keys, spelt as the game has always stored them (the Support keys end in a blank).
  static std::string_view SlotKey(PlayerClass c, int slot);
  static constexpr std::string_view kClassTypeKey = "ClassID";
  static constexpr std::string_view kClassKitKey = "class.kit.id";
  static std::string PlayerClassKey();
  // The stored class code: 0 Assault, 1 Engineer, 2 Support, 3 Recon.
  static int ClassCode(PlayerClass c);
  static std::optional<PlayerClass> ClassFromCode(int code);
  static void SavePlayerClass(PlayerClass c);
  // A class button of the match (0 Assault, 1 Engineer, 2 Recon, 3 Support): the class of the
  // next spawn, stored. False, with nothing changed, for another button.
  bool ChangeMatchClass(int button);
  static PlayerClass GetSavePlayerClass();

  static void ReadSettings(platform::SettingsReader& reader, zt_ClassManager& data);
};
