/*
 * Runs the bots of a room from the master client: it spawns them, seats them in team slots beside
 * the players, respawns the dead and keeps a statistics table that the other clients copy. Single
 * changes travel as zt_BotStatMessage lines, while a newcomer gets the whole table as text. A kill
 * seen by another client is first reported to the master and counted only when the master's line
 * returns. When the master role moves, the new master rebuilds slots, live bots and the respawn
 * queue from the table, the scene and the players' teams. Slots have to be sized before a bot or
 * player is placed in them.
 */
#include "bots/ai_manager.h"

#include <algorithm>
#include <utility>

#include "bots/ai_shooter_agent.h"
#include "bots/bot_messages.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/game_texts.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"

using platform::net::Value;

namespace {

// Held per device instead of in plain statics, so the cached instance and the event listeners
// belong to the device that is current during the call.
struct BotRosterState {
  platform::Ref<zt_AIMananger> instance;
  platform::Multicast<const std::vector<BotsStats>&> statsReceived;
  platform::Multicast<const BotsStats&> statUpdate;
  platform::Multicast<const std::string&, const std::string&> displaced;
};

BotRosterState& RosterState() { return platform::Device::Current().State<BotRosterState>(); }

}  // namespace

zt_AIMananger* zt_AIMananger::Instance() {
  platform::Device& device = platform::Device::Current();
  auto& state = device.State<BotRosterState>();
  if (!state.instance || state.instance->isDestroyPending())
    state.instance = platform::Ref<zt_AIMananger>(device.scene().FindObjectOfType<zt_AIMananger>(true));
  return state.instance.get();
}

platform::Multicast<const std::vector<BotsStats>&>& zt_AIMananger::OnMaterStatsReceived() { return RosterState().statsReceived; }
platform::Multicast<const BotsStats&>& zt_AIMananger::OnBotStatUpdate() { return RosterState().statUpdate; }
platform::Multicast<const std::string&, const std::string&>& zt_AIMananger::OnBotDisplaced() { return RosterState().displaced; }

bool zt_AIMananger::IsMaster() const {
  // False without a client or outside a room, so the spawning in Start does not run there.
  auto* c = client();
  return c && c->InRoom() && c->IsMasterClient();
}

// --- lifecycle ---

void zt_AIMananger::Awake() {
  zt_NetworkHelper::Awake();
  // A working copy of the name list: names are struck from it as bots take them, which leaves the
  // shared list whole.
  BotsNames.assign(zt_GameTexts::RandomNames.begin(), zt_GameTexts::RandomNames.end());
  auto& relay = zt_NetworkCallbacks::Instance();
  // The three handles are kept because the callbacks capture this object; OnDestroy uses them to
  // unsubscribe before the relay could call into a destroyed roster.
  playerProps_ = relay.onPlayerPropertiesUpdate.Add([this](const Player& p, const platform::net::Table& changed) { OnPlayerPropertiesChanged(p, changed); });
  entered_ = relay.onPlayerEnteredRoom.Add([this](const Player& p) { OnPlayerEntered(p); });
  master_ = relay.onMasterClientSwitched.Add([this](const Player& p) { OnMasterSwitched(p); });
  BindRpcs();
  auto* c = client();
  if (c && c->IsConnected() && c->InRoom()) {
    const auto room = c->CurrentRoom();
    bool withBots = false;
    room.CustomProperties().Get(PropertiesKeys::WithBotsKey).TryGetBool(withBots);
    BotsActive = withBots;
    // The room's player limit is also the number of bots. A limit of 10 gives ten bots in a
    // one-team mode, or five for each team otherwise.
    NumberOfBots = room.MaxPlayers();
  }
}

void zt_AIMananger::OnDestroy() {
  zt_NetworkHelper::OnDestroy();
  auto& relay = zt_NetworkCallbacks::Instance();
  relay.onPlayerPropertiesUpdate.Remove(playerProps_);
  relay.onPlayerEnteredRoom.Remove(entered_);
  relay.onMasterClientSwitched.Remove(master_);
}

