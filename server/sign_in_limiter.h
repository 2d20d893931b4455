#pragma once

#include "server/config.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server {

// Failed sign-ins per account and per network address inside a sliding window; reaching the
// limit locks sign-in for that account or address for a while.
class SignInLimiter {
 public:
  explicit SignInLimiter(SignInLimits limits) : limits_(limits) {}

  bool AccountLocked(std::string_view login, std::int64_t now);
  bool AddressLocked(std::string_view address, std::int64_t now);
  void RecordFailure(std::string_view login, std::string_view address, std::int64_t now);
  void RecordAddressFailure(std::string_view address, std::int64_t now);
  void ClearAccount(std::string_view login);

 private:
  struct Entry {
    std::deque<std::int64_t> failures;
    std::int64_t locked_until = 0;
  };
  using Table = std::unordered_map<std::string, Entry>;

  bool Locked(Table& table, std::string_view key, std::int64_t now);
  void Record(Table& table, std::string_view key, int limit, std::int64_t now);
  void Sweep(Table& table, std::int64_t now);

  SignInLimits limits_;
  std::mutex mutex_;
  Table accounts_;
  Table addresses_;
};

}  // namespace server
