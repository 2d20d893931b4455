/*
 * Keeps a roster of character looks, remembers one choice per team in the device's preferences,
 * and runs two screens over them. An operator is known by its index in AllPlayers, and the team
 * lists hold such indices, so stored choices and purchases meet on the same number. In the lobby a
 * click on a tile goes through SelectThis to SelectOperator, which stores the choice and redraws
 * the team's panel. The in-match picker builds its own cards in OpenSelection and keeps the chosen
 * operator in the component, without writing preferences. Both screens work on copies stamped with
 * a team, because roster entries are read without one.
 */
#include "economy/player_selector.h"

#include <algorithm>
#include <cctype>

#include "account/user_database.h"
#include "economy/asset_cache.h"
#include "match/game_data.h"
#include "match/room_menu.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"

namespace QUOR::PlayerSelector {
namespace {

// Works byte by byte. The lambda takes unsigned char because toupper is undefined for the negative
// values a plain char can hold outside ASCII.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// TeamKey appends these strings to the preference key, so renaming one would cut players off from
// the choice they have stored.
std::string_view TeamEnumName(Team team) {
  switch (team) {
    case Team::Team1: return "Team1";
    case Team::Team2: return "Team2";
    case Team::All: return "All";
    default: return "None";
  }
}

// Without game data the enum name stands in. With it, any team other than Team2 gets the name of
// Team1.
std::string TeamDisplayName(Team team) {
  const zt_GameData* data = zt_GameData::Instance();
  if (!data) return std::string(TeamEnumName(team));
  return team == Team::Team2 ? data->Team2Name : data->Team1Name;
}

platform::PrefsStore& Prefs() { return platform::Device::Current().prefs(); }

}  // namespace

// Needs both ID and team filled in, as GetPlayerList does, since the team picks the stored choice
// that the ID is compared with.
bool zt_PlayerSelectorInfo::isEquipedOne() const {
  const zt_PlayerSelectorData* data = zt_PlayerSelectorData::Instance();
  return data && data->GetTeamOperatorID(team) == ID;
}

// The price is tested first, so a free operator is usable with no database, no account and no
// roster.
bool zt_PlayerSelectorInfo::isOwned() const {
  if (Price < 1) return true;
  const zt_DataBase* db = zt_DataBase::Instance();
  if (!db) return true;
  // A guest has no purchase list: what is priced stays locked, and nothing crashes for it.
  if (!db->LocalUser || !db->LocalUser->ShopData) return false;
  const zt_PlayerSelectorData* data = zt_PlayerSelectorData::Instance();
  // Purchases are recorded by roster index, found here from the name rather than from ID. A name
  // the roster lacks gives -1 and counts as locked.
  const int index = data ? data->GetPlayerID(Name) : -1;
  return index >= 0 && db->LocalUser->ShopData->isItemPurchase(ShopItemType::PlayerSkin, index);
}

zt_PlayerSelectorData* zt_PlayerSelectorData::Instance() { return zt_EconomyAssets::Instance<zt_PlayerSelectorData>(); }

// Team1 gives "quor.operatorsTeam1": the two parts are joined with no separator.
std::string zt_PlayerSelectorData::TeamKey(Team team) { return std::string(OPERATORS_KEY) + std::string(TeamEnumName(team)); }

// The result points into AllPlayers and holds only as long as that vector is unchanged. Callers
// that need a team on the entry copy it first.
const zt_PlayerSelectorInfo* zt_PlayerSelectorData::GetPlayerByIndex(int id) const {
  if (id < 0 || static_cast<std::size_t>(id) >= AllPlayers.size()) return nullptr;
  return &AllPlayers[static_cast<std::size_t>(id)];
}

// Here i is a position in the team's list, not a roster index. With DeltaPlayers {4, 7}, Team1 and
// i = 1 give AllPlayers[7].
const zt_PlayerSelectorInfo* zt_PlayerSelectorData::GetPlayer(Team team, int i) const {
  const std::vector<int>& list = team == Team::Team1 ? DeltaPlayers : team == Team::Team2 ? ReconPlayers : FFAPlayers;
  if (i < 0 || static_cast<std::size_t>(i) >= list.size()) return nullptr;
  return GetPlayerByIndex(list[static_cast<std::size_t>(i)]);
}

std::vector<zt_PlayerSelectorInfo> zt_PlayerSelectorData::GetPlayerList(Team team) const {
  std::vector<zt_PlayerSelectorInfo> out;
  for (int index : team == Team::Team1 ? DeltaPlayers : ReconPlayers)
    if (const zt_PlayerSelectorInfo* info = GetPlayerByIndex(index)) {
      // A copy, because the same operator may stand in more than one team's list and the shared
      // entry cannot carry both teams. The team written here later decides which key
      // SetTeamOperator stores under.
      zt_PlayerSelectorInfo copy = *info;
      copy.ID = index;
      copy.team = team;
      out.push_back(std::move(copy));
    }
  return out;
}

// An exact, case-sensitive search from the front. If two operators share a name, the first one's
// index is returned, so isOwned would look up both under that index.
int zt_PlayerSelectorData::GetPlayerID(std::string_view name) const {
  for (std::size_t i = 0; i < AllPlayers.size(); ++i)
    if (AllPlayers[i].Name == name) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> zt_PlayerSelectorData::AllPlayerStringList() const {
  std::vector<std::string> names;
  for (const auto& p : AllPlayers) names.push_back(p.Name);
  return names;
}

// Nothing is written back when a fallback is used, so a stored choice that is not owned now counts
// again once it is. With 5 operators, a stored 9 becomes 0; if operator 0 is priced and not owned,
// the search moves on to the team's list.
int zt_PlayerSelectorData::GetTeamOperatorID(Team team) const {
  int stored = Prefs().GetInt(TeamKey(team), 0);
  // A number that names no operator (edited by hand, written for a longer list) reads as 0.
  if (!GetPlayerByIndex(stored)) stored = 0;
  // The pointer is still null here when the roster is empty, since even index 0 then names
  // nothing.
  if (const zt_PlayerSelectorInfo* info = GetPlayerByIndex(stored); info && info->isOwned()) return stored;
  for (const zt_PlayerSelectorInfo& info : GetPlayerList(team))
    if (info.isOwned()) return info.ID;
  // This 0 is not a promise of a usable operator: it may be locked or, with an empty roster, not
  // exist. Callers therefore pass it through GetPlayerByIndex and check for null.
  return 0;
}

// Const because it changes the preferences and not the roster. Ownership is checked before the
// write, so a refusal leaves the earlier choice stored.
bool zt_PlayerSelectorData::SetTeamOperator(int id, Team team) const {
  const zt_PlayerSelectorInfo* info = GetPlayerByIndex(id);
  if (!info || !info->isOwned()) return false;
  Prefs().SetInt(TeamKey(team), id);
  return true;
}

// Any stored number other than that of Team2 reads as Team1, so callers get one of the two sides
// even from a damaged value.
Team zt_PlayerSelectorData::GetFavoriteTeam() const {
  const int stored = Prefs().GetInt(FAV_TEAM_KEY, static_cast<int>(Team::Team1));
  return stored == static_cast<int>(Team::Team2) ? Team::Team2 : Team::Team1;
}

void zt_PlayerSelectorData::SetFavoriteTeam(Team team) const { Prefs().SetInt(FAV_TEAM_KEY, static_cast<int>(team)); }

const zt_PlayerSelectorInfo* zt_PlayerSelectorData::GetSelectedPlayerFromTeam(Team team) const {
  // None and All have no choice of their own, so the favourite side replaces them before the key
  // is built.
  if (team == Team::None || team == Team::All) team = GetFavoriteTeam();
  return GetPlayerByIndex(GetTeamOperatorID(team));
}

// AllPlayers has to be read before the team lists, because their indices are checked against its
// size.
void zt_PlayerSelectorData::ReadSettings(platform::SettingsReader& r, zt_PlayerSelectorData& d) {
  r.List("AllPlayers", d.AllPlayers, [](platform::SettingsReader& row, zt_PlayerSelectorInfo& info) {
    row.Required("Name", info.Name);
    row.Optional("Price", info.Price);
    row.Optional("Preview", info.Preview);
    row.Optional("CharacterTemplate", info.CharacterTemplate);
    if (info.Price < 0) row.Fail("Price", "must not be negative");
  });
  // The position in the settings becomes the identity. Reordering or removing rows changes which
  // operator a stored choice or a purchase refers to, while adding rows at the end does not.
  for (std::size_t i = 0; i < d.AllPlayers.size(); ++i) d.AllPlayers[i].ID = static_cast<int>(i);
  // Reads one team's list and reports each index outside the roster: with 5 operators, 0 to 4 pass
  // and 5 is reported. A list that is absent stays empty.
  auto readList = [&](const char* key, std::vector<int>& list) {
    r.Optional(key, list);
    for (int index : list)
      if (index < 0 || static_cast<std::size_t>(index) >= d.AllPlayers.size())
        r.Fail(key, std::to_string(index) + " is not an index of AllPlayers");
  };
  readList("DeltaPlayers", d.DeltaPlayers);
  readList("ReconPlayers", d.ReconPlayers);
  readList("FFAPlayers", d.FFAPlayers);
}

// ---- the lobby screen ---------------------------------------------------------------------------

void zt_PSTeamUI::SetUp(const zt_PlayerSelectorInfo& info, Team team) {
  UITeam = team;
  if (auto* t = TeamNameText.get()) t->SetText(Upper(TeamDisplayName(team)));
  if (auto* t = OperatorNameText.get()) t->SetText(Upper(info.Name));
  PreviewImage = info.Preview;
  const zt_PlayerSelectorData* data = zt_PlayerSelectorData::Instance();
  // Exactly one of the two marks is shown: the badge on the favourite side, the button on the
  // other. With no data neither side counts as the favourite, so the button appears.
  const bool favourite = data && data->GetFavoriteTeam() == team;
  if (auto* o = FavButton.get()) o->SetActive(!favourite);
  if (auto* o = FavUI.get()) o->SetActive(favourite);
}

// Expects info with ID and team set, and BlockedUI and SelectedUI already assigned, because the
// marks are switched here and not looked at again when the widgets arrive later.
void zt_PSOperatorUI::SetUp(const zt_PlayerSelectorInfo& info, zt_PlayerSelectorLobby& manager) {
  Info = info;
  Manager = platform::Ref<zt_PlayerSelectorLobby>(manager);
  PreviewImage = info.Preview;
  const zt_PlayerSelectorData* data = zt_PlayerSelectorData::Instance();
  if (auto* o = SelectedUI.get()) o->SetActive(data && data->GetTeamOperatorID(info.team) == info.ID);
  if (auto* o = BlockedUI.get()) o->SetActive(!info.isOwned());
}

void zt_PSOperatorUI::OnOver() {
  if (auto* m = Manager.get()) m->OnShowUpOp(Info);
}

// Undoes the hover: the header returns to the operator the lobby holds for this team, which is the
// newly chosen one if the tile was clicked meanwhile.
void zt_PSOperatorUI::OnExit() {
  if (auto* m = Manager.get()) m->ShowUpSelectedOne(Info.team);
}

// The lobby stores the choice first. If it refuses, the function returns before any mark has
// moved.
void zt_PSOperatorUI::SelectThis() {
  zt_PlayerSelectorLobby* manager = Manager.get();
  if (!manager || !manager->SelectOperator(Info)) return;
  // This clears the mark on all tiles, this one included, so its own mark must be set afterwards.
  for (auto& entry : manager->cacheOperatorsUI)
    if (auto* e = entry.get(); e && e->SelectedUI) e->SelectedUI->SetActive(false);
  if (auto* o = SelectedUI.get()) o->SetActive(true);
}

void zt_PlayerSelectorLobby::OnEnable() { InitialSetUp(); }

void zt_PlayerSelectorLobby::InitialSetUp() {
  const zt_PlayerSelectorData* data = zt_PlayerSelectorData::Instance();
  if (!data) return;
  // Starts from a blank info, so an empty roster gives an empty name instead of a leftover one.
  // The team is set by hand because the roster entry has none.
  auto current = [&](Team team) {
    zt_PlayerSelectorInfo info;
    if (const zt_PlayerSelectorInfo* p = data->GetPlayerByIndex(data->GetTeamOperatorID(team))) info = *p;
    info.team = team;
    return info;
  };
  Team1PlayerInfo = current(Team::Team1);
  Team2PlayerInfo = current(Team::Team2);
  // Slot 0 is Team1 and slot 1 is Team2, the same order that SelectOperator and
  // BuildPlayerSelectorLobby use.
  if (auto* ui = TeamsUI[0].get()) ui->SetUp(Team1PlayerInfo, Team::Team1);
  if (auto* ui = TeamsUI[1].get()) ui->SetUp(Team2PlayerInfo, Team::Team2);
}

// Any number other than that of Team2 opens the list of Team1. Window is 1 for the operator list
// and 0 for the main view.
void zt_PlayerSelectorLobby::ShowUpOperators(int teamID) {
  Window = 1;
  ShowOperators(teamID == static_cast<int>(Team::Team2) ? Team::Team2 : Team::Team1);
}

void zt_PlayerSelectorLobby::ShowMain() { Window = 0; }

void zt_PlayerSelectorLobby::ShowOperators(Team team) {
  platform::Scene& scene = device().scene();
  // The old tiles go first, and the list is emptied before the data check, so an early return
  // leaves no references to destroyed tiles.
  for (auto& entry : cacheOperatorsUI)
    if (auto* e = entry.get()) scene.Destroy(e->gameObject());
  cacheOperatorsUI.clear();
  const zt_PlayerSelectorData* data = zt_PlayerSelectorData::Instance();
  if (!data) return;
  platform::GameObject* panel = OperatorsListPanel.get();
  for (const zt_PlayerSelectorInfo& info : data->GetPlayerList(team)) {
    platform::GameObject& o = scene.CreateObject("Operator_" + info.Name, panel ? &panel->transform() : nullptr);
    auto& entry = o.AddComponent<zt_PSOperatorUI>();
    entry.BlockedUI = platform::Ref<platform::GameObject>(scene.CreateObject("BlockedUI", &o.transform()));
    entry.SelectedUI = platform::Ref<platform::GameObject>(scene.CreateObject("SelectedUI", &o.transform()));
    // The handler keeps a Ref and checks it at the click, since a rebuild destroys the tiles. A
    // plain reference to entry could outlive its component.
    o.AddComponent<platform::ui::Button>().onClick.Add([ref = platform::Ref<zt_PSOperatorUI>(entry)] {
      if (auto* e = ref.get()) e->SelectThis();
    });
    // Comes after the two marks are assigned, because SetUp switches them on or off.
    entry.SetUp(info, *this);
    cacheOperatorsUI.emplace_back(entry);
  }
  ShowUpSelectedOne(team);
}

bool zt_PlayerSelectorLobby::SelectOperator(const zt_PlayerSelectorInfo& info) {
  const zt_PlayerSelectorData* data = zt_PlayerSelectorData::Instance();
  // SetTeamOperator does the ownership check and the write in one step, so nothing on the screen
  // changes for a choice that was not stored.
  if (!data || !data->SetTeamOperator(info.ID, info.team)) {
    device().log().Warning("The operator " + info.Name + " is locked.");
    return false;
  }
  // Once stored, the choice goes to the header, the team's panel and the cached info. Without the
  // last, leaving the tile would bring the previous operator back into the header.
  OnShowUpOp(info);
  const std::size_t panel = info.team == Team::Team2 ? 1 : 0;
  if (auto* ui = TeamsUI[panel].get()) ui->SetUp(info, info.team);
  (info.team == Team::Team2 ? Team2PlayerInfo : Team1PlayerInfo) = info;
  return true;
}

// Shared by hovering, choosing and opening the list. It changes what the header shows and stores
// nothing.
void zt_PlayerSelectorLobby::OnShowUpOp(const zt_PlayerSelectorInfo& info) {
  if (auto* t = TeamNameSelectorText.get()) t->SetText(Upper(TeamDisplayName(info.team)));
  if (auto* t = OperatorSelectorText.get()) t->SetText(Upper(info.Name));
  OperatorSelectorImg = info.Preview;
}

void zt_PlayerSelectorLobby::ShowUpSelectedOne(Team team) { OnShowUpOp(team == Team::Team2 ? Team2PlayerInfo : Team1PlayerInfo); }

void zt_PlayerSelectorLobby::SetTeamFav(int teamID) {
  const zt_PlayerSelectorData* data = zt_PlayerSelectorData::Instance();
  if (!data) return;
  // Written before the panels are redrawn, because their SetUp reads the favourite back. Both are
  // redrawn, as the mark leaves one side when it reaches the other.
  data->SetFavoriteTeam(teamID == static_cast<int>(Team::Team2) ? Team::Team2 : Team::Team1);
  if (auto* ui = TeamsUI[0].get()) ui->SetUp(Team1PlayerInfo, Team::Team1);
  if (auto* ui = TeamsUI[1].get()) ui->SetUp(Team2PlayerInfo, Team::Team2);
}

void zt_PlayerSelectorUI::SetUp(const zt_PlayerSelectorInfo& info) {
  Info = info;
  if (auto* t = PlayerNameText.get()) t->SetText("<b>NAME:</b> " + Upper(info.Name));
  // The lock is drawn once, when the card is built; Choose asks about ownership again at the
  // click.
  if (auto* o = LockedUI.get()) o->SetActive(!info.isOwned());
}

void BuildPlayerSelectorLobby(platform::Scene& scene) {
  platform::GameObject& root = scene.CreateObject("PlayerSelector");
  // Kept inactive while it is assembled. OnEnable fills the team panels through TeamsUI, so it
  // must not run before they are wired; activating the root at the end lets it run with everything
  // in place.
  root.SetActive(false);
  auto& lobby = root.AddComponent<zt_PlayerSelectorLobby>();
  for (std::size_t i = 0; i < 2; ++i) {
    platform::GameObject& panel = scene.CreateObject(i == 0 ? "Team1Panel" : "Team2Panel", &root.transform());
    auto& ui = panel.AddComponent<zt_PSTeamUI>();
    ui.TeamNameText = platform::Ref<platform::ui::Text>(scene.CreateObject("TeamNameText", &panel.transform()).AddComponent<platform::ui::Text>());
    ui.OperatorNameText =
        platform::Ref<platform::ui::Text>(scene.CreateObject("OperatorNameText", &panel.transform()).AddComponent<platform::ui::Text>());
    ui.FavUI = platform::Ref<platform::GameObject>(scene.CreateObject("FavUI", &panel.transform()));
    ui.FavButton = platform::Ref<platform::GameObject>(scene.CreateObject("FavButton", &panel.transform()));
    lobby.TeamsUI[i] = platform::Ref<zt_PSTeamUI>(ui);
  }
  lobby.OperatorsListPanel = platform::Ref<platform::GameObject>(scene.CreateObject("OperatorsListPanel", &root.transform()));
  lobby.TeamNameSelectorText =
      platform::Ref<platform::ui::Text>(scene.CreateObject("TeamNameSelectorText", &root.transform()).AddComponent<platform::ui::Text>());
  lobby.OperatorSelectorText =
      platform::Ref<platform::ui::Text>(scene.CreateObject("OperatorSelectorText", &root.transform()).AddComponent<platform::ui::Text>());
  root.SetActive(true);
}

}  // namespace QUOR::PlayerSelector

// ---- the in-match picker ------------------------------------------------------------------------

zt_PlayerSelector* zt_PlayerSelector::Instance() {
  return platform::Device::Current().scene().FindObjectOfType<zt_PlayerSelector>(true);
}

void zt_PlayerSelector::OpenSelection(Team team) {
  using QUOR::PlayerSelector::zt_PlayerSelectorData;
  using QUOR::PlayerSelector::zt_PlayerSelectorUI;
  platform::Scene& scene = device().scene();
  for (auto& card : cards)
    if (auto* c = card.get()) scene.Destroy(c->gameObject());
  cards.clear();
  const zt_PlayerSelectorData* data = zt_PlayerSelectorData::Instance();
  if (!data) return;
  // Takes the list directly instead of through GetPlayerList, which knows only the two sides. Any
  // other team gets FFAPlayers.
  const std::vector<int>& list = team == Team::Team1 ? data->DeltaPlayers : team == Team::Team2 ? data->ReconPlayers : data->FFAPlayers;
  platform::GameObject* panel = ListPanel.get();
  for (int index : list) {
    const auto* info = data->GetPlayerByIndex(index);
    if (!info) continue;
    auto copy = *info;
    copy.ID = index;
    copy.team = team;
    platform::GameObject& o = scene.CreateObject("Card_" + copy.Name, panel ? &panel->transform() : nullptr);
    auto& card = o.AddComponent<zt_PlayerSelectorUI>();
    card.PlayerNameText = platform::Ref<platform::ui::Text>(scene.CreateObject("PlayerNameText", &o.transform()).AddComponent<platform::ui::Text>());
    card.LockedUI = platform::Ref<platform::GameObject>(scene.CreateObject("LockedUI", &o.transform()));
    // Both the picker and the card are held as Refs, as either may be gone when the click arrives.
    o.AddComponent<platform::ui::Button>().onClick.Add([self = platform::Ref<zt_PlayerSelector>(*this), ref = platform::Ref<zt_PlayerSelectorUI>(card)] {
      if (auto* picker = self.get())
        if (auto* c = ref.get()) picker->Choose(*c);
    });
    card.SetUp(copy);
    cards.emplace_back(card);
  }
  isChangeOfTeam = false;
  // Shown after the cards exist. Without data the function has already returned and the content
  // stays as it was.
  if (auto* c = ContentUI.get()) c->SetActive(true);
}

bool zt_PlayerSelector::Choose(QUOR::PlayerSelector::zt_PlayerSelectorUI& card) {
  // Asked again at the click, so an operator bought after the cards were built can be chosen.
  if (!card.Info.isOwned()) {
    device().log().Warning("The operator " + card.Info.Name + " is locked.");
    return false;
  }
  // Copied before the cards are destroyed: the chosen card is normally one of them, and its Info
  // would go with it.
  const auto info = card.Info;
  for (auto& other : cards)
    if (auto* c = other.get()) device().scene().Destroy(c->gameObject());
  cards.clear();
  SelectPlayer(info);
  return true;
}

// Ownership is checked in Choose, not here. The choice stays in this component, so the operator
// stored in the lobby is untouched.
void zt_PlayerSelector::SelectPlayer(const QUOR::PlayerSelector::zt_PlayerSelectorInfo& info) {
  Info = info;
  if (auto* c = ContentUI.get()) c->SetActive(false);
  if (zt_RoomMenu* menu = zt_RoomMenu::Instance()) menu->isPlaying = true;
  isSelected = true;
}

// Only hides the picker. The team plays no part, and Info keeps the chosen operator.
void zt_PlayerSelector::SpawnSelected(Team) {
  if (auto* c = ContentUI.get()) c->SetActive(false);
}
