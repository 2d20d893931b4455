/*
 * Packs a round's result into a table for the room, unpacks it again, and tells whether a given
 * player won. Encode and Decode must agree on the four keys and on the name limit, or clients
 * would refuse each other's results.
 */
#include "match/match_result.h"

#include <cmath>

#include "match/extensions_properties.h"
#include "match/game_texts.h"

using platform::net::Table;
using platform::net::Value;

zt_MatchResult zt_MatchResult::NoWinner() {
  zt_MatchResult r;
  r.winnerName = std::string(zt_GameTexts::NoOneWonName);
  return r;
}

bool zt_MatchResult::IsWinner(const platform::net::Player& player) const {
  if (!player) return false;
  // A winning team decides alone: with Team1 stored, winnerActor is not looked at.
  if (winnerTeam == Team::Team1 || winnerTeam == Team::Team2) return zt_Extensions::GetPlayerTeam(player) == winnerTeam;
  return winnerActor > 0 && player.ActorNumber() == winnerActor;
}

Value zt_MatchResult::Encode() const {
  // Cut to the limit Decode enforces: a name of 300 characters goes out as its first 256 instead
  // of being refused on arrival.
  return Value(Table{{"name", Value(winnerName.substr(0, kMaxNameLength))},
                     {"team", Value(static_cast<int>(winnerTeam))},
                     {"actor", Value(winnerActor)},
                     {"start", Value(roundStart)}});
}

std::optional<zt_MatchResult> zt_MatchResult::Decode(const Value& value, std::string& why) {
  if (!value.IsTable()) {
    why = "the result is not a table";
    return std::nullopt;
  }
  const Table& t = value.AsTable();
  zt_MatchResult r;
  int team = 0;
  if (!t.Get("name").TryGetString(r.winnerName) || r.winnerName.size() > kMaxNameLength) {
    why = "'name' must be a text of at most " + std::to_string(kMaxNameLength) + " characters";
  } else if (!t.Get("team").TryGetInt(team) || team < 0 || team > static_cast<int>(Team::All)) {
    why = "'team' must be a team";
  } else if (!t.Get("actor").TryGetInt(r.winnerActor) || r.winnerActor < 0) {
    // Zero passes because it stands for no single winner, as in team rounds.
    why = "'actor' must be an actor number or 0";
  } else if (!t.Get("start").IsNumber() || !std::isfinite(t.Get("start").ToDouble())) {
    why = "'start' must be a time";
  } else {
    r.winnerTeam = static_cast<Team>(team);
    r.roundStart = t.Get("start").ToDouble();
    return r;
  }
  return std::nullopt;
}
