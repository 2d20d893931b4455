#pragma once
// What the match asks of the bot roster, which a later subsystem runs on top of this one: the bot
// with the most kills, when bots play in this room. Whoever assembles the device binds it
// (device.Bind<zt_IBotLink>).
#include <optional>
#include <string>

class zt_IBotLink {
 public:
  struct BestBot {
    std::string Name;
    int Kills = 0;
  };
  virtual ~zt_IBotLink() = default;
  // Nothing when no bots are active or none has statistics yet; on a tie, the first in its list.
  virtual std::optional<BestBot> GetBestBot() const = 0;
};

namespace zt_BotLink {

// The bound roster's best bot; nothing without a binding.
std::optional<zt_IBotLink::BestBot> Best();

}  // namespace zt_BotLink
