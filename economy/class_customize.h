#pragma once
// The class editor: the four slots of the class shown, and for the slot being edited the list of
// weapons the class may carry there, each with its lock (not bought: its price; not reached: the
// level it needs). A locked entry cannot be picked; whatever is stored is checked again at spawn.
#include <string>
#include <vector>

#include "economy/class_manager.h"
#include "platform/core/component.h"
#include "platform/core/object_ref.h"
#include "platform/ui/widgets.h"

namespace QUOR::ClassCustomization {

class zt_ClassCustomize;

// One entry of the weapon list.
class zt_ClassInfoUI : public platform::Component {
 public:
  platform::Ref<platform::ui::Text> NameText;
  platform::Ref<platform::GameObject> LevelLock;
  platform::Ref<platform::ui::Text> LevelLockText;
  platform::Ref<platform::ui::Button> Button;
  platform::Ref<zt_ClassCustomize> Editor;
  int ID = 0;
  int ClassId = 0;  // the slot
  int ListID = 0;
  bool isLocked = false;

  void GetInfo(const ClassInfo& info, int slot, int lID);
  void ChangeSlot();
};

struct HudClassContent {
  platform::Ref<platform::ui::Text> WeaponNameText;
  platform::Ref<platform::ui::FillImage> DamageSlider, AccuracySlider, RateSlider;
};

class zt_ClassCustomize : public platform::Component {
 public:
  PlayerClass m_Class = PlayerClass::Assault;
  std::string SceneToReturn;
  bool CloseListOnChangeWeapon = true;
  int CurrentSlot = 0;
  zt_ClassManager* ClassManager = nullptr;
  std::array<HudClassContent, zt_ClassManager::kSlots> Huds{};
  platform::Ref<platform::ui::Text> ClassText;
  platform::Ref<platform::GameObject> PanelWeaponList;

  void ChangeClass(PlayerClass newclass);
  void ShowList(int slot);
  void ChangeSlotClass(int id, int slot, int listid);
  void UpdateClassUI(int id, int slot);
  void TakeCurrentClass(PlayerClass c);
  void ResetClassHUD();
  void CleanList();
  int GetListId(PlayerClass c, int weaponID) const;
  void ChangeKit(int kit);
  void SaveClass();
  void ReturnToScene();
  // The entries listed now.
  std::vector<zt_ClassInfoUI*> Entries() const;

  void Awake() override;
  void Start() override;

 private:
  void ShowInHud(const zt_GunInfo* gun, int slot);
};

// A class button of the editor.
class zt_ClassButtonHandler : public platform::Component {
 public:
  platform::Ref<zt_ClassCustomize> m_ScriptTarget;
  PlayerClass m_PlayerClass = PlayerClass::Assault;
  void SendNewClass();
};

// Builds the editor's scene: the editor, its four slot panels, the class buttons and the list.
void BuildClassCustomizationScene(platform::Scene& scene);

}  // namespace QUOR::ClassCustomization
