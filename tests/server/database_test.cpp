// The database file: created, versioned, migrated, and refused with clear errors.
#include "server/account_store.h"
#include "server/database.h"
#include "server/secrets.h"

#include "server_fixture.h"

#include <sqlite3.h>

#include <future>
#include <tuple>

namespace server::testing {
namespace {

std::string JournalMode(Database& db) {
  Statement mode(db.Handle(), "PRAGMA journal_mode");
  return mode.Step() ? mode.Text(0) : "";
}

TEST(DatabaseTest, NewFileGetsTheCurrentSchemaInWalMode) {
  TempFolder folder;
  Database db(folder.Path() / "new.db");
  EXPECT_EQ(db.SchemaVersion(), Database::kSchemaVersion);
  EXPECT_EQ(JournalMode(db), "wal");
}

// The one account these tests write to; its id.
std::int64_t MakeAlice(AccountStore& store) {
  Account a;
  a.login = "alice";
  a.nick = "AliceNick";
  a.password_hash = "x";
  EXPECT_EQ(store.Create(a, false, 0, std::nullopt, [](std::int64_t) { return true; }), AccountStore::CreateResult::Created);
  const auto found = store.FindByLogin("alice");
  return found ? found->id : -1;
}

// Requests never copy the log into the file themselves: a thread of the database does, so the
// file alone (without its log) soon holds what was written.
TEST(DatabaseTest, WritesReachTheFileWithoutARequestCheckpointing) {
  TempFolder folder;
  const auto file = folder.Path() / "live.db";
  Database db(file);
  AccountStore store(db);
  const std::int64_t id = MakeAlice(store);
  for (int i = 1; i <= 300; ++i) store.SetStatistics(id, i, 0, 0);
  auto killsInFileAlone = [&] {
    // A copy of the file without its log shows only what has been checkpointed.
    const auto copy = folder.Path() / "copy.db";
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    sqlite3* raw = nullptr;
    std::int64_t kills = -1;
    try {
      if (sqlite3_open(copy.c_str(), &raw) == SQLITE_OK) {
        Statement read(raw, "SELECT kills FROM accounts WHERE login = 'alice'");
        if (read.Step()) kills = read.Int(0);
      }
    } catch (const DatabaseError&) {
      // Not even the tables have reached the file yet.
    }
    sqlite3_close(raw);
    return kills;
  };
  std::int64_t kills = -1;
  for (int wait = 0; wait < 50 && kills != 300; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kills = killsInFileAlone();
  }
  EXPECT_EQ(kills, 300);
}

// A steady stream of writes never leaves the log wholly copied, which is when SQLite itself
// starts it over: the checkpointer restarts it, so that it stays small however long the stream.
TEST(DatabaseTest, LogStaysSmallUnderWritesThatNeverPause) {
  TempFolder folder;
  const auto file = folder.Path() / "busy.db";
  Database db(file);
  AccountStore store(db);
  const std::int64_t id = MakeAlice(store);
  // Each save writes two pages (the row and the ranking index): about 100 MB of log unless it
  // is started over, and 80 MB when only a request's own checkpoint starts it over.
  for (int i = 1; i <= 12'000; ++i) store.SetStatistics(id, i, 0, i);
  const auto log_bytes = std::filesystem::file_size(file.string() + "-wal");
  EXPECT_LT(log_bytes, 64U << 20) << "the log holds " << (log_bytes >> 20) << " MB";
  EXPECT_EQ(store.FindById(id)->kills, 12'000);
}

TEST(DatabaseTest, OlderSchemaIsMigratedAndKeepsItsAccounts) {
  TempFolder folder;
  const auto file = folder.Path() / "old.db";
  {
    // A file as the first release left it: accounts and bans only.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    const char* v1 =
        "CREATE TABLE accounts (id INTEGER PRIMARY KEY AUTOINCREMENT, login TEXT NOT NULL UNIQUE, nick TEXT NOT NULL,"
        " password_hash TEXT NOT NULL, email TEXT NOT NULL DEFAULT '', kills INTEGER NOT NULL DEFAULT 0,"
        " deaths INTEGER NOT NULL DEFAULT 0, score INTEGER NOT NULL DEFAULT 0,"
        " coins INTEGER NOT NULL DEFAULT 0 CHECK (coins >= 0), play_time INTEGER NOT NULL DEFAULT 0,"
        " status INTEGER NOT NULL DEFAULT 0, friends TEXT NOT NULL DEFAULT '', ip TEXT NOT NULL DEFAULT '',"
        " clan_id INTEGER NOT NULL DEFAULT -1, clan_invites TEXT NOT NULL DEFAULT '',"
        " purchases TEXT NOT NULL DEFAULT '', verified INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL);"
        "CREATE INDEX accounts_email ON accounts (email COLLATE NOCASE);"
        "CREATE TABLE bans (account_id INTEGER PRIMARY KEY REFERENCES accounts (id) ON DELETE CASCADE,"
        " reason TEXT NOT NULL, ip TEXT NOT NULL, banned_by TEXT NOT NULL, created_at INTEGER NOT NULL);"
        "INSERT INTO accounts (login, nick, password_hash, kills, friends, verified, created_at)"
        " VALUES ('old', 'OldNick', 'x', 77, 'ann/bo', 1, 0);"
        "PRAGMA user_version = 1;";
    ASSERT_EQ(sqlite3_exec(raw, v1, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
  }
  Database db(file);
  EXPECT_EQ(db.SchemaVersion(), Database::kSchemaVersion);
  AccountStore store(db);
  auto old = store.FindByLogin("old");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->kills, 77);
  store.CreateSession(TokenDigest("t"), old->id, 100);
  EXPECT_TRUE(store.UseSession(TokenDigest("t"), 100, 10)) << "the tables of the second step exist";
  const FriendOutcome friends = store.ChangeFriend(old->id, "cy", true, 25);
  EXPECT_EQ(friends.friends, "ann/bo/cy") << "the list stored before single changes is kept";
  EXPECT_EQ(friends.revision, 1);
  EXPECT_TRUE(store.OpenTicket(old->id, "title", "message", 0)) << "the tables of the fourth step exist";
}

TEST(DatabaseTest, BadFilesAreRefusedNamingTheFile) {
  TempFolder folder;
  const auto newer = folder.Path() / "newer.db";
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(newer.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
  }
  const auto text = folder.Path() / "notes.db";
  std::ofstream(text) << "this is not a database, just a text file that is long enough to be read as a header\n";

  struct Case {
    std::filesystem::path file;
    std::string says;
  };
  for (const Case& c : {Case{newer, "newer than this server"}, Case{text, "not a database"},
                        Case{folder.Path() / "missing" / "x.db", "cannot open"}}) {
    try {
      Database db(c.file);
      ADD_FAILURE() << c.file << " opened";
    } catch (const DatabaseError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.file.string()), std::string::npos) << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
  }
}

TEST(SecretsTest, PasswordsAreStoredAsArgon2idHashes) {
  const PasswordHasher hasher(PasswordCost::Minimum());
  const std::string hash = hasher.Hash("hunter22");
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0U);
  EXPECT_EQ(hash.find("hunter22"), std::string::npos);
  EXPECT_TRUE(hasher.Verify(hash, "hunter22"));
  EXPECT_FALSE(hasher.Verify(hash, "hunter23"));
  EXPECT_NE(hasher.Hash("hunter22"), hash) << "salted";
}

TEST(SecretsTest, TokensAndKeysAreRandomAndStoredAsDigests) {
  const std::string a = NewToken();
  EXPECT_EQ(a.size(), 64U);
  EXPECT_NE(a, NewToken());
  const std::string key = NewResetKey();
  EXPECT_EQ(key.size(), 15U);
  EXPECT_EQ(key.rfind("LS-", 0), 0U);
  EXPECT_EQ(TokenDigest(a).size(), 32U);
  EXPECT_TRUE(SameDigest(TokenDigest(a), TokenDigest(a)));
  EXPECT_FALSE(SameDigest(TokenDigest(a), TokenDigest(key)));
}

TEST(AccountStoreTest, StoredTokensAreNotTheTokens) {
  TempFolder folder;
  Database db(folder.Path() / "a.db");
  AccountStore store(db);
  Account account;
  account.login = "zed";
  account.nick = "Zed";
  account.password_hash = "h";
  ASSERT_EQ(store.Create(account, true, 0, std::nullopt, [](std::int64_t) { return true; }),
            AccountStore::CreateResult::Created);
  const std::string token = NewToken();
  store.CreateSession(TokenDigest(token), store.FindByLogin("zed")->id, 0);
  Statement raw(db.Handle(), "SELECT token_hash FROM sessions");
  ASSERT_TRUE(raw.Step());
  EXPECT_NE(raw.Blob(0), token);
  EXPECT_EQ(raw.Blob(0), TokenDigest(token));
}

// The store on the test's database: PostgreSQL when the tests run on one, an SQLite file otherwise.
class StoreReadsTest : public ::testing::Test {
 protected:
  StoreReadsTest()
      : db_(PostgresServerUrl().empty() ? (folder_.Path() / "reads.db").string() : NewPostgresDatabase()),
        store_(db_) {}

  std::int64_t NewAccount(const std::string& login) {
    Account a;
    a.login = login;
    a.nick = login + "Nick";
    a.password_hash = "h";
    EXPECT_EQ(store_.Create(a, false, 0, std::nullopt, [](std::int64_t) { return true; }),
              AccountStore::CreateResult::Created);
    return store_.FindByLogin(login)->id;
  }

  TempFolder folder_;
  Database db_;
  AccountStore store_;
};

// A session check or an account look-up does not queue behind a write on its way to the disk,
// and sees only what is committed.
TEST_F(StoreReadsTest, LookUpsGoOnWhileAWriteIsUnderWayAndSeeOnlyCommits) {
  const std::int64_t alice = NewAccount("alice");
  store_.CreateSession(TokenDigest("alice's"), alice, 100);
  Gate gate;
  gate.Close();
  Account bob;
  bob.login = "bob";
  bob.nick = "BobNick";
  bob.password_hash = "h";
  // Bob's registration holds the writer inside its transaction until the gate opens.
  std::thread writer([&] {
    store_.Create(bob, false, 0, std::nullopt, [&](std::int64_t) {
      gate.Pass();
      return true;
    });
  });
  ASSERT_TRUE(gate.WaitForWaiting(1));
  auto reads = std::async(std::launch::async, [&] {
    // Used within its second: the check writes nothing, so it needs no writer.
    return std::make_tuple(store_.FindByLogin("alice").has_value(), store_.FindByLogin("bob").has_value(),
                           store_.UseSession(TokenDigest("alice's"), 100, 60).has_value());
  });
  const bool answered = reads.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  gate.Open();
  writer.join();
  ASSERT_TRUE(answered) << "the look-ups waited for the write";
  const auto [found_alice, found_bob, session] = reads.get();
  EXPECT_TRUE(found_alice);
  EXPECT_FALSE(found_bob) << "bob's account was not committed yet";
  EXPECT_TRUE(session);
  EXPECT_TRUE(store_.FindByLogin("bob")) << "and is seen once it is";
}

// Statements are kept for the next use of their text: each use starts from nothing.
TEST_F(StoreReadsTest, KeptStatementsForgetTheirLastUse) {
  const std::int64_t alice = NewAccount("alice");
  NewAccount("bob");
  constexpr std::string_view kCount = "SELECT COUNT(*) FROM accounts WHERE login = ?1";
  {
    Statement count(db_, kCount);
    ASSERT_TRUE(count.Bind(1, "alice").Step());
    EXPECT_EQ(count.Int(0), 1);
  }
  {
    Statement count(db_, kCount);
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.Int(0), 0) << "an unbound value is NULL, not the last use's";
  }
  {
    // Left with rows still to read: a reader that kept its view would not see the save below.
    DatabaseRead read(db_);
    Statement rows(read, "SELECT login FROM accounts ORDER BY id");
    ASSERT_TRUE(rows.Step());
  }
  store_.SetStatistics(alice, 7, 0, 0);
  EXPECT_EQ(store_.FindByLogin("alice")->kills, 7);
  EXPECT_EQ(store_.FindById(alice)->kills, 7);
}

}  // namespace
}  // namespace server::testing
