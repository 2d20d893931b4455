/*
 * Runs the class editor screen: it shows the four weapons of the selected class, lists the weapons
 * a slot accepts and writes a pick back to the class manager. ShowList builds the entries, GetInfo
 * decides whether an entry is locked, and a click travels from its button through ChangeSlot to
 * ChangeSlotClass, which stores the ID and redraws the slot. Editor and manager each hold a
 * current class; ChangeClass sets both, while the lists and slot updates read the manager's. Awake
 * has to fetch the manager first, as ChangeClass, ShowList and ChangeSlotClass do nothing while it
 * is null.
 */
#include "economy/class_customize.h"

#include <algorithm>
#include <cctype>

#include "match/game_data.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/replication/network_bridge.h"

namespace QUOR::ClassCustomization {
namespace {

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string_view ClassName(PlayerClass c) {
  switch (c) {
    case PlayerClass::Recon: return "Recon";
    case PlayerClass::Support: return "Support";
    case PlayerClass::Engineer: return "Engineer";
    default: return "Assault";
  }
}

}  // namespace

// Asks the manager's Refusal whether the weapon may go into this slot for the class being edited;
// a non-empty reason locks the entry. A weapon ID outside the table shows "?" as its name.
void zt_ClassInfoUI::GetInfo(const ClassInfo& info, int slot, int lID) {
  const zt_GunInfo* gun = info.Info();
  if (auto* t = NameText.get()) t->SetText(gun ? Upper(gun->Name) : std::string("?"));
  ID = info.ID;
  ClassId = slot;
  ListID = lID;
  const zt_ClassManager* classes = zt_ClassManager::Instance();
  // Without a manager or an editor the reason is "unknown", so the entry is locked rather than
  // offered unchecked.
  const std::string why = classes && Editor ? classes->Refusal(Editor->ClassManager->m_Class, slot, ID) : "unknown";
  isLocked = !why.empty();
  // Two of the refusals get a caption, and the compared strings must match Refusal's wording
  // exactly. A gun priced 500 that is not owned reads "PRICE: $500"; other reasons show the lock
  // with an empty text.
  std::string caption;
  if (gun && why == "not bought") caption = "PRICE: $" + std::to_string(gun->Price);
  if (gun && why == "above the player's level") caption = "REQUIRE LEVEL: " + std::to_string(gun->LevelUnlock);
  if (auto* lock = LevelLock.get()) lock->SetActive(isLocked);
  if (auto* t = LevelLockText.get()) t->SetText(caption);
  if (auto* b = Button.get()) b->SetInteractable(!isLocked);
}

void zt_ClassInfoUI::ChangeSlot() {
  // The lock is the rule, not only its picture: a locked entry is never taken.
  if (isLocked) return;
  if (zt_ClassCustomize* editor = Editor.get()) editor->ChangeSlotClass(ID, ClassId, ListID);
}

// Ends a live connection before editing starts. Init then rereads the stored choices, so values
// held only in memory are replaced by those on the device.
void zt_ClassCustomize::Awake() {
  if (auto* bridge = platform::NetworkBridge::Find(device()))
    if (bridge->client().IsConnected()) bridge->client().Disconnect();
  ClassManager = zt_ClassManager::Instance();
  if (ClassManager) ClassManager->Init();
}

void zt_ClassCustomize::Start() {
  if (ClassManager) TakeCurrentClass(ClassManager->m_Class);
}

// A null gun draws the empty state, "None" with the three bars at zero, which ResetClassHUD relies
// on. A slot outside 0 to 3 is ignored, as it would index past Huds.
void zt_ClassCustomize::ShowInHud(const zt_GunInfo* gun, int slot) {
  if (slot < 0 || slot >= zt_ClassManager::kSlots) return;
  HudClassContent& hud = Huds[static_cast<std::size_t>(slot)];
  if (auto* t = hud.WeaponNameText.get()) t->SetText(gun ? Upper(gun->Name) : std::string("None"));
  if (auto* s = hud.DamageSlider.get()) s->fillAmount = gun ? static_cast<float>(gun->Damage) : 0.f;
  if (auto* s = hud.AccuracySlider.get()) s->fillAmount = gun ? static_cast<float>(gun->Accuracy) : 0.f;
  if (auto* s = hud.RateSlider.get()) s->fillAmount = gun ? gun->FireRate : 0.f;
}

// Draws the slots from the manager's choices and stores nothing. Each choice is looked up by ID in
// the class's list, so a weapon absent from that list leaves its slot's panel as it was.
void zt_ClassCustomize::TakeCurrentClass(PlayerClass c) {
  if (!ClassManager) return;
  m_Class = c;
  const auto& list = ClassManager->ClassList(c);
  for (int slot = 0; slot < zt_ClassManager::kSlots; ++slot) {
    const int id = ClassManager->Get(c, slot);
    auto it = std::find_if(list.begin(), list.end(), [&](const ClassInfo& e) { return e.ID == id; });
    if (it != list.end()) ShowInHud(it->Info(), slot);
  }
}

void zt_ClassCustomize::ResetClassHUD() {
  for (int slot = 0; slot < zt_ClassManager::kSlots; ++slot) ShowInHud(nullptr, slot);
}

void zt_ClassCustomize::ChangeClass(PlayerClass newclass) {
  if (!ClassManager) return;
  // The early exit needs both copies to agree: if the manager's class differs from the editor's,
  // the full switch still runs.
  if (m_Class == newclass && ClassManager->m_Class == newclass) return;
  m_Class = newclass;
  // Has to come before the slot loop. UpdateClassUI reads the list of the manager's class, so
  // positions found for the new class would otherwise be looked up in the old class's list.
  ClassManager->m_Class = newclass;
  zt_ClassManager::SavePlayerClass(newclass);
  if (auto* t = ClassText.get()) t->SetText(Upper(std::string(ClassName(newclass)) + " Class"));
  // Cleared first because UpdateClassUI leaves a slot untouched when the position is out of range,
  // as with an empty list; the old class's weapon would then stay on show.
  ResetClassHUD();
  for (int slot = 0; slot < zt_ClassManager::kSlots; ++slot)
    UpdateClassUI(GetListId(newclass, ClassManager->Get(newclass, slot)), slot);
  // This key holds the code from ClassCode, which GetID reads back, while SavePlayerClass above
  // stores the raw enum value. The two numbers are not interchangeable.
  device().prefs().SetInt(zt_ClassManager::kClassTypeKey, zt_ClassManager::ClassCode(newclass));
}

// Turns a weapon ID into its position in the class's list, the form UpdateClassUI takes. In a list
// of the IDs 4, 7 and 9, weapon 7 gives 1; an ID that is not there gives 0, the first entry.
int zt_ClassCustomize::GetListId(PlayerClass c, int weaponID) const {
  if (!ClassManager) return 0;
  const auto& list = ClassManager->ClassList(c);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].ID == weaponID) return static_cast<int>(i);
  return 0;
}

