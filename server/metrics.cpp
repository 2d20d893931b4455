/*
 * Collects what the HTTP layer did and renders it as Prometheus text, and writes the access log.
 * Request counts and durations sit in maps behind one mutex, while refusals and connection totals
 * are atomics that are read without it. Render puts both together with gauges its caller has just
 * sampled, so a scrape changes nothing. The log has a mutex of its own, so a slow log stream does
 * not hold up counting.
 */
#include "server/metrics.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <sstream>

namespace server {

namespace {

// Indexed by the value of Refusal, so the order must match the enum. A reason added there needs
// its name at the same place here: too few entries still compile and leave an empty label.
constexpr std::array<std::string_view, static_cast<std::size_t>(Refusal::kCount)> kRefusalNames = {
    "too_many_connections", "too_many_from_address", "timeout", "content_encoding", "bad_request",
    "header_too_large", "body_too_large", "method", "queue_full", "password_busy",
};

// Seventeen significant digits bring a double back exactly when parsed, so 0.1 prints as
// 0.10000000000000001 and 0.25 as 0.25.
std::string Number(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

}  // namespace

void Metrics::CountRequest(std::string_view script, int status, double seconds) {
  std::lock_guard lock(mutex_);
  ++requests_[{std::string(script), status}];
  Histogram& h = durations_[std::string(script)];
  // Buckets are cumulative: 0.003 s misses 0.001 and 0.0025 but counts in 0.005 and every wider
  // one. A request of 7 s fits none and shows only in count, which Render prints as +Inf.
  for (std::size_t i = 0; i < kBuckets.size(); ++i) {
    if (seconds <= kBuckets[i]) ++h.buckets[i];
  }
  ++h.count;
  h.sum += seconds;
}

std::string Metrics::Render(const std::vector<std::tuple<std::string, std::string, double>>& gauges) const {
  std::ostringstream out;
  out << "# HELP zt_requests_total Requests answered, by script and HTTP status.\n"
         "# TYPE zt_requests_total counter\n";
  // Held until the return, so the request counts and the histograms come from the same moment.
  std::lock_guard lock(mutex_);
  for (const auto& [key, count] : requests_) {
    out << "zt_requests_total{script=\"" << key.first << "\",status=\"" << key.second << "\"} " << count << "\n";
  }
  out << "# HELP zt_request_duration_seconds Time from a whole request to its reply, by script.\n"
         "# TYPE zt_request_duration_seconds histogram\n";
  for (const auto& [script, h] : durations_) {
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
      out << "zt_request_duration_seconds_bucket{script=\"" << script << "\",le=\"" << Number(kBuckets[i]) << "\"} "
          << h.buckets[i] << "\n";
    }
    out << "zt_request_duration_seconds_bucket{script=\"" << script << "\",le=\"+Inf\"} " << h.count << "\n"
        << "zt_request_duration_seconds_sum{script=\"" << script << "\"} " << Number(h.sum) << "\n"
        << "zt_request_duration_seconds_count{script=\"" << script << "\"} " << h.count << "\n";
  }
  out << "# HELP zt_refused_total Connections and requests turned away before any script ran, by reason.\n"
         "# TYPE zt_refused_total counter\n";
  for (std::size_t i = 0; i < kRefusalNames.size(); ++i) {
    out << "zt_refused_total{reason=\"" << kRefusalNames[i] << "\"} " << refusals_[i].load() << "\n";
  }
  out << "# HELP zt_connections_accepted_total Connections accepted.\n"
         "# TYPE zt_connections_accepted_total counter\n"
         "zt_connections_accepted_total "
      << accepted_connections.load() << "\n"
      << "# HELP zt_connections_open Connections open now.\n"
         "# TYPE zt_connections_open gauge\n"
         "zt_connections_open "
      << open_connections.load() << "\n";
  for (const auto& [name, help, value] : gauges) {
    out << "# HELP " << name << " " << help << "\n# TYPE " << name << " gauge\n" << name << " " << Number(value) << "\n";
  }
  return out.str();
}

void AccessLog::Write(std::string_view address, std::string_view script, int status, double milliseconds) {
  if (out_ == nullptr) return;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Taken from the same `now` as the seconds, so the two parts of the stamp belong together.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.1f", milliseconds);
  // Covers the whole line and its flush, so lines from different threads do not mix.
  std::lock_guard lock(mutex_);
  *out_ << stamp << ' ' << address << ' ' << script << ' ' << status << ' ' << ms << "ms\n";
  out_->flush();
}

}  // namespace server
