#pragma once
// The customiser screen: one zt_Customizer per weapon of the customiser data; the player picks
// attachments and a camouflage for the weapon shown and saves them on the device.
#include <optional>
#include <string>
#include <vector>

#include "economy/customizer.h"
#include "platform/core/component.h"
#include "platform/core/object_ref.h"

class zt_Customizer : public platform::Component {
 public:
  int WeaponID = 0;
  std::string WeaponName;
  CustomizerAttachments Attachments;
  CustomizerCamoRender CamoRender;
  zt_AttachmentChoice AttachmentsIDs{};
  // Looked up by name when the object wakes; a test may set it directly.
  std::optional<CustomizerInfo> WeaponInfo;
  bool firstApply = false;
  bool Customize = false;

  // False, with the choice unchanged, for a model or camouflage the weapon does not have.
  bool ChangeAttachment(zt_AttachType kind, int ID);
  bool ChangeCamo(int ID);
  // Every kind with models gets one of them, the camouflage one of the weapon's; a kind without
  // models stays as it is.
  void Randomize();
  void Save();

  void Awake() override;
  void OnEnable() override;
};

class zt_CustomizerManager : public platform::Component {
 public:
  std::string ReturnScene;
  std::vector<platform::Ref<zt_Customizer>> AllCustom;
  platform::Ref<zt_Customizer> CurrentCustomizer;
  platform::Ref<platform::GameObject> Warning;
  bool isSave = false;
  bool Have_Name = false;
  std::string CurrentName;

  void OnSelectAttachment(zt_AttachType kind, int ID);
  void OnSelectCamo(int ID);
  void Randomize();
  void Save();
  void Exit();
  void ForceExit();
  void HideWarning();
  void Active_Custom(const std::string& name);

  void Start() override;
};

// The customiser scene ("Customizer"): one customiser per weapon of the data, under one manager.
void BuildCustomizerScene(platform::Scene& scene);
