#include "server/sign_in_limiter.h"

namespace server {

namespace {
// Above this many tracked keys, entries with nothing recent are dropped so that a stream of
// made-up login names cannot grow the tables without end.
constexpr std::size_t kSweepThreshold = 10000;
}  // namespace

bool SignInLimiter::Locked(Table& table, std::string_view key, std::int64_t now) {
  auto it = table.find(std::string(key));
  return it != table.end() && it->second.locked_until > now;
}

void SignInLimiter::Record(Table& table, std::string_view key, int limit, std::int64_t now) {
  if (table.size() > kSweepThreshold) Sweep(table, now);
  Entry& entry = table[std::string(key)];
  entry.failures.push_back(now);
  while (!entry.failures.empty() && entry.failures.front() <= now - limits_.window_seconds) {
    entry.failures.pop_front();
  }
  if (static_cast<int>(entry.failures.size()) >= limit) {
    entry.locked_until = now + limits_.lock_seconds;
    entry.failures.clear();
  }
}

void SignInLimiter::Sweep(Table& table, std::int64_t now) {
  for (auto it = table.begin(); it != table.end();) {
    const Entry& e = it->second;
    const bool stale = e.locked_until <= now &&
                       (e.failures.empty() || e.failures.back() <= now - limits_.window_seconds);
    it = stale ? table.erase(it) : std::next(it);
  }
}

bool SignInLimiter::AccountLocked(std::string_view login, std::int64_t now) {
  std::lock_guard lock(mutex_);
  return Locked(accounts_, login, now);
}

bool SignInLimiter::AddressLocked(std::string_view address, std::int64_t now) {
  std::lock_guard lock(mutex_);
  return Locked(addresses_, address, now);
}

void SignInLimiter::RecordFailure(std::string_view login, std::string_view address, std::int64_t now) {
  std::lock_guard lock(mutex_);
  Record(accounts_, login, limits_.failures_per_account, now);
  Record(addresses_, address, limits_.failures_per_address, now);
}

void SignInLimiter::RecordAddressFailure(std::string_view address, std::int64_t now) {
  std::lock_guard lock(mutex_);
  Record(addresses_, address, limits_.failures_per_address, now);
}

void SignInLimiter::ClearAccount(std::string_view login) {
  std::lock_guard lock(mutex_);
  accounts_.erase(std::string(login));
}

}  // namespace server
