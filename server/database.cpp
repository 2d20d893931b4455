#include "server/database.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace server {

// One connection, SQLite or PostgreSQL, with the compiled statements kept for it by their text.
struct DatabaseLink {
  ~DatabaseLink() {
    for (auto& [text, statements] : kept) {
      for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
    }
    if (!owned) return;
    if (lite != nullptr) sqlite3_close(lite);
    if (pg != nullptr) PQfinish(pg);
  }
  sqlite3* lite = nullptr;
  pg_conn* pg = nullptr;
  bool owned = false;  // the Database closes its own connection itself
  int pg_changes = 0;
  std::mutex kept_mutex;
  std::map<std::string, std::vector<sqlite3_stmt*>, std::less<>> kept;
};

namespace {

// Each step brings the schema from version i to i + 1; a step never changes once released,
// so an old database file is upgraded by running the steps it has not seen yet.
constexpr std::array<std::string_view, Database::kSchemaVersion> kMigrations = {
    R"sql(
CREATE TABLE accounts (
  id            INTEGER PRIMARY KEY AUTOINCREMENT,
  login         TEXT NOT NULL UNIQUE,
  nick          TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  email         TEXT NOT NULL DEFAULT '',
  kills         INTEGER NOT NULL DEFAULT 0,
  deaths        INTEGER NOT NULL DEFAULT 0,
  score         INTEGER NOT NULL DEFAULT 0,
  coins         INTEGER NOT NULL DEFAULT 0 CHECK (coins >= 0),
  play_time     INTEGER NOT NULL DEFAULT 0,
  status        INTEGER NOT NULL DEFAULT 0,
  friends       TEXT NOT NULL DEFAULT '',
  ip            TEXT NOT NULL DEFAULT '',
  clan_id       INTEGER NOT NULL DEFAULT -1,
  clan_invites  TEXT NOT NULL DEFAULT '',
  purchases     TEXT NOT NULL DEFAULT '',
  verified      INTEGER NOT NULL DEFAULT 0,
  created_at    INTEGER NOT NULL
);
CREATE INDEX accounts_email ON accounts (email COLLATE NOCASE);
CREATE TABLE bans (
  account_id INTEGER PRIMARY KEY REFERENCES accounts (id) ON DELETE CASCADE,
  reason     TEXT NOT NULL,
  ip         TEXT NOT NULL,
  banned_by  TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
)sql",
    R"sql(
CREATE TABLE sessions (
  token_hash    BLOB PRIMARY KEY,
  account_id    INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  created_at    INTEGER NOT NULL,
  last_used_at  INTEGER NOT NULL,
  play_credited INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX sessions_account ON sessions (account_id);
CREATE TABLE verifications (
  token_hash BLOB PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL
);
CREATE TABLE reset_keys (
  account_id INTEGER PRIMARY KEY REFERENCES accounts (id) ON DELETE CASCADE,
  key_hash   BLOB NOT NULL,
  expires_at INTEGER NOT NULL
);
)sql",
    R"sql(
CREATE TABLE sign_in_failures (
  login     TEXT NOT NULL,
  address   TEXT NOT NULL,
  failed_at INTEGER NOT NULL
);
CREATE INDEX sign_in_failures_pair ON sign_in_failures (login, address, failed_at);
CREATE INDEX sign_in_failures_address ON sign_in_failures (address, failed_at);
CREATE INDEX sign_in_failures_time ON sign_in_failures (failed_at);
CREATE TABLE sign_in_locks (
  login        TEXT NOT NULL,
  address      TEXT NOT NULL,
  locked_until INTEGER NOT NULL,
  PRIMARY KEY (login, address)
);
CREATE TABLE coin_requests (
  account_id  INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  request_key TEXT NOT NULL,
  change      TEXT NOT NULL,
  outcome     INTEGER NOT NULL,
  balance     INTEGER NOT NULL,
  created_at  INTEGER NOT NULL,
  PRIMARY KEY (account_id, request_key)
);
CREATE INDEX coin_requests_time ON coin_requests (created_at);
CREATE TABLE health (
  id         INTEGER PRIMARY KEY CHECK (id = 1),
  checked_at INTEGER NOT NULL
);
)sql",
    R"sql(
CREATE TABLE rate_events (
  rate_key    TEXT NOT NULL,
  happened_at INTEGER NOT NULL
);
CREATE INDEX rate_events_key ON rate_events (rate_key, happened_at);
CREATE INDEX rate_events_time ON rate_events (happened_at);
)sql",
    R"sql(
