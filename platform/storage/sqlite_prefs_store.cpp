#include "platform/storage/sqlite_prefs_store.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace platform {
namespace {

// The type is kept in its own column rather than inferred from SQLite's storage class, because
// SQLite stores a NaN REAL as NULL and would otherwise lose the float-ness of the value.
enum Kind : int { kInt = 0, kFloat = 1, kString = 2 };
static_assert(std::is_same_v<std::variant_alternative_t<kInt, PrefValue>, int>);
static_assert(std::is_same_v<std::variant_alternative_t<kFloat, PrefValue>, float>);
static_assert(std::is_same_v<std::variant_alternative_t<kString, PrefValue>, std::string>);

// Keys and strings are kept as BLOBs: they are arbitrary bytes to the game, and SQLite leaves the
// meaning of TEXT with embedded NULs or invalid UTF-8 undefined.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    "  key BLOB PRIMARY KEY NOT NULL,"
    "  kind INTEGER NOT NULL CHECK (kind IN (0, 1, 2)),"
    "  value)";

// Resets a statement on every way out of a use, so that a failed or abandoned step never keeps a
// read transaction open and bindings never leak into the next use.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementUse() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_;
};

int BindBytes(sqlite3_stmt* statement, int index, std::string_view bytes) {
  // A null data pointer would bind SQL NULL, and an empty string_view may carry one; an empty key or
  // string is a value like any other.
  if (bytes.empty()) return sqlite3_bind_zeroblob(statement, index, 0);
  return sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

std::string ColumnBytes(sqlite3_stmt* statement, int column) {
  const void* data = sqlite3_column_blob(statement, column);
  const int size = sqlite3_column_bytes(statement, column);
  if (data == nullptr || size <= 0) return {};
  return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

std::string Quoted(std::string_view key) { return "'" + std::string(key) + "'"; }

}  // namespace

void SqlitePrefsStore::DatabaseCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void SqlitePrefsStore::StatementFinalizer::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

SqlitePrefsStore::SqlitePrefsStore(std::filesystem::path path) : path_(std::move(path)) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  db_.reset(raw);  // the handle must be closed even when opening failed
  if (opened != SQLITE_OK) Fail("cannot open");
  sqlite3_extended_result_codes(db_.get(), 1);
  // Another store object on the same file (a second device, a restarted one) may hold the write
  // lock for the length of one statement; waiting briefly beats failing the write.
  sqlite3_busy_timeout(db_.get(), 5000);

  // The file is checked before anything is written to it: a pragma or a new table would otherwise
  // alter a file that belongs to someone else or that the player may still want to recover.
  RefuseForeignFile();
  // WAL: a commit appends to the log and never rewrites pages in place, so a crash at any moment
  // leaves either the old or the new value. synchronous=FULL syncs the log on every commit: writes
  // are rare and small (a settings screen, a loadout), and on a phone the crash that matters is the
  // battery dying, which NORMAL would let take the last writes with it. A file system without WAL
  // support leaves SQLite on its rollback journal, which is just as atomic, only slower.
  Execute("PRAGMA journal_mode=WAL", "cannot open");
  Execute("PRAGMA synchronous=FULL", "cannot open");
  Execute(kSchema, "cannot open");

  select_ = Prepare("SELECT kind, value FROM prefs WHERE key = ?1", "cannot open");
  exists_ = Prepare("SELECT 1 FROM prefs WHERE key = ?1", "cannot open");
  upsert_ = Prepare(
      "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
      "cannot open");
  delete_ = Prepare("DELETE FROM prefs WHERE key = ?1", "cannot open");
  deleteAll_ = Prepare("DELETE FROM prefs", "cannot open");
}

SqlitePrefsStore::~SqlitePrefsStore() = default;

void SqlitePrefsStore::RefuseForeignFile() {
  // Reading the schema is what makes a file that is not a database fail; an index on our own table
  // counts as ours.
  Statement census = Prepare(
      "SELECT count(*) FILTER (WHERE tbl_name <> 'prefs'), count(*) FILTER (WHERE name = 'prefs') "
      "FROM sqlite_schema",
      "cannot open");
  if (sqlite3_step(census.get()) != SQLITE_ROW) Fail("cannot open");
  const bool others = sqlite3_column_int(census.get(), 0) > 0;
  const bool ours = sqlite3_column_int(census.get(), 1) > 0;
  census.reset();
  if (others && !ours) Fail("not a preference store: it holds other tables", false);
  if (ours) Prepare("SELECT key, kind, value FROM prefs", "not a preference store");
}

