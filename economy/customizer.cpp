/*
 * Keeps a weapon's chosen attachments and camo as a comma-separated line, puts them on the gun and
 * passes them on to the other players. The choice travels as an array: the first four places are
 * attachment positions (suppresser, sight, foregrip, magazine), the fifth is a camo ID. A
 * first-person gun loads its choice when enabled, applies it and announces it; on the receiving
 * devices the character's zt_CustomizerSync applies the line to the gun with the same ID. Stored
 * and received lines both pass through Within, which admits only what the weapon has.
 * zt_AddCustomizerToCharacter has to run once the arsenal holds its guns, as it works through
 * AllGuns.
 */
#include "economy/customizer.h"

#include <algorithm>
#include <charconv>

#include "combat/gun_base.h"
#include "combat/gun_manager.h"
#include "economy/asset_cache.h"
#include "economy/customizer_messages.h"
#include "match/game_data.h"
#include "match/network_callbacks.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/replication/network_bridge.h"
#include "platform/replication/network_view.h"

namespace {

std::size_t Count(const CustomizerInfo& weapon, int kind) { return weapon.Attachments.Of(kind).size(); }

// Camos are matched by ID and attachments by position, so camo IDs may have gaps.
bool HasCamo(const CustomizerInfo& weapon, int id) {
  return std::any_of(weapon.Camos.begin(), weapon.Camos.end(), [&](const CamoInfo& c) { return c.ID == id; });
}

// A gun sits below its character, so the network view is looked for on the topmost object.
platform::NetworkView* RootView(const platform::Component& c) {
  return c.transform().root().gameObject().GetComponent<platform::NetworkView>();
}

}  // namespace

// The numbers follow the places of the choice array. A value other than 0, 1 or 2 gives the
// magazines.
const std::vector<AttachInfo>& ListCustomizer::Of(int kind) const {
  switch (kind) {
    case 0: return Suppressers;
    case 1: return Sights;
    case 2: return Foregrips;
    default: return Magazines;
  }
}

// ---- the data -----------------------------------------------------------------------------------

zt_CustomizerData* zt_CustomizerData::Instance() { return zt_EconomyAssets::Instance<zt_CustomizerData>(); }

const CustomizerInfo* zt_CustomizerData::GetWeapon(std::string_view name) const {
  for (const CustomizerInfo& w : Weapons)
    if (w.WeaponName == name) return &w;
  return nullptr;
}

const CustomizerInfo* zt_CustomizerData::GetWeaponByGunID(int gunID) const {
  for (const CustomizerInfo& w : Weapons)
    if (w.GunID == gunID) return &w;
  return nullptr;
}

// Gives a position in Weapons. A gun without an entry gives 0, just like the first weapon; a
// caller that must tell the two apart can use GetWeaponByGunID, which returns null.
int zt_CustomizerData::GetCustomizerID(int gunID) const {
  for (std::size_t i = 0; i < Weapons.size(); ++i)
    if (Weapons[i].GunID == gunID) return static_cast<int>(i);
  return 0;
}

std::vector<std::string> zt_CustomizerData::GetWeaponStringArray() const {
  std::vector<std::string> names;
  for (const CustomizerInfo& w : Weapons) names.push_back(w.WeaponName);
  return names;
}

std::string zt_CustomizerData::GetWeaponKey(std::string_view name) { return "cmz.att." + std::string(name); }

// Places that are missing, empty or not a whole number keep 0, and pieces beyond the array are
// ignored: "2,x,1" gives 2, 0, 1 and zeros after that.
zt_AttachmentChoice zt_CustomizerData::DecompileLine(std::string_view line) {
  zt_AttachmentChoice ids{};
  std::size_t start = 0;
  for (std::size_t i = 0; i < ids.size() && start <= line.size(); ++i) {
    // For the last piece find returns npos, which min turns into the line's length. The next start
    // is then one past that length, which ends the loop before substr could throw.
    const std::size_t comma = std::min(line.find(',', start), line.size());
    const std::string_view piece = line.substr(start, comma - start);
    int value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // The piece counts only if it was read to its end: from_chars alone would take "3a" as 3,
    // whereas here it is dropped.
    if (error == std::errc() && end == piece.data() + piece.size() && !piece.empty()) ids[i] = value;
    start = comma + 1;
  }
  return ids;
}

std::string zt_CustomizerData::CompileArray(const zt_AttachmentChoice& ids) {
  std::string line;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) line.push_back(',');
    line += std::to_string(ids[i]);
  }
  return line;
}

