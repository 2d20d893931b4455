#pragma once
// The round clock of a map. Every client runs one, but only the master client decides: it stores
// the clock's start time ("RoomTime") and state ("rTs") in the room and drives the countdowns by
// remote calls; the others follow. All clients compute the remaining time from the shared service
// clock, so it never travels. Any client can write any room key: followers take the clock's keys
// only from the master, and the master puts its own start time back over anybody else's.
#include <optional>
#include <string>

#include "match/match_enums.h"
#include "match/match_result.h"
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
  // A start time is believed only if it could be that of a round being played or just over: at
  // most this far ahead of the shared clock (the clock estimates differ by the link latency)...
  static constexpr double kStartAheadSeconds = 10.0;
  // ...and over by at most this long (an end countdown and a summary screen).
  static constexpr double kStartOverSeconds = 120.0;
  // The master decides a round's result this long after its round ended, so that what the others
  // added before their own end has reached the room.
  static constexpr double kResultSettleSeconds = 1.0;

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
  // The master's result of this round, once it has reached this device.
  const zt_MatchResult* Result() const { return result_ ? &*result_ : nullptr; }
  // Master client: writes the result into the room, on the condition that neither the scores it
  // was taken from nor the room's result changed meanwhile.
  void DecideResult();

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
  bool PlausibleStart(const platform::net::Value& v, double& out) const;
  // The master's start time as this follower knows it: from the master's notices, else from the
  // room as it was on joining.
  bool ReadStartTime(double& out) const;
  void OnRoomPropertiesChanged(const platform::net::Table& changed, const platform::net::PropertiesWriter& writer);
  void OnMasterSwitched(const platform::net::Player& newMaster);
  void OnResultNotice(const platform::net::Value& value, const platform::net::PropertiesWriter& writer);
  void ReadRoomResult();
  void AcceptResult(const zt_MatchResult& result);
  void ApplyResult();
  void ScheduleDecision();
  void SpawnWithCurrentTeam();

  platform::Subscription masterSwitched_, roomProps_, refused_;
  bool connected_ = false;
  std::optional<double> masterStart_;
  // The start of the round that ended last here: a follower that still holds it at the restart has
  // not heard of the master's new one yet.
  double finishedRoundStart_ = 0.0;
  // The clock text last written, with its whole seconds: it changes once a second, and formatting
  // it every frame cost more than the rest of the frame's clock work.
  int shownSeconds_ = -1;
  std::string shownText_;
  std::optional<zt_MatchResult> result_;
  bool resultApplied_ = false;
};