void zt_AIMananger::Start() {
  if (!IsMaster()) return;
  started_ = true;
  // Integer division drops an odd place: with NumberOfBots 7 each team gets three slots and three
  // bots.
  const int perTeam = NumberOfBots / 2;
  if (!isOneTeamMode()) {
    // Sized before the first SpawnBot, since each new bot claims a slot in these lists. This
    // happens even when bots are switched off.
    Team1PlayersSlots.assign(static_cast<std::size_t>(perTeam), PlayersSlots{});
    Team2PlayersSlots.assign(static_cast<std::size_t>(perTeam), PlayersSlots{});
  }
  if (!BotsActive) return;
  if (isOneTeamMode()) {
    for (int i = 0; i < NumberOfBots; ++i) SpawnBot(nullptr, Team::None);
  } else if (NumberOfBots >= 2) {
    for (int i = 0; i < perTeam; ++i) SpawnBot(nullptr, Team::Team1);
    for (int i = 0; i < perTeam; ++i) SpawnBot(nullptr, Team::Team2);
    // A player whose team reached this client before the roster existed (the master's own choice
    // can, on a slow network) takes a bot's place now, as if it chose just after the bots came.
    if (auto* c = client())
      for (const Player& p : c->PlayerList())
        if (const Team team = zt_Extensions::GetPlayerTeam(p); team == Team::Team1 || team == Team::Team2) TakeSlot(p, team);
  }
}

// --- spawning ---

std::string zt_AIMananger::DrawName() {
  // A bot must not share its name with a player of the room: both are found by name.
  std::vector<std::string> taken;
  if (auto* c = client())
    for (const auto& p : c->PlayerList()) taken.push_back(p.NickName());
  std::vector<std::size_t> usable;
  for (std::size_t i = 0; i < BotsNames.size(); ++i)
    if (std::find(taken.begin(), taken.end(), BotsNames[i]) == taken.end()) usable.push_back(i);
  // An empty name tells Spawn that none is left, and returning here avoids a draw from an empty
  // range.
  if (usable.empty()) return {};
  const std::size_t pick = usable[static_cast<std::size_t>(device().random().Range(0, static_cast<int>(usable.size())))];
  std::string name = BotsNames[pick];
  // Struck off at once so that the next draw cannot give the same name to a second bot.
  BotsNames.erase(BotsNames.begin() + static_cast<std::ptrdiff_t>(pick));
  return name;
}

// Without an agent this places a new bot on the given team. With one it brings that bot back under
// its own name and team, and the team argument is ignored.
void zt_AIMananger::SpawnBot(zt_AIShooterAgent* agent, Team team) {
  if (!agent) {
    Spawn(nullptr, team);
    return;
  }
  const std::string name = agent->AIName();
  Spawn(&name, agent->AITeam);
}

