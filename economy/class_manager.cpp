/*
 * Holds the chosen weapon IDs per class and slot, keeps them in the device's preferences and
 * decides whether a weapon may be carried. ReadSettings supplies the defaults, class lists and
 * slot filters, and the Instance call that creates the manager lays the stored choices over them
 * through GetID. Set and SaveClass write choices without judging them; that is left to Refusal,
 * which the class editor asks for each entry and LoadOuts for each slot before the gun manager
 * gets its weapons. The class itself is stored under two keys with different numbering, so their
 * values must not be mixed.
 */
#include "economy/class_manager.h"

#include "account/level_manager.h"
#include "account/user_database.h"
#include "combat/gun_manager.h"
#include "economy/asset_cache.h"
#include "match/game_data.h"
#include "platform/core/device.h"

using QUOR::ClassCustomization::ClassAllowedWeaponsType;
using QUOR::ClassCustomization::ClassInfo;

namespace {

// The position here is the stored class code: ClassFromCode indexes this array, so it must stay
// the inverse of ClassCode. Reordering it would make codes already stored name other classes.
constexpr std::array<PlayerClass, 4> kLoadOrder{PlayerClass::Assault, PlayerClass::Engineer, PlayerClass::Support,
                                                PlayerClass::Recon};

// Gives the row of a class in the per-class arrays. A value outside 0 to 3 falls to row 0 instead
// of indexing past the end.
std::size_t Index(PlayerClass c) {
  const auto i = static_cast<std::size_t>(c);
  return i < 4 ? i : 0;
}

bool ValidSlot(int slot) { return slot >= 0 && slot < zt_ClassManager::kSlots; }

platform::PrefsStore& Prefs() { return platform::Device::Current().prefs(); }

}  // namespace

// An ID is a position in AllWeapons. The pointer leads into that table, so the caller does not own
// it and must not keep it longer than the table lives.
const zt_GunInfo* ClassInfo::Info() const {
  const zt_GameData* data = zt_GameData::Instance();
  if (!data || ID < 0 || static_cast<std::size_t>(ID) >= data->AllWeapons.size()) return nullptr;
  return &data->AllWeapons[static_cast<std::size_t>(ID)];
}

zt_ClassManager* zt_ClassManager::Instance() {
  auto& state = platform::Device::Current().State<zt_EconomyAssets::Cached<zt_ClassManager>>();
  // Has to be read before the cache call below, which fills the instance. It limits GetID to the
  // call that creates the manager; later calls would otherwise overwrite choices changed in
  // memory.
  const bool created = !state.instance;
  zt_ClassManager* manager = zt_EconomyAssets::Instance<zt_ClassManager>();
  if (manager && created) manager->GetID();
  return manager;
}

// Rows are picked by enum value and run Assault, Recon, Support, Engineer, unlike kLoadOrder. An
// invalid slot yields the class's primary key, so code that writes must check the slot first.
std::string_view zt_ClassManager::SlotKey(PlayerClass c, int slot) {
  static constexpr std::string_view kKeys[4][4] = {
      {"PrimaryIDAssault", "SecundaryIDAssault", "KnifeIDAssault", "GrenadeIDAssault"},
      {"PrimaryIDRecon", "SecundaryIDRecon", "KnifeIDRecon", "GrenadeIDRecon"},
      {"PrimaryIDSupport ", "SecundaryIDSupport ", "KnifeIDSupport ", "GrenadeIDSupport "},
      {"PrimaryIDEnginner", "SecundaryIDEnginner", "KnifeIDEnginner", "GrenadeIDEnginner"}};
  return kKeys[Index(c)][ValidSlot(slot) ? slot : 0];
}

std::string zt_ClassManager::PlayerClassKey() { return std::string(kProductName) + ".playerclass"; }

