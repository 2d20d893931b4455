#pragma once
// Capture the flag: two flags, each a scene object with its own network view, and the mode logic
// that turns captures into team points. Every client applies the flags' calls in the room's order,
// so every device agrees on who carries what: a take comes from the player who touched the flag
// and is refused while somebody carries it, a capture only from the carrier, drops and returns only
// from the master client, and each is sent once.
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "match/color.h"
#include "match/game_mode.h"
#include "match/network_helper.h"
#include "match/objective_messages.h"
#include "platform/core/math.h"
#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"

// The score panel, as inspectable state.
struct zt_CaptureOfFlagUI {
  bool contentShown = false;
  std::string Team1ScoreText = "0";
  std::string Team2ScoreText = "0";
  Color Team1ScoreColor{1.0f};
  Color Team2ScoreColor{1.0f};
  Color FlagImg1{1.0f};
  Color FlagImg2{1.0f};

  void SetScores(int team1, int team2);
  // Shows the panel with both score texts and flag images in the team colours.
  void ShowUp();
  void Hide() { contentShown = false; }
};

class zt_CaptureOfFlag;

class zt_FlagPoint : public zt_NetworkHelper, public zt_ManagedUpdate {
 public:
  // A character touches the flag within this distance across the ground and this height.
  static constexpr float kTouchRadius = 1.5f;
  static constexpr float kTouchHeight = 2.5f;
  // A carried flag is captured within this distance of the carrier's own flag at home.
  static constexpr float kCaptureDistance = 3.0f;
  // Where a carried flag sits relative to its carrier's position.
  static platform::Vec3 CarryOffset() { return {0.0f, 0.3f, 0.0f}; }
  // A newcomer that has heard nothing from the master this long after its map loaded stops waiting
  // for the master's picture of the flag and goes by the history it replayed.
  static constexpr double kSnapshotWaitSeconds = 5.0;

  // The team that owns this flag.
  Team FlagTeam = Team::Team1;
  FlagState State = FlagState::InHome;
  Color IconColor{1.0f};
  std::string FlagIcon = "FlagIcon";
  glm::vec2 IconSize{7.0f, 7.0f};
  float ReturnTime = 0.0f;
  float m_ReturnTimer = -1.0f;  // -1 = not running; it runs only while the flag lies dropped
  platform::Vec3 m_HomePosition{0.0f};
  // The carrier by actor number: a device that has not seen the carrier's character yet still
  // knows the flag is carried.
  int m_CarryingActor = 0;
  // The on-screen marker, as the interface would draw it this frame.
  bool iconShown = false;
  glm::vec4 iconRect{0.0f};  // left, top, width, height in pixels

  // Whether a player of `team` may take the flag now: at home only an enemy, away from home
  // anybody, never while somebody carries it.
  bool CanBePickedUpBy(Team team) const;
  bool IsHome() const;
  // The carrier's character as this device knows it, or null.
  platform::GameObject* CarrierCharacter() const;
  // Master client only; each is sent once per state of the flag.
  void DropFlag();
  void ReturnFlag();
  void OnLocalCaptureOne();
  // Master client: the flag goes home whatever it is doing, for a new match.
  void ResetForNewMatch();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  platform::UpdatePhase Phase() const override { return platform::UpdatePhase::Resolution; }
  void OnUpdate() override;

 private:
  void OnChangeFlagState(const zt_FlagStateMessage& m, const platform::RpcInfo& info);
  void OnDropFlag(const zt_DropFlagMessage& m, const platform::RpcInfo& info);
  void OnSnapshot(const zt_FlagSnapshotMessage& m, const platform::RpcInfo& info);
  void OnPickup(const platform::RpcInfo& info);
  void OnCapture(const platform::RpcInfo& info);
  void OnReturn();
  void PlaceAt(const platform::Vec3& position);
  // Every state change lets each client send its next call once more.
  void Changed();
  // A newcomer holds the calls it hears until the master's picture arrives, then replays them on
  // top of it: they are the history since the picture's moment, or calls it already holds.
  bool Hold(std::function<void()> call);
  void StopWaiting();
  void CheckCarrier(bool master);
  void CheckCapture();
  void CheckTouch();
  void RunReturnTimer(bool master);
  void UpdateMarker();
  zt_FlagPoint* OwnFlagOf(Team team) const;

  bool takeSent_ = false, captureSent_ = false, dropSent_ = false, returnSent_ = false;
  bool carrierSeen_ = false;
  bool awaitingSnapshot_ = false;
  double awaitingSince_ = 0.0;
  std::vector<std::function<void()>> held_;
  platform::Subscription entered_, master_;
};

class zt_CaptureOfFlag : public zt_NetworkHelper, public IGameMode {
 public:
  static zt_CaptureOfFlag* Instance();

  int ScorePerCapture = 500;
  // The team points that end the match when the room sets no goal of its own.
  int CapturesToWin = 3;
  bool ContentShown = false;
  platform::Ref<zt_FlagPoint> Team1Flag;
  platform::Ref<zt_FlagPoint> Team2Flag;
  zt_CaptureOfFlagUI UI;

  Team GetWinnerTeam() const;
  zt_FlagPoint* GetFlag(Team team);
  static Team GetOppositeTeam(Team team) { return team == Team::Team1 ? Team::Team2 : Team::Team1; }
  // The room's goal when it sets one, otherwise CapturesToWin.
  int CapturesGoal() const;
  // Captures per player (actor number) and per team, as this device saw them.
  const std::vector<std::pair<int, Team>>& Captures() const { return captures_; }
  void NoteCapture(int actor, Team team) { captures_.emplace_back(actor, team); }

  void Initialize() override;
  void OnFinishTime(bool gameOver) override;
  void OnLocalPoint(int points, Team teamToAddPoint) override;
  void OnLocalPlayerKill() override {}
  void OnLocalPlayerDeath() override {}
  void OnOtherPlayerEnter(const platform::net::Player&) override {}
  void OnOtherPlayerLeave(const platform::net::Player&) override {}
  void OnRoomPropertiesUpdate(const platform::net::Table& propertiesThatChanged) override;
  bool isLocalPlayerWinner() const override;
  // The team with more captures; a tie has no winner, and a player without a team never wins.
  zt_MatchResult DecideResult() const override;
  void OnMatchResult(const zt_MatchResult& result) override;

  void Awake() override;

 private:
  void RefreshScores();
  void FindFlags();
  bool bound_ = false;
  std::vector<std::pair<int, Team>> captures_;
};