// A null respawnName asks for a new bot with a drawn name; otherwise the named bot returns and has
// to hold a slot first. The result is true only when an agent was created, started and added to
// AllBots.
bool zt_AIMananger::Spawn(const std::string* respawnName, Team team) {
  zt_GameData* data = zt_GameData::Instance();
  zt_GameManager* gm = zt_GameManager::Instance();
  auto* bridge = platform::NetworkBridge::Find(device());
  if (!data || !gm || !bridge) return false;
  const std::string& templateName = team == Team::Team2 ? data->BotTeam2 : data->BotTeam1;
  platform::Transform* point = nullptr;
  if (isOneTeamMode()) {
    point = gm->GetAnSpawnPoint();
  } else if (!respawnName) {
    point = gm->GetAnTeamSpawnPoint(team, true);
  } else {
    if (team == Team::None) device().log().Info("This bot has not team");
    // The slot may have gone to a player while the bot was dead. If the claim fails, the bot is
    // taken out of the statistics instead of returning to the match.
    if (!CheckPlayerSlot(*respawnName, team)) {
      DeleteBot(*respawnName);
      return false;
    }
    point = gm->GetAnTeamSpawnPoint(team, true);
  }
  if (!point) {
    device().log().Error("A bot of " + ToString(team) + " cannot be placed: the map has no spawn point for it.");
    return false;
  }
  // The name is drawn only after a spawn point was found, so a map without one does not use up
  // names.
  const std::string name = respawnName ? *respawnName : DrawName();
  if (name.empty()) {
    device().log().Warning("No bot names are left; the bot of " + ToString(team) + " is not spawned.");
    return false;
  }
  // Name and team go along with the creation call as the object's data, the team as its integer
  // value.
  const platform::net::Table identity{{"Name", Value(name)}, {"Team", Value(static_cast<int>(team))}};
  platform::GameObject* object = bridge->InstantiateSceneObject(templateName, point->position(), point->rotation(), Value(identity));
  auto* agent = object ? object->GetComponent<zt_AIShooterAgent>() : nullptr;
  if (!agent) return false;
  // The object's creation already put its view into the table (NoteSpawnedBot).
  if (respawnName)
    SendBotStat(name, agent->ViewID(), BotStatCommand::NewView);
  else
    CheckPlayerSlot(name, team);
  // Runs on the spawning client alone, after the slot and the statistics row are settled.
  agent->Init();
  AllBots.emplace_back(agent);
  return true;
}

// Finds the row by name, because a respawned bot keeps its name but gets a new view. An existing
// row keeps its kills, deaths and score and only changes its view ID. A new row also strikes the
// name from this client's pool, so that it is not drawn again should this client become master.
void zt_AIMananger::NoteSpawnedBot(const std::string& name, Team team, int viewID) {
  auto it = std::find_if(BotsStatistics.begin(), BotsStatistics.end(), [&](const BotsStats& s) { return s.Name == name; });
  if (it != BotsStatistics.end()) {
    it->ViewID = viewID;
    return;
  }
  BotsStats s;
  s.Name = name;
  s.Team = team;
  s.ViewID = viewID;
  BotsStatistics.push_back(std::move(s));
  std::erase(BotsNames, name);
}

// --- slots ---

std::vector<PlayersSlots>* zt_AIMananger::SlotsOf(Team team) {
  if (team == Team::Team1) return &Team1PlayersSlots;
  if (team == Team::Team2) return &Team2PlayersSlots;
  // Any other team has no slot list, and callers have to test for null.
  return nullptr;
}

bool zt_AIMananger::CheckPlayerSlot(const std::string& botName, Team team) {
  // A one-team mode uses no slots, so there every bot may be placed.
  if (isOneTeamMode()) return true;
  std::vector<PlayersSlots>* slots = SlotsOf(team);
  if (!slots) return true;  // a bot without a team is still placed
  return zt_BotSlots::Claim(*slots, botName);
}

bool zt_AIMananger::hasSpaceInTeam(Team team) const {
  const auto* slots = team == Team::Team1 ? &Team1PlayersSlots : team == Team::Team2 ? &Team2PlayersSlots : nullptr;
  return slots && zt_BotSlots::HasSpaceForPlayer(*slots);
}

bool zt_AIMananger::hasSpaceInTeamForBot(Team team) const {
  const auto* slots = team == Team::Team1 ? &Team1PlayersSlots : team == Team::Team2 ? &Team2PlayersSlots : nullptr;
  return slots && zt_BotSlots::HasSpaceForBot(*slots);
}

void zt_AIMananger::OnPlayerPropertiesChanged(const Player& player, const platform::net::Table& changed) {
  // Property updates arrive for many reasons; only one that carries the team key can move a player
  // into a slot.
  if (isOneTeamMode() || !BotsActive || !changed.Contains(PropertiesKeys::TeamKey)) return;
  std::string team;
  if (!changed.Get(PropertiesKeys::TeamKey).TryGetString(team)) return;
  if (team == "Team2")
    TakeSlot(player, Team::Team2);
  else if (team == "Team1")
    TakeSlot(player, Team::Team1);
}

