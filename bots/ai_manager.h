#pragma once
// The bot roster of a match scene. The master client fills the room's places with bots, names
// them, keeps the team places in which real players displace bots and respawns dead bots; every
// client keeps every bot's statistics, which the master hands to newcomers in one text. When the
// master leaves, the new master takes the roster over from what it sees.
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bots/bots_stats.h"
#include "match/network_helper.h"
#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"

class zt_AIShooterAgent;

class zt_AIMananger : public zt_NetworkHelper {
 public:
  // A dead bot waiting to come back, oldest first.
  struct PendingBot {
    platform::Ref<zt_AIShooterAgent> agent;  // its old object, while it exists
    std::string Name;
    Team team = Team::None;
    int oldViewID = 0;
  };

  int NumberOfBots = 0;
  std::vector<platform::Ref<zt_AIShooterAgent>> AllBots;
  std::vector<BotsStats> BotsStatistics;
  std::vector<PlayersSlots> Team1PlayersSlots;
  std::vector<PlayersSlots> Team2PlayersSlots;
  bool BotsActive = false;
  std::vector<std::string> BotsNames;
  std::vector<PendingBot> SpawningBots;
  bool hasMasterInfo = false;
  bool isMasterAlredyInTeam = false;

  static zt_AIMananger* Instance();
  // The running device's lists: the full table arrived; one bot's view identifier changed.
  static platform::Multicast<const std::vector<BotsStats>&>& OnMaterStatsReceived();
  static platform::Multicast<const BotsStats&>& OnBotStatUpdate();
  // On the master client, when a player taking a team's slot puts the bot that held it out of the
  // roster: the bot's name, then the player's.
  static platform::Multicast<const std::string&, const std::string&>& OnBotDisplaced();

  // The bodies of the live bots, in the order of AllBots.
  std::vector<platform::Transform*> AllBotsTransforms() const;

  // --- roster (master) ---
  // `agent` empty: a new bot of `team`; otherwise the dead `agent` comes back.
  void SpawnBot(zt_AIShooterAgent* agent, Team team);
  bool CheckPlayerSlot(const std::string& botName, Team team);
  bool hasSpaceInTeam(Team team) const;
  bool hasSpaceInTeamForBot(Team team) const;
  void OnBotDeath(zt_AIShooterAgent& agent);
  void SpawnPendingBot();

  // --- statistics (the client that observes the change) ---
  void SetBotKill(const std::string& killer);
  void SetBotDeath(const std::string& killed);
  void DeleteBot(const std::string& botName);
  // A bot object was created here: its entry gets the object's view, or is added when this
  // client has none for it.
  void NoteSpawnedBot(const std::string& name, Team team, int viewID);

  // --- queries ---
  std::vector<platform::Transform*> GetOtherBots(const platform::Transform* bot, Team team) const;
  zt_AIShooterAgent* GetBot(int viewID) const;
  zt_AIShooterAgent* GetBotByName(const std::string& name) const;
  const BotsStats* GetBotWithMoreKills() const;
  const BotsStats* FindStat(const std::string& name) const;
  std::vector<PlayersSlots>* SlotsOf(Team team);

  // Applies one statistics change (zt_BotStatMessage) to this client's table.
  void ApplyBotStat(const std::string& botName, int value, BotStatCommand cmd);
  // The table as the text the master hands to newcomers.
  std::string EncodeStatistics() const;
  // Replaces the table with the master's text.
  void ReceiveAllBotsStats(const std::string& stats);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void BindRpcs();
  bool IsMaster() const;
  void OnPlayerPropertiesChanged(const Player& player, const platform::net::Table& changed);
  // The player holds a place of `team`: it takes the first slot without a player, displacing the
  // bot there (at once when the master takes its first team); nothing when it holds one already.
  void TakeSlot(const Player& player, Team team);
  void OnPlayerEntered(const Player& player);
  void OnMasterSwitched(const Player& newMaster);
  void TakeOverRoster();
  void SendAllBotsStats(const Player& player);
  std::string DrawName();
  void SendBotStat(const std::string& botName, int value, BotStatCommand cmd);
  // A new bot (no name) or the return of `respawnName`; false when it was not placed.
  bool Spawn(const std::string* respawnName, Team team);
  void DestroyRoomObject(int viewID);

  // A kill this client reported and the master has not yet counted: sent again to a new master.
  struct KillReport {
    std::string bot;
    int serial = 0;
  };
  void ReportKill(const KillReport& report);
  // The master's side: counts a reported kill once and tells everyone else.
  void CountReportedKill(const std::string& bot, int reporter, int serial);

  std::vector<KillReport> unconfirmedKills_;
  int nextKillSerial_ = 0;
  // (reporter, serial) of every report this client counted as master.
  std::set<std::pair<int, int>> countedReports_;
  platform::Subscription playerProps_, entered_, master_;
  bool started_ = false;
};
