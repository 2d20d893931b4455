/*
 * Prepares the match settings when a map loads. Awake finds the timer, resets the match
 * properties, copies the room's settings through ReadRoom and then decides whether a team is to be
 * picked for the player. ReadRoom can be called again later to refresh the values, and does
 * nothing outside a room.
 */
#include "match/room_settings.h"

#include "match/account_link.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/match_time_manager.h"
#include "match/properties_keys.h"
#include "match/room_menu.h"
#include "match/ui_references.h"
#include "platform/core/device.h"

namespace {
struct RoomSettingsState {
  platform::Ref<zt_RoomSettings> instance;
};
}  // namespace

zt_RoomSettings* zt_RoomSettings::Instance() {
  auto& state = platform::Device::Current().State<RoomSettingsState>();
  if (!state.instance) state.instance = platform::Ref<zt_RoomSettings>(platform::Device::Current().scene().FindObjectOfType<zt_RoomSettings>(true));
  return state.instance.get();
}

void zt_RoomSettings::ReadRoom() {
  auto* c = client();
  if (!c || !c->InRoom()) return;
  const auto& props = c->CurrentRoom().CustomProperties();
  if (TimeManager) {
    int style = 0;
    // The round style goes straight to the timer, so TimeManager must be set before ReadRoom runs;
    // a room without an integer style leaves the timer's own value.
    if (props.Get(PropertiesKeys::RoomRoundKey).TryGetInt(style)) TimeManager->roundStyle = static_cast<RoundStyle>(style);
  }
  props.Get(PropertiesKeys::TeamSelectionKey).TryGetBool(AutoTeamSelection);
  props.Get(PropertiesKeys::RoomGoal).TryGetInt(GameGoal);
  currentGameMode = GetGameMode();
}

void zt_RoomSettings::Awake() {
  zt_NetworkHelper::Awake();
  platform::Device::Current().State<RoomSettingsState>().instance = platform::Ref<zt_RoomSettings>(this);
  TimeManager = GetComponent<zt_MatchTimeManager>();
  if (!isRoomReady()) return;
  zt_GameData* data = zt_GameData::Instance();
  const LobbyJoinMethod join = data ? data->lobbyJoinMethod : LobbyJoinMethod::WaitingRoom;
  zt_Extensions::ResetMatchProperties(join == LobbyJoinMethod::DirectToMap, zt_AccountLink::CurrentTotalScore());
  ReadRoom();
  const Team localTeam = zt_Extensions::GetPlayerTeam(client()->LocalPlayer());
  // With DirectToMap the room's rule decides. With WaitingRoom a team should already have been
  // chosen, so the automatic pick serves a player who arrives with none, whatever the rule says.
  if ((AutoTeamSelection && join == LobbyJoinMethod::DirectToMap) || (join == LobbyJoinMethod::WaitingRoom && localTeam == Team::None)) {
    if (auto* ui = zt_UIReferences::Instance()) {
      ui->autoTeamLook = true;
      ui->menuShown = false;
    }
    Invoke("SelectTeamAutomatically", [] {
      // The manager is looked up when the delay of 3 seconds ends, not captured now, so one that
      // is gone by then is simply skipped.
      if (auto* gm = zt_GameManager::Instance()) gm->SelectTeamAutomatically();
    }, kAutoTeamDelay);
  }
}
