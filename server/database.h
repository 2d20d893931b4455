#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One prepared statement; values are always bound, never spliced into the SQL text.
class Statement {
 public:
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
  [[noreturn]] void Fail(std::string_view what) const;
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// A connection to the account database: created with its schema when missing, migrated up to the
// current schema version, journal in WAL mode.
class Database {
 public:
  static constexpr int kSchemaVersion = 3;

  explicit Database(const std::filesystem::path& file);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* Handle() const { return db_; }
  const std::filesystem::path& File() const { return file_; }
  void Exec(std::string_view sql);
  int SchemaVersion();
  int Changes() const;
  std::int64_t LastInsertId() const;

  // How far a commit is on disk before it returns. Full survives a power loss, at the cost of
  // one more flush per commit; Normal may lose the last commits then (never the file).
  enum class Durability { Normal, Full };
  // Set outside a transaction; cheap when the level is already the one asked for.
  void SetDurability(Durability level);

  // BEGIN IMMEDIATE ... COMMIT; rolled back unless committed.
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
  void Migrate();
  // Opening a file that cannot be written succeeds, and every later write would fail.
  void RequireWritable();
  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  std::optional<Durability> durability_;
};

}  // namespace server
