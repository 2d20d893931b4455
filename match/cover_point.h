#pragma once
// Cover point: control points that a team takes by keeping more of its players inside for a while,
// and the master's periodic tickets per point owned. Each player's own client says when its
// character enters or leaves a point; the master alone runs the taking, decides when a point is
// taken and tells everyone the point as it stands, so every device agrees on the owner, the
// announcement and the score. The others only show the taking advance between the master's word.
#include <map>
#include <string>
#include <vector>

#include "match/color.h"
#include "match/game_mode.h"
#include "match/network_helper.h"
#include "match/objective_messages.h"
#include "platform/core/math.h"
#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"

class zt_CoverPointBase;

// What a point does next, from its head counts alone (so arrival order cannot matter).
struct zt_PointStep {
  CovertPointStatus status = CovertPointStatus::Untaked;
  Team filling = Team::None;
  float progress = 0.0f;
};
// a and b are the players of Team1 and Team2 inside. An empty point drops any taking; equal
// numbers freeze it; the owner's majority holds the point and undoes the taking; any other
// majority takes it on from the progress reached so far.
zt_PointStep zt_RecomputePoint(int a, int b, Team owner, Team filling, float progress);

struct zt_CPBaseInfo {
  std::string Name;
  std::string Letter;
  CovertPointStatus pointStatus = CovertPointStatus::Untaked;
  Team TeamOwner = Team::None;
  platform::Ref<zt_CoverPointBase> pointBase;
  std::vector<int> team1ActorsIn;
  std::vector<int> team2ActorsIn;
  // The team whose taking advances, None when nothing advances.
  Team fillingTeam = Team::None;

  // In the list of `team` only (a player is in one point list at a time).
  void AddPlayerInPoint(int actor, Team team);
  bool RemovePlayerFromPoint(int actor);
  bool CanTakePoint(Team team) const;
  bool OwnerTeamContainPlayer(int actorNumber) const;
  void SetStatus(CovertPointStatus status, Team team);
};

// The score panel and the taking bar, as inspectable state.
struct zt_CovertPointUI {
  bool CoverBarShown = false;
  float BarImage = 0.0f;  // fill
  std::string BarText;
  std::string Team1ScoreText = "0";
  std::string Team2ScoreText = "0";
  std::string Team1NameText;
  std::string Team2NameText;
  bool TimeTextUsed = false;  // the round clock shows its time here instead of its own text
  float Team1Bar = 0.0f;
  float Team2Bar = 0.0f;
  Color Team1UI{1.0f};
  Color Team2UI{1.0f};
  int maxGoal = 0;

  void SetUp();
  void ShowBar(bool show, float percent, int time);
  void UpdateScore(int team1, int team2);
};

class zt_CoverPointBase : public zt_NetworkHelper, public zt_ManagedUpdate {
 public:
  int PointID = 0;
  std::string Icon = "PointIcon";
  platform::Vec3 Offset{0.0f, 3.0f, 0.0f};
  float size = 25.0f;
  Color iconColor{1.0f};
  float Radius = 5.0f;
  // A character stands in the point within Radius across the ground and this far up or down.
  static constexpr float kBelow = 1.0f;
  static constexpr float kAbove = 3.0f;
  // Presentation: the base's tint, the progress icon's fill and the background.
  Color BaseTint{1.0f, 1.0f, 1.0f, 0.2f};
  float BaseIconFill = 1.0f;
  Color BackgroundImg{1.0f, 1.0f, 1.0f, 0.2f};
  int cacheDomineIn = 7;
  bool isLocalIn = false;
  float takingProgress = 0.0f;
  int takenSounds = 0;

  zt_CPBaseInfo* info() const;
  // Whether the local character stands in this point now.
  bool LocalInside() const;
  void StartTakingThisPoint(Team team);
  void StopTaking();
  void CancelTaking();
  void OnDomine(Team team);
  void RefreshInfo();
  // The local character left however it went (a death, a removal, a new team): tell everyone once.
  void LeaveLocally();

  void Awake() override;
  platform::UpdatePhase Phase() const override { return platform::UpdatePhase::Resolution; }
  void OnUpdate() override;

 private:
  void Tint(float progress, Team toward);
};

class zt_CoverPoint : public zt_NetworkHelper, public IGameMode, public zt_ManagedUpdate {
 public:
  static zt_CoverPoint* Instance();

  int TimeToDominatePoint = 7;
  int PlayerScorePerCapture = 250;
  int TicketsPerBase = 5;
  int TicketsEachSeconds = 3;
  std::vector<zt_CPBaseInfo> objetivePoints;
  bool CPObjectsShown = false;
  std::string CoverPointSound = "CoverPointTaken";
  zt_CovertPointUI UI;
  // Points taken per player (actor number) and per team in this match, as the master announced.
  std::map<int, int> takesByActor;
  std::map<Team, int> takesByTeam;

  Team GetWinnerTeam() const;
  int GetTeamBases(Team team) const;
  void ManageTickets();
  void CheckScore();
  void OnMasterClientSwitched(const platform::net::Player& newMaster);
  zt_CPBaseInfo* Point(int id);
  // The sync text of every point, as the master sends it to a newcomer.
  std::string SyncText() const;
  // Replaces every point with the lines of a checked sync text.
  void ApplySync(const std::vector<zt_CoverPointSyncLine>& lines);
  // The local player's report of entering (Taking) or leaving (Eviction) a point.
  void Report(int point, CovertPointStatus state);

  void Initialize() override;
  void OnFinishTime(bool gameOver) override;
  void OnLocalPoint(int, Team) override {}
  void OnLocalPlayerKill() override {}
  void OnLocalPlayerDeath() override;
  void OnOtherPlayerEnter(const platform::net::Player& newPlayer) override;
  void OnOtherPlayerLeave(const platform::net::Player& otherPlayer) override;
  void OnRoomPropertiesUpdate(const platform::net::Table& propertiesThatChanged) override;
  bool isLocalPlayerWinner() const override;
  zt_MatchResult DecideResult() const override;
  void OnMatchResult(const zt_MatchResult& result) override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  platform::UpdatePhase Phase() const override { return platform::UpdatePhase::Resolution; }
  void OnUpdate() override;

 private:
  void RpcChangePointState(const zt_ChangePointStateMessage& m, const platform::RpcInfo& info);
  void RpcPointStatus(const zt_PointStatusMessage& m);
  void SyncCoverPointGame(const zt_SyncCoverPointMessage& m);
  // Master: the point's next step from its head counts, told to everyone when anything changed.
  void Recompute(int id, bool tellEveryone);
  void Tell(int id, bool taken);
  void Take(int id, Team team, const std::vector<int>& team1, const std::vector<int>& team2);
  void RemoveEverywhere(int actor);
  void ResetPoints();
  void ScheduleTickets();
  bool Playing() const;
  bool IsMaster() const;

  bool bound_ = false;
  platform::Subscription master_, playerProps_;
};