CREATE TABLE staff_actions (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  staff_id   INTEGER NOT NULL,
  staff_nick TEXT NOT NULL,
  action     TEXT NOT NULL,
  target_id  INTEGER NOT NULL,
  detail     TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE tickets (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id  INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  title       TEXT NOT NULL,
  message     TEXT NOT NULL,
  reply       TEXT NOT NULL DEFAULT '',
  answered_by INTEGER,
  created_at  INTEGER NOT NULL,
  answered_at INTEGER,
  closed_at   INTEGER
);
CREATE INDEX tickets_account ON tickets (account_id, closed_at);
CREATE INDEX tickets_open ON tickets (closed_at, answered_at);
ALTER TABLE accounts ADD COLUMN friends_revision INTEGER NOT NULL DEFAULT 0;
CREATE INDEX accounts_ranking ON accounts (status, score DESC, id);
)sql",
    R"sql(
CREATE TABLE clans (
  id             INTEGER PRIMARY KEY AUTOINCREMENT,
  name           TEXT NOT NULL,
  name_key       TEXT NOT NULL UNIQUE,
  description    TEXT NOT NULL,
  score          INTEGER NOT NULL DEFAULT 0 CHECK (score >= 0),
  all_can_invite INTEGER NOT NULL,
  is_public      INTEGER NOT NULL,
  created_at     INTEGER NOT NULL
);
CREATE TABLE clan_members (
  account_id INTEGER PRIMARY KEY REFERENCES accounts (id) ON DELETE CASCADE,
  clan_id    INTEGER NOT NULL REFERENCES clans (id) ON DELETE CASCADE,
  role       INTEGER NOT NULL CHECK (role BETWEEN 0 AND 3),
  position   INTEGER NOT NULL,
  score_base INTEGER NOT NULL
);
CREATE INDEX clan_members_clan ON clan_members (clan_id, position);
CREATE UNIQUE INDEX clan_members_one_leader ON clan_members (clan_id) WHERE role = 3;
CREATE TABLE clan_requests (
  clan_id    INTEGER NOT NULL REFERENCES clans (id) ON DELETE CASCADE,
  account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  position   INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (clan_id, account_id)
);
CREATE INDEX clan_requests_account ON clan_requests (account_id);
CREATE TABLE clan_invitations (
  clan_id    INTEGER NOT NULL REFERENCES clans (id) ON DELETE CASCADE,
  account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  position   INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (clan_id, account_id)
);
CREATE INDEX clan_invitations_account ON clan_invitations (account_id);
)sql",
};

// The same steps in PostgreSQL's words: its integers are 64 bits only as BIGINT, bytes are
// BYTEA, and a case-blind index is one on lower().
std::string ForPostgres(std::string_view sql) {
  std::string out(sql);
  auto replace_all = [&](std::string_view from, std::string_view to) {
    for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
      out.replace(at, from.size(), to);
    }
  };
  replace_all("INTEGER PRIMARY KEY AUTOINCREMENT", "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
  replace_all("INTEGER", "BIGINT");
  replace_all("BLOB", "BYTEA");
  replace_all("(email COLLATE NOCASE)", "(lower(email))");
  return out;
}

