#pragma once
// The match controller: one per map scene. It binds the mode logic of the room's mode, keeps the
// match state under the master client, decides when a waiting match may start, puts the local
// player into a team and spawns its character, and keeps the registry of live actors.
#include <string>
#include <vector>

#include "match/game_mode.h"
#include "match/network_helper.h"
#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"
#include "platform/replication/network_view.h"

// One live actor: a player's character or a bot.
struct SceneActors {
  std::string Name;  // the actor object's name: a nickname or a bot's name
  platform::Ref<platform::GameObject> Actor;
  platform::Ref<platform::NetworkView> ActorView;
  bool isRealPlayer = true;
  bool isAlive = true;

  platform::Transform* transform() const { return Actor ? &Actor->transform() : nullptr; }
};

class zt_GameManager : public zt_NetworkHelper {
 public:
  // The controller's per-device "static" fields; they outlive the map scene.
  struct Statics {
    int LocalPlayerViewID = -1;
    bool isLocalAlive = false;
    int SuicideCount = 0;  // reset when a map loads
    bool Joined = false;   // reset when a map loads
  };
  static Statics& statics();

  static zt_GameManager* Instance();

  int Headshots = 0;
  IGameMode* GameModeLogic = nullptr;
  bool GameFinish = false;
  platform::Ref<platform::GameObject> LocalPlayer;
  platform::Ref<platform::GameObject> m_RoomCamera;
  std::vector<platform::Transform*> AllSpawnPoints;
  std::vector<platform::Transform*> ReconSpawnPoint;  // Team2
  std::vector<platform::Transform*> DeltaSpawnPoint;  // Team1
  int currentReconSpawnPoint = 0;
  int currentDeltaSpawnPoint = 0;
  bool EnterInGamePlay = false;
  std::vector<SceneActors> OthersActorsInScene;
  SceneActors LocalActor;
  MatchState GameMatchState = MatchState::Starting;
  Team LocalPlayerTeam = Team::None;
  bool spawnInQueque = false;
  int WaitingPlayersAmount = 1;
  double StartPlayTime = 0.0;
  platform::Multicast<> onAllPlayersRequiredIn;

  // --- mode binding and forwarding ---
  bool IsGameMode(GameMode mode, IGameMode* logic);
  void OnGameTimeFinish(bool gameOver);
  void SetPointFromLocalPlayer(int points, GameMode mode);
  void SetPoint(int points, GameMode mode, Team team);
  void OnLocalPlayerKill();
  // Whether the decided result of the round names the local player or its team (false until
  // the result has reached this device).
  bool isLocalPlayerWinner() const;
  // The bound mode's result from the room's values (master client).
  zt_MatchResult DecideResult() const;
  // The master's result reached this device: the match is over here too.
  void OnMatchResult(const zt_MatchResult& result);
  // The bound mode ends its rounds itself: the round clock running out is not the match's end.
  bool ModeEndsRoundsItself() const;
  // A finished match of a room that plays on starts again: the mode starts from its first round.
  void OnMatchRestart();

  // --- match state (decided by the master client) ---
  // The master takes the state at once (a newcomer asks for it at any moment) and tells everyone.
  void SetGameState(MatchState state);
  bool WaitForPlayers(int MinPlayers);
  void CheckPlayersInMatch();

  // --- team and spawn (local player only) ---
  bool SpawnPlayer(Team t_team);
  void SpawnPlayerWithCurrentTeam();
  void SpawnPlayerIfAlreadyInstanced();
  void SetLocalPlayerToTeam(Team team);
  void DestroyPlayer(bool ActiveCamera);
  void SelectTeamAutomatically();
  void JoinTeam(int id);
  double PlayedTime() const;

  // --- spawn points ---
  void RegisterSpawnPoint(platform::Transform& point, Team team);
  platform::Transform* GetAnSpawnPoint();
  platform::Transform* GetAnTeamSpawnPoint(Team team, bool sequencial);

  // --- actor registry ---
  void OnRemoteActorChange(platform::Transform* trans, bool spawning, bool isRealPlayer);
  platform::Transform* FindActor(int ViewID) const;
  platform::Transform* FindActor(const platform::net::Player& player) const;
  const SceneActors* FindActor(const std::string& actorName) const;

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  void BindRpcs();
  void OnPlayerEntered(const platform::net::Player& p);
  void OnPlayerLeft(const platform::net::Player& p);
  void OnPlayerPropertiesChanged(const platform::net::Player& p, const platform::net::Table& changed);
  void OnMasterSwitched(const platform::net::Player& newMaster);
  void OnConnectionLost(platform::net::DisconnectCause cause);
  bool InstantiateCharacter(Team team);
  // The local player is in the match (spawned, or in a team waiting for the next round): the first
  // time on this map, the account starts counting the play time.
  void EnterPlay();
  void SetRoomCameraActive(bool active);
  void CloseMenuAndPlay();
  void AfterTeamChosen(Team team, GameMode mode);
  void UnbindLogicSubscriptions();
  int TeamCount(Team team) const;
  void RefreshWaitingText(int players);

  platform::Ref<platform::Component> logicOwner_;
  platform::Subscription logicEnter_, logicRoomProps_, logicLeave_, logicDeath_;
  platform::Subscription entered_, left_, playerProps_, master_, disconnected_, remoteActors_;
  bool enabledOnce_ = false;
};
