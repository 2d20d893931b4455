#pragma once
// The weapon customiser: one attachment of each kind (suppressor, sight, foregrip, magazine) and a
// camouflage per weapon, chosen on the device ("cmz.att.<weapon>"), applied to the player's
// first-person gun when it first shows and told to the others ("SyncCustomizer"), again to each
// newcomer. The kinds, models and camouflages of each weapon are designer data ("CustomizerData").
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"
#include "platform/core/settings_reader.h"

class zt_Gun;
struct zt_SyncCustomizerMessage;
namespace platform {
struct RpcInfo;
}

enum class zt_AttachType : int { Suppressers = 0, Sights = 1, Foregrips = 2, Magazine = 3, Camo = 4 };
using zt_AttachmentChoice = std::array<int, 5>;

struct AttachInfo {
  std::string Name;
  int ID = 0;
  std::string Description;
  // What the attachment does to the gun it is mounted on (zt_AttachmentGunModifier).
  bool OverrideAimPosition = false;
  bool disableScope = false;
  platform::Vec3 AimPosition{0.f};
  bool OverrdieFireSound = false;
  std::string FireSound;
  bool AddBullets = false;
  int ExtraBullets = 0;
};

struct CamoInfo {
  std::string Name;
  int ID = 0;
  std::string Camo;  // the material
  std::string Preview;
  std::string Description;
};

struct ListCustomizer {
  std::vector<AttachInfo> Suppressers, Sights, Foregrips, Magazines;
  const std::vector<AttachInfo>& Of(int kind) const;
};

struct CustomizerInfo {
  std::string WeaponName;
  int GunID = 0;
  std::vector<CamoInfo> Camos;
  ListCustomizer Attachments;
};

class zt_CustomizerData {
 public:
  static constexpr std::string_view kResourceType = "CustomizerData";
  static constexpr const char* kResourceName = "CustomizerData";
  static constexpr std::string_view CustomizerWeaponKey = "cmz.cweapon";

  std::vector<CustomizerInfo> Weapons;
  int OpenedWeapon = 0;

  static zt_CustomizerData* Instance();

  const CustomizerInfo* GetWeapon(std::string_view name) const;
  const CustomizerInfo* GetWeaponByGunID(int gunID) const;
  int GetCustomizerID(int gunID) const;
  std::vector<std::string> GetWeaponStringArray() const;
  static std::string GetWeaponKey(std::string_view name);
  zt_AttachmentChoice LoadAttachmentsForWeapon(std::string_view name) const;
  void SaveAttachmentsForWeapon(std::string_view name, const zt_AttachmentChoice& ids) const;

  // Five numbers; a missing or non-numeric piece reads as 0, pieces after the fifth are ignored.
  static zt_AttachmentChoice DecompileLine(std::string_view line);
  static std::string CompileArray(const zt_AttachmentChoice& ids);
  // `wanted` where the weapon has such a model or camouflage; `current`'s value elsewhere, so a
  // number out of range changes nothing.
  static zt_AttachmentChoice Within(const CustomizerInfo& weapon, const zt_AttachmentChoice& wanted,
                                    const zt_AttachmentChoice& current);

  static void ReadSettings(platform::SettingsReader& reader, zt_CustomizerData& data);
};

// On an attachment's model: what it changes on its gun while it is mounted.
class zt_AttachmentGunModifier : public platform::Component {
 public:
  AttachInfo Info;
  platform::Ref<zt_Gun> m_Gun;
  void OnEnable() override;
};

// The attachment models of one gun: for each kind, the models in ID order (a model's ID is its
// position); and the gun's camouflage slot.
struct CustomizerAttachments {
  std::array<std::vector<platform::Ref<platform::GameObject>>, 4> Models;
  void Apply(const zt_AttachmentChoice& ids);
};

struct CustomizerCamoRender {
  int MaterialID = 0;
  std::vector<std::string> Materials;  // the renderer's material list
  // The material put in; none when the weapon has no camouflage of that ID.
  std::optional<std::string> ApplyCamo(const CustomizerInfo& weapon, int camoID);
};

// On a gun of a character: the owner's first-person gun applies the stored choice when it first
// shows and tells the others; every copy applies what the owner tells it.
class zt_CustomizerWeapon : public platform::Component {
 public:
  int WeaponID = 0;
  std::string WeaponName;
  bool ApplyOnStart = true;
  bool isFPWeapon = true;
  CustomizerAttachments Attachments;
  CustomizerCamoRender CamoRender;
  zt_AttachmentChoice AttachmentsIds{};
  bool isSync = false;
  platform::Ref<zt_Gun> Gun;

  void LoadAttachments();
  void ApplyAttachments();
  void ApplyAttachments(const zt_AttachmentChoice& ids);
  void ApplyAttachments(std::string_view line);

  void OnEnable() override;
  void OnDestroy() override;

 private:
  void Announce();
  platform::Subscription enteredSub_;
};

// On a character's root: receives "SyncCustomizer" for the character's guns.
class zt_CustomizerSync : public platform::Component {
 public:
  // Listens from the moment the character is made: a gun's announcement can reach a copy in the
  // frame it is made, before it starts.
  void Awake() override;
  // The choice applied to that gun; false when the call was turned down.
  bool SyncCustomizer(const zt_SyncCustomizerMessage& message, const platform::RpcInfo& info);
};

// Gives the character's guns their customiser parts (models from the customiser data) and the
// character its receiver. Guns of weapons the data does not list are left alone.
void zt_AddCustomizerToCharacter(platform::GameObject& character);
