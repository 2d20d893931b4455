// What only the file-backed store promises: values outlive the process, even one that dies without
// closing the store, and a file it cannot use is reported by name and left alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/storage/sqlite_prefs_store.h"
#include "tests/platform/storage/temp_dir.h"

namespace platform {
namespace {

class SqlitePrefsStoreTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  std::filesystem::path file_ = dir_ / "prefs.db";
};

// Runs `body` in a child process, which must end the process itself; returns the child's wait
// status. The parent holds no open store across the fork, as SQLite requires.
template <typename Body>
int RunChild(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    try {
      body();
    } catch (...) {
      _exit(3);
    }
    _exit(4);  // the body must end the process itself
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST_F(SqlitePrefsStoreTest, ValuesSurviveAChildThatDiesWithoutClosing) {
  struct Death {
    const char* name;
    void (*die)();
  };
  const Death deaths[] = {
      {"_exit", [] { _exit(0); }},
      {"SIGKILL", [] { raise(SIGKILL); }},
  };
  for (const Death& death : deaths) {
    SCOPED_TRACE(death.name);
    std::filesystem::remove(file_);
    const int status = RunChild([&] {
      // The store is deliberately leaked: no destructor, no checkpoint, no close.
      auto* store = new SqlitePrefsStore(file_);
      store->SetInt("kills", 3);
      store->SetInt("kills", 4);
      store->SetFloat("sensitivity", 0.75f);
      store->SetString("nick", "it's me");
      store->SetString("temp", "x");
      store->DeleteKey("temp");
      store->SetInt("last", 1);
      death.die();
    });
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "child failed before dying";

    SqlitePrefsStore reopened(file_);
    EXPECT_EQ(reopened.GetInt("kills"), 4);
    EXPECT_EQ(reopened.GetFloat("sensitivity"), 0.75f);
    EXPECT_EQ(reopened.GetString("nick"), "it's me");
    EXPECT_FALSE(reopened.HasKey("temp"));
    EXPECT_EQ(reopened.GetInt("last"), 1);
  }
}

// Crash injection for the child process: SQLite's file layer lets a program replace the system
// calls it writes with. The replacement has no context pointer, so its countdown is file-level
// state; it is only ever armed in a forked child that dies with it.
struct WriteCrash {
  enum Mode { kBeforeWrite, kTornWrite };
  Mode mode = kBeforeWrite;
  int writesLeft = 0;  // the write that brings this to zero is the one the process dies in
  sqlite3_syscall_ptr realWrite = nullptr;
  sqlite3_syscall_ptr realPwrite = nullptr;
  sqlite3_syscall_ptr realPwrite64 = nullptr;
};
WriteCrash crash;

// Dies in the chosen way when the countdown runs out; returns how many bytes to really write.
std::size_t BytesBeforeDeath(std::size_t count) {
  if (--crash.writesLeft > 0) return count;
  if (crash.mode == WriteCrash::kBeforeWrite) raise(SIGKILL);
  return count / 2;
}

ssize_t CrashingWrite(int fd, const void* data, std::size_t count) {
  const std::size_t n = BytesBeforeDeath(count);
  const ssize_t written = reinterpret_cast<ssize_t (*)(int, const void*, std::size_t)>(crash.realWrite)(fd, data, n);
  if (n < count) raise(SIGKILL);
  return written;
}

ssize_t CrashingPwrite(int fd, const void* data, std::size_t count, off_t offset) {
  const std::size_t n = BytesBeforeDeath(count);
  const ssize_t written =
      reinterpret_cast<ssize_t (*)(int, const void*, std::size_t, off_t)>(crash.realPwrite)(fd, data, n, offset);
  if (n < count) raise(SIGKILL);
  return written;
}

ssize_t CrashingPwrite64(int fd, const void* data, std::size_t count, off64_t offset) {
  const std::size_t n = BytesBeforeDeath(count);
  const ssize_t written =
      reinterpret_cast<ssize_t (*)(int, const void*, std::size_t, off64_t)>(crash.realPwrite64)(fd, data, n, offset);
  if (n < count) raise(SIGKILL);
  return written;
}

void ArmWriteCrash(WriteCrash::Mode mode, int atWrite) {
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  crash.mode = mode;
  crash.writesLeft = atWrite;
  crash.realWrite = vfs->xGetSystemCall(vfs, "write");
  crash.realPwrite = vfs->xGetSystemCall(vfs, "pwrite");
  crash.realPwrite64 = vfs->xGetSystemCall(vfs, "pwrite64");
  if (crash.realWrite) vfs->xSetSystemCall(vfs, "write", reinterpret_cast<sqlite3_syscall_ptr>(&CrashingWrite));
  if (crash.realPwrite) vfs->xSetSystemCall(vfs, "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&CrashingPwrite));
  if (crash.realPwrite64) {
    vfs->xSetSystemCall(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&CrashingPwrite64));
  }
}

// Every write the store makes to its files, in turn, is where the process dies: before the write,
// or halfway through it as a torn sector would leave it. Whatever the point, the reopened store
// holds each value either as it was before the interrupted call or as that call set it; nothing
// earlier is lost and no value is ever partial.
TEST_F(SqlitePrefsStoreTest, DyingAtAnyWriteLeavesEachValueWholeAndOldOrNew) {
  const std::string oldLoadout(9000, 'o');  // several pages, so one set spans several writes
  const std::string newLoadout = std::string(9000, 'n') + "!";
  for (const auto mode : {WriteCrash::kBeforeWrite, WriteCrash::kTornWrite}) {
    bool finishedUnharmed = false;
    for (int atWrite = 1; !finishedUnharmed && atWrite < 200; ++atWrite) {
      SCOPED_TRACE((mode == WriteCrash::kBeforeWrite ? "dying before write " : "torn write ") +
                   std::to_string(atWrite));
      std::filesystem::remove(file_);
      std::filesystem::remove(file_.string() + "-wal");
      std::filesystem::remove(file_.string() + "-shm");
      {
        SqlitePrefsStore store(file_);
        store.SetString("loadout", oldLoadout);
        store.SetInt("kills", 1);
      }
      const int status = RunChild([&] {
        auto* store = new SqlitePrefsStore(file_);  // never closed
        ArmWriteCrash(mode, atWrite);
        store->SetString("loadout", newLoadout);
        store->SetInt("kills", 2);
        _exit(0);
      });
      const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "child failed, status " << status;
      finishedUnharmed = !killed;

      SqlitePrefsStore reopened(file_);
      const std::string loadout = reopened.GetString("loadout");
      const int kills = reopened.GetInt("kills");
      EXPECT_TRUE(loadout == oldLoadout || loadout == newLoadout) << "loadout of " << loadout.size() << " bytes";
      EXPECT_TRUE(kills == 1 || kills == 2) << kills;
      // Writes land in order: the later one cannot survive without the earlier.
      if (kills == 2) {
        EXPECT_EQ(loadout, newLoadout);
      }
      if (finishedUnharmed) {
        EXPECT_EQ(loadout, newLoadout);
        EXPECT_EQ(kills, 2);
      }
    }
    EXPECT_TRUE(finishedUnharmed) << "the child never got through its writes";
  }
}

TEST_F(SqlitePrefsStoreTest, TwoStoresOnOneFileSeeEachOthersWrites) {
  SqlitePrefsStore first(file_);
  SqlitePrefsStore second(file_);
  first.SetInt("shared", 1);
  EXPECT_EQ(second.GetInt("shared"), 1);
  second.DeleteAll();
  EXPECT_FALSE(first.HasKey("shared"));
}

TEST_F(SqlitePrefsStoreTest, AnEmptyFileIsAFreshStore) {
  { std::ofstream(file_, std::ios::binary); }
  SqlitePrefsStore store(file_);
  EXPECT_FALSE(store.HasKey("anything"));
  store.SetInt("k", 1);
  EXPECT_EQ(SqlitePrefsStore(file_).GetInt("k"), 1);
}

void MakeDatabase(const std::filesystem::path& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(SqlitePrefsStoreTest, UnusableFilesAreReportedByNameAndLeftAlone) {
  struct Unusable {
    const char* name;
    std::filesystem::path path;
    void (*make)(const std::filesystem::path&);
  };
  const Unusable cases[] = {
      {"garbage", dir_ / "garbage.db",
       [](const std::filesystem::path& p) {
         std::ofstream(p, std::ios::binary) << std::string(8192, '\x5a') << "not a database";
       }},
      {"truncated header", dir_ / "truncated.db",
       [](const std::filesystem::path& p) { std::ofstream(p, std::ios::binary) << "SQLite format 3"; }},
      {"directory", dir_ / "a-directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
      {"missing parent", dir_ / "no" / "such" / "prefs.db", [](const std::filesystem::path&) {}},
      {"another program's table of our name", dir_ / "same-name.db",
       [](const std::filesystem::path& p) {
         MakeDatabase(p, "CREATE TABLE prefs (name TEXT); INSERT INTO prefs VALUES ('theirs')");
       }},
      {"another program's database", dir_ / "foreign.db",
       [](const std::filesystem::path& p) {
         MakeDatabase(p, "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1)");
       }},
  };
  for (const Unusable& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(c.path);
    const bool wasFile = std::filesystem::is_regular_file(c.path);
    const std::string before = wasFile ? ReadFile(c.path) : "";
    try {
      SqlitePrefsStore store(c.path);
      ADD_FAILURE() << "opened without error";
    } catch (const PrefsStoreError& e) {
      EXPECT_NE(std::string(e.what()).find(c.path.string()), std::string::npos) << e.what();
    }
    if (wasFile) {
      EXPECT_TRUE(ReadFile(c.path) == before) << "the unusable file was modified";
    }
  }
}

}  // namespace
}  // namespace platform
