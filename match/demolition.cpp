/*
 * Connects the round mode to the bomb: round hooks and network messages become calls on the bomb
 * manager, and the local player's site, sight and prompt flags are kept here. Round start, death
 * and sync travel as RPCs on the mode's network view, while round results, carrier assignment and
 * bomb actions travel as facade events. At a round start the local flags are cleared, the old
 * countdown is stopped and the bomb is reset before the master may draw a carrier. The manager is
 * looked up again at each use and may be absent.
 */
#include "match/demolition.h"

#include <cctype>

#include "match/extensions_modes.h"
#include "match/extensions_properties.h"
#include "match/game_manager.h"
#include "platform/core/device.h"
#include "platform/input/key_code.h"
#include "platform/replication/network_view.h"
#include "platform/text/format_text.h"

using platform::net::IntArray;
using platform::net::Player;

namespace {

struct DemolitionState {
  platform::Ref<zt_Demolition> instance;
};

// The cast to unsigned char matters because std::toupper is undefined for negative char values.
std::string UpperKeyName(platform::KeyCode key) {
  std::string name = platform::KeyName(key);
  for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return name;
}

// Detonation and defuse share 1, so this number alone does not tell who won; SendFinish sends
// winner and end beside it.
int FinalType(zt_RoundEnd end) {
  switch (end) {
    case zt_RoundEnd::Wipe: return 0;
    case zt_RoundEnd::Detonation:
    case zt_RoundEnd::Defuse: return 1;
    case zt_RoundEnd::Time: return 2;
  }
  return 0;
}

}  // namespace

void zt_DemolitionUI::ShowPlantGuide(bool show, platform::KeyCode key) {
  if (mobile) return;
  inZoneTextValue = show ? platform::Format("PRESS <b>[{0}]</b> TO PLANT THE BOMB.", UpperKeyName(key)) : std::string();
  inZoneText = show;
}

// Writes the same two fields as the plant prompt, so hiding either guide hides whichever one is on
// screen.
void zt_DemolitionUI::ShowDefuseGuide(bool show, platform::KeyCode key) {
  if (mobile) return;
  inZoneTextValue = show ? platform::Format("PRESS <b>[{0}]</b> TO DEFUSE THE BOMB.", UpperKeyName(key)) : std::string();
  inZoneText = show;
}

bool zt_DemolitionBombZone::Contains(const platform::Vec3& p) const {
  const platform::Vec3 c = transform().position();
  // Distance is compared squared, with the rim included. With Radius 4, offsets of 3 and 2 give 13
  // against 16, inside; 3 and 3 give 18, outside.
  const float dx = p.x - c.x, dz = p.z - c.z;
  // A site is a column: standing on a crate inside it still counts, a roof far above does not.
  return dx * dx + dz * dz <= Radius * Radius && p.y > c.y - 2.0f && p.y < c.y + 4.0f;
}

zt_Demolition* zt_Demolition::Instance() {
  auto& state = platform::Device::Current().State<DemolitionState>();
  if (!state.instance) state.instance = platform::Ref<zt_Demolition>(platform::Device::Current().scene().FindObjectOfType<zt_Demolition>(true));
  return state.instance.get();
}

// Any value other than Team1 makes Team1 the defenders.
Team zt_Demolition::Defenders() const { return terroristsTeam == Team::Team1 ? Team::Team2 : Team::Team1; }

// Matches the name exactly and returns the first hit, so sites need distinct names. Refusal uses
// the null result to reject a plant in an unknown site.
zt_DemolitionBombZone* zt_Demolition::FindZone(const std::string& name) const {
  for (zt_DemolitionBombZone* zone : device().scene().FindObjectsOfType<zt_DemolitionBombZone>(true))
    if (zone->ZoneName == name) return zone;
  return nullptr;
}

void zt_Demolition::OnBound() {
  virtualAudioController.audioBank = zt_VirtualAudioController::DemolitionBank();
  virtualAudioController.Initialized();
  UI.ProgressUI = UI.BombCarrierUI = UI.inZoneText = false;
}

