#pragma once
// Elimination: two teams play rounds without respawning; a round ends when one team has nobody
// left alive or its clock runs out, and the surviving team gets one round point. The team with
// more round points after the room's number of rounds wins the match.
#include "match/round_mode.h"

enum class ElimState : std::int32_t { Waiting = 0, Playing = 1, Restarting = 2, Finish = 3 };

struct zt_EliminationUI : zt_RoundModeUI {};

class zt_Elimination : public zt_RoundMode {
 public:
  static zt_Elimination* Instance();

  zt_EliminationUI UI;
  // Waiting before the first round, Playing during a round, Restarting between two rounds, Finish
  // once the match is over.
  ElimState elimState = ElimState::Waiting;

 protected:
  GameMode Mode() const override { return GameMode::ELIM; }
  zt_RoundModeUI& ui() override { return UI; }
  const zt_RoundModeUI& ui() const override { return UI; }
  std::string FaceName(const platform::net::Player& p) const override { return std::to_string(p.ActorNumber()); }
  void RegisterMessages() override;
  void SendStart(int round, const platform::net::IntArray& team1, const platform::net::IntArray& team2) override;
  void SendDeath(int round) override;
  void SendFinish(const zt_RoundRecord& record, int left) override;
  void SendSync(const platform::net::Player& newcomer) override;
  void OnRoundStarted() override { elimState = ElimState::Playing; }
  void OnRoundFinished(const zt_RoundRecord&) override;
};
