#pragma once

#include "server/account_store.h"
#include "server/config.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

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

// Events per key inside a sliding window, in memory: sign-ins, registrations and reset mails
// asked for by one address or for one account.
class RateLimiter {
 public:
  // True when one more event of `key` stays within `limit` per `window` seconds.
  bool Allows(std::string_view key, int limit, std::int64_t window, std::int64_t now);
  void Record(std::string_view key, std::int64_t window, std::int64_t now);

 private:
  void Sweep(std::int64_t now);

  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<std::int64_t>> events_;
  std::int64_t longest_window_ = 0;
};

}  // namespace server
