#include "match/bot_link.h"

#include "platform/core/device.h"

namespace {
struct BotLinkState {
  std::optional<zt_BotLink> link;
};
}  // namespace

zt_BotLink* zt_BotLink::Current() {
  auto& state = platform::Device::Current().State<BotLinkState>();
  return state.link ? &*state.link : nullptr;
}

void zt_BotLink::Install(zt_BotLink link) { platform::Device::Current().State<BotLinkState>().link = std::move(link); }

void zt_BotLink::Uninstall() { platform::Device::Current().State<BotLinkState>().link.reset(); }

std::optional<zt_BotLink::BestBot> zt_BotLink::Best() {
  zt_BotLink* link = Current();
  return link && link->GetBestBot ? link->GetBestBot() : std::nullopt;
}
