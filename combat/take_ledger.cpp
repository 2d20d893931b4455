/*
 * Works purely from stored times, with no timer running.
 */
#include "combat/take_ledger.h"

bool zt_TakeLedger::Present(double now) const {
  if (now >= expiresAt) return false;
  if (!taken) return true;
  // The flag stays set after a respawn; taken at 100 with respawnAfter 30, the item is back at
  // 130.
  return respawnAfter > 0.0 && now >= backAt;
}

bool zt_TakeLedger::Accept(double sentAt) {
  if (!Takeable(sentAt)) return false;
  taken = true;
  backAt = respawnAfter > 0.0 ? sentAt + respawnAfter : kNever;
  return true;
}

bool zt_TakeLedger::Finished(double now) const { return now >= expiresAt || (taken && respawnAfter <= 0.0); }
