#pragma once
// What the match asks of the bot roster, which a later subsystem runs on top of this one: the bot
// with the most kills, when bots play in this room. It installs the hook on its device.
#include <functional>
#include <optional>
#include <string>

struct zt_BotLink {
  struct BestBot {
    std::string Name;
    int Kills = 0;
  };
  // Nothing when no bots are active or none has statistics yet; on a tie, the first in its list.
  std::function<std::optional<BestBot>()> GetBestBot;

  static zt_BotLink* Current();
  static void Install(zt_BotLink link);
  static void Uninstall();
  static std::optional<BestBot> Best();
};