// "?12" becomes "$12"; the statements hold no "?" inside string literals.
std::string PostgresParameters(std::string_view sql, std::size_t& count) {
  std::string out;
  count = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] == '?' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
      std::size_t end = i + 1;
      while (end < sql.size() && std::isdigit(static_cast<unsigned char>(sql[end]))) ++end;
      count = std::max<std::size_t>(count, std::stoul(std::string(sql.substr(i + 1, end - i - 1))));
      out.push_back('$');
      out.append(sql.substr(i + 1, end - i - 1));
      i = end - 1;
    } else {
      out.push_back(sql[i]);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// A key no other program uses, for the lock that lets one server at a time migrate.
constexpr long long kMigrationLock = 0x7a74616363;

// The service's statements are a fixed set of texts; the bounds only keep a caller that builds
// texts from values from growing the cache without end.
constexpr std::size_t kMaxKeptTexts = 512;
constexpr std::size_t kMaxKeptPerText = 4;

// About 24 MB and 80 MB of log at the page size of 4 KB: restarts hold the writers for a flush,
// so they are kept rare, and below the length at which a request checkpoints itself.
constexpr int kRestartLogFrames = 6144;
constexpr int kRequestCheckpointFrames = 20000;

// SQLite's own busy handler sleeps 1, 2, 5, 10 ms and more between tries, which turns a lock
// held for a millisecond into a wait of eight. Locks here are held for a commit or the end of a
// checkpoint: tried again every 0.1 ms for the first 2 ms, then every millisecond, up to
// the milliseconds `limit` stands for (see WaitLimit).
int WaitBriefly(void* limit, int tries) {
  constexpr int kQuickTries = 20;
  const int waited_ms = tries < kQuickTries ? 0 : 2 + (tries - kQuickTries);
  if (waited_ms >= reinterpret_cast<std::intptr_t>(limit)) return 0;
  std::this_thread::sleep_for(tries < kQuickTries ? std::chrono::microseconds(100) : std::chrono::milliseconds(1));
  return 1;
}
void* WaitLimit(std::intptr_t milliseconds) { return reinterpret_cast<void*>(milliseconds); }
constexpr std::intptr_t kRequestLockWaitMs = 5000;
constexpr std::intptr_t kCheckpointLockWaitMs = 1000;

// "PostgreSQL database NAME on HOST:PORT": the address may hold a password, this never does.
std::string PostgresName(pg_conn* pg) {
  return "PostgreSQL database " + std::string(PQdb(pg) != nullptr ? PQdb(pg) : "") + " on " +
         std::string(PQhost(pg) != nullptr ? PQhost(pg) : "") + ":" +
         std::string(PQport(pg) != nullptr ? PQport(pg) : "");
}

}  // namespace

Statement::Statement(Database& db, std::string_view sql) { Open(*db.main_, sql); }

Statement::Statement(const DatabaseRead& read, std::string_view sql) { Open(*read.link_, sql); }

void Statement::Open(DatabaseLink& link, std::string_view sql) {
  link_ = &link;
  if (link.pg != nullptr) {
    pg_ = &link;
    std::size_t count = 0;
    pg_sql_ = PostgresParameters(sql, count);
    pg_values_.resize(count);
    pg_binary_.assign(count, 0);
    return;
  }
  db_ = link.lite;
  {
    std::lock_guard lock(link.kept_mutex);
    auto it = link.kept.find(sql);
    if (it == link.kept.end() && link.kept.size() < kMaxKeptTexts) {
      it = link.kept.emplace(std::string(sql), std::vector<sqlite3_stmt*>{}).first;
    }
    if (it != link.kept.end()) {
      kept_ = &it->second;
      if (!kept_->empty()) {
        stmt_ = kept_->back();
        kept_->pop_back();
        return;
      }
    }
  }
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), kept_ != nullptr ? SQLITE_PREPARE_PERSISTENT : 0,
                         &stmt_, nullptr) != SQLITE_OK) {
    Fail("prepare");
  }
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
    Fail("prepare");
  }
}

Statement::~Statement() {
  if (stmt_ != nullptr && kept_ != nullptr) {
    // Reset, it holds no lock and no read of the database: it waits for its next use.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    std::lock_guard lock(link_->kept_mutex);
    if (kept_->size() < kMaxKeptPerText) {
      kept_->push_back(stmt_);
      stmt_ = nullptr;
    }
  }
  if (stmt_ != nullptr) sqlite3_finalize(stmt_);
  if (pg_result_ != nullptr) PQclear(pg_result_);
}

void Statement::Fail(std::string_view what) const {
  const char* message = pg_ != nullptr ? PQerrorMessage(pg_->pg) : sqlite3_errmsg(db_);
  throw DatabaseError(std::string("database ") + std::string(what) + " failed: " + message);
}

void Statement::BindPg(int index, std::string value, bool binary) {
  if (index < 1 || static_cast<std::size_t>(index) > pg_values_.size()) {
    throw DatabaseError("database bind failed: no parameter " + std::to_string(index));
  }
  pg_values_[static_cast<std::size_t>(index - 1)] = std::move(value);
  pg_binary_[static_cast<std::size_t>(index - 1)] = binary ? 1 : 0;
}

Statement& Statement::Bind(int index, std::int64_t value) {
  if (pg_ != nullptr) {
    BindPg(index, std::to_string(value), false);
    return *this;
  }
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) Fail("bind");
  return *this;
}

