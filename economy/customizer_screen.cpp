/*
 * Builds a scene with one object per weapon in the customiser data and lets the player try
 * attachments and camouflages on one of them at a time. The manager forwards selections to the
 * customiser it last activated, which checks the ID, records it in its five-number choice and
 * updates what is shown. Picks stay in memory until Save hands them to the data object. A
 * customiser needs its WeaponName before it wakes, because Awake looks the weapon up and OnEnable
 * loads its stored choice.
 */
#include "economy/customizer_screen.h"

#include "match/game_data.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"

// A WeaponInfo already set is kept. A name the data lacks leaves it empty, and then OnEnable, the
// Change methods and Randomize do nothing.
void zt_Customizer::Awake() {
  if (WeaponInfo) return;
  if (const zt_CustomizerData* data = zt_CustomizerData::Instance())
    if (const CustomizerInfo* info = data->GetWeapon(WeaponName)) WeaponInfo = *info;
}

// Runs again when the manager switches back to this weapon; firstApply stops the stored choice
// from overwriting picks not yet saved.
void zt_Customizer::OnEnable() {
  if (firstApply || !WeaponInfo) return;
  if (const zt_CustomizerData* data = zt_CustomizerData::Instance()) AttachmentsIDs = data->LoadAttachmentsForWeapon(WeaponName);
  Attachments.Apply(AttachmentsIDs);
  CamoRender.ApplyCamo(*WeaponInfo, AttachmentsIDs[4]);
  firstApply = true;
}

bool zt_Customizer::ChangeAttachment(zt_AttachType kind, int ID) {
  const int k = static_cast<int>(kind);
  // Camo is 4, so it is refused here and has to go through ChangeCamo. The ID is checked as a
  // position in the kind's list: with three sights, 0 to 2 pass and 3 does not.
  if (!WeaponInfo || k < 0 || k > 3) return false;
  if (ID < 0 || static_cast<std::size_t>(ID) >= WeaponInfo->Attachments.Of(k).size()) return false;
  AttachmentsIDs[static_cast<std::size_t>(k)] = ID;
  Attachments.Apply(AttachmentsIDs);
  return true;
}

bool zt_Customizer::ChangeCamo(int ID) {
  if (!WeaponInfo || !CamoRender.ApplyCamo(*WeaponInfo, ID)) return false;
  AttachmentsIDs[4] = ID;
  return true;
}

void zt_Customizer::Randomize() {
  if (!WeaponInfo) return;
  platform::Random& random = device().random();
  for (int kind = 0; kind < 4; ++kind) {
    const auto count = static_cast<int>(WeaponInfo->Attachments.Of(kind).size());
    if (count > 0) AttachmentsIDs[static_cast<std::size_t>(kind)] = random.Range(0, count);
  }
  // Camouflage IDs need not be positions: draw one of the weapon's own.
  if (!WeaponInfo->Camos.empty()) {
    // The pick is used as an index, so this relies on Range leaving out its upper bound: three
    // camouflages give 0, 1 or 2.
    const int pick = random.Range(0, static_cast<int>(WeaponInfo->Camos.size()));
    AttachmentsIDs[4] = WeaponInfo->Camos[static_cast<std::size_t>(pick)].ID;
  }
  Attachments.Apply(AttachmentsIDs);
  CamoRender.ApplyCamo(*WeaponInfo, AttachmentsIDs[4]);
}

void zt_Customizer::Save() {
  if (const zt_CustomizerData* data = zt_CustomizerData::Instance()) {
    data->SaveAttachmentsForWeapon(WeaponName, AttachmentsIDs);
    device().log().Info("successfully saved");
  }
}

void zt_CustomizerManager::Start() {
  const platform::PrefsStore& prefs = device().prefs();
  Have_Name = prefs.HasKey(zt_CustomizerData::CustomizerWeaponKey);
  if (Have_Name) {
    Active_Custom(prefs.GetString(zt_CustomizerData::CustomizerWeaponKey));
  } else if (!AllCustom.empty() && AllCustom.front()) {
    Active_Custom(AllCustom.front()->WeaponName);
  } else {
    device().log().Error("has no child in this Manager: " + gameObject().name());
  }
}

void zt_CustomizerManager::Active_Custom(const std::string& name) {
  CurrentName = name;
  isSave = false;
  // Cleared first, so a name that matches no customiser leaves all of them hidden and later
  // selections without effect.
  CurrentCustomizer = {};
  for (auto& custom : AllCustom)
    if (zt_Customizer* c = custom.get()) {
      const bool match = c->WeaponName == name;
      c->gameObject().SetActive(match);
      if (match) CurrentCustomizer = custom;
    }
}

void zt_CustomizerManager::OnSelectAttachment(zt_AttachType kind, int ID) {
  if (zt_Customizer* c = CurrentCustomizer.get()) c->ChangeAttachment(kind, ID);
}

void zt_CustomizerManager::OnSelectCamo(int ID) {
  if (zt_Customizer* c = CurrentCustomizer.get()) c->ChangeCamo(ID);
}

void zt_CustomizerManager::Randomize() {
  if (zt_Customizer* c = CurrentCustomizer.get()) c->Randomize();
}

void zt_CustomizerManager::Save() {
  if (zt_Customizer* c = CurrentCustomizer.get()) {
    c->Save();
    isSave = true;
  }
}

void zt_CustomizerManager::Exit() {
  if (isSave) {
    ForceExit();
  } else if (platform::GameObject* w = Warning.get()) {
    w->SetActive(true);
  }
}

void zt_CustomizerManager::ForceExit() {
  if (!ReturnScene.empty()) device().LoadScene(ReturnScene);
}

void zt_CustomizerManager::HideWarning() {
  if (platform::GameObject* w = Warning.get()) w->SetActive(false);
}

void BuildCustomizerScene(platform::Scene& scene) {
  platform::GameObject& root = scene.CreateObject("Customizer");
  // Kept inactive while it is built, so that no component wakes before its fields are filled.
  root.SetActive(false);
  auto& manager = root.AddComponent<zt_CustomizerManager>();
  if (const zt_GameData* game = zt_GameData::Instance()) manager.ReturnScene = game->MainMenuScene;
  manager.Warning = platform::Ref<platform::GameObject>(scene.CreateObject("UnsavedWarning", &root.transform()));
  manager.Warning.get()->SetActive(false);
  if (const zt_CustomizerData* data = zt_CustomizerData::Instance()) {
    // Indexed by kind, so the order has to match the numbers of zt_AttachType.
    static constexpr const char* kKinds[] = {"Suppressers", "Sights", "Foregrips", "Magazines"};
    for (const CustomizerInfo& weapon : data->Weapons) {
      platform::GameObject& o = scene.CreateObject(weapon.WeaponName, &root.transform());
      o.SetActive(false);
      auto& custom = o.AddComponent<zt_Customizer>();
      custom.WeaponName = weapon.WeaponName;
      custom.WeaponID = weapon.GunID;
      for (int kind = 0; kind < 4; ++kind)
        for (const AttachInfo& info : weapon.Attachments.Of(kind)) {
          platform::GameObject& model = scene.CreateObject(std::string(kKinds[kind]) + "_" + info.Name, &o.transform());
          model.SetActive(false);
          custom.Attachments.Models[static_cast<std::size_t>(kind)].emplace_back(model);
        }
      manager.AllCustom.emplace_back(custom);
    }
  }
  // Comes last, since the manager's Start reads AllCustom to choose the weapon to show.
  root.SetActive(true);
}
