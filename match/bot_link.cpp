/*
 * Forwards the question to whatever roster is bound at the time of the call.
 */
#include "match/bot_link.h"

#include "platform/core/device.h"

namespace zt_BotLink {

std::optional<zt_IBotLink::BestBot> Best() {
  const zt_IBotLink* link = platform::Bound<zt_IBotLink>();
  return link ? link->GetBestBot() : std::nullopt;
}

}  // namespace zt_BotLink