Statement& Statement::Bind(int index, std::string_view value) {
  if (pg_ != nullptr) {
    BindPg(index, std::string(value), false);
    return *this;
  }
  if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
      SQLITE_OK) {
    Fail("bind");
  }
  return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
  if (pg_ != nullptr) {
    BindPg(index, std::string(bytes), true);
    return *this;
  }
  if (sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK) {
    Fail("bind");
  }
  return *this;
}

bool Statement::Step() {
  if (pg_ != nullptr) {
    if (pg_result_ == nullptr) {
      std::vector<const char*> values;
      std::vector<int> lengths;
      for (const auto& value : pg_values_) {
        values.push_back(value ? value->data() : nullptr);
        lengths.push_back(value ? static_cast<int>(value->size()) : 0);
      }
      pg_result_ = PQexecParams(pg_->pg, pg_sql_.c_str(), static_cast<int>(values.size()), nullptr,
                                values.data(), lengths.data(), pg_binary_.data(), 0);
      const ExecStatusType status = PQresultStatus(pg_result_);
      if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const std::string message = PQresultErrorMessage(pg_result_);
        throw DatabaseError("database step failed: " + message);
      }
      const char* changed = PQcmdTuples(pg_result_);
      pg_->pg_changes = changed != nullptr && *changed != '\0' ? std::atoi(changed) : 0;
    }
    ++pg_row_;
    return pg_row_ < PQntuples(pg_result_);
  }
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Fail("step");
}

void Statement::Run() {
  while (Step()) {
  }
}

std::int64_t Statement::Int(int column) const {
  if (pg_ != nullptr) return std::strtoll(PQgetvalue(pg_result_, pg_row_, column), nullptr, 10);
  return sqlite3_column_int64(stmt_, column);
}