void zt_Demolition::RegisterMessages() {
  platform::NetworkView* view = networkView();
  if (!view) return;
  view->RegisterRpc<zt_DMStartRoundMessage>(*this, [this](const zt_DMStartRoundMessage& m, const platform::RpcInfo&) { ApplyStart(m.round, m.team1, m.team2); });
  // The death is booked on the sender of the message, so the message itself needs no actor number.
  view->RegisterRpc<zt_DMPlayerDeathMessage>(*this, [this](const zt_DMPlayerDeathMessage& m, const platform::RpcInfo& info) { ApplyDeath(m.round, info.senderActor); });
  // Brings a newcomer up to date by writing the bomb's fields directly, without the checks and
  // side effects of a bomb event. The countdown needs only plantedTime: planted at 100 with 30
  // seconds, a player joining at 112 sees 18 left.
  view->RegisterRpc<zt_DMSyncMessage>(*this, [this](const zt_DMSyncMessage& m, const platform::RpcInfo&) {
    ApplySync(m.round, m.goal, m.left, m.roundOpen, m.alive, m.team1Count, m.history);
    auto* manager = zt_DemolitionBombManager::Instance();
    if (!manager || !manager->Bomb) return;
    zt_DemolitionBomb& bomb = *manager->Bomb;
    bomb.bombStatus = m.status;
    manager->carrierActorNumber = m.carrier;
    bomb.transform().SetPosition(m.position);
    bomb.plantedTime = m.plantedTime;
    bomb.plantedZone = m.zone;
    bomb.bombModelShown = m.status != BombStatus::Carried;
    bomb.bombEffects.Enable(m.status == BombStatus::Actived);
    if (m.status == BombStatus::Actived) manager->StartDetonationCountDown(true);
    bomb.visibleForLocal = zt_Extensions::GetPlayerTeam(client()->LocalPlayer()) == terroristsTeam;
  });
  events_ = zt_NetworkFacade::On<zt_DemolitionEvent>([this](const zt_DemolitionEvent& e, const zt_EventInfo&) {
    // One event type serves two purposes. An assignment must return here, because the lines below
    // dereference winner, end and left, which only a round finish fills in.
    if (e.type == DemolitionEventType::CarrierAssign) {
      if (auto* manager = zt_DemolitionBombManager::Instance()) manager->OnSelectPlayerToCarrieBomb(e);
      return;
    }
    ApplyFinish(zt_RoundRecord{e.round, *e.winner, *e.end}, *e.left);
  });
  bombEvents_ = zt_NetworkFacade::On<zt_DMBombEvent>([](const zt_DMBombEvent& e, const zt_EventInfo& info) {
    if (auto* manager = zt_DemolitionBombManager::Instance(); manager && manager->Bomb) manager->Bomb->OnEventReceived(e, info);
  });
}

void zt_Demolition::UnregisterMessages() {
  // The first callback captures this, so it must not outlive the mode.
  zt_NetworkFacade::RemoveCallback(events_);
  zt_NetworkFacade::RemoveCallback(bombEvents_);
  events_ = bombEvents_ = {};
}

void zt_Demolition::SendStart(int round, const IntArray& team1, const IntArray& team2) {
  if (platform::NetworkView* view = networkView()) view->RPC(zt_DMStartRoundMessage{round, team1, team2}, platform::net::RpcTarget::All);
}

void zt_Demolition::SendDeath(int round) {
  if (platform::NetworkView* view = networkView()) view->RPC(zt_DMPlayerDeathMessage{round}, platform::net::RpcTarget::All);
}

void zt_Demolition::SendFinish(const zt_RoundRecord& record, int left) {
  zt_DemolitionEvent e;
  e.type = DemolitionEventType::RoundFinish;
  e.round = record.round;
  e.finalType = FinalType(record.end);
  e.winner = record.winner;
  e.end = record.end;
  e.left = left;
  zt_NetworkFacade::Send(e);
}

void zt_Demolition::SendSync(const Player& newcomer) {
  // Without a bomb the message keeps its default bomb fields. The plant is sent as a server time
  // stamp rather than as seconds left, so delivery time does not shift the newcomer's countdown.
  zt_DMSyncMessage m;
  FillSync(m.round, m.goal, m.left, m.roundOpen, m.alive, m.team1Count, m.history);
  if (auto* manager = zt_DemolitionBombManager::Instance(); manager && manager->Bomb) {
    m.status = manager->Bomb->bombStatus;
    m.carrier = manager->carrierActorNumber;
    m.position = manager->Bomb->transform().position();
    m.plantedTime = manager->Bomb->plantedTime;
    m.zone = manager->Bomb->plantedZone;
  }
  if (platform::NetworkView* view = networkView()) view->RPC(m, newcomer);
}