// Takes each wanted place the weapon can satisfy and keeps the current value for the others. With
// two sights, a wanted 5 and a current 1, the sight stays 1. The current choice is not checked, so
// it should already suit the weapon.
zt_AttachmentChoice zt_CustomizerData::Within(const CustomizerInfo& weapon, const zt_AttachmentChoice& wanted,
                                              const zt_AttachmentChoice& current) {
  zt_AttachmentChoice out = current;
  for (int kind = 0; kind < 4; ++kind) {
    const int id = wanted[static_cast<std::size_t>(kind)];
    // The sign is tested before the cast, which would turn a negative number into a huge position.
    if (id >= 0 && static_cast<std::size_t>(id) < Count(weapon, kind)) out[static_cast<std::size_t>(kind)] = id;
  }
  if (HasCamo(weapon, wanted[4])) out[4] = wanted[4];
  return out;
}

// Gives all zeros when nothing is stored or the weapon is not in the data.
zt_AttachmentChoice zt_CustomizerData::LoadAttachmentsForWeapon(std::string_view name) const {
  const platform::PrefsStore& prefs = platform::Device::Current().prefs();
  const std::string key = GetWeaponKey(name);
  if (!prefs.HasKey(key)) return {};
  const zt_AttachmentChoice stored = DecompileLine(prefs.GetString(key));
  // A stored text edited by hand, or written for models the weapon no longer has, falls back
  // to the first model of each kind where it does not fit.
  const CustomizerInfo* weapon = GetWeapon(name);
  return weapon ? Within(*weapon, stored, zt_AttachmentChoice{}) : zt_AttachmentChoice{};
}

// Stores the choice as given, since it is checked on loading. The name goes under one shared key,
// so each save replaces the weapon saved there before.
void zt_CustomizerData::SaveAttachmentsForWeapon(std::string_view name, const zt_AttachmentChoice& ids) const {
  platform::PrefsStore& prefs = platform::Device::Current().prefs();
  prefs.SetString(GetWeaponKey(name), CompileArray(ids));
  prefs.SetString(CustomizerWeaponKey, name);
}

void zt_CustomizerData::ReadSettings(platform::SettingsReader& r, zt_CustomizerData& d) {
  auto readAttachments = [](platform::SettingsReader& list, const char* key, std::vector<AttachInfo>& out) {
    list.List(key, out, [](platform::SettingsReader& row, AttachInfo& a) {
      row.Required("Name", a.Name);
      row.Required("ID", a.ID);
      row.Optional("Description", a.Description);
      row.Optional("OverrideAimPosition", a.OverrideAimPosition);
      row.Optional("disableScope", a.disableScope);
      row.Optional("AimPosition", a.AimPosition);
      row.Optional("OverrdieFireSound", a.OverrdieFireSound);
      row.Optional("FireSound", a.FireSound);
      row.Optional("AddBullets", a.AddBullets);
      row.Optional("ExtraBullets", a.ExtraBullets);
      // Bounds the number that the magazine's modifier later adds to the gun's clip size.
      if (a.ExtraBullets < 0 || a.ExtraBullets > 1000) row.Fail("ExtraBullets", "must be 0 to 1000");
    });
    // Choices index the attachment lists and the models built from them directly, so an ID that
    // differs from its position would bring up another model. An entry at position 1 with the ID 2
    // is refused.
    for (std::size_t i = 0; i < out.size(); ++i)
      if (out[i].ID != static_cast<int>(i))
        list.Fail(key, "entry " + std::to_string(i) + " has the ID " + std::to_string(out[i].ID) + ": an attachment's ID is its position");
  };
  r.List("Weapons", d.Weapons, [&](platform::SettingsReader& w, CustomizerInfo& info) {
    w.Required("WeaponName", info.WeaponName);
    w.Required("GunID", info.GunID);
    w.List("Camos", info.Camos, [](platform::SettingsReader& row, CamoInfo& c) {
      row.Required("Name", c.Name);
      row.Required("ID", c.ID);
      row.Optional("Camo", c.Camo);
      row.Optional("Preview", c.Preview);
      row.Optional("Description", c.Description);
    });
    w.Object("Attachments", [&](platform::SettingsReader& a) {
      readAttachments(a, "Suppressers", info.Attachments.Suppressers);
      readAttachments(a, "Sights", info.Attachments.Sights);
      readAttachments(a, "Foregrips", info.Attachments.Foregrips);
      readAttachments(a, "Magazines", info.Attachments.Magazines);
    });
  });
  r.Optional("OpenedWeapon", d.OpenedWeapon);
}

// ---- on the gun ---------------------------------------------------------------------------------

