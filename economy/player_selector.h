#pragma once
// Operators: the character look a player picks for each team in the lobby (stored on the device)
// and the in-match picker's cards. A priced operator is locked until the account owns it (a
// PlayerSkin purchase with the operator's index); a locked one cannot be chosen, and a stored
// choice that is not owned, or not in the list at all, reads as a free one.
#include <string>
#include <string_view>
#include <vector>

#include "match/match_enums.h"
#include "platform/core/component.h"
#include "platform/core/object_ref.h"
#include "platform/core/settings_reader.h"
#include "platform/ui/widgets.h"

namespace QUOR::PlayerSelector {

struct zt_PlayerSelectorInfo {
  std::string Name;
  int Price = 0;
  std::string Preview;
  std::string CharacterTemplate;
  int ID = 0;
  Team team = Team::None;
  bool isEquipedOne() const;
  // Free, or owned by the signed-in account; with no user-data service nothing is locked.
  bool isOwned() const;
};

class zt_PlayerSelectorData {
 public:
  static constexpr std::string_view kResourceType = "PlayerSelector";
  static constexpr const char* kResourceName = "PlayerSelector";
  static constexpr std::string_view OPERATORS_KEY = "quor.operators";
  static constexpr std::string_view FAV_TEAM_KEY = "quor.operators.favteam";

  std::vector<zt_PlayerSelectorInfo> AllPlayers;
  std::vector<int> DeltaPlayers, ReconPlayers, FFAPlayers;

  static zt_PlayerSelectorData* Instance();

  // Null when the index is outside the list.
  const zt_PlayerSelectorInfo* GetPlayer(Team team, int i) const;
  const zt_PlayerSelectorInfo* GetPlayerByIndex(int id) const;
  std::vector<zt_PlayerSelectorInfo> GetPlayerList(Team team) const;
  int GetPlayerID(std::string_view name) const;
  std::vector<std::string> AllPlayerStringList() const;
  // The stored choice of the team (0 when it names no operator) when the account may use it;
  // otherwise the first free (or owned) operator of the team's list, and 0 when there is none.
  int GetTeamOperatorID(Team team) const;
  // False, with nothing stored, for an operator outside the list or one the account does not own.
  bool SetTeamOperator(int id, Team team) const;
  Team GetFavoriteTeam() const;
  void SetFavoriteTeam(Team team) const;
  const zt_PlayerSelectorInfo* GetSelectedPlayerFromTeam(Team team) const;

  static std::string TeamKey(Team team);
  static void ReadSettings(platform::SettingsReader& reader, zt_PlayerSelectorData& data);
};

class zt_PlayerSelectorLobby;

class zt_PSTeamUI : public platform::Component {
 public:
  platform::Ref<platform::ui::Text> TeamNameText, OperatorNameText;
  platform::Ref<platform::GameObject> FavUI, FavButton;
  Team UITeam = Team::Team1;
  std::string PreviewImage;
  void SetUp(const zt_PlayerSelectorInfo& info, Team team);
};

class zt_PSOperatorUI : public platform::Component {
 public:
  platform::Ref<platform::GameObject> BlockedUI, SelectedUI;
  platform::Ref<zt_PlayerSelectorLobby> Manager;
  zt_PlayerSelectorInfo Info;
  std::string PreviewImage;
  void SetUp(const zt_PlayerSelectorInfo& info, zt_PlayerSelectorLobby& manager);
  void OnOver();
  void OnExit();
  void SelectThis();
};

class zt_PlayerSelectorLobby : public platform::Component {
 public:
  std::array<platform::Ref<zt_PSTeamUI>, 2> TeamsUI{};
  platform::Ref<platform::GameObject> OperatorsListPanel;
  platform::Ref<platform::ui::Text> TeamNameSelectorText, OperatorSelectorText;
  std::string OperatorSelectorImg;
  std::vector<platform::Ref<zt_PSOperatorUI>> cacheOperatorsUI;
  zt_PlayerSelectorInfo Team1PlayerInfo, Team2PlayerInfo;
  int Window = 0;

  void OnEnable() override;
  void InitialSetUp();
  void ShowUpOperators(int teamID);
  void ShowMain();
  // False when the operator may not be chosen (locked, unknown).
  bool SelectOperator(const zt_PlayerSelectorInfo& info);
  void OnShowUpOp(const zt_PlayerSelectorInfo& info);
  void ShowUpSelectedOne(Team team);
  void SetTeamFav(int teamID);

 private:
  void ShowOperators(Team team);
};

// One card of the in-match picker.
class zt_PlayerSelectorUI : public platform::Component {
 public:
  platform::Ref<platform::ui::Text> PlayerNameText;
  platform::Ref<platform::GameObject> LockedUI;
  zt_PlayerSelectorInfo Info;
  void SetUp(const zt_PlayerSelectorInfo& info);
};

}  // namespace QUOR::PlayerSelector

// The in-match picker: the cards of one team's operators; choosing an unlocked one makes it the
// player's operator for this match.
class zt_PlayerSelector : public platform::Component {
 public:
  platform::Ref<platform::GameObject> ContentUI, ListPanel;
  QUOR::PlayerSelector::zt_PlayerSelectorInfo Info;
  bool isSelected = false;
  bool isChangeOfTeam = false;
  std::vector<platform::Ref<QUOR::PlayerSelector::zt_PlayerSelectorUI>> cards;

  static zt_PlayerSelector* Instance();
  void OpenSelection(Team team);
  // False, with every card left in place, for a locked operator.
  bool Choose(QUOR::PlayerSelector::zt_PlayerSelectorUI& card);
  void SelectPlayer(const QUOR::PlayerSelector::zt_PlayerSelectorInfo& info);
  void SpawnSelected(Team team);
};

namespace QUOR::PlayerSelector {

// Builds the lobby's operator screen under a root "PlayerSelector".
void BuildPlayerSelectorLobby(platform::Scene& scene);

}  // namespace QUOR::PlayerSelector