void zt_AIMananger::TakeSlot(const Player& player, Team team) {
  std::vector<PlayersSlots>* slots = team == Team::Team2 ? &Team2PlayersSlots : &Team1PlayersSlots;
  const std::string nickname = player.NickName();
  // The result has three cases. No value ends the call, an empty name means that no bot had to
  // give way, and any other name is the bot whose place the player took.
  const auto displaced = zt_BotSlots::TakeForPlayer(*slots, nickname);
  if (!displaced) return;
  if (!displaced->empty() && FindStat(*displaced)) {
    DeleteBot(*displaced);
    OnBotDisplaced().Fire(*displaced, nickname);
  }
  // What follows runs once, for the master's own first team choice. Bots displaced by other
  // players keep their objects here and lose only their row and slot; Spawn turns them away after
  // their next death.
  if (!player.IsLocal() || !IsMaster() || isMasterAlredyInTeam) return;
  // The master picks its team after its own bots are already out: the bot it displaces leaves at
  // once instead of playing on until its next death.
  isMasterAlredyInTeam = true;
  if (displaced->empty()) return;
  auto it = std::find_if(AllBots.begin(), AllBots.end(), [&](const auto& a) { return a && a->AIName() == *displaced; });
  if (it == AllBots.end()) return;
  // The pointer is read before the erase, which invalidates the iterator.
  zt_AIShooterAgent* agent = it->get();
  AllBots.erase(it);
  if (auto* bridge = platform::NetworkBridge::Find(device())) bridge->Destroy(agent->gameObject());
}

// --- deaths and respawns ---

void zt_AIMananger::OnBotDeath(zt_AIShooterAgent& agent) {
  // The dead bot leaves AllBots before the others check their targets, so that a target list built
  // from AllBots no longer holds it.
  std::erase_if(AllBots, [&](const auto& a) { return !a || a.get() == &agent; });
  for (auto& bot : AllBots)
    if (bot) bot->CheckTargets();
  // Name, team and view ID are copied because the agent may be gone by the time the bot is due.
  SpawningBots.push_back(PendingBot{platform::Ref<zt_AIShooterAgent>(&agent), agent.AIName(), agent.AITeam, agent.ViewID()});
  zt_GameData* data = zt_GameData::Instance();
  // Each death adds one queue entry and one timer, and each timer takes the front entry. As the
  // delay is the same, order is kept: with 5 seconds, deaths at 10 and 12 respawn at 15 and 17.
  Invoke("SpawnPendingBot", [this] { SpawnPendingBot(); }, data ? data->PlayerRespawnTime : 5.0);
}

void zt_AIMananger::SpawnPendingBot() {
  if (SpawningBots.empty()) return;
  const PendingBot pending = SpawningBots.front();
  // Removed before the master check, so a client that has lost the role empties its queue without
  // spawning anything.
  SpawningBots.erase(SpawningBots.begin());
  if (!IsMaster()) return;
  Spawn(&pending.Name, pending.team);
  // The old body goes last, when a successful Spawn has already pointed the bot's row at the new
  // view. It is removed even if the bot could not be placed.
  DestroyRoomObject(pending.oldViewID);
}

// The room forgets the dead body, so a later newcomer is not sent it at all.
void zt_AIMananger::DestroyRoomObject(int viewID) {
  auto* bridge = platform::NetworkBridge::Find(device());
  if (!bridge || viewID == 0) return;
  // A view the network client knows is destroyed through that client. One known only to the bridge
  // has its object removed from the local scene.
  if (bridge->client().FindView(viewID)) {
    bridge->client().Destroy(viewID);
  } else if (platform::NetworkView* view = bridge->FindView(viewID)) {
    device().scene().Destroy(view->gameObject());
  }
}

// --- statistics ---

