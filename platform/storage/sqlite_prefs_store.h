#pragma once
// The durable preference store: one SQLite file per device. Every write is committed before the
// call returns, so a process that dies afterwards keeps it, and SQLite's journal guarantees that a
// write cut short leaves the previous value intact rather than half of the new one.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/storage/prefs_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class SqlitePrefsStore final : public PrefsStore {
 public:
  // Opens the file, creating it when missing. Throws PrefsStoreError naming the file when it cannot
  // be opened or is not a preference store (a corrupt file, a directory, another program's database);
  // such a file is left untouched.
  explicit SqlitePrefsStore(std::filesystem::path path);
  ~SqlitePrefsStore() override;

  const std::filesystem::path& Path() const { return path_; }

 private:
  struct DatabaseCloser {
    void operator()(sqlite3* db) const;
  };
  struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

  std::optional<PrefValue> Read(std::string_view key) const override;
  void Write(std::string_view key, const PrefValue& value) override;
  bool Contains(std::string_view key) const override;
  void Erase(std::string_view key) override;
  void EraseAll() override;

  void Execute(const char* sql, const char* purpose);
  void RefuseForeignFile();
  Statement Prepare(const char* sql, const char* purpose);
  [[noreturn]] void Fail(const std::string& what, bool withDatabaseMessage = true) const;

  std::filesystem::path path_;
  // Declared before the statements so that they are finalized before the connection closes.
  std::unique_ptr<sqlite3, DatabaseCloser> db_;
  Statement select_;
  Statement exists_;
  Statement upsert_;
  Statement delete_;
  Statement deleteAll_;
};

}  // namespace platform