// Here id is a position in the list of the manager's class, not a weapon ID.
void zt_ClassCustomize::UpdateClassUI(int id, int slot) {
  if (!ClassManager) return;
  const auto& list = ClassManager->ClassList(ClassManager->m_Class);
  if (id < 0 || static_cast<std::size_t>(id) >= list.size()) return;
  ShowInHud(list[static_cast<std::size_t>(id)].Info(), slot);
}

void zt_ClassCustomize::CleanList() {
  platform::GameObject* panel = PanelWeaponList.get();
  if (!panel) return;
  for (platform::Transform* child : panel->transform().children()) device().scene().Destroy(child->gameObject());
}

// Entries already marked for destruction are left out, so the old rows are not counted with the
// new ones right after ShowList has rebuilt the panel.
std::vector<zt_ClassInfoUI*> zt_ClassCustomize::Entries() const {
  std::vector<zt_ClassInfoUI*> out;
  if (platform::GameObject* panel = PanelWeaponList.get())
    for (platform::Transform* child : panel->transform().children())
      if (auto* entry = child->gameObject().GetComponent<zt_ClassInfoUI>(); entry && !child->gameObject().isDestroyPending())
        out.push_back(entry);
  return out;
}

void zt_ClassCustomize::ShowList(int slot) {
  if (!ClassManager || slot < 0 || slot >= zt_ClassManager::kSlots) return;
  // Remembered because ChangeSlotClass stores the pick under CurrentSlot.
  CurrentSlot = slot;
  CleanList();
  platform::Scene& scene = device().scene();
  const auto& list = ClassManager->ClassList(ClassManager->m_Class);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const zt_GunInfo* gun = list[i].Info();
    // A weapon missing from the table or of a type the slot rejects gets no entry at all; one
    // refused for its price or level is still listed, but locked.
    if (!gun || !ClassManager->isAllowedWeapon(*gun, slot)) continue;
    platform::GameObject& o = scene.CreateObject("ClassWeapon_" + gun->Name, &PanelWeaponList.get()->transform());
    auto& entry = o.AddComponent<zt_ClassInfoUI>();
    entry.Editor = platform::Ref<zt_ClassCustomize>(*this);
    entry.NameText = platform::Ref<platform::ui::Text>(scene.CreateObject("NameText", &o.transform()).AddComponent<platform::ui::Text>());
    platform::GameObject& lock = scene.CreateObject("LevelLock", &o.transform());
    entry.LevelLock = platform::Ref<platform::GameObject>(lock);
    entry.LevelLockText = platform::Ref<platform::ui::Text>(scene.CreateObject("Caption", &lock.transform()).AddComponent<platform::ui::Text>());
    auto& button = o.AddComponent<platform::ui::Button>();
    entry.Button = platform::Ref<platform::ui::Button>(button);
    // The handler captures a reference object instead of a bare pointer and tests it on each
    // click, so a click with no entry behind it does nothing.
    button.onClick.Add([ref = platform::Ref<zt_ClassInfoUI>(entry)] {
      if (auto* e = ref.get()) e->ChangeSlot();
    });
    // Comes last, because GetInfo writes through the references set above and skips null ones. The
    // position passed is that in the full class list, not among the rows shown: if weapons 0 and 1
    // were skipped, the first row carries 2.
    entry.GetInfo(list[i], slot, static_cast<int>(i));
  }
}

