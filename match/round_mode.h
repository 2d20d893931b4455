#pragma once
// What elimination and demolition share: two teams play numbered rounds without respawning, the
// master client runs them. It announces every round start with its number and the players in it,
// declares one result per round (the winner, how it ended, the rounds left) and counts the rounds
// itself; a newcomer takes its counters. Every device keeps the same living sets because they are
// filled from the master's announcement and changed only by messages of that round.
#include <map>
#include <string>
#include <vector>

#include "match/color.h"
#include "match/game_mode.h"
#include "match/network_helper.h"
#include "match/round_messages.h"
#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"

// The result of one round, the same on every device.
struct zt_RoundRecord {
  int round = 0;
  Team winner = Team::None;
  zt_RoundEnd end = zt_RoundEnd::Wipe;
  friend bool operator==(const zt_RoundRecord&, const zt_RoundRecord&) = default;
};

// One player's face on the round display.
struct zt_RoundFace {
  int actor = 0;
  std::string name;  // the object name: the actor number in elimination, the nickname in demolition
  Team team = Team::None;
  Color color{1.0f};
};

// The display both round modes share, as inspectable state.
struct zt_RoundModeUI {
  static constexpr Color kDead{1.0f, 0.0f, 0.0f, 1.0f};
  static constexpr Color kSelf{0.5f, 0.5f, 0.5f, 1.0f};

  bool WaitingForRoundUI = false;
  bool RoundStateShown = false;
  std::string RoundStateText;  // "NEXT ROUND IN: {0}"
  std::string Team1ScoreText;
  std::string Team2ScoreText;
  bool ScoreUI = false;
  bool SpectatorCamera = false;
  int roundFinishSounds = 0;
  std::vector<zt_RoundFace> cacheHolders;

  zt_RoundFace* FindFace(int actor);
  zt_RoundFace* FindFace(const std::string& name);
};

// The seconds between the end of a round and the start of the next one.
inline constexpr int kFinishRoundWait = 6;

class zt_RoundMode : public zt_NetworkHelper, public IGameMode, public zt_ILocalDeathWithCamera {
 public:
  using AliveSet = std::map<int, platform::net::Player>;

  int FinishRoundWait = kFinishRoundWait;
  AliveSet Team1AlivePlayers;
  AliveSet Team2AlivePlayers;
  // Rounds still to be played, as the master counts them (a newcomer takes the master's count).
  int NumberOfRounds = 1;
  // The rounds of the match ("rG" when the match began).
  int RoundsGoal = 1;
  // The number of the round started last on this device; 0 before the first one.
  int CurrentRound = 0;
  bool InitializatedRound = false;
  bool finalized = false;
  platform::Ref<platform::GameObject> LocalKillCamera;
  // The living team-mate the local player watches after its death; 0 for nobody.
  int SpectatedActor = 0;
  // Every round's result in round order.
  std::vector<zt_RoundRecord> Results;

  bool RoundOpen() const { return roundOpen_; }
  Team GetWinner() const;
  // The team of the living set the actor is in; None when it is in neither.
  Team AliveTeam(int actor) const;
  const zt_RoundModeUI& Display() const { return ui(); }

  // --- the mode contract ---
  void Initialize() override;
  void OnFinishTime(bool gameOver) override;
  void OnLocalPoint(int, Team) override {}
  void OnLocalPlayerKill() override {}
  void OnLocalPlayerDeath() override;
  void OnOtherPlayerEnter(const platform::net::Player& newPlayer) override;
  void OnOtherPlayerLeave(const platform::net::Player& otherPlayer) override;
  void OnRoomPropertiesUpdate(const platform::net::Table& changed) override;
  // The team with more round points wins the match; equal points have no winner.
  bool isLocalPlayerWinner() const override;
  zt_MatchResult DecideResult() const override;
  void OnMatchResult(const zt_MatchResult& result) override;
  bool EndsRoundsItself() const override { return true; }
  void OnMatchRestart() override;
  void OnLocalDeath(platform::GameObject* killCamera) override;

  void StartRound();
  void SetSpectatorCamera(Team team);
  void WaitForRoundFinish();

  void Awake() override;
  void OnDisable() override;

 protected:
  virtual GameMode Mode() const = 0;
  virtual zt_RoundModeUI& ui() = 0;
  virtual const zt_RoundModeUI& ui() const = 0;
  // The face's object name (elimination: the actor number; demolition: the nickname).
  virtual std::string FaceName(const platform::net::Player& p) const = 0;
  virtual void RegisterMessages() = 0;
  // Handlers that outlive the map (the event facade's) must go with the mode.
  virtual void UnregisterMessages() {}
  virtual void SendStart(int round, const platform::net::IntArray& team1, const platform::net::IntArray& team2) = 0;
  virtual void SendDeath(int round) = 0;
  virtual void SendFinish(const zt_RoundRecord& record, int left) = 0;
  virtual void SendSync(const platform::net::Player& newcomer) = 0;
  // The mode's own part of a round start and end (the bomb).
  virtual void OnRoundStarted() {}
  virtual void OnRoundFinished(const zt_RoundRecord&) {}
  // A time-out that is not the end of the round (a planted bomb decides it).
  virtual bool HoldsTimeOut() const { return false; }
  virtual void OnMasterTick() {}
  virtual void OnBound() {}

  // Handlers shared by the modes' messages.
  void ApplyStart(int round, const platform::net::IntArray& team1, const platform::net::IntArray& team2);
  void ApplyDeath(int round, int actor);
  void ApplyFinish(const zt_RoundRecord& record, int left);
  void ApplySync(int round, int goal, int left, bool open, const platform::net::IntArray& alive, int team1Count, const platform::net::IntArray& history);
  // The sync's shared fields, for the master.
  void FillSync(int& round, int& goal, int& left, bool& open, platform::net::IntArray& alive, int& team1Count, platform::net::IntArray& history) const;
  // Master client: ends the current round with this result, once.
  void MasterFinish(Team winner, zt_RoundEnd end);
  bool IsMaster() const;
  double RoundSecondsLeft() const;
  bool bound() const { return bound_; }

 private:
  void Tick();
  void MasterTick();
  void TryStartNextRound();
  void CheckWipe();
  void RemoveFromSets(int actor);
  void RebuildFaces();
  void RefreshScores();
  void StartNextRoundCountdown();

  bool bound_ = false;
  bool roundOpen_ = false;
  // The round this device (as master) has already declared a result for.
  int finishSent_ = 0;
  int startSent_ = 0;
  bool waitingForTeams_ = false;
  bool firstStartPlanned_ = false;
  double nextStartAt_ = 0.0;
  platform::Subscription allIn_, waitUntil_;
};