void zt_Demolition::OnRoundStarted() {
  ClearLocalFlags();
  auto* manager = zt_DemolitionBombManager::Instance();
  if (!manager || !manager->Bomb) return;
  // Explosions still pending from the last round are cancelled before the bomb moves back to its
  // start.
  manager->StopAll();
  manager->carrierActorNumber = 0;
  manager->Bomb->ResetToInit();
  const bool attacker = AliveTeam(client()->LocalActorNumber()) == terroristsTeam;
  UI.pickUpIndicationUI = bombAssignMethod == BombAssignMethod::PlayerPicked && attacker;
  UI.onPlantUI = false;
  UI.BombCarrierUI = false;
  // Only the master draws, since separate random draws would name different carriers. The others
  // learn the result from the event, whose round number lets a late one be ignored.
  if (bombAssignMethod == BombAssignMethod::AutomaticallyRandom && IsMaster()) {
    std::vector<int> attackers;
    for (const auto& [actor, p] : terroristsTeam == Team::Team1 ? Team1AlivePlayers : Team2AlivePlayers) attackers.push_back(actor);
    if (std::optional<int> carrier = zt_DrawCarrier(attackers, device().random())) {
      zt_DemolitionEvent e;
      e.type = DemolitionEventType::CarrierAssign;
      e.round = CurrentRound;
      e.carrier = platform::net::PlayerRef{*carrier};
      zt_NetworkFacade::Send(e);
    } else {
      device().log().Warning("Nobody can carry the bomb this round: the attackers have nobody alive.");
    }
  }
}

void zt_Demolition::OnRoundFinished(const zt_RoundRecord&) {
  if (auto* manager = zt_DemolitionBombManager::Instance()) {
    // The bomb's status is left alone until the next round start. Passing true ends a running
    // plant or defuse without bringing its prompt back.
    manager->StopAll();
    manager->CancelPlant(true);
    manager->CancelDefuse(true);
  }
  ClearLocalFlags();
  virtualAudioController.StopClip("planted loop");
}

bool zt_Demolition::HoldsTimeOut() const {
  auto* manager = zt_DemolitionBombManager::Instance();
  // The status stays Actived after zero until the next reset, so the clock cannot claim the round
  // between the explosion and the attackers' result.
  return manager && manager->Bomb && manager->Bomb->bombStatus == BombStatus::Actived;
}

void zt_Demolition::ClearLocalFlags() {
  // Removing the trigger sends no final "out of sight" call, so bombInSight and the prompt are
  // cleared by hand below.
  if (auto* manager = zt_DemolitionBombManager::Instance()) manager->cameraRay.RemoveTrigger(zt_DemolitionBomb::kModelName, 40);
  isLocalInZone = canPlant = bombInSight = false;
  plantingZone = nullptr;
  UI.inZoneText = false;
}

void zt_Demolition::OnEnterInZone(bool enter, zt_DemolitionBombZone& zone) {
  auto* manager = zt_DemolitionBombManager::Instance();
  auto* c = client();
  // AliveTeam is used so that a dead defender gets no look trigger. The trigger exists only while
  // a living defender stands in a site, which limits defusing to sites.
  const bool defender = AliveTeam(c->LocalActorNumber()) == Defenders();
  if (enter) {
    isLocalInZone = true;
    if (manager && manager->isLocalPlayerTheCarrier() && manager->Bomb && manager->Bomb->isAvailableToPlant()) {
      plantingZone = platform::Ref<zt_DemolitionBombZone>(zone);
      canPlant = true;
      UI.ShowPlantGuide(true, plantKey);
    } else if (defender && manager) {
      manager->cameraRay.AddTrigger(zt_DemolitionBomb::kModelName, [this](bool b) { OnBombInSight(b); }, 40);
    }
  } else {
    isLocalInZone = false;
    canPlant = false;
    UI.ShowPlantGuide(false, plantKey);
    if (defender && manager) manager->cameraRay.RemoveTrigger(zt_DemolitionBomb::kModelName, 40);
  }
  // Fired last, so listeners find the flags already updated.
  EnterInZone.Fire(enter);
}

void zt_Demolition::OnBombInSight(bool inSight) {
  // The look trigger repeats its call while the bomb stays in view, so only a change is logged.
  if (bombInSight != inSight) device().log().Info(std::string("bomb in sight: ") + (inSight ? "True" : "False"));
  bombInSight = inSight;
  UI.ShowDefuseGuide(inSight, plantKey);
}

void zt_Demolition::OnLocalPlayerDeath() {
  // The bomb leaves the carrier before its death is announced, so the drop belongs to the round.
  if (auto* manager = zt_DemolitionBombManager::Instance()) manager->OnLocalDeath();
  ClearLocalFlags();
  zt_RoundMode::OnLocalPlayerDeath();
}

void zt_Demolition::OnOtherPlayerLeave(const Player& otherPlayer) {
  if (auto* manager = zt_DemolitionBombManager::Instance()) manager->OnCarrierLeft(otherPlayer.ActorNumber());
  zt_RoundMode::OnOtherPlayerLeave(otherPlayer);
}