const BotsStats* zt_AIMananger::FindStat(const std::string& name) const {
  // The pointer returned leads into BotsStatistics, so it must not be kept across a call that adds
  // or removes rows.
  auto it = std::find_if(BotsStatistics.begin(), BotsStatistics.end(), [&](const BotsStats& s) { return s.Name == name; });
  return it == BotsStatistics.end() ? nullptr : &*it;
}

void zt_AIMananger::SendBotStat(const std::string& botName, int value, BotStatCommand cmd) {
  auto* c = client();
  if (!c || !c->InRoom()) return;
  // Goes to the others only; the sender has to change its own table itself, as SetBotDeath and
  // DeleteBot do just before.
  if (platform::NetworkView* view = networkView())
    view->RPC(zt_BotStatMessage{botName, value, cmd}, platform::net::RpcTarget::Others);
}

void zt_AIMananger::SetBotKill(const std::string& killer) {
  const BotsStats* stat = FindStat(killer);
  if (!stat) return;
  // Copied now, so the points below do not depend on the row pointer after the kill is counted.
  const Team team = stat->Team;
  if (IsMaster()) {
    // Serial 0 marks a kill the master saw itself, which needs no check for repeats.
    CountReportedKill(killer, 0, 0);
  } else {
    // Counted here only when the master's line comes back: a snapshot the master sent before it saw
    // the report would otherwise take the kill away again.
    unconfirmedKills_.push_back(KillReport{killer, ++nextKillSerial_});
    // The report is stored before it is sent and stays stored until the master's line confirms it,
    // so it can be sent again if the master changes first.
    ReportKill(unconfirmedKills_.back());
  }
  if (zt_GameManager* gm = zt_GameManager::Instance()) {
    gm->SetPoint(1, GameMode::FFA, Team::All);
    gm->SetPoint(1, GameMode::TDM, team);
  }
}

void zt_AIMananger::ReportKill(const KillReport& report) {
  auto* c = client();
  // Outside a room nothing is sent, but the report stays in unconfirmedKills_.
  if (!c || !c->InRoom()) return;
  if (platform::NetworkView* view = networkView())
    view->RPC(zt_BotStatMessage{report.bot, report.serial, BotStatCommand::Kill}, platform::net::RpcTarget::MasterClient);
}

void zt_AIMananger::CountReportedKill(const std::string& bot, int reporter, int serial) {
  // The insert fails when this reporter and serial were counted before, so a report sent twice
  // counts once. Serial 2 from actor 3 and serial 2 from actor 4 are different kills.
  if (serial != 0 && !countedReports_.insert({reporter, serial}).second) return;
  ApplyBotStat(bot, 0, BotStatCommand::Kill);
  // The line carries the reporter's actor number as its value, by which that client recognises its
  // own kill and drops the pending report. For the master's own kills the value is 0.
  SendBotStat(bot, reporter, BotStatCommand::Kill);
}

void zt_AIMananger::SetBotDeath(const std::string& killed) {
  if (!FindStat(killed)) return;
  ApplyBotStat(killed, 0, BotStatCommand::Death);
  SendBotStat(killed, 0, BotStatCommand::Death);
}

void zt_AIMananger::DeleteBot(const std::string& botName) {
  // A bot without a row is already removed, so a second call neither changes the table nor sends a
  // message.
  if (!FindStat(botName)) return;
  ApplyBotStat(botName, 0, BotStatCommand::Remove);
  SendBotStat(botName, 0, BotStatCommand::Remove);
}

