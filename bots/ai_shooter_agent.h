#pragma once
// A bot's brain on its networked character. The master client's copy decides and moves on the
// navigation mesh, and streams its pose; the other copies glide toward the streamed pose and run
// the same frame decisions when they know a target. The decisions themselves live in ai_brain.h.
#include <memory>
#include <string>
#include <vector>

#include "bots/ai_brain.h"
#include "bots/bots_stats.h"
#include "match/match_enums.h"
#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"
#include "platform/core/sequence.h"
#include "platform/replication/network_stream.h"
#include "match/network_helper.h"

namespace platform {
class Animator;
class AudioSource;
class NavMeshAgent;
}  // namespace platform
class zt_AIAnimation;
class zt_AIMananger;
class zt_AIShooterHealth;
class zt_AIShooterWeapon;
class zt_AICovertPointManager;
class zt_MatchTimeManager;

class zt_AIShooterAgent : public zt_NetworkHelper,
                          public zt_ManagedUpdate,
                          public zt_ManagedSlowUpdate,
                          public platform::StreamObserver {
 public:
  // Designer settings.
  AIBrainSettings settings;
  Team AITeam = Team::None;
  int ObstaclesLayer = 1;  // what blocks the line of fire: the map's static geometry
  float UpdatePlayerEach = 5.0f;
  platform::Ref<platform::GameObject> AimTarget;  // the point other bots aim at
  platform::Ref<platform::AudioSource> FootStepSource;
  std::vector<std::string> FootSteps;

  // Runtime state; the brain's own is in `state`.
  AIBrainState state;
  std::vector<platform::Ref<platform::GameObject>> PlayersInRoom;
  platform::Vec3 correctPlayerPos{0.0f};
  platform::Quat correctPlayerRot = platform::Identity();
  platform::Vec3 vel{0.0f};
  BotsStats BotStat;
  GameMode m_GameMode = GameMode::FFA;
  bool NamePlateShown = false;

  zt_AIShooterWeapon* AIWeapon = nullptr;
  zt_AIShooterHealth* AIHealth = nullptr;

  const std::string& AIName() const { return aiName_; }
  // Also renames the character's object, so the actor registry finds it by the bot's name.
  void SetAIName(const std::string& name);

  platform::Transform* Target() const;
  void SetTarget(platform::Transform* target);
  bool death() const { return state.death; }

  // The master starts the brain on a bot it created, respawned or took over.
  void Init();
  void UpdateList();
  void CheckTargets();
  void KillTheTarget(platform::Transform* target);
  void OnGetHit(const platform::Vec3& direction);
  // Marks the bot dead and stops it; the health component calls it on every client.
  void Die();

  platform::Vec3 TargetPosition();
  float TargetDistance();
  bool playerInFront() const { return state.playerInFront; }
  bool ObstacleBetweenTarget() const { return state.ObstacleBetweenTarget; }
  platform::NavMeshAgent* navAgent() const { return nav_.get(); }
  int ViewID() const;
  bool IsMaster() const;

  zt_AIShooterAgent();
  ~zt_AIShooterAgent() override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  platform::UpdatePhase Phase() const override { return platform::UpdatePhase::Action; }
  void OnUpdate() override;
  void OnSlowUpdate() override;
  void OnSerializeView(platform::NetworkStream& stream, const platform::StreamInfo& info) override;

 private:
  class Body;
  friend class Body;

  void BindRpcs();
  void ApplySpawnData();
  void ApplyIdentity(const BotsStats& stat);
  // The candidates are read again from the scene before the brain next looks at them.
  void MarkCandidatesStale();
  const std::vector<AICandidate>& CurrentCandidates();
  void FollowNavigationControl(bool master);
  void RefreshNamePlate();
  std::vector<platform::Ref<platform::GameObject>> AllPlayers();
  platform::Sequence DestroySequence(platform::Vec3 position, double sentTime);
  void OnPlayerEntered(const platform::net::Player& player);
  zt_AIBrain Brain();
  zt_MatchTimeManager* Timer();

  std::string aiName_;
  platform::Ref<platform::GameObject> target_;
  platform::Ref<platform::NavMeshAgent> nav_;
  platform::Ref<platform::Animator> animator_;
  platform::Ref<zt_AIAnimation> animation_;
  platform::Ref<zt_MatchTimeManager> timer_;
  std::unique_ptr<Body> body_;
  std::vector<AICandidate> candidates_;
  bool candidatesStale_ = true;
  platform::Subscription statUpdate_, entered_, localSpawn_, matchStart_, statsReceived_;
  bool announced_ = false;
};
