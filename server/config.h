#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class ShopCatalogue;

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

// Successful requests one address (or account) may make inside a window; beyond, the request
// is refused until the window has moved on. Failed sign-ins have limits of their own above.
struct RequestLimits {
  int sign_ins_per_address = 30;
  std::int64_t sign_in_window_seconds = 60;
  int registrations_per_address = 10;
  std::int64_t registration_window_seconds = 3600;
  int reset_mails_per_account = 3;
  int reset_mails_per_address = 10;
  std::int64_t reset_mail_window_seconds = 3600;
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
  // Workers that hash passwords and the requests that may wait for them (0: a quarter of
  // `threads`, at least one; four waiting per worker).
  int password_threads = 0;
  std::size_t password_queue = 0;
  int io_threads = 2;
  std::size_t queue_limit = 256;
  std::chrono::milliseconds idle_timeout{2000};
  std::chrono::milliseconds request_timeout{2000};
  int max_connections = 4096;
  int max_connections_per_address = 64;
  int max_header_fields = 64;
  std::vector<std::string> trusted_proxies;
  // /metrics and /health on a listener of their own, bound to loopback unless told otherwise.
  std::optional<int> operations_port;
  std::string operations_host = "127.0.0.1";
  // One line per request; "-" is the standard output.
  std::optional<std::filesystem::path> access_log;
  // Base address written into verification mails; the listening address when empty.
  std::string public_url;
  std::vector<std::string> name_filters;
  // The prices the shop script charges (--catalogue); without it the shop sells nothing.
  std::shared_ptr<const ShopCatalogue> shop_catalogue;
  int min_password_length = 5;
  // Coins the service charges, in the same transaction, for founding a clan.
  std::int64_t clan_price = 1500;
  std::int64_t session_lifetime_seconds = 24 * 3600;
  // However often it is used, a session ends this long after its sign-in.
  std::int64_t session_max_age_seconds = 7 * 24 * 3600;
  // A sign-in beyond this many live sessions of one account ends the least recently used one.
  int sessions_per_account = 10;
  std::int64_t reset_key_lifetime_seconds = 3600;
  std::int64_t verification_lifetime_seconds = 7 * 24 * 3600;
  SignInLimits sign_in_limits;
  RequestLimits request_limits;
  PasswordCost password_cost;
  Clock clock = SystemClockSeconds;
  // Test seam: called on the worker with the script name before each script runs, and with
  // "password-hash" before each password hash. Empty in production.
  std::function<void(std::string_view)> work_hook;
};

}  // namespace server
