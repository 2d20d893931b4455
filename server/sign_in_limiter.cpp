#include "server/sign_in_limiter.h"

#include <algorithm>

namespace server {

namespace {
// Above this many tracked keys, keys with nothing recent are dropped so that a stream of
// made-up addresses or names cannot grow the table without end.
constexpr std::size_t kSweepThreshold = 10000;
}  // namespace

bool RateLimiter::Allows(std::string_view key, int limit, std::int64_t window, std::int64_t now) {
  std::lock_guard lock(mutex_);
  auto it = events_.find(std::string(key));
  if (it == events_.end()) return limit > 0;
  const auto recent = std::count_if(it->second.begin(), it->second.end(), [&](std::int64_t t) { return t > now - window; });
  return recent < limit;
}

void RateLimiter::Record(std::string_view key, std::int64_t window, std::int64_t now) {
  std::lock_guard lock(mutex_);
  longest_window_ = std::max(longest_window_, window);
  if (events_.size() > kSweepThreshold) Sweep(now);
  auto& events = events_[std::string(key)];
  events.push_back(now);
  while (!events.empty() && events.front() <= now - window) events.pop_front();
}

void RateLimiter::Sweep(std::int64_t now) {
  for (auto it = events_.begin(); it != events_.end();) {
    const bool stale = it->second.empty() || it->second.back() <= now - longest_window_;
    it = stale ? events_.erase(it) : std::next(it);
  }
}

}  // namespace server
