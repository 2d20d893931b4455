/*
 * Turns the command line into either a running account server or one staff command. Options are
 * bound by reference to a ServerConfig or to local variables, so parsing fills them in. A staff
 * subcommand then runs and returns; otherwise the cross-option rules are checked, the locals are
 * converted into the config, and the config is moved into a server that runs until SIGINT or
 * SIGTERM. Bad arguments are reported through CLI11's own exit path, while a failure during set-up
 * or serving prints its message and returns 1.
 */
#include "server/command_line.h"

#include "server/account_server.h"
#include "server/shop_catalogue.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <thread>

namespace server {

namespace {

// Gives one filter word per line, in file order and with duplicates kept; blank lines and lines
// starting with # are skipped. An unreadable file throws rather than giving an empty list, so the
// server does not start without the filter it was told to use.
std::vector<std::string> ReadNameFilters(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read the name filter file " + file.string());
  std::vector<std::string> words;
  std::string line;
  while (std::getline(in, line)) {
    // getline leaves the \r of a CRLF file in place: "abc\r" becomes "abc". Stripping comes before
    // the empty test so that a blank CRLF line is skipped too, not kept as a word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    words.push_back(line);
  }
  return words;
}

// Blocks the calling thread until a stop signal arrives. Exceptions from building or starting the
// server pass to the caller.
int Serve(ServerConfig config) {
  // Signals are taken by sigwait on this thread, so block them before any thread starts.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // Copied first because config is moved from on the next line.
  const std::string operations_host = config.operations_host;
  AccountServer server(std::move(config));
  server.Start();
  std::cout << "listening on " << server.BaseUrl() << std::endl;
  // The port is asked of the server, not read from the config, where 0 only means that a free one
  // is to be picked.
  if (server.OperationsPort() > 0) {
    std::cout << "operations on http://" << operations_host << ":" << server.OperationsPort() << "/"
              << std::endl;
  }
  int received = 0;
  // sigwait consumes the signal, so the process is not killed and Stop runs as ordinary code, free
  // of the limits on signal handlers.
  sigwait(&signals, &received);
  server.Stop();
  return 0;
}

}  // namespace

int RunAccountServer(int argc, char** argv) {
  CLI::App app("zt-account-server: the account web service of the game (HTTP scripts over SQLite or PostgreSQL).",
               "zt-account-server");
  // With no subcommand the program serves.
  app.require_subcommand(0, 1);

  ServerConfig config;
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1. Set before
  // --threads is added, since capture_default_str records the value held at that moment.
  config.threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  std::string db;
  std::string email_verification = "on";
  std::string outbox;
  std::string tls_cert;
  std::string tls_key;
  std::string name_filter;
  // Not marked required: the staff commands have a --db of their own and must parse without this
  // one. Its presence is checked after the parse.
  app.add_option("--db", db,
                 "SQLite database file, created with its schema when missing; or a postgresql:// address, "
                 "which several servers may share")
      ->type_name("FILE|URL");
  app.add_option("--host", config.host, "Address to listen on")->capture_default_str();
  app.add_option("--port", config.port, "Port to listen on; 0 picks a free port")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  // The environment variable is used only when the option is absent from the command line.
  app.add_option("--secret-key", config.secret_key,
                 "Key shared with the game clients for request signatures")
      ->envname("ZT_ACCOUNT_SECRET_KEY")
      ->type_name("KEY");
  app.add_option("--game-version", config.game_version, "Game version answered by the start-up handshake")
      ->capture_default_str();
  app.add_option("--outbox", outbox, "Folder where sent e-mails are written, one file per mail")->type_name("DIR");
  app.add_option("--tls-cert", tls_cert, "PEM certificate: serve https (needs --tls-key)")
      ->check(CLI::ExistingFile)
      ->type_name("FILE");
  app.add_option("--tls-key", tls_key, "PEM private key of --tls-cert")->check(CLI::ExistingFile)->type_name("FILE");
  app.add_option("--email-verification", email_verification, "New accounts must verify their e-mail address")
      ->check(CLI::IsMember({"on", "off"}))
      ->capture_default_str();
  app.add_option("--threads", config.threads, "Worker threads serving requests")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  app.add_option("--public-url", config.public_url,
                 "Base address written into verification mails (default: the listening address)")
      ->type_name("URL");
  app.add_option("--name-filter", name_filter, "File of words a nick name may not contain, one per line")
      ->check(CLI::ExistingFile)
      ->type_name("FILE");
  app.add_option("--min-password-length", config.min_password_length, "Minimum password length in characters")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  app.add_option("--clan-price", config.clan_price, "Coins charged for founding a clan (the game's CreateClanPrice)")
      ->check(CLI::Range(std::int64_t{0}, std::int64_t{2147483647}))
      ->capture_default_str();
  std::string catalogue;
  app.add_option("--catalogue", catalogue,
                 "Folder of the game's data (GameData.json, PlayerSelector.json): the shop's prices")
      ->check(CLI::ExistingDirectory)
      ->type_name("DIR");
  int session_hours = 24;
  app.add_option("--session-hours", session_hours, "Hours of inactivity after which a session expires")
      ->check(CLI::Range(1, 24 * 365))
      ->capture_default_str();

  int session_max_days = 7;
  app.add_option("--session-max-days", session_max_days, "Days after its sign-in at which a session ends, however used")
      ->check(CLI::Range(1, 365))
      ->capture_default_str();
  app.add_option("--sessions-per-account", config.sessions_per_account,
                 "Live sessions one account may hold; a sign-in beyond ends the least recently used")
      ->check(CLI::Range(1, 1000))
      ->capture_default_str();
  app.add_option("--password-threads", config.password_threads,
                 "Threads that hash passwords, apart from the other workers (0: a quarter of --threads)")
      ->check(CLI::Range(0, 256))
      ->capture_default_str();
  app.add_option("--connections-per-address", config.max_connections_per_address,
                 "Open connections one client address may hold")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  int request_timeout_ms = 2000;
  app.add_option("--request-timeout-ms", request_timeout_ms,
                 "Milliseconds for a whole request to arrive, and for an idle connection to send one")
      ->check(CLI::Range(100, 600000))
      ->capture_default_str();
  std::string trusted_proxies;
  app.add_option("--trusted-proxies", trusted_proxies,
                 "Addresses of proxies whose X-Forwarded-For is believed, separated by commas")
      ->type_name("ADDRESS,...");
  // -1 stands for "not given", because 0 is a valid choice.
  int operations_port = -1;
  app.add_option("--operations-port", operations_port,
                 "Port serving /metrics and /health (0 picks a free port; off when not given)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--operations-host", config.operations_host, "Address of the /metrics and /health listener")
      ->capture_default_str();
  std::string access_log;
  app.add_option("--access-log", access_log, "File that gets one line per request (- for standard output)")
      ->type_name("FILE");

  CLI::App* set_status = app.add_subcommand("set-status", "Set an account's status (staff command)");
  std::string status_db;
  std::string status_login;
  std::string status_name;
  // An empty string from a check means the value is accepted. A file must already exist here,
  // since opening a SQLite database creates a missing one and a mistyped path would yield a new,
  // empty database.
  set_status->add_option("--db", status_db, "Database file or postgresql:// address")
      ->required()
      ->check([](const std::string& value) {
        return Database::IsPostgresAddress(value) ? std::string() : CLI::ExistingFile(value);
      })
      ->type_name("FILE|URL");
  set_status->add_option("login", status_login, "Login name of the account")->required();
  set_status->add_option("status", status_name, "NormalUser, Admin, Moderator or Banned (or 0 to 3)")
      ->required()
      ->check([](const std::string& value) {
        return protocol::ParseAccountStatus(value) ? std::string() : "not a status: " + value;
      });

  CLI::App* staff_log = app.add_subcommand("staff-log", "Print every staff action: who did what to whom, and when");
  std::string log_db;
  staff_log->add_option("--db", log_db, "Database file or postgresql:// address")
      ->required()
      ->check([](const std::string& value) {
        return Database::IsPostgresAddress(value) ? std::string() : CLI::ExistingFile(value);
      })
      ->type_name("FILE|URL");

  try {
    app.parse(argc, argv);
    if (staff_log->parsed()) {
      PrintStaffActions(log_db, std::cout);
      return 0;
    }
    if (set_status->parsed()) {
      // The option's check has already refused text that does not parse, so the optional holds a
      // value.
      const auto status = *protocol::ParseAccountStatus(status_name);
      if (!SetAccountStatus(status_db, status_login, status)) {
        std::cerr << "zt-account-server: no account named " << status_login << " in " << status_db << "\n";
        return 1;
      }
      std::cout << status_login << " is now " << protocol::AccountStatusName(status) << "\n";
      return 0;
    }
    // Thrown inside the try so that they are reported like the parser's own errors. An option
    // given with empty text counts as missing.
    if (db.empty()) throw CLI::RequiredError("--db");
    if (config.secret_key.empty()) throw CLI::RequiredError("--secret-key");
    // True when exactly one of the two is given.
    if (tls_cert.empty() != tls_key.empty()) {
      throw CLI::ValidationError("--tls-cert", "--tls-cert and --tls-key must be given together");
    }
  } catch (const CLI::ParseError& e) {
    // A request for help also arrives here as a ParseError; exit prints the help and returns 0.
    return app.exit(e);
  }

  try {
    config.database = db;
    // Hours and days become seconds: the defaults give 24 * 3600 = 86400 and 7 * 24 * 3600 =
    // 604800.
    config.session_lifetime_seconds = std::int64_t{session_hours} * 3600;
    config.session_max_age_seconds = std::int64_t{session_max_days} * 24 * 3600;
    config.request_timeout = std::chrono::milliseconds(request_timeout_ms);
    config.idle_timeout = std::chrono::milliseconds(request_timeout_ms);
    // Left unset when the option was not given.
    if (operations_port >= 0) config.operations_port = operations_port;
    // Splits at commas and drops empty pieces: "a,,b" pushes "a" (0 to 1), nothing at 2, then "b"
    // (3 to 4), and start = 5 ends the loop. Clamping find's npos to the size matters, as npos + 1
    // would wrap to 0 and the loop would never end.
    for (std::size_t start = 0; start <= trusted_proxies.size();) {
      const std::size_t comma = std::min(trusted_proxies.find(',', start), trusted_proxies.size());
      if (comma > start) config.trusted_proxies.push_back(trusted_proxies.substr(start, comma - start));
      start = comma + 1;
    }
    if (!access_log.empty()) config.access_log = access_log;
    config.email_verification = email_verification == "on";
    if (!outbox.empty()) config.outbox = outbox;
    // Testing one is enough, as the pair was checked above.
    if (!tls_cert.empty()) {
      config.tls_cert = tls_cert;
      config.tls_key = tls_key;
    }
    if (!name_filter.empty()) config.name_filters = ReadNameFilters(name_filter);
    if (!catalogue.empty()) config.shop_catalogue = std::make_shared<ShopCatalogue>(ShopCatalogue::Load(catalogue));
    return Serve(std::move(config));
  } catch (const std::exception& e) {
    std::cerr << "zt-account-server: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace server