void SqlitePrefsStore::Fail(const std::string& what, bool withDatabaseMessage) const {
  std::string message = "preference store '" + path_.string() + "': " + what;
  if (db_ && withDatabaseMessage) {
    message += ": ";
    message += sqlite3_errmsg(db_.get());
  }
  throw PrefsStoreError(message);
}

void SqlitePrefsStore::Execute(const char* sql, const char* purpose) {
  // Each of these is one statement; sqlite3_exec steps it to completion, including pragmas that
  // answer with a row.
  if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(purpose);
}

SqlitePrefsStore::Statement SqlitePrefsStore::Prepare(const char* sql, const char* purpose) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    Fail(purpose);
  }
  return Statement(statement);
}

std::optional<PrefValue> SqlitePrefsStore::Read(std::string_view key) const {
  StatementUse use(select_.get());
  if (BindBytes(use.get(), 1, key) != SQLITE_OK) Fail("cannot read key " + Quoted(key));
  const int step = sqlite3_step(use.get());
  if (step == SQLITE_DONE) return std::nullopt;
  if (step != SQLITE_ROW) Fail("cannot read key " + Quoted(key));

  const int kind = sqlite3_column_int(use.get(), 0);
  const int storage = sqlite3_column_type(use.get(), 1);
  if (kind == kInt && storage == SQLITE_INTEGER) {
    const sqlite3_int64 value = sqlite3_column_int64(use.get(), 1);
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
      return PrefValue{static_cast<int>(value)};
    }
  } else if (kind == kFloat && storage == SQLITE_FLOAT) {
    return PrefValue{static_cast<float>(sqlite3_column_double(use.get(), 1))};
  } else if (kind == kFloat && storage == SQLITE_NULL) {
    return PrefValue{std::numeric_limits<float>::quiet_NaN()};
  } else if (kind == kString && storage == SQLITE_BLOB) {
    return PrefValue{ColumnBytes(use.get(), 1)};
  }
  // Only something other than this class writes such rows; misreading them would be worse than
  // saying so.
  throw PrefsStoreError("preference store '" + path_.string() + "': key " + Quoted(key) +
                        " holds a malformed value");
}

void SqlitePrefsStore::Write(std::string_view key, const PrefValue& value) {
  StatementUse use(upsert_.get());
  sqlite3_stmt* statement = use.get();
  int bound = BindBytes(statement, 1, key);
  if (bound == SQLITE_OK) bound = sqlite3_bind_int(statement, 2, static_cast<int>(value.index()));
  if (bound == SQLITE_OK) {
    if (const int* i = std::get_if<int>(&value)) {
      bound = sqlite3_bind_int(statement, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
      // SQLite turns a NaN into NULL by itself; binding NULL says so openly.
      bound = std::isnan(*f) ? sqlite3_bind_null(statement, 3) : sqlite3_bind_double(statement, 3, *f);
    } else {
      bound = BindBytes(statement, 3, std::get<std::string>(value));
    }
  }
  // One statement in autocommit mode is one transaction: committed in full when step returns DONE.
  if (bound != SQLITE_OK || sqlite3_step(statement) != SQLITE_DONE) Fail("cannot write key " + Quoted(key));
}

bool SqlitePrefsStore::Contains(std::string_view key) const {
  StatementUse use(exists_.get());
  if (BindBytes(use.get(), 1, key) != SQLITE_OK) Fail("cannot read key " + Quoted(key));
  const int step = sqlite3_step(use.get());
  if (step != SQLITE_ROW && step != SQLITE_DONE) Fail("cannot read key " + Quoted(key));
  return step == SQLITE_ROW;
}

void SqlitePrefsStore::Erase(std::string_view key) {
  StatementUse use(delete_.get());
  if (BindBytes(use.get(), 1, key) != SQLITE_OK || sqlite3_step(use.get()) != SQLITE_DONE) {
    Fail("cannot delete key " + Quoted(key));
  }
}

void SqlitePrefsStore::EraseAll() {
  StatementUse use(deleteAll_.get());
  if (sqlite3_step(use.get()) != SQLITE_DONE) Fail("cannot delete all keys");
}

}  // namespace platform
