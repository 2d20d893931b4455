// zt_Ranking: the best players by score. Public: it names players by nick only, since a login
// name is half of what a sign-in guesser (or someone locking an account out) needs.
#include "protocol/admin_requests.h"
#include "server/account_service.h"
#include "server/script_fields.h"

#include <algorithm>

namespace server {

std::string AccountService::Ranking(const Fields& f) {
  // Any integer is brought into range; anything else is refused rather than read as 0.
  const std::int64_t top = std::clamp(f.Int("top", kInt64Min, kInt64Max), protocol::kRankingMin, protocol::kRankingMax);
  const auto players = store_.Ranking(top);
  if (players.empty()) return std::string(protocol::kRankingEmpty);
  std::string reply;
  for (const RankedPlayer& p : players) {
    if (!reply.empty()) reply.push_back(protocol::kLineSeparator);
    reply.append(protocol::JoinFields({p.nick, p.nick, std::to_string(p.kills), std::to_string(p.deaths),
                                       std::to_string(p.score), std::to_string(static_cast<int>(p.status))}));
  }
  return reply;
}

}  // namespace server
