#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// Why the HTTP layer turned a connection or request away before any script ran.
enum class Refusal {
  TooManyConnections,
  TooManyFromAddress,
  Timeout,
  ContentEncoding,
  BadRequest,
  HeaderTooLarge,
  BodyTooLarge,
  Method,
  QueueFull,
  PasswordBusy,
  kCount,
};

// Counters of the service in the text format monitoring systems scrape.
class Metrics {
 public:
  void CountRequest(std::string_view script, int status, double seconds);
  void CountRefusal(Refusal reason) { refusals_[static_cast<std::size_t>(reason)].fetch_add(1); }
  std::int64_t Refusals(Refusal reason) const { return refusals_[static_cast<std::size_t>(reason)].load(); }

  std::atomic<std::int64_t> open_connections{0};
  std::atomic<std::int64_t> accepted_connections{0};

  // `gauges` are sampled by the caller at the time of the scrape: name, help, value.
  std::string Render(const std::vector<std::tuple<std::string, std::string, double>>& gauges) const;

 private:
  static constexpr std::array<double, 10> kBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 1, 5};
  struct Histogram {
    std::array<std::int64_t, kBuckets.size()> buckets{};
    std::int64_t count = 0;
    double sum = 0;
  };

  std::array<std::atomic<std::int64_t>, static_cast<std::size_t>(Refusal::kCount)> refusals_{};
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, std::int64_t> requests_;
  std::map<std::string, Histogram> durations_;
};

// One line per answered request: time (UTC), client address, script, status, milliseconds.
// Nothing of the request's fields reaches it, so no password, session or key can.
class AccessLog {
 public:
  explicit AccessLog(std::ostream* out) : out_(out) {}
  void Write(std::string_view address, std::string_view script, int status, double milliseconds);

 private:
  std::ostream* out_;
  std::mutex mutex_;
};

}  // namespace server
