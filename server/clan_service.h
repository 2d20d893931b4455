#pragma once

#include "server/account_store.h"
#include "server/clan_store.h"
#include "server/config.h"
#include "server/database.h"

#include <string>
#include <utility>
#include <vector>

namespace server {

// The clan script (zt_Clan), selected by the field "type". Reads are open; every change needs
// the session of the account that makes it, and the service itself derives and checks the one
// change a request stands for.
class ClanService {
 public:
  ClanService(const ServerConfig& config, AccountStore& accounts);

  // The reply text of one request of the clan script.
  std::string Handle(const std::vector<std::pair<std::string, std::string>>& fields);

  // Fields 12 and 13 of the sign-in reply.
  std::pair<std::int64_t, std::string> SignInFields(std::int64_t account_id);

  // The reply text of a refusal; none of them holds a success marker.
  static std::string_view RefusalText(ClanRefusal refusal);

 private:
  class Fields;
  std::int64_t SessionAccount(const Fields& f);

  const ServerConfig& config_;
  AccountStore& accounts_;
  Database db_;  // a connection of its own
  ClanStore store_;
};

}  // namespace server