int zt_ClassManager::ClassCode(PlayerClass c) {
  switch (c) {
    case PlayerClass::Engineer: return 1;
    case PlayerClass::Support: return 2;
    case PlayerClass::Recon: return 3;
    default: return 0;
  }
}

std::optional<PlayerClass> zt_ClassManager::ClassFromCode(int code) {
  if (code < 0 || code > 3) return std::nullopt;
  return kLoadOrder[static_cast<std::size_t>(code)];
}

void zt_ClassManager::SavePlayerClass(PlayerClass c) { Prefs().SetInt(PlayerClassKey(), static_cast<int>(c)); }

// The buttons have an order of their own, so the number must not go through ClassFromCode: 2 is
// Recon here but Support there.
bool zt_ClassManager::ChangeMatchClass(int button) {
  static constexpr PlayerClass kButtons[] = {PlayerClass::Assault, PlayerClass::Engineer, PlayerClass::Recon, PlayerClass::Support};
  if (button < 0 || button > 3) return false;
  m_Class = kButtons[button];
  SavePlayerClass(m_Class);
  return true;
}

// Reads the raw enum value written by SavePlayerClass. A missing key, 0 and a value outside 1 to 3
// all give Assault.
PlayerClass zt_ClassManager::GetSavePlayerClass() {
  const int stored = Prefs().GetInt(PlayerClassKey(), 0);
  return stored >= 1 && stored <= 3 ? static_cast<PlayerClass>(stored) : PlayerClass::Assault;
}

void zt_ClassManager::GetID() {
  platform::PrefsStore& prefs = Prefs();
  // A missing key resets the class to Assault, while a stored code outside 0 to 3 leaves the class
  // as it was.
  if (prefs.HasKey(kClassTypeKey)) {
    if (auto c = ClassFromCode(prefs.GetInt(kClassTypeKey))) m_Class = *c;
  } else {
    m_Class = PlayerClass::Assault;
  }
  ClassKit = prefs.GetInt(kClassKitKey, 0);
  for (PlayerClass c : kLoadOrder)
    for (int slot = 0; slot < kSlots; ++slot) {
      const std::string_view key = SlotKey(c, slot);
      // HasKey is asked first so that a stored 0, which is a valid weapon ID, is told apart from
      // no choice at all, which takes the slot's default. The ID is not judged here; LoadOuts does
      // that.
      Current[Index(c)][static_cast<std::size_t>(slot)] = prefs.HasKey(key) ? prefs.GetInt(key) : Default(c, slot);
    }
}

// Writes all sixteen choices, including those that still equal their default. From then on each
// slot has a key, so a default changed in the settings no longer shows through in GetID.
void zt_ClassManager::SaveClass() {
  platform::PrefsStore& prefs = Prefs();
  for (PlayerClass c : kLoadOrder)
    for (int slot = 0; slot < kSlots; ++slot) prefs.SetInt(SlotKey(c, slot), Get(c, slot));
  platform::Device::Current().log().Info("Class saved!");
}

// Removes the stored slot choices only. Current keeps its values until GetID runs again, and the
// keys for class and kit stay.
void zt_ClassManager::DeleteKeys() {
  platform::PrefsStore& prefs = Prefs();
  for (PlayerClass c : kLoadOrder)
    for (int slot = 0; slot < kSlots; ++slot) prefs.DeleteKey(SlotKey(c, slot));
  platform::Device::Current().log().Info("Keys Cleaned!");
}

// An invalid slot gives -1, which is no weapon ID: Refusal answers it with "unknown weapon".
int zt_ClassManager::Get(PlayerClass c, int slot) const {
  return ValidSlot(slot) ? Current[Index(c)][static_cast<std::size_t>(slot)] : -1;
}

int zt_ClassManager::Default(PlayerClass c, int slot) const {
  return ValidSlot(slot) ? Defaults[Index(c)][static_cast<std::size_t>(slot)] : -1;
}

