/*
 * Checks the round messages for rules that span several fields or list entries, which the
 * per-field ranges in the header cannot express. Each Check returns false and puts the reason in
 * error. Start messages share the actor list test, both sync messages share SyncShape, and the two
 * demolition events test which optional fields their type requires.
 */
#include "match/round_messages.h"

#include <algorithm>
#include <set>

using platform::net::IntArray;

namespace {

// The caller owns the seen set, so passing the same one for both teams also catches a player
// listed in each: {1, 2} and {2, 3} fail on actor 2.
bool Actors(const IntArray& a, std::set<int>& seen, std::string& error) {
  for (int actor : a) {
    if (actor < 1) {
      error = "actor number " + std::to_string(actor) + " is no player";
      return false;
    }
    if (!seen.insert(actor).second) {
      error = "actor " + std::to_string(actor) + " is listed twice";
      return false;
    }
  }
  return true;
}

bool TwoTeams(const IntArray& team1, const IntArray& team2, std::string& error) {
  std::set<int> seen;
  return Actors(team1, seen, error) && Actors(team2, seen, error);
}

bool SyncShape(int round, int left, bool open, const IntArray& alive, int team1Count, const IntArray& history, std::string& error) {
  std::set<int> seen;
  if (!Actors(alive, seen, error)) return false;
  // The first team1Count entries of the list are Team1's, so a larger count would put the split
  // past its end.
  if (team1Count > static_cast<int>(alive.size())) {
    error = "'team1Count' is larger than the list of living players";
    return false;
  }
  if (history.size() % 2 != 0) {
    error = "'history' must hold a winner and an end per round";
    return false;
  }
  const int finished = static_cast<int>(history.size() / 2);
  // An open round has no result yet. In round 3, history must hold 2 results (4 entries) while the
  // round is open and 3 results (6 entries) once it is over.
  if (finished != (open ? round - 1 : round)) {
    error = "'history' holds " + std::to_string(finished) + " results for round " + std::to_string(round);
    return false;
  }
  // Steps by pairs, which the even size checked above makes possible without reading past the end:
  // the winner is 0 to 2, the end 0 to 3.
  for (std::size_t i = 0; i < history.size(); i += 2)
    if (history[i] < 0 || history[i] > 2 || history[i + 1] < 0 || history[i + 1] > 3) {
      error = "'history' holds no result at entry " + std::to_string(i / 2);
      return false;
    }
  if (open && round < 1) {
    error = "no round is open before the first one";
    return false;
  }
  (void)left;
  return true;
}

}  // namespace

std::string ToString(BombStatus status) {
  switch (status) {
    case BombStatus::Initial: return "Initial";
    case BombStatus::Carried: return "Carried";
    case BombStatus::Droped: return "Droped";
    case BombStatus::Actived: return "Actived";
    case BombStatus::Defused: return "Defused";
  }
  return "unknown";
}

bool zt_ElimStartRoundMessage::Check(std::string& error) const { return TwoTeams(team1, team2, error); }
bool zt_DMStartRoundMessage::Check(std::string& error) const { return TwoTeams(team1, team2, error); }

bool zt_ElimSyncMessage::Check(std::string& error) const { return SyncShape(round, left, roundOpen, alive, team1Count, history, error); }

bool zt_DMSyncMessage::Check(std::string& error) const {
  if (!SyncShape(round, left, roundOpen, alive, team1Count, history, error)) return false;
  // Carrier numbers below 1 pass the field's own range and are accepted for the other statuses; a
  // carried bomb must name a real actor.
  if (status == BombStatus::Carried && carrier < 1) {
    error = "a carried bomb needs its carrier";
    return false;
  }
  return true;
}

bool zt_DemolitionEvent::Check(std::string& error) const {
  if (type == DemolitionEventType::CarrierAssign) {
    if (!carrier || carrier->actorNumber < 1) {
      error = "a carrier assignment needs the 'carrier'";
      return false;
    }
    return true;
  }
  // All four are optional on the wire because a carrier assignment omits them, so their presence
  // must be settled before they are dereferenced below.
  if (!finalType || !winner || !end || !left) {
    error = "a round result needs 'finalType', 'winner', 'end' and 'left'";
    return false;
  }
  const bool bombEnd = *end == zt_RoundEnd::Detonation || *end == zt_RoundEnd::Defuse;
  // Each comparison demands that both sides agree: 1 goes with Detonation or Defuse, 2 with Time,
  // which leaves 0 for Wipe. A finalType of 0 with the end Time passes the first test and fails
  // the second.
  if ((*finalType == 1) != bombEnd || (*finalType == 2) != (*end == zt_RoundEnd::Time)) {
    error = "'finalType' " + std::to_string(*finalType) + " does not match the end '" + ToString(*end) + "'";
    return false;
  }
  if (bombEnd && *winner == Team::None) {
    error = "the bomb always decides for a team";
    return false;
  }
  return true;
}

bool zt_DMBombEvent::Check(std::string& error) const {
  switch (type) {
    case BombStatus::Carried:
      if (!carrierID || !viewID) error = "a pick-up needs 'carrierID' and 'viewID'";
      break;
    case BombStatus::Droped:
      if (!position || !rotation) error = "a drop needs 'position' and 'rotation'";
      break;
    case BombStatus::Actived:
      if (!position || !rotation || !time || !zone) error = "a plant needs 'position', 'rotation', 'time' and 'zone'";
      break;
    case BombStatus::Defused:
      if (!time) error = "a defuse needs the 'time' it finished at";
      break;
    default:
      break;
  }
  // The verdict is read from the text itself, so error must be empty when the caller passes it in;
  // an old message would refuse a valid event.
  return error.empty();
}
