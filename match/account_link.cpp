#include "match/account_link.h"

#include <optional>

#include "platform/core/device.h"

namespace {
struct AccountLinkState {
  std::optional<zt_AccountLink> link;
};
}  // namespace

zt_AccountLink* zt_AccountLink::Current() {
  auto& state = platform::Device::Current().State<AccountLinkState>();
  if (!state.link) return nullptr;
  if (state.link->isSignedIn && !state.link->isSignedIn()) return nullptr;
  return &*state.link;
}

void zt_AccountLink::Install(zt_AccountLink link) { platform::Device::Current().State<AccountLinkState>().link = std::move(link); }

void zt_AccountLink::Uninstall() { platform::Device::Current().State<AccountLinkState>().link.reset(); }

int zt_AccountLink::CurrentTotalScore() {
  zt_AccountLink* link = Current();
  return link && link->TotalScore ? link->TotalScore() : 0;
}