void zt_AttachmentGunModifier::OnEnable() {
  // An attachment takes effect when Apply switches its model on, so Info and m_Gun have to be set
  // before that; without a gun the modifier does nothing.
  zt_Gun* gun = m_Gun.get();
  if (!gun) return;
  if (Info.OverrideAimPosition) {
    // The gun has no aim pose or scope overlay of its own yet; the aim override is recorded on
    // the modifier and read from here by whoever draws them.
  }
  // With the flag set but no sound given, the gun keeps the sound it has.
  if (Info.OverrdieFireSound && !Info.FireSound.empty()) gun->FireSound = Info.FireSound;
  if (Info.AddBullets) {
    // The clip is the weapon's own size plus this magazine's, however often the gun is drawn.
    int base = gun->Info.FirstPerson.bulletsPerClip;
    // Starting from gun->bulletsPerClip instead would add the magazine again on each enable: 30
    // plus 10 gives 40, then 50. The gun's own Info serves only when there is no game data.
    if (const zt_GameData* data = zt_GameData::Instance()) base = data->GetWeapon(gun->GunID).FirstPerson.bulletsPerClip;
    gun->bulletsPerClip = base + Info.ExtraBullets;
  }
}

// All models go off before the chosen ones go on, so no model of an earlier choice stays visible.
// A kind without models, or with a number outside them, is left with none shown.
void CustomizerAttachments::Apply(const zt_AttachmentChoice& ids) {
  for (auto& kind : Models)
    for (auto& model : kind)
      if (platform::GameObject* o = model.get()) o->SetActive(false);
  for (std::size_t kind = 0; kind < Models.size(); ++kind) {
    const int id = ids[kind];
    if (Models[kind].empty() || id < 0 || static_cast<std::size_t>(id) >= Models[kind].size()) continue;
    if (platform::GameObject* o = Models[kind][static_cast<std::size_t>(id)].get()) o->SetActive(true);
  }
}

// Puts the camo into the gun's material slot and grows the list if it is too short: with two
// materials and a MaterialID of 3 it becomes four long. A negative MaterialID counts as 0. An
// unknown camo changes nothing and gives no value.
std::optional<std::string> CustomizerCamoRender::ApplyCamo(const CustomizerInfo& weapon, int camoID) {
  for (const CamoInfo& camo : weapon.Camos)
    if (camo.ID == camoID) {
      if (Materials.size() <= static_cast<std::size_t>(std::max(MaterialID, 0))) Materials.resize(static_cast<std::size_t>(std::max(MaterialID, 0)) + 1);
      Materials[static_cast<std::size_t>(std::max(MaterialID, 0))] = camo.Camo;
      return camo.Camo;
    }
  return std::nullopt;
}

void zt_CustomizerWeapon::LoadAttachments() {
  if (const zt_CustomizerData* data = zt_CustomizerData::Instance()) AttachmentsIds = data->LoadAttachmentsForWeapon(WeaponName);
}

// Applies the held choice as it is; LoadAttachments and the overload below have already fitted it
// to the weapon.
void zt_CustomizerWeapon::ApplyAttachments() {
  Attachments.Apply(AttachmentsIds);
  const zt_CustomizerData* data = zt_CustomizerData::Instance();
  if (const CustomizerInfo* weapon = data ? data->GetWeapon(WeaponName) : nullptr) CamoRender.ApplyCamo(*weapon, AttachmentsIds[4]);
}

void zt_CustomizerWeapon::ApplyAttachments(const zt_AttachmentChoice& ids) {
  const zt_CustomizerData* data = zt_CustomizerData::Instance();
  const CustomizerInfo* weapon = data ? data->GetWeapon(WeaponName) : nullptr;
  if (!weapon) return;
  // The choice worn now is the fallback, so a line with one number out of range changes the other
  // places and leaves that one alone.
  AttachmentsIds = zt_CustomizerData::Within(*weapon, ids, AttachmentsIds);
  ApplyAttachments();
}

void zt_CustomizerWeapon::ApplyAttachments(std::string_view line) { ApplyAttachments(zt_CustomizerData::DecompileLine(line)); }

void zt_CustomizerWeapon::OnEnable() {
  // isSync is set further down, so the work is done once: drawing the gun again neither reloads
  // the choice nor subscribes a second time.
  if (!ApplyOnStart || !isFPWeapon || isSync) return;
  LoadAttachments();
  ApplyAttachments();
  Gun = platform::Ref<zt_Gun>(gameObject().GetComponent<zt_Gun>());
  // Comes after loading, because the message carries AttachmentsIds.
  Announce();
  isSync = true;
  // A player who enters later has missed the announcement above, so it is repeated for each
  // arrival.
  if (platform::NetworkBridge::Find(device()))
    enteredSub_ = zt_NetworkCallbacks::Instance().onPlayerEnteredRoom.Add([this](const platform::net::Player&) { Announce(); });
}