void zt_ClassCustomize::ChangeSlotClass(int id, int slot, int listid) {
  if (!ClassManager) return;
  // Set writes to the device at once, so a pick lasts without SaveClass.
  ClassManager->Set(ClassManager->m_Class, CurrentSlot, id);
  UpdateClassUI(listid, slot);
  if (CloseListOnChangeWeapon) CleanList();
}

void zt_ClassCustomize::ChangeKit(int kit) {
  if (!ClassManager) return;
  ClassManager->ClassKit = kit;
  device().prefs().SetInt(zt_ClassManager::kClassKitKey, kit);
}

void zt_ClassCustomize::SaveClass() {
  if (ClassManager) ClassManager->SaveClass();
}

void zt_ClassCustomize::ReturnToScene() {
  if (!SceneToReturn.empty()) device().LoadScene(SceneToReturn);
}

void zt_ClassButtonHandler::SendNewClass() {
  if (zt_ClassCustomize* editor = m_ScriptTarget.get()) editor->ChangeClass(m_PlayerClass);
}

// The editor component is created before the panels and buttons, since the panels are recorded in
// it and the button handlers refer back to it.
void BuildClassCustomizationScene(platform::Scene& scene) {
  platform::GameObject& root = scene.CreateObject("ClassCustomization");
  auto& editor = root.AddComponent<zt_ClassCustomize>();
  if (const zt_GameData* data = zt_GameData::Instance()) editor.SceneToReturn = data->MainMenuScene;
  // The names run in slot order, and the loop below goes over Huds, so a further slot needs a name
  // here too or the index leaves the array.
  static constexpr const char* kSlotNames[] = {"PrimaryHUD", "SecundaryHUD", "KnifeHUD", "GrenadeHUD"};
  for (std::size_t i = 0; i < editor.Huds.size(); ++i) {
    platform::GameObject& hud = scene.CreateObject(kSlotNames[i], &root.transform());
    editor.Huds[i].WeaponNameText = platform::Ref<platform::ui::Text>(scene.CreateObject("WeaponNameText", &hud.transform()).AddComponent<platform::ui::Text>());
    editor.Huds[i].DamageSlider = platform::Ref<platform::ui::FillImage>(scene.CreateObject("DamageSlider", &hud.transform()).AddComponent<platform::ui::FillImage>());
    editor.Huds[i].AccuracySlider = platform::Ref<platform::ui::FillImage>(scene.CreateObject("AccuracySlider", &hud.transform()).AddComponent<platform::ui::FillImage>());
    editor.Huds[i].RateSlider = platform::Ref<platform::ui::FillImage>(scene.CreateObject("RateSlider", &hud.transform()).AddComponent<platform::ui::FillImage>());
  }
  editor.ClassText = platform::Ref<platform::ui::Text>(scene.CreateObject("ClassText", &root.transform()).AddComponent<platform::ui::Text>());
  editor.PanelWeaponList = platform::Ref<platform::GameObject>(scene.CreateObject("PanelWeaponList", &root.transform()));
  static constexpr std::pair<const char*, PlayerClass> kButtons[] = {{"AssaultButton", PlayerClass::Assault},
                                                                     {"EnginnerButton", PlayerClass::Engineer},
                                                                     {"SupportButton", PlayerClass::Support},
                                                                     {"ReconButton", PlayerClass::Recon}};
  // Each button keeps its class in its own handler, and the click reaches ChangeClass through
  // SendNewClass.
  for (const auto& [name, playerClass] : kButtons) {
    platform::GameObject& o = scene.CreateObject(name, &root.transform());
    auto& handler = o.AddComponent<zt_ClassButtonHandler>();
    handler.m_ScriptTarget = platform::Ref<zt_ClassCustomize>(editor);
    handler.m_PlayerClass = playerClass;
    o.AddComponent<platform::ui::Button>().onClick.Add([ref = platform::Ref<zt_ClassButtonHandler>(handler)] {
      if (auto* h = ref.get()) h->SendNewClass();
    });
  }
}

}  // namespace QUOR::ClassCustomization
