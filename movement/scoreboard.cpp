/*
 * Keeps one list of rows for players and bots and derives the visible panels from it.
 * UpdateScoreboard reconciles the rows with the room's players, has UpdateBotScoreboard do the
 * same for the bots, then calls SortScoreboard. It runs from network callbacks, from a repeating
 * timer and when the full menu opens. The panels hold pointers into rows_, so whatever adds or
 * erases a row has to be followed by SortScoreboard before a panel is read. Subscriptions and the
 * timer start in OnEnable and end in OnDisable.
 */
#include "movement/scoreboard.h"

#include <algorithm>

#include "account/level_manager.h"
#include "bots/ai_manager.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_texts.h"
#include "match/network_facade.h"
#include "match/ui_references.h"
#include "match/network_callbacks.h"
#include "match/room_menu.h"
#include "platform/input/input.h"
#include "match/text_case.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"
#include "platform/text/format_text.h"

namespace {
struct ScoreboardState {
  platform::Ref<zt_UIScoreboard> instance;
};

// Gives nullopt both for a missing key and for a value that is not an integer, so a caller can
// tell "not set" from a real 0.
std::optional<int> IntProperty(const platform::net::Player& p, const char* key) {
  const auto* value = p.CustomProperties().Find(key);
  if (!value || !value->IsInt()) return std::nullopt;
  return value->AsInt();
}
}  // namespace

zt_UIScoreboard* zt_UIScoreboard::Instance() {
  auto& state = platform::Device::Current().State<ScoreboardState>();
  // The scene is searched only while the reference is empty; Awake normally fills it. The search
  // may find nothing, so callers have to check for null.
  if (!state.instance) state.instance = platform::Ref<zt_UIScoreboard>(platform::Device::Current().scene().FindObjectOfType<zt_UIScoreboard>(true));
  return state.instance.get();
}

void zt_UIScoreboard::Awake() {
  zt_NetworkHelper::Awake();
  device().State<ScoreboardState>().instance = platform::Ref<zt_UIScoreboard>(this);
  GetRoomInfo();
}

void zt_UIScoreboard::OnEnable() {
  zt_NetworkHelper::OnEnable();
  Subscribe();
  GetRoomInfo();
  StartRepeating();
}

void zt_UIScoreboard::OnDisable() {
  zt_NetworkHelper::OnDisable();
  Unsubscribe();
  CancelInvoke("UpdateScoreboard");
}

void zt_UIScoreboard::OnDestroy() {
  zt_NetworkHelper::OnDestroy();
  // The subscribed_ flag makes this second call harmless after OnDisable. The handlers capture
  // this, so none may outlive the board.
  Unsubscribe();
}

void zt_UIScoreboard::OnUpdate() {
  const zt_RoomMenu* menu = zt_RoomMenu::Instance();
  if (isOnlyMenuActive() || (menu && menu->isFinish)) return;
  const platform::Input& input = platform::Input::Current();
  // Both key edges flip the state, which gives hold-to-show: from Hidde the press moves to
  // Scoreboard, and the release finds Scoreboard active and moves back to Hidde.
  if (input.GetKeyDown(ScoreboardKey) || input.GetKeyUp(ScoreboardKey)) ShowScoreboard(!isScoreboardActive());
}

void zt_UIScoreboard::Subscribe() {
  // A second call would overwrite the stored subscriptions and leave the first handlers with no
  // way to be removed.
  if (subscribed_) return;
  subscribed_ = true;
  auto& callbacks = zt_NetworkCallbacks::Instance();
  playerProps_ = callbacks.onPlayerPropertiesUpdate.Add([this](const Player&, const platform::net::Table&) { UpdateScoreboard(); });
  roomProps_ = callbacks.onRoomPropertiesUpdate.Add([this](const platform::net::Table&) { UpdateScoreboard(); });
  left_ = callbacks.onPlayerLeftRoom.Add([this](const Player& p) {
    std::erase_if(rows_, [&](const zt_PlayerScoreboardUI& row) { return !row.isBot() && row.ActorNumber == p.ActorNumber(); });
    SortScoreboard();
  });
  // The new master's board shows the kick buttons at once; the old master's loses them.
  master_ = callbacks.onMasterClientSwitched.Add([this](const Player&) { UpdateScoreboard(); });
  if (auto* ui = zt_UIReferences::Instance()) {
    // Remembers which interface object was subscribed to, so Unsubscribe removes the handler from
    // that same object, and only if it still exists.
    menuUi_ = platform::Ref<zt_UIReferences>(ui);
    menu_ = ui->onShowMenu.Add([this](bool active) { ShowMenu(active); });
  }
}

