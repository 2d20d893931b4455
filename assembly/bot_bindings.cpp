/*
 * Connects the match and the damage model to the bot roster through two small adapters. Both find
 * the roster on each call, so they can be bound before a map is loaded and simply give no answer
 * or do nothing without one.
 */
#include "assembly/bot_bindings.h"

#include <memory>

#include "bots/ai_manager.h"
#include "combat/player_health_manager.h"
#include "match/bot_link.h"
#include "platform/core/device.h"

namespace zt_BotBindings {
namespace {

class RosterBestBot final : public zt_IBotLink {
 public:
  std::optional<BestBot> GetBestBot() const override {
    zt_AIMananger* manager = zt_AIMananger::Instance();
    // A roster whose bots are switched off yields no best bot, even if it still holds statistics.
    if (!manager || !manager->BotsActive) return std::nullopt;
    const BotsStats* best = manager->GetBotWithMoreKills();
    if (!best) return std::nullopt;
    return BestBot{best->Name, best->Kills};
  }
};

class RosterKillCredit final : public zt_IBotKillCredit {
 public:
  void SetBotKill(const std::string& botName) override {
    if (zt_AIMananger* manager = zt_AIMananger::Instance()) manager->SetBotKill(botName);
  }
};

}  // namespace

void BindToMatch(platform::Device& device) { device.Bind<zt_IBotLink>(std::make_shared<RosterBestBot>()); }

void BindToCombat(platform::Device& device) { device.Bind<zt_IBotKillCredit>(std::make_shared<RosterKillCredit>()); }

}  // namespace zt_BotBindings
