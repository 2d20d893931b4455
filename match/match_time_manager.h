#pragma once
// The round clock of a map. Every client runs one, but only the master client decides: it stores
// the clock's start time ("RoomTime") and state ("rTs") in the room and drives the countdowns by
// remote calls; the others follow. All clients compute the remaining time from the shared service
// clock, so it never travels.
#include <string>

#include "match/match_enums.h"
#include "match/network_helper.h"
#include "platform/core/multicast.h"

class zt_RoomSettings;
class zt_RoomMenu;
class zt_UIReferences;

class zt_MatchTimeManager : public zt_NetworkHelper, public zt_ManagedUpdate, public zt_ManagedFixedUpdate {
 public:
  static constexpr const char* StartTimeKey = "RoomTime";
  // The last seconds of a round, in which nobody may join any more.
  static constexpr float kRoomCloseSeconds = 30.0f;
  // A stored start time that is already over is trusted only this long after the scene loaded.
  static constexpr double kStaleStartSeconds = 7.0;

  static zt_MatchTimeManager* Instance();

  RoundStyle roundStyle = RoundStyle::Rounds;
  RoomTimeState TimeState = RoomTimeState::None;
  int RoundDuration = 0;
  float CurrentTime = 0.0f;
  double m_Reference = 0.0;
  int m_countdown = 10;
  bool isFinish = false;
  bool roomClose = false;
  bool Initialized = false;
  bool Pause = false;
  int countDown = 5;

  void Init();
  void RemoteInit();
  void InitAfterWait();
  void GetTime(bool ResetReference);
  void SetTimeState(RoomTimeState state, bool sync);
  void StartCountDown();
  void SetCountDown();
  void RpcCountDown(int count);
  void RpcStartTime(int wait);
  void StartTime();
  void RestartTime();
  void StartNewRoundAndKeepData();
  void FinishRound();
  void FinalCountdown();
  void FinishGame();
  bool GetTimeServed() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  platform::UpdatePhase Phase() const override { return platform::UpdatePhase::Resolution; }
  void OnUpdate() override;
  void OnFixedUpdate() override;

 private:
  bool IsMaster() const;
  double Now() const;
  float RoomDuration() const;
  void WriteStartTime(double reference);
  void OnRoomPropertiesChanged(const platform::net::Table& changed);
  void OnMasterSwitched(const platform::net::Player& newMaster);
  void SpawnWithCurrentTeam();

  platform::Subscription masterSwitched_, roomProps_;
  bool connected_ = false;
};