void zt_ClassManager::Set(PlayerClass c, int slot, int weaponID) {
  // Without this check SlotKey would map a bad slot to the primary key, and the class's primary
  // choice would be overwritten.
  if (!ValidSlot(slot)) return;
  Current[Index(c)][static_cast<std::size_t>(slot)] = weaponID;
  Prefs().SetInt(SlotKey(c, slot), weaponID);
}

const std::vector<ClassInfo>& zt_ClassManager::ClassList(PlayerClass c) const { return ClassWeapons[Index(c)]; }

// A burst weapon fits no slot, as no filter flag covers its type. An invalid slot is judged by the
// primary slot's filter.
bool zt_ClassManager::isAllowedWeapon(const zt_GunInfo& gun, int slot) const {
  const ClassAllowedWeaponsType& allowed = SlotAllowed[ValidSlot(slot) ? static_cast<std::size_t>(slot) : 0];
  switch (gun.Type) {
    case GunType::Machinegun: return allowed.AllowMachineGuns;
    case GunType::Pistol: return allowed.AllowPistols;
    case GunType::Shotgun: return allowed.AllowShotguns;
    case GunType::Knife: return allowed.AllowKnifes;
    case GunType::Grenade: return allowed.AllowGrenades;
    case GunType::Sniper: return allowed.AllowSnipers;
    case GunType::Burst: return false;
  }
  return false;
}

// The first failed check decides the answer. The texts serve as codes as well: the class editor
// compares "not bought" and "above the player's level" to choose its caption, so a change of
// wording has to be made in both places.
std::string zt_ClassManager::Refusal(PlayerClass c, int slot, int weaponID) const {
  const zt_GameData* data = zt_GameData::Instance();
  if (!data || weaponID < 0 || static_cast<std::size_t>(weaponID) >= data->AllWeapons.size()) return "unknown weapon";
  const zt_GunInfo& gun = data->AllWeapons[static_cast<std::size_t>(weaponID)];
  const auto& list = ClassList(c);
  if (!list.empty() && std::none_of(list.begin(), list.end(), [&](const ClassInfo& e) { return e.ID == weaponID; }))
    return "not in the class's list";
  if (!isAllowedWeapon(gun, slot)) return "not allowed in this slot";
  // For a weapon with a price, ownership alone settles the matter, since this block returns on
  // each path. The level check below is reached only by weapons priced below 1.
  if (gun.Price >= 1) {
    // With no user-data service on the device nothing is sold, so nothing is locked by price.
    const zt_DataBase* db = zt_DataBase::Instance();
    if (!db) return {};
    // With no signed-in user or no shop data the weapon counts as not owned.
    const bool owned = db->LocalUser && db->LocalUser->ShopData &&
                       db->LocalUser->ShopData->isItemPurchase(ShopItemType::Weapon, data->GetWeaponID(gun.Name));
    return owned ? std::string() : "not bought";
  }
  if (data->LockWeaponsByLevel) {
    const zt_LevelManager* levels = zt_LevelManager::Instance();
    // The unlock level itself is enough: a weapon of level 5 is refused at level 4 and accepted at
    // 5. Without a level manager nothing is refused.
    if (levels && levels->GetLevelID() < gun.LevelUnlock) return "above the player's level";
  }
  return {};
}

void zt_ClassManager::SetUpClasses(zt_GunManager& gm) const {
  gm.ChosenClass = m_Class;
  gm.ClassLoadOut = LoadOuts();
}