std::string Statement::Text(int column) const {
  if (pg_ != nullptr) {
    return std::string(PQgetvalue(pg_result_, pg_row_, column),
                       static_cast<std::size_t>(PQgetlength(pg_result_, pg_row_, column)));
  }
  const auto* text = sqlite3_column_text(stmt_, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string Statement::Blob(int column) const {
  if (pg_ != nullptr) {
    // Text results show bytes as "\x" and two hexadecimal digits each.
    const std::string hex = Text(column);
    std::string bytes;
    for (std::size_t i = 2; i + 1 < hex.size(); i += 2) {
      bytes.push_back(static_cast<char>(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1])));
    }
    return bytes;
  }
  const void* blob = sqlite3_column_blob(stmt_, column);
  if (blob == nullptr) return {};
  return std::string(static_cast<const char*>(blob), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool Database::IsPostgresAddress(std::string_view target) {
  return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

Database::Database(const std::filesystem::path& target) : file_(target) {
  if (IsPostgresAddress(target.string())) {
    OpenPostgres();
  } else {
    OpenSqlite();
  }
}

void Database::OpenPostgres() {
  pg_ = PQconnectdb(file_.c_str());
  // The address may hold a password: messages name the database without it.
  const std::string name = PostgresName(pg_);
  if (PQstatus(pg_) != CONNECTION_OK) {
    const std::string message = PQerrorMessage(pg_);
    PQfinish(pg_);
    pg_ = nullptr;
    throw DatabaseError("cannot open " + name + ": " + message);
  }
  main_ = std::make_unique<DatabaseLink>();
  main_->pg = pg_;
  try {
    Exec("SET client_min_messages = warning");
    Migrate();
    RequireWritable();
  } catch (const DatabaseError& e) {
    main_.reset();
    PQfinish(pg_);
    pg_ = nullptr;
    throw DatabaseError(name + ": " + e.what());
  }
}

void Database::OpenSqlite() {
  const std::filesystem::path& file = file_;
  const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    throw DatabaseError("cannot open database " + file.string() + ": " + message);
  }
  main_ = std::make_unique<DatabaseLink>();
  main_->lite = db_;
  try {
    // A file the process may not write is opened for reading without a word.
    if (sqlite3_db_readonly(db_, "main") == 1) throw DatabaseError("the file cannot be written (read-only)");
    sqlite3_busy_handler(db_, WaitBriefly, WaitLimit(kRequestLockWaitMs));
    Exec("PRAGMA foreign_keys = ON");
    Exec("PRAGMA journal_mode = WAL");
    SetDurability(Durability::Full);
    Migrate();
    RequireWritable();
    // The log is copied into the file by the checkpointer, woken by a commit that finds the log
    // long; a request does it only when the log has grown far beyond what the checkpointer lets
    // it grow to (about 80 MB).
    StartCheckpointer();
    sqlite3_wal_hook(db_, &Database::OnCommit, this);
  } catch (const DatabaseError& e) {
    main_.reset();
    sqlite3_close(db_);
    throw DatabaseError("database " + file.string() + ": " + e.what());
  }
}

void Database::StartCheckpointer() {
  sqlite3* own = nullptr;
  if (sqlite3_open_v2(file_.c_str(), &own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    std::string message = own != nullptr ? sqlite3_errmsg(own) : "out of memory";
    sqlite3_close(own);
    throw DatabaseError("cannot open a second connection for checkpoints: " + message);
  }
  sqlite3_busy_handler(own, WaitBriefly, WaitLimit(kCheckpointLockWaitMs));
  // What a checkpoint copies into the file reaches the disk before the log may be reused.
  sqlite3_exec(own, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  checkpointer_ = std::thread([this, own] {
    std::unique_lock lock(checkpoint_mutex_);
    while (!stopping_) {
      checkpoint_wake_.wait_for(lock, std::chrono::milliseconds(200));
      if (stopping_) break;
      lock.unlock();
      // Passive: copies what no reader still needs, never waits for or blocks a writer.
      int log_frames = 0;
      sqlite3_wal_checkpoint_v2(own, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log_frames, nullptr);
      // A writer starts the log over only when it finds all of it copied, which a steady stream
      // of writes never lets a passive checkpoint achieve: the log would grow to the request's
      // own checkpoint limit, and every page looked up in it would cost more on the way. Past a
      // bound the log is restarted, which holds the writers for the copy of the frames written
      // since the passive one and a flush.
      if (log_frames > kRestartLogFrames) {
        sqlite3_wal_checkpoint_v2(own, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
      }
      lock.lock();
    }
    sqlite3_close(own);
  });
}

int Database::OnCommit(void* self, sqlite3* db, const char*, int log_frames) {
  if (log_frames >= kRequestCheckpointFrames) {
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  } else if (log_frames >= kRestartLogFrames) {
    static_cast<Database*>(self)->checkpoint_wake_.notify_one();
  }
  return SQLITE_OK;
}

void Database::StopCheckpointer() {
  if (!checkpointer_.joinable()) return;
  {
    std::lock_guard lock(checkpoint_mutex_);
    stopping_ = true;
  }
  checkpoint_wake_.notify_all();
  checkpointer_.join();
}

std::unique_ptr<DatabaseLink> Database::OpenReader() {
  auto link = std::make_unique<DatabaseLink>();
  link->owned = true;
  if (pg_ != nullptr) {
    link->pg = PQconnectdb(file_.c_str());
    if (PQstatus(link->pg) != CONNECTION_OK) {
      throw DatabaseError("cannot open a connection for reads to " + PostgresName(link->pg) + ": " +
                          PQerrorMessage(link->pg));
    }
    PQclear(PQexec(link->pg, "SET default_transaction_read_only = on"));
    return link;
  }
  if (sqlite3_open_v2(file_.c_str(), &link->lite, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    throw DatabaseError("cannot open a connection for reads to " + file_.string() + ": " +
                        (link->lite != nullptr ? sqlite3_errmsg(link->lite) : "out of memory"));
  }
  sqlite3_busy_handler(link->lite, WaitBriefly, WaitLimit(kRequestLockWaitMs));
  sqlite3_exec(link->lite, "PRAGMA query_only = ON", nullptr, nullptr, nullptr);
  return link;
}

DatabaseRead::DatabaseRead(Database& db) : db_(db), link_(nullptr) {
  std::unique_lock lock(db.readers_mutex_);
  while (db.free_readers_.empty()) {
    if (db.readers_.size() + static_cast<std::size_t>(db.opening_readers_) < Database::kReaders) {
      ++db.opening_readers_;
      lock.unlock();
      std::unique_ptr<DatabaseLink> fresh;
      try {
        fresh = db.OpenReader();
      } catch (...) {
        lock.lock();
        --db.opening_readers_;
        db.reader_free_.notify_one();
        throw;
      }
      lock.lock();
      --db.opening_readers_;
      link_ = fresh.get();
      db.readers_.push_back(std::move(fresh));
      return;
    }
    db.reader_free_.wait(lock);
  }
  link_ = db.free_readers_.back();
  db.free_readers_.pop_back();
  lock.unlock();
  // A PostgreSQL server restarted since: the connection is made again rather than failing each read.
  if (link_->pg != nullptr && PQstatus(link_->pg) == CONNECTION_BAD) {
    PQreset(link_->pg);
    PQclear(PQexec(link_->pg, "SET default_transaction_read_only = on"));
  }
}

DatabaseRead::~DatabaseRead() {
  {
    std::lock_guard lock(db_.readers_mutex_);
    db_.free_readers_.push_back(link_);
  }
  db_.reader_free_.notify_one();
}

Database::~Database() {
  StopCheckpointer();
  readers_.clear();
  main_.reset();
  if (pg_ != nullptr) PQfinish(pg_);
  if (db_ != nullptr) sqlite3_close(db_);
}

void Database::Exec(std::string_view sql) {
  if (pg_ != nullptr) {
    PGresult* result = PQexec(pg_, std::string(sql).c_str());
    const ExecStatusType status = PQresultStatus(result);
    std::string message = PQresultErrorMessage(result);
    PQclear(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw DatabaseError(message);
    return;
  }
  char* error = nullptr;
  const std::string text(sql);
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error != nullptr ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw DatabaseError(message);
  }
}

int Database::SchemaVersion() {
  if (pg_ != nullptr) {
    Statement version(*this, "SELECT version FROM schema_version");
    return version.Step() ? static_cast<int>(version.Int(0)) : 0;
  }
  Statement version(db_, "PRAGMA user_version");
  return version.Step() ? static_cast<int>(version.Int(0)) : 0;
}

int Database::Changes() const { return pg_ != nullptr ? main_->pg_changes : sqlite3_changes(db_); }

void Database::SetDurability(Durability level) {
  // A PostgreSQL commit is on disk when it returns (synchronous_commit is on by default).
  if (pg_ != nullptr || durability_ == level) return;
  Exec(level == Durability::Full ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
  durability_ = level;
}

void Database::RequireWritable() {
  if (pg_ == nullptr && sqlite3_db_readonly(db_, "main") == 1) throw DatabaseError("the file cannot be written (read-only)");
  // Also catches a folder where the journal cannot be made, which opening does not notice.
  try {
    Transaction probe(*this);
    Exec("INSERT INTO health (id, checked_at) VALUES (1, 0) ON CONFLICT (id) DO NOTHING");
    probe.Commit();
  } catch (const DatabaseError& e) {
    throw DatabaseError(std::string("the file cannot be written: ") + e.what());
  }
}

void Database::Migrate() {
  if (pg_ != nullptr) {
    // Servers starting together on one database take turns; each step is one transaction.
    Transaction step(*this);
    Statement lock(*this, "SELECT pg_advisory_xact_lock(?1)");
    lock.Bind(1, static_cast<std::int64_t>(kMigrationLock)).Run();
    Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    Exec("INSERT INTO schema_version (version) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM schema_version)");
    const int current = SchemaVersion();
    if (current > kSchemaVersion) {
      throw DatabaseError("schema version " + std::to_string(current) + " is newer than this server understands (" +
                          std::to_string(kSchemaVersion) + ")");
    }
    for (int version = current; version < kSchemaVersion; ++version) {
      Exec(ForPostgres(kMigrations[static_cast<std::size_t>(version)]));
    }
    Exec("UPDATE schema_version SET version = " + std::to_string(std::max(current, kSchemaVersion)));
    step.Commit();
    return;
  }
  const int current = SchemaVersion();
  if (current > kSchemaVersion) {
    throw DatabaseError("schema version " + std::to_string(current) +
                        " is newer than this server understands (" + std::to_string(kSchemaVersion) + ")");
  }
  for (int version = current; version < kSchemaVersion; ++version) {
    Transaction step(*this);
    Exec(kMigrations[static_cast<std::size_t>(version)]);
    Exec("PRAGMA user_version = " + std::to_string(version + 1));
    step.Commit();
  }
}

Database::Transaction::Transaction(Database& db) : db_(db) { db_.Exec(db_.Postgres() ? "BEGIN" : "BEGIN IMMEDIATE"); }

Database::Transaction::~Transaction() {
  if (done_) return;
  if (db_.Postgres()) {
    PQclear(PQexec(db_.PgHandle(), "ROLLBACK"));
  } else {
    sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

void Database::Transaction::Commit() {
  db_.Exec("COMMIT");
  done_ = true;
}

}  // namespace server
