/*
 * Looks the link up anew on each call, so a sign-out takes effect at the next call.
 */
#include "match/account_link.h"

#include "platform/core/device.h"

namespace zt_AccountLink {

zt_IAccountLink* Current() {
  zt_IAccountLink* link = platform::Bound<zt_IAccountLink>();
  return link && link->isSignedIn() ? link : nullptr;
}

int CurrentTotalScore() {
  zt_IAccountLink* link = Current();
  return link ? link->TotalScore() : 0;
}

}  // namespace zt_AccountLink
