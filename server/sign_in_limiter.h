#pragma once

#include "server/account_store.h"
#include "server/config.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// Failed sign-ins inside a sliding window, kept in the database. Failures of one account from
// one address lock that account for that address only, so that a stranger's guesses cannot
// lock its owner out; failures of any accounts from one address lock the address.
class SignInLimiter {
 public:
  SignInLimiter(AccountStore& store, SignInLimits limits) : store_(store), limits_(limits) {}

  bool AddressLocked(std::string_view address, std::int64_t now) { return store_.AddressLocked(address, now); }
  bool Locked(std::string_view login, std::string_view address, std::int64_t now) {
    return store_.SignInLocked(login, address, now);
  }
  // `login` is empty for a name that has no account.
  void RecordFailure(std::string_view login, std::string_view address, std::int64_t now) {
    store_.RecordSignInFailure(login, address, now, limits_);
  }
  void ClearPair(std::string_view login, std::string_view address) { store_.ClearSignInFailures(login, address); }
  void ClearAccount(std::string_view login) { store_.ClearSignInFailures(login, std::nullopt); }

 private:
  AccountStore& store_;
  SignInLimits limits_;
};

// Events per key inside a sliding window: sign-ins, registrations and reset mails asked for by
// one address or for one account. Kept in the database, so that every server on it counts them
// together.
class RateLimiter {
 public:
  // `longest_window` is the longest window any key is counted over: what is older is forgotten.
  RateLimiter(AccountStore& store, std::int64_t longest_window) : store_(store), longest_window_(longest_window) {}

  // True when one more event of `key` stays within `limit` per `window` seconds.
  bool Allows(std::string_view key, int limit, std::int64_t window, std::int64_t now) {
    return limit > 0 && store_.CountRateEvents(key, now - window) < limit;
  }
  void Record(std::string_view key, std::int64_t now) { store_.RecordRateEvent(key, now, now - longest_window_); }

 private:
  AccountStore& store_;
  std::int64_t longest_window_;
};

}  // namespace server
