#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace server {

// Seconds since the Unix epoch. Injected so that tests can move time across lock-outs and expiries.
using Clock = std::function<std::int64_t()>;
std::int64_t SystemClockSeconds();

// Cost of one argon2id password hash. The default is libsodium's interactive level; tests use
// the minimum so that sanitizer builds stay quick.
struct PasswordCost {
  std::uint64_t ops_limit = 2;
  std::size_t mem_limit = 64U * 1024U * 1024U;
  static PasswordCost Interactive() { return {}; }
  static PasswordCost Minimum() { return {1, 8192}; }
};

struct SignInLimits {
  int failures_per_account = 5;
  int failures_per_address = 10;
  std::int64_t window_seconds = 600;
  std::int64_t lock_seconds = 600;
};

struct ServerConfig {
  std::filesystem::path database;
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string secret_key;
  std::string game_version = "1.0";
  std::optional<std::filesystem::path> outbox;
  std::optional<std::filesystem::path> tls_cert;
  std::optional<std::filesystem::path> tls_key;
  bool email_verification = true;
  int threads = 4;
  // Base address written into verification mails; the listening address when empty.
  std::string public_url;
  std::vector<std::string> name_filters;
  int min_password_length = 5;
  std::int64_t session_lifetime_seconds = 24 * 3600;
  std::int64_t reset_key_lifetime_seconds = 3600;
  std::int64_t verification_lifetime_seconds = 7 * 24 * 3600;
  SignInLimits sign_in_limits;
  PasswordCost password_cost;
  Clock clock = SystemClockSeconds;
};

}  // namespace server
