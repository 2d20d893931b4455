#pragma once
// Demolition: rounds between attackers, who carry one bomb to a site and plant it, and defenders,
// who kill every attacker or defuse the planted bomb. A round ends when a team has nobody alive,
// when the bomb detonates (the attackers win) or is defused (the defenders win), or when its clock
// runs out with no bomb ticking (nobody wins it); a ticking bomb decides the round whatever the
// clock says.
#include <string>

#include "match/demolition_bomb.h"
#include "match/round_mode.h"
#include "platform/core/component.h"
#include "platform/input/key_code.h"

struct zt_DemolitionUI : zt_RoundModeUI {
  bool inZoneText = false;  // the plant or defuse prompt
  std::string inZoneTextValue;
  bool ProgressUI = false;
  float BarImg = 0.0f;
  bool pickUpIndicationUI = false;
  bool BombCarrierUI = false;
  bool onPlantUI = false;
  std::string onPlantText;

  // Off mobile builds the prompts name the key; on phones they are never shown.
  void ShowPlantGuide(bool show, platform::KeyCode key);
  void ShowDefuseGuide(bool show, platform::KeyCode key);
  bool mobile = true;
};

// A bomb site: the local character inside its radius is in the site.
class zt_DemolitionBombZone : public platform::Component {
 public:
  std::string ZoneName = "A";
  float Radius = 4.0f;
  bool Contains(const platform::Vec3& p) const;
};

class zt_Demolition : public zt_RoundMode {
 public:
  static zt_Demolition* Instance();

  int DetonationTime = 30;
  int plantDuration = 5;
  int defuseDuration = 5;
  Team terroristsTeam = Team::Team2;
  BombAssignMethod bombAssignMethod = BombAssignMethod::PlayerPicked;
  platform::KeyCode plantKey = platform::KeyCode::F;
  zt_VirtualAudioController virtualAudioController;
  bool isLocalInZone = false;
  bool canPlant = false;
  platform::Ref<zt_DemolitionBombZone> plantingZone;
  bool bombInSight = false;
  // Fired whenever the local character enters (true) or leaves (false) a bomb site.
  platform::Multicast<bool> EnterInZone;
  zt_DemolitionUI UI;

  void OnEnterInZone(bool enter, zt_DemolitionBombZone& zone);
  void OnBombInSight(bool inSight);
  // The local player's look and site flags end with its life or its round.
  void ClearLocalFlags();
  Team Defenders() const;
  zt_DemolitionBombZone* FindZone(const std::string& name) const;

  void OnLocalPlayerDeath() override;
  void OnOtherPlayerLeave(const platform::net::Player& otherPlayer) override;

 protected:
  GameMode Mode() const override { return GameMode::DM; }
  zt_RoundModeUI& ui() override { return UI; }
  const zt_RoundModeUI& ui() const override { return UI; }
  std::string FaceName(const platform::net::Player& p) const override { return p.NickName(); }
  void RegisterMessages() override;
  void UnregisterMessages() override;
  void SendStart(int round, const platform::net::IntArray& team1, const platform::net::IntArray& team2) override;
  void SendDeath(int round) override;
  void SendFinish(const zt_RoundRecord& record, int left) override;
  void SendSync(const platform::net::Player& newcomer) override;
  void OnRoundStarted() override;
  void OnRoundFinished(const zt_RoundRecord& record) override;
  bool HoldsTimeOut() const override;
  void OnBound() override;

  friend class zt_DemolitionBomb;
  friend class zt_DemolitionBombManager;

 private:
  zt_NetworkFacade::Handle events_{};
  zt_NetworkFacade::Handle bombEvents_{};
};