void zt_UIScoreboard::Unsubscribe() {
  if (!subscribed_) return;
  subscribed_ = false;
  auto& callbacks = zt_NetworkCallbacks::Instance();
  callbacks.onPlayerPropertiesUpdate.Remove(playerProps_);
  callbacks.onRoomPropertiesUpdate.Remove(roomProps_);
  callbacks.onPlayerLeftRoom.Remove(left_);
  callbacks.onMasterClientSwitched.Remove(master_);
  if (menuUi_) menuUi_->onShowMenu.Remove(menu_);
  menuUi_ = {};
}

void zt_UIScoreboard::StartRepeating() {
  // Cancelling first keeps a single timer running however often this is called, as when the board
  // is shown while OnEnable's timer is still active.
  CancelInvoke("UpdateScoreboard");
  InvokeRepeating("UpdateScoreboard", [this] { UpdateScoreboard(); }, 1.0, 1.0);
}

bool zt_UIScoreboard::OneTeam() {
  const GameMode mode = GetGameModeUpdated();
  return mode == GameMode::FFA || mode == GameMode::GR;
}

void zt_UIScoreboard::InitPlayer(zt_PlayerScoreboardUI& row, const Player& player) {
  const platform::net::NetworkClient* c = client();
  const zt_GameData* data = zt_GameData::Instance();
  row.ActorNumber = player.ActorNumber();
  // UpdateScoreboard later compares this stored team with the player's current one to notice a
  // change of team.
  row.InitTeam = zt_Extensions::GetPlayerTeam(player);
  const bool local = c && player.ActorNumber() == c->LocalActorNumber();
  row.BackgroundAlpha = local ? 0.35f : 1.0f;
  row.NameText = zt_Extensions::NickNameAndRole(player);
  // Asked afresh on every refresh: the master may have changed since the row was made.
  row.KickButton = data && data->MasterCanKickPlayers && c && c->LocalPlayer().IsMasterClient() && !local;
  row.score_ = zt_Extensions::GetPlayerScore(player);
  // Until the player has an integer "Kills" property, the number texts and the level stay as they
  // were. The team, name, kick button and sorting score above are already set by then.
  if (!IntProperty(player, "Kills")) return;
  row.KillsText = std::to_string(zt_Extensions::GetKills(player));
  row.DeathsText = std::to_string(zt_Extensions::GetDeaths(player));
  row.ScoreText = std::to_string(row.score_);
  if (const zt_LevelManager* levels = zt_LevelManager::Instance())
    if (const LevelInfo* level = levels->GetPlayerLevelInfo(player)) {
      row.LevelIcon = level->Icon;
      // Subtracting the start of the table from the entry's address gives its index, so a pointer
      // to the third level yields 2. This holds only while GetPlayerLevelInfo returns an element
      // of Levels itself.
      row.LevelIndex = static_cast<int>(level - levels->Levels.data());
    }
}

void zt_UIScoreboard::InitBot(zt_PlayerScoreboardUI& row, const BotsStats& bot) {
  // A filled BotName is what makes isBot true, and it is also the key by which later passes find
  // this row again.
  row.BotName = bot.Name;
  row.NameText = bot.Name;
  row.KillsText = std::to_string(bot.Kills);
  row.DeathsText = std::to_string(bot.Deaths);
  row.ScoreText = std::to_string(bot.Score);
  row.score_ = bot.Score;
  row.InitTeam = bot.Team;
  row.KickButton = false;
}

// Brings the rows in line with the room in one pass; outside a room it returns early and the old
// rows stay. Sorting comes last because the insertions and erasures before it invalidate the
// panels' pointers.
void zt_UIScoreboard::UpdateScoreboard() {
  const platform::net::NetworkClient* c = client();
  if (!c || !c->InRoom()) return;
  // Counted afresh on each pass; otherwise the same watchers would be added again at every
  // refresh.
  spectators = 0;
  for (const Player& player : c->PlayerList()) {
    auto it = std::find_if(rows_.begin(), rows_.end(), [&](const zt_PlayerScoreboardUI& r) { return !r.isBot() && r.ActorNumber == player.ActorNumber(); });
    if (zt_Extensions::GetPlayerTeam(player) == Team::None) {
      // A player who went back to watching leaves the board.
      ++spectators;
      if (it != rows_.end()) rows_.erase(it);
      continue;
    }
    if (it == rows_.end()) {
      zt_PlayerScoreboardUI row;
      // A player who comes back after a change of team gets a new number too, and so stands above
      // equal scores whose rows are older.
      row.creation = created_++;
      InitPlayer(row, player);
      rows_.push_back(std::move(row));
    } else if (zt_Extensions::GetPlayerTeam(player) != it->InitTeam) {
      // A change of team: the row leaves the old panel now and comes back under the new one.
      rows_.erase(it);
    } else {
      InitPlayer(*it, player);
    }
  }
  // Players gone from the room without a notice reaching this board yet.
  std::erase_if(rows_, [&](const zt_PlayerScoreboardUI& r) { return !r.isBot() && !c->GetPlayer(r.ActorNumber).IsValid(); });
  UpdateBotScoreboard();
  SpectatorsCountText = platform::Format(zt_GameTexts::Spectators, spectators);
  SortScoreboard();
}

