#pragma once
// The result of a round. The master client decides it once, from the room's values after the round
// is over, and writes it into the room ("rRes"); every device shows and saves that one result, so
// a notice that reaches one device late cannot make its end screen differ from the others'.
#include <optional>
#include <string>

#include "match/match_enums.h"
#include "platform/net/room_view.h"
#include "platform/net/value.h"

struct zt_MatchResult {
  static constexpr std::size_t kMaxNameLength = 256;

  // The name the end screen shows as the winner ("No One" when nobody won).
  std::string winnerName;
  // Team modes: the team that won; None otherwise.
  Team winnerTeam = Team::None;
  // Player modes: the actor number of the player who won; 0 when no player did.
  int winnerActor = 0;
  // The start time of the round it is the result of.
  double roundStart = 0.0;

  static zt_MatchResult NoWinner();
  bool HasWinner() const { return winnerTeam == Team::Team1 || winnerTeam == Team::Team2 || winnerActor > 0; }
  bool IsWinner(const platform::net::Player& player) const;

  platform::net::Value Encode() const;
  // A result any client could have written: every field is checked; why says what is wrong.
  static std::optional<zt_MatchResult> Decode(const platform::net::Value& value, std::string& why);
};
