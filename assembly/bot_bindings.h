#pragma once
// The bot roster (zt_AIMananger of the loaded map) as the match and the damage model ask for it:
// the best bot for the score modes (zt_IBotLink), and a bot's kill credited by the victim's client
// (zt_IBotKillCredit).
namespace platform {
class Device;
}

namespace zt_BotBindings {

void BindToMatch(platform::Device& device);
void BindToCombat(platform::Device& device);

}  // namespace zt_BotBindings
