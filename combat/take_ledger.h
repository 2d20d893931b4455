#pragma once
// When something lying on the ground may be taken, decided from the room's order alone. Every
// client hears the takes in the one order the room gives them (a newcomer hears the buffered ones
// first) with the network time each was sent at, so every client, a newcomer included, accepts the
// same takes and sees the item gone and back at the same network time. A take is accepted while
// the item is armed, not yet expired and not taken (or back again); the first in the room's order
// wins and every later one finds it gone.
#include <limits>

struct zt_TakeLedger {
  static constexpr double kNever = std::numeric_limits<double>::infinity();

  double armedAt = 0.0;       // network time from which it may be taken
  double expiresAt = kNever;  // network time at which it is gone for good
  double respawnAfter = 0.0;  // seconds until a taken item is back; 0: once taken, gone for good
  bool taken = false;
  double backAt = kNever;  // while taken: when it is back

  // The take sent at `sentAt`; true when it is accepted (the sender gets the item).
  bool Accept(double sentAt);
  // Whether it lies on the ground at `now` (shown, though perhaps not yet armed).
  bool Present(double now) const;
  // Whether a take sent at `now` would be accepted.
  bool Takeable(double now) const { return Present(now) && now >= armedAt; }
  // Gone for good at `now`: its record can be forgotten.
  bool Finished(double now) const;
};
