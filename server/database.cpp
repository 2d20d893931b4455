#include "server/database.h"

#include <sqlite3.h>

#include <array>
#include <string>

namespace server {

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
};

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
    Fail("prepare");
  }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::Fail(std::string_view what) const {
  throw DatabaseError(std::string("database ") + std::string(what) + " failed: " + sqlite3_errmsg(db_));
}

Statement& Statement::Bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) Fail("bind");
  return *this;
}

Statement& Statement::Bind(int index, std::string_view value) {
  if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
      SQLITE_OK) {
    Fail("bind");
  }
  return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
  if (sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK) {
    Fail("bind");
  }
  return *this;
}

bool Statement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Fail("step");
}

void Statement::Run() {
  while (Step()) {
  }
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::Text(int column) const {
  const auto* text = sqlite3_column_text(stmt_, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string Statement::Blob(int column) const {
  const void* blob = sqlite3_column_blob(stmt_, column);
  if (blob == nullptr) return {};
  return std::string(static_cast<const char*>(blob), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

Database::Database(const std::filesystem::path& file) : file_(file) {
  const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    throw DatabaseError("cannot open database " + file.string() + ": " + message);
  }
  try {
    // A file the process may not write is opened for reading without a word.
    if (sqlite3_db_readonly(db_, "main") == 1) throw DatabaseError("the file cannot be written (read-only)");
    sqlite3_busy_timeout(db_, 5000);
    Exec("PRAGMA foreign_keys = ON");
    Exec("PRAGMA journal_mode = WAL");
    SetDurability(Durability::Full);
    Migrate();
    RequireWritable();
  } catch (const DatabaseError& e) {
    sqlite3_close(db_);
    throw DatabaseError("database " + file.string() + ": " + e.what());
  }
}

Database::~Database() { sqlite3_close(db_); }

void Database::Exec(std::string_view sql) {
  char* error = nullptr;
  const std::string text(sql);
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error != nullptr ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw DatabaseError(message);
  }
}

int Database::SchemaVersion() {
  Statement version(db_, "PRAGMA user_version");
  return version.Step() ? static_cast<int>(version.Int(0)) : 0;
}

int Database::Changes() const { return sqlite3_changes(db_); }

std::int64_t Database::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }

void Database::SetDurability(Durability level) {
  if (durability_ == level) return;
  Exec(level == Durability::Full ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
  durability_ = level;
}

void Database::RequireWritable() {
  if (sqlite3_db_readonly(db_, "main") == 1) throw DatabaseError("the file cannot be written (read-only)");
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

Database::Transaction::Transaction(Database& db) : db_(db) { db_.Exec("BEGIN IMMEDIATE"); }

Database::Transaction::~Transaction() {
  if (!done_) {
    sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

void Database::Transaction::Commit() {
  db_.Exec("COMMIT");
  done_ = true;
}

}  // namespace server
