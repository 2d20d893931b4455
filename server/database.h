#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

namespace server {

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Database;
struct DatabaseLink;
class DatabaseRead;

// One prepared statement; values are always bound, never spliced into the SQL text. The SQL is
// written with SQLite's numbered parameters (?1, ?2 ...); on PostgreSQL they become $1, $2 ...
// and a parameter left unbound is NULL. On a Database's connections SQLite keeps the compiled
// statement for the next use of the same text: compiling cost more than running.
class Statement {
 public:
  // On the connection that writes.
  Statement(Database& db, std::string_view sql);
  // On the reading connection `read` holds.
  Statement(const DatabaseRead& read, std::string_view sql);
  // On a bare SQLite connection, compiled for this use only.
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, std::string_view value);
  Statement& BindBlob(int index, std::string_view bytes);
  // True while a row is available.
  bool Step();
  void Run();  // a statement that returns no rows

  std::int64_t Int(int column) const;
  std::string Text(int column) const;
  std::string Blob(int column) const;

 private:
  void Open(DatabaseLink& link, std::string_view sql);
  [[noreturn]] void Fail(std::string_view what) const;
  void BindPg(int index, std::string value, bool binary);
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  // The kept statements of its text, where this one goes back when done; null: not kept.
  std::vector<sqlite3_stmt*>* kept_ = nullptr;
  DatabaseLink* link_ = nullptr;
  // PostgreSQL: the parameters as text (or bytes), sent when the statement first steps.
  DatabaseLink* pg_ = nullptr;
  std::string pg_sql_;
  std::vector<std::optional<std::string>> pg_values_;
  std::vector<int> pg_binary_;
  pg_result* pg_result_ = nullptr;
  int pg_row_ = -1;
};

// A connection to the account database: created with its schema when missing, migrated up to the
// current schema version. An SQLite file (journal in WAL mode), or a PostgreSQL database named by
// a "postgresql://" address, which several servers may share.
class Database {
 public:
  static constexpr int kSchemaVersion = 6;
  enum class Engine { Sqlite, Postgres };
  static bool IsPostgresAddress(std::string_view target);

  explicit Database(const std::filesystem::path& target);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  Engine GetEngine() const { return pg_ != nullptr ? Engine::Postgres : Engine::Sqlite; }
  bool Postgres() const { return pg_ != nullptr; }
  // The SQL for this engine where the two dialects differ.
  std::string_view Sql(std::string_view sqlite, std::string_view postgres) const { return Postgres() ? postgres : sqlite; }
  sqlite3* Handle() const { return db_; }  // null on PostgreSQL
  pg_conn* PgHandle() const { return pg_; }
  // Connections for reads, besides the one that writes; opened as they are first needed.
  static constexpr int kReaders = 8;
  const std::filesystem::path& File() const { return file_; }
  void Exec(std::string_view sql);
  int SchemaVersion();
  // Rows changed by the last statement.
  int Changes() const;

  // How far a commit is on disk before it returns. Full survives a power loss, at the cost of
  // one more flush per commit; Normal may lose the last commits then (never the file).
  enum class Durability { Normal, Full };
  // Set outside a transaction; cheap when the level is already the one asked for.
  void SetDurability(Durability level);

  // BEGIN IMMEDIATE (on PostgreSQL BEGIN) ... COMMIT; rolled back unless committed.
  class Transaction {
   public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

   private:
    Database& db_;
    bool done_ = false;
  };

 private:
  friend class Statement;
  friend class DatabaseRead;
  void OpenSqlite();
  void OpenPostgres();
  void Migrate();
  // Opening a file that cannot be written succeeds, and every later write would fail.
  void RequireWritable();
  // Copies the write-ahead log into the file on a connection and thread of its own, so that no
  // request waits for a checkpoint's disk writes.
  void StartCheckpointer();
  void StopCheckpointer();
  // Called by SQLite after each commit of the writing connection, with the length of the log.
  static int OnCommit(void* self, sqlite3* db, const char* name, int log_frames);
  std::filesystem::path file_;
  std::thread checkpointer_;
  std::mutex checkpoint_mutex_;
  std::condition_variable checkpoint_wake_;
  bool stopping_ = false;
  // Opens one more connection for reads.
  std::unique_ptr<DatabaseLink> OpenReader();
  std::unique_ptr<DatabaseLink> main_;
  sqlite3* db_ = nullptr;
  pg_conn* pg_ = nullptr;
  std::optional<Durability> durability_;
  std::mutex readers_mutex_;
  std::condition_variable reader_free_;
  std::vector<std::unique_ptr<DatabaseLink>> readers_;
  std::vector<DatabaseLink*> free_readers_;
  int opening_readers_ = 0;
};

// A connection for reads that need no transaction, held while it lives: statements on it see
// the last commit of any connection. Readers do not wait for the connection that writes (nor
// for its lock in the stores), so look-ups go on while a write is on its way to the disk. It
// must not be used for a read that decides a write: that one belongs in the write's transaction.
class DatabaseRead {
 public:
  explicit DatabaseRead(Database& db);
  ~DatabaseRead();
  DatabaseRead(const DatabaseRead&) = delete;
  DatabaseRead& operator=(const DatabaseRead&) = delete;

 private:
  friend class Statement;
  Database& db_;
  DatabaseLink* link_;
};

}  // namespace server