void zt_CustomizerWeapon::Announce() {
  platform::NetworkView* view = RootView(*this);
  // Only the owner speaks for a gun. A copy of another player's character would otherwise send out
  // the choice held on this device.
  if (!view || !view->isMine()) return;
  // The receiver compares WeaponID with the GunID of its guns, so both sides must use the same
  // numbers. The sender is left out, as its own gun already wears the choice.
  view->RPC(zt_SyncCustomizerMessage{static_cast<std::int32_t>(WeaponID), zt_CustomizerData::CompileArray(AttachmentsIds)},
            platform::net::RpcTarget::Others);
}

void zt_CustomizerWeapon::OnDestroy() {
  // A subscription is only a name: the callback, which holds this gun, stays until it is removed.
  if (enteredSub_) zt_NetworkCallbacks::Instance().onPlayerEnteredRoom.Remove(enteredSub_);
  enteredSub_ = {};
}

// ---- on the character ---------------------------------------------------------------------------

void zt_CustomizerSync::Awake() {
  // Guns send through the view on their root object, while this looks on its own object, so the
  // component belongs on the character's root.
  if (platform::NetworkView* view = gameObject().GetComponent<platform::NetworkView>())
    view->RegisterRpc<zt_SyncCustomizerMessage>(*this, [this](const auto& m, const platform::RpcInfo& i) { SyncCustomizer(m, i); });
}

// Applies another player's choice to the matching gun of this character. The message is refused if
// no such gun is found; the numbers in its line are checked later by Within.
bool zt_CustomizerSync::SyncCustomizer(const zt_SyncCustomizerMessage& message, const platform::RpcInfo& info) {
  platform::NetworkView* view = gameObject().GetComponent<platform::NetworkView>();
  const zt_GunManager* arsenal = gameObject().GetComponentInChildren<zt_GunManager>(true);
  zt_CustomizerWeapon* target = nullptr;
  // The search does not stop at a hit, so if two guns shared an ID the later one would be taken.
  if (arsenal)
    for (const auto& gun : arsenal->AllGuns)
      if (gun && gun->GunID == message.GunID) target = gun->gameObject().GetComponent<zt_CustomizerWeapon>();
  // Null both when no gun has the ID and when the gun that has it was given no customiser.
  if (!target) {
    if (view) view->Refuse(zt_SyncCustomizerMessage::kName, info, "the character carries no customisable gun " + std::to_string(message.GunID));
    return false;
  }
  target->ApplyAttachments(message.line);
  return true;
}

// Equips each gun that has an entry in the data and then adds the receiver for remote choices.
// Without the data or an arsenal neither is added.
void zt_AddCustomizerToCharacter(platform::GameObject& character) {
  const zt_CustomizerData* data = zt_CustomizerData::Instance();
  zt_GunManager* arsenal = character.GetComponentInChildren<zt_GunManager>(true);
  if (!data || !arsenal) return;
  platform::Scene& scene = character.scene();
  for (const auto& ref : arsenal->AllGuns) {
    zt_Gun* gun = ref.get();
    const CustomizerInfo* weapon = gun ? data->GetWeaponByGunID(gun->GunID) : nullptr;
    if (!weapon) continue;
    auto& custom = gun->gameObject().AddComponent<zt_CustomizerWeapon>();
    custom.WeaponID = gun->GunID;
    custom.WeaponName = weapon->WeaponName;
    custom.Gun = platform::Ref<zt_Gun>(*gun);
    // Same order as ListCustomizer::Of, since the loop uses one index for the name, the list and
    // the models.
    static constexpr const char* kKinds[] = {"Suppressers", "Sights", "Foregrips", "Magazines"};
    for (int kind = 0; kind < 4; ++kind) {
      const auto& infos = weapon->Attachments.Of(kind);
      // Models are added in list order, so a model's position equals its attachment's ID, which is
      // what Apply relies on.
      for (const AttachInfo& info : infos) {
        platform::GameObject& model = scene.CreateObject(std::string(kKinds[kind]) + "_" + info.Name, &gun->transform());
        auto& modifier = model.AddComponent<zt_AttachmentGunModifier>();
        modifier.Info = info;
        modifier.m_Gun = platform::Ref<zt_Gun>(*gun);
        // Stays off until Apply picks it; otherwise the models of a kind would all show at once.
        model.SetActive(false);
        custom.Attachments.Models[static_cast<std::size_t>(kind)].emplace_back(model);
      }
    }
  }
  character.AddComponent<zt_CustomizerSync>();
}