// Changes rows_ without rebuilding the panels, so a direct caller has to run SortScoreboard
// afterwards, as UpdateScoreboard does.
void zt_UIScoreboard::UpdateBotScoreboard() {
  const zt_AIMananger* bots = zt_AIMananger::Instance();
  if (!bots || !bots->BotsActive) {
    std::erase_if(rows_, [](const zt_PlayerScoreboardUI& r) { return r.isBot(); });
    return;
  }
  // Every pass makes the rows of bots that joined since and drops those of bots that left.
  for (const BotsStats& bot : bots->BotsStatistics) {
    // Bots are matched by name alone, so each needs a distinct name to have a row of its own.
    auto it = std::find_if(rows_.begin(), rows_.end(), [&](const zt_PlayerScoreboardUI& r) { return r.BotName == bot.Name; });
    if (it == rows_.end()) {
      zt_PlayerScoreboardUI row;
      row.creation = created_++;
      InitBot(row, bot);
      rows_.push_back(std::move(row));
    } else {
      InitBot(*it, bot);
    }
  }
  std::erase_if(rows_, [&](const zt_PlayerScoreboardUI& r) {
    return r.isBot() && std::none_of(bots->BotsStatistics.begin(), bots->BotsStatistics.end(), [&](const BotsStats& b) { return b.Name == r.BotName; });
  });
}

// Rebuilds the panels from scratch. In team modes a row belonging to neither Team1 nor Team2 stays
// in rows_ but appears on no panel.
void zt_UIScoreboard::SortScoreboard() {
  for (auto& panel : panels_) panel.clear();
  const bool oneTeam = OneTeam();
  for (const zt_PlayerScoreboardUI& row : rows_) {
    if (oneTeam)
      panels_[0].push_back(&row);
    else if (row.InitTeam == Team::Team1)
      panels_[1].push_back(&row);
    else if (row.InitTeam == Team::Team2)
      panels_[2].push_back(&row);
  }
  for (auto& panel : panels_)
    std::sort(panel.begin(), panel.end(), [](const zt_PlayerScoreboardUI* a, const zt_PlayerScoreboardUI* b) {
      // Higher scores come first, then the newer row. Scores 20, 35 and 20 with creation numbers
      // 1, 2 and 4 are shown in the order 2, 4, 1. Creation numbers are not repeated, so no two
      // rows tie and the unstable std::sort still gives a fixed order.
      if (a->GetScore() != b->GetScore()) return a->GetScore() > b->GetScore();
      return a->creation > b->creation;
    });
}

// The pointer leads into rows_ and may dangle after the next refresh or removal, so use it at once
// and don't store it. Null means the player has no row, as with a spectator after a refresh.
const zt_PlayerScoreboardUI* zt_UIScoreboard::GetPlayerScoreboardUI(const Player& player) const {
  for (const auto& row : rows_)
    if (!row.isBot() && row.ActorNumber == player.ActorNumber()) return &row;
  return nullptr;
}

const zt_PlayerScoreboardUI* zt_UIScoreboard::GetBotScoreboardUI(const std::string& name) const {
  for (const auto& row : rows_)
    if (row.isBot() && row.BotName == name) return &row;
  return nullptr;
}

// Removes only the row. If the bot is still in BotsStatistics while bots are active, the next
// refresh creates it again.
void zt_UIScoreboard::RemoveUIBot(const std::string& name) {
  std::erase_if(rows_, [&](const zt_PlayerScoreboardUI& r) { return r.isBot() && r.BotName == name; });
  SortScoreboard();
}

bool zt_UIScoreboard::CanChangeTeam() const {
  const zt_GameData* data = zt_GameData::Instance();
  // MaxChangeTeamTimes changes in all, not one more.
  return data && data->CanChangeTeam && ChangeTeamTimes < data->MaxChangeTeamTimes;
}