// Replaces a refused choice only in the result. Current and the stored keys keep it, so the weapon
// is carried again once Refusal lets it through.
zt_GunManager::PlayerClassLoadOut zt_ClassManager::LoadOuts() const {
  zt_GunManager::PlayerClassLoadOut loadouts;
  auto fill = [&](PlayerClass c, zt_GunManager::LoadOut& out) {
    std::array<int, kSlots> ids{};
    for (int slot = 0; slot < kSlots; ++slot) {
      int id = Get(c, slot);
      if (const std::string why = Refusal(c, slot, id); !why.empty()) {
        platform::Device::Current().log().Warning("Weapon " + std::to_string(id) + " for slot " + std::to_string(slot) +
                                                  " of the class " + std::to_string(static_cast<int>(c)) + ": " + why +
                                                  "; the default is carried.");
        // The default is not passed through Refusal, so the settings have to name defaults that
        // suit their class and slot.
        id = Default(c, slot);
      }
      ids[static_cast<std::size_t>(slot)] = id;
    }
    out.primary = ids[PrimarySlot];
    out.secondary = ids[SecondarySlot];
    out.Knife = ids[KnifeSlot];
    out.Special = ids[GrenadeSlot];
  };
  fill(PlayerClass::Assault, loadouts.m_AssaultClass);
  fill(PlayerClass::Engineer, loadouts.m_EngineerClass);
  fill(PlayerClass::Support, loadouts.m_SupportClass);
  fill(PlayerClass::Recon, loadouts.m_ReconClass);
  return loadouts;
}

void zt_ClassManager::ReadSettings(platform::SettingsReader& r, zt_ClassManager& d) {
  // The settings keys are put together from these spellings, for example
  // "DefaulSecundaryEnginner", so they must match the settings file letter for letter.
  static constexpr std::pair<const char*, PlayerClass> kClassNames[] = {
      {"Assault", PlayerClass::Assault}, {"Enginner", PlayerClass::Engineer}, {"Support", PlayerClass::Support},
      {"Recon", PlayerClass::Recon}};
  static constexpr const char* kSlotNames[] = {"Primary", "Secundary", "Knife", "Grenade"};
  for (const auto& [name, c] : kClassNames)
    for (int slot = 0; slot < kSlots; ++slot) {
      int& value = d.Defaults[Index(c)][static_cast<std::size_t>(slot)];
      r.Optional(std::string("Defaul") + kSlotNames[slot] + name, value);
      if (value < 0) r.Fail(std::string("Defaul") + kSlotNames[slot] + name, "must be a weapon ID, found " + std::to_string(value));
    }
  // Makes the manager usable with its defaults even before GetID lays the stored choices over
  // them.
  d.Current = d.Defaults;
  auto readList = [&](const char* key, PlayerClass c) {
    std::vector<int> ids;
    r.Optional(key, ids);
    auto& list = d.ClassWeapons[Index(c)];
    // Cleared so that the IDs read replace the old list instead of adding to it. A class that ends
    // up with an empty list has no limit in Refusal.
    list.clear();
    for (int id : ids) list.push_back(ClassInfo{id});
  };
  readList("AssaultClass", PlayerClass::Assault);
  readList("EngineerClass", PlayerClass::Engineer);
  readList("SupportClass", PlayerClass::Support);
  readList("ReconClass", PlayerClass::Recon);
  static constexpr const char* kFilterNames[] = {"PrimaryAllowedWeapons", "SecondaryAllowedWeapons", "KnifeAllowedWeapons",
                                                 "GrenadesAllowedWeapons"};
  // Filters belong to slots by position, so kFilterNames must keep the order of the Slot values.
  for (int slot = 0; slot < kSlots; ++slot) {
    r.Object(kFilterNames[slot], [&](platform::SettingsReader& f) {
      ClassAllowedWeaponsType& a = d.SlotAllowed[static_cast<std::size_t>(slot)];
      f.Optional("AllowMachineGuns", a.AllowMachineGuns);
      f.Optional("AllowPistols", a.AllowPistols);
      f.Optional("AllowShotguns", a.AllowShotguns);
      f.Optional("AllowSnipers", a.AllowSnipers);
      f.Optional("AllowKnifes", a.AllowKnifes);
      f.Optional("AllowGrenades", a.AllowGrenades);
    });
  }
  r.Optional("ClassKit", d.ClassKit);
}
