#pragma once
// The local player's match statistics and play time go to the account exactly once per match,
// whichever way the match ends for this device: the end-of-match summary, the leave button, the
// third suicide, a kick, an idle or ping kick, or a lost connection. Leaving can come after the
// room has already forgotten the player, so the last known totals are kept as they change.
namespace platform {
class Device;
}

namespace zt_MatchStatistics {

struct Totals {
  int score = 0;
  int kills = 0;
  int deaths = 0;
};

// Subscribes the device to its own property changes, room leaves and disconnects. Once per device.
void Install(platform::Device& device);
// A map was entered, or a round restart reset the totals: the next save counts again.
void BeginMatch();
// True while a match was begun and not saved yet.
bool IsPending();
// Saves `totals` (or the last known ones) and the play time unless this match was saved already;
// true when this call saved. Without an account link nothing is sent, but the match still counts
// as saved.
bool SaveOnce(const Totals& totals);
bool SaveOnce();
// The last known totals of the local player in this match.
Totals Last();
// Saves made since the device started (for the summary and tests).
int SavesMade();

}  // namespace zt_MatchStatistics