void zt_UIScoreboard::ShowScoreboard(bool active) {
  scoreboardShown = active;
  State = active ? RoomMenuState::Scoreboard : RoomMenuState::Hidde;
  // Hiding stops only the timer; the network callbacks go on updating the rows, so the board is
  // not left behind while hidden.
  CancelInvoke("UpdateScoreboard");
  if (active) StartRepeating();
}

void zt_UIScoreboard::ShowMenu(bool active) {
  scoreboardShown = active;
  menuBarsShown = active;
  changeTeamButtonShown = false;
  if (!OneTeam() && CanChangeTeam()) {
    // No null check is needed here, because CanChangeTeam returns true only when the game data
    // exists.
    const zt_GameData* data = zt_GameData::Instance();
    bool autoTeams = false;
    // A mode with no entry in the list leaves autoTeams false, so the change-team button is shown
    // for it.
    for (const GameModesEnabled& mode : data->gameModes)
      if (mode.gameMode == GetGameModeUpdated()) autoTeams = mode.AutoTeamSelection;
    changeTeamButtonShown = !autoTeams;
  }
  CancelInvoke("UpdateScoreboard");
  if (active) {
    // Refreshes at once, so the menu doesn't open on old rows while waiting for the timer.
    UpdateScoreboard();
    StartRepeating();
    State = RoomMenuState::Full;
  } else {
    optionsShown = false;
    if (auto* ui = zt_UIReferences::Instance()) ui->scoreboardPopUpShown = false;
    State = RoomMenuState::Hidde;
  }
}

void zt_UIScoreboard::OpenScoreboardPopUp(bool active, const Player& player) {
  auto* ui = zt_UIReferences::Instance();
  if (!ui) return;
  // An invalid player is treated like closing: the number becomes 0 and the pop-up stays hidden,
  // so the two fields agree.
  ui->PlayerPopUp = active && player.IsValid() ? player.ActorNumber() : 0;
  ui->scoreboardPopUpShown = active && player.IsValid();
}

namespace {
// Rows are plain objects without the board's client(), so they reach the network through the
// current device. Null covers both a missing bridge and not being in a room.
const platform::net::NetworkClient* RoomClient() {
  auto* bridge = platform::NetworkBridge::Find(platform::Device::Current());
  return bridge && bridge->client().InRoom() ? &bridge->client() : nullptr;
}
}  // namespace

bool zt_PlayerScoreboardUI::Kick() const {
  const zt_GameData* data = zt_GameData::Instance();
  const platform::net::NetworkClient* c = RoomClient();
  // The same rule that shows the button, asked again at the press: the master may have changed
  // since the row was last refreshed.
  if (isBot() || !data || !data->MasterCanKickPlayers || !c || !c->IsMasterClient() || ActorNumber == c->LocalActorNumber()) return false;
  // The row keeps only the actor number, so the player is looked up at the press; one who has left
  // since the last refresh comes back invalid and nothing is sent.
  const platform::net::Player player = c->GetPlayer(ActorNumber);
  if (!player.IsValid()) return false;
  return zt_NetworkFacade::KickPlayer(player);
}

void zt_PlayerScoreboardUI::OnClick() const {
  const platform::net::NetworkClient* c = RoomClient();
  if (isBot() || !c || ActorNumber == c->LocalActorNumber()) return;
  const platform::net::Player player = c->GetPlayer(ActorNumber);
  if (!player.IsValid()) return;
  if (auto* board = zt_UIScoreboard::Instance()) board->OpenScoreboardPopUp(true, player);
}

// Fills the header texts. Outside a room they keep their former values, and OnEnable asks again
// each time the board is enabled.
void zt_UIScoreboard::GetRoomInfo() {
  const platform::net::NetworkClient* c = client();
  if (!c || !c->InRoom()) return;
  const auto room = c->CurrentRoom();
  RoomNameText = zt_ToUpper(room.Name());
  const zt_GameData* data = zt_GameData::Instance();
  // The enum's own name is the fallback when the game data is absent or has no entry for this
  // mode.
  std::string modeName = ToString(GetGameModeUpdated());
  if (data)
    for (const GameModesEnabled& mode : data->gameModes)
      if (mode.gameMode == GetGameModeUpdated()) modeName = mode.ModeName;
  GameModeText = zt_ToUpper(modeName);
  const int max = room.MaxPlayers();
  // For 10 players, one-team modes read "1 VS 9" and team modes "5 VS 5".
  MaxPlayerText = OneTeam() ? platform::Format("1 VS {0}", max - 1) : platform::Format("{0} VS {1}", max / 2, max / 2);
}