// Changes the local table only and sends nothing. A name without a row is ignored, and value is
// used by NewView alone, as the new view ID.
void zt_AIMananger::ApplyBotStat(const std::string& botName, int value, BotStatCommand cmd) {
  auto it = std::find_if(BotsStatistics.begin(), BotsStatistics.end(), [&](const BotsStats& s) { return s.Name == botName; });
  if (it == BotsStatistics.end()) return;
  switch (cmd) {
    case BotStatCommand::Kill: {
      zt_GameData* data = zt_GameData::Instance();
      ++it->Kills;
      // Without game data a kill is worth 50, so two kills add 100 to the score.
      it->Score += data ? data->ScoreReward.ScorePerKill : 50;
      break;
    }
    case BotStatCommand::Death: ++it->Deaths; break;
    case BotStatCommand::Remove:
      // The erase ends the life of the iterator, so nothing after it in this case may read the
      // row.
      BotsStatistics.erase(it);
      device().log().Info("bot remove");
      break;
    case BotStatCommand::NewView: {
      it->ViewID = value;
      // Listeners get a copy, so a handler that changes the table cannot pull the row away while
      // it is being read.
      const BotsStats stat = *it;
      OnBotStatUpdate().Fire(stat);
      break;
    }
  }
}

std::string zt_AIMananger::EncodeStatistics() const { return zt_BotsStatsText::Encode(BotsStatistics); }

void zt_AIMananger::ReceiveAllBotsStats(const std::string& stats) {
  auto parsed = zt_BotsStatsText::Parse(stats);
  // Parse errors are logged, but the entries that could be read are still used.
  for (const std::string& error : parsed.errors) device().log().Warning(std::string(zt_AllBotsStatsMessage::kName) + ": " + error);
  // The table is replaced, not merged: a row missing from the text disappears here, and counts
  // made locally are overwritten.
  BotsStatistics = std::move(parsed.entries);
  for (const BotsStats& s : BotsStatistics) std::erase(BotsNames, s.Name);
  device().log().Info("Received bot info count: " + std::to_string(BotsStatistics.size()));
  // Another copy for listeners, who may change BotsStatistics while they walk through it.
  const std::vector<BotsStats> table = BotsStatistics;
  OnMaterStatsReceived().Fire(table);
  // Set after the event, so during the first one listeners still find it false.
  hasMasterInfo = true;
}

void zt_AIMananger::SendAllBotsStats(const Player& player) {
  if (platform::NetworkView* view = networkView()) view->RPC(zt_AllBotsStatsMessage{EncodeStatistics()}, player);
}

void zt_AIMananger::OnPlayerEntered(const Player& player) {
  // Only the master answers, which gives a newcomer one table instead of one from each client in
  // the room.
  if (!IsMaster() || player.IsLocal()) return;
  SendAllBotsStats(player);
}

// Registers the handlers for both roster messages. A kill line has two meanings, a report on its
// way to the master or a count coming from it, and the sender's role decides which branch handles
// it and what its value means.
void zt_AIMananger::BindRpcs() {
  platform::NetworkView* view = networkView();
  if (!view) return;
  view->RegisterRpc<zt_BotStatMessage>(*this, [this, view](const zt_BotStatMessage& change, const platform::RpcInfo& info) {
    auto* c = client();
    const bool fromSelf = c && info.senderActor == c->LocalPlayer().ActorNumber();
    if (change.command == BotStatCommand::Kill) {
      // A report reaches only the master (our own, too, when we became master while it travelled);
      // a kill line from the master is one it counted, and tells its reporter so.
      if (fromSelf || !info.senderWasMaster) {
        if (!IsMaster())
          return view->Refuse(zt_BotStatMessage::kName, info, "a bot's kill is reported to the master client only");
        // CountReportedKill skips its check for repeats at serial 0, so a report without a number
        // is turned away here.
        if (change.value == 0) return view->Refuse(zt_BotStatMessage::kName, info, "a reported kill needs its number");
        return CountReportedKill(change.bot, info.senderActor, change.value);
      }
      // The value names this client as the reporter, so the line confirms one of its own pending
      // kills.
      if (c && change.value != 0 && change.value == c->LocalPlayer().ActorNumber()) {
        // The line carries no serial, so the oldest pending report for that bot is struck. With
        // two pending for the same bot, the first line clears one and the second line the other.
        auto it = std::find_if(unconfirmedKills_.begin(), unconfirmedKills_.end(), [&](const KillReport& r) { return r.bot == change.bot; });
        if (it != unconfirmedKills_.end()) unconfirmedKills_.erase(it);
      }
      return ApplyBotStat(change.bot, 0, BotStatCommand::Kill);
    }
    // A bot's death, its removal and its move to a new object are the roster's own, which the
    // master keeps.
    if (!info.senderWasMaster)
      return view->Refuse(zt_BotStatMessage::kName, info, "only the master client may count a bot's death, remove a bot or move it");
    ApplyBotStat(change.bot, change.value, change.command);
  });
  view->RegisterRpc<zt_AllBotsStatsMessage>(*this,
                                            [this](const zt_AllBotsStatsMessage& table, const platform::RpcInfo&) { ReceiveAllBotsStats(table.stats); });
}

// --- taking the roster over ---

void zt_AIMananger::OnMasterSwitched(const Player& newMaster) {
  // Every kill line the old master sent came before this notice; a report still unanswered was
  // never counted by anyone (or went straight to the new master, which counts it once).
  const std::vector<KillReport> unanswered = std::exchange(unconfirmedKills_, {});
  if (newMaster.IsLocal()) {
    // Counted under the serials they already have, so a copy of the same report that still arrives
    // is recognised. Doing it before the takeover puts these kills into the table sent out at its
    // end.
    for (const KillReport& r : unanswered) CountReportedKill(r.bot, newMaster.ActorNumber(), r.serial);
    TakeOverRoster();
  } else {
    unconfirmedKills_ = unanswered;
    // Sent again with the same serials, which lets a new master that already has a report ignore
    // the second copy.
    for (const KillReport& r : unconfirmedKills_) ReportKill(r);
  }
}

// The old master's lists left with it. The new master rebuilds them from what every client has:
// the statistics table, the bot objects in the scene and the players' teams. Live bots get their
// brains started here; bots that were dead or waiting to respawn come back after the respawn time.
void zt_AIMananger::TakeOverRoster() {
  // Turns off the immediate removal in TakeSlot: if the new master changes team later, the
  // displaced bot plays on until it dies.
  isMasterAlredyInTeam = true;
  started_ = true;
  // Names in the table are in use, so they must not be drawn for new bots.
  for (const BotsStats& s : BotsStatistics) std::erase(BotsNames, s.Name);
  if (!BotsActive) return;

  AllBots.clear();
  std::vector<zt_AIShooterAgent*> agents = device().scene().FindObjectsOfType<zt_AIShooterAgent>(true);
  for (const BotsStats& s : BotsStatistics) {
    auto it = std::find_if(agents.begin(), agents.end(), [&](zt_AIShooterAgent* a) {
      // A row matches a live object by view ID. Both the component and its object are checked for
      // pending destruction, since either may be on its way out.
      return a->ViewID() == s.ViewID && !a->death() && !a->isDestroyPending() && !a->gameObject().isDestroyPending();
    });
    if (it != agents.end()) AllBots.emplace_back(*it);
  }
  // A displaced bot has no statistics any more but plays on until it dies.
  for (zt_AIShooterAgent* a : agents) {
    // Agents found through the table are already listed; a second entry would start them twice
    // below.
    const bool listed = std::any_of(AllBots.begin(), AllBots.end(), [&](const auto& b) { return b.get() == a; });
    if (!listed && !a->death() && !a->gameObject().isDestroyPending()) AllBots.emplace_back(a);
  }

  if (!isOneTeamMode()) {
    const auto perTeam = static_cast<std::size_t>(NumberOfBots / 2);
    // Slots start empty and players are seated first.
    Team1PlayersSlots.assign(perTeam, PlayersSlots{});
    Team2PlayersSlots.assign(perTeam, PlayersSlots{});
    if (auto* c = client())
      for (const auto& p : c->PlayerList())
        if (std::vector<PlayersSlots>* slots = SlotsOf(zt_Extensions::GetPlayerTeam(p))) zt_BotSlots::TakeForPlayer(*slots, p.NickName());
    // Bots claim after the players, so they are fitted into the places the players left.
    for (const BotsStats& s : BotsStatistics)
      if (std::vector<PlayersSlots>* slots = SlotsOf(s.Team)) zt_BotSlots::Claim(*slots, s.Name);
  }

  SpawningBots.clear();
  // Timers and queue are cleared together, because each timer takes one entry; a leftover timer
  // would bring back a newly queued bot too early.
  CancelInvoke("SpawnPendingBot");
  zt_GameData* data = zt_GameData::Instance();
  const double respawn = data ? data->PlayerRespawnTime : 5.0;
  for (const BotsStats& s : BotsStatistics) {
    // Anyone with a row but no live object is treated as dead, and its wait starts over with the
    // full respawn time.
    const bool live = std::any_of(AllBots.begin(), AllBots.end(), [&](const auto& a) { return a && a->ViewID() == s.ViewID; });
    if (live) continue;
    // The agent is left null because SpawnPendingBot needs only the name, the team and the old
    // view ID.
    SpawningBots.push_back(PendingBot{nullptr, s.Name, s.Team, s.ViewID});
    Invoke("SpawnPendingBot", [this] { SpawnPendingBot(); }, respawn);
  }
  // Started only now, when lists and slots are complete.
  for (auto& bot : AllBots)
    if (bot) bot->Init();
  // Whoever entered while the table was on its way from the old master gets it from here.
  if (auto* c = client())
    for (const auto& p : c->PlayerList())
      if (!p.IsLocal()) SendAllBotsStats(p);
  device().log().Info("Bot roster taken over: " + std::to_string(AllBots.size()) + " bots live, " + std::to_string(SpawningBots.size()) + " to respawn");
}

// --- queries ---

std::vector<platform::Transform*> zt_AIMananger::AllBotsTransforms() const {
  std::vector<platform::Transform*> out;
  for (const auto& a : AllBots)
    if (a) out.push_back(a->AimTarget ? &a->AimTarget->transform() : &a->transform());
  return out;
}

// Lists the bots that the given one may fight. In a one-team mode that is everybody else.
// Otherwise its own team and bots without a team are left out, so a Team1 bot gets the Team2 bots.
std::vector<platform::Transform*> zt_AIMananger::GetOtherBots(const platform::Transform* bot, Team team) const {
  std::vector<platform::Transform*> out;
  const bool ffa = const_cast<zt_AIMananger*>(this)->isOneTeamMode();
  for (const auto& a : AllBots) {
    if (!a) continue;
    // The same choice of transform as in AllBotsTransforms, so the caller has to pass its aim
    // target, if it has one, to be recognised as itself.
    platform::Transform* body = a->AimTarget ? &a->AimTarget->transform() : &a->transform();
    if (body == bot || body->root().gameObject().name().find("die") != std::string::npos) continue;
    if (!ffa && (a->AITeam == team || a->AITeam == Team::None)) continue;
    out.push_back(body);
  }
  return out;
}

zt_AIShooterAgent* zt_AIMananger::GetBot(int viewID) const {
  // Searches the scene instead of AllBots, which only the master fills, so it also works on other
  // clients. Dead bodies are found too.
  for (zt_AIShooterAgent* a : device().scene().FindObjectsOfType<zt_AIShooterAgent>(true))
    if (a->ViewID() == viewID) return a;
  return nullptr;
}

zt_AIShooterAgent* zt_AIMananger::GetBotByName(const std::string& name) const {
  // The dead are skipped because a respawned bot and its old body carry the same name until the
  // body is removed.
  for (zt_AIShooterAgent* a : device().scene().FindObjectsOfType<zt_AIShooterAgent>(true))
    if (a->AIName() == name && !a->death()) return a;
  return nullptr;
}

const BotsStats* zt_AIMananger::GetBotWithMoreKills() const {
  const BotsStats* best = nullptr;
  for (const BotsStats& s : BotsStatistics)
    if (!best || s.Kills > best->Kills) best = &s;
  return best;
}
