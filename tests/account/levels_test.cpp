// Levels from the score.
#include <gtest/gtest.h>

#include <fstream>

#include "account/level_manager.h"
#include "account/user_database.h"
#include "account_fixture.h"

namespace account_test {
namespace {

// Builds a level table in memory from the score each row needs, naming the rows L0, L1 and so on,
// so the lookup and new-level tests need no data file. The tests that call Instance() use a device
// instead, whose data folder holds LevelManager.json.
zt_LevelManager Table(std::initializer_list<int> needs) {
  zt_LevelManager m;
  int i = 0;
  for (int need : needs) m.Levels.push_back({"L" + std::to_string(i++), need, ""});
  return m;
}

TEST(LevelManager, LevelIndexByScore) {
  const zt_LevelManager m = Table({0, 100, 300});
  // Pairs of score and expected index sit on both sides of each threshold: 99 is still level 0 and
  // 100 is already level 1. A negative score falls back to the first level.
  const std::pair<int, int> cases[] = {{0, 0}, {99, 0}, {100, 1}, {299, 1}, {300, 2}, {5000, 2}, {-50, 0}};
  for (auto [score, level] : cases) EXPECT_EQ(m.GetLevelID(score), level) << score;
  EXPECT_EQ(m.GetNextLevel(150)->ScoreNeeded, 300);
  EXPECT_EQ(m.GetNextLevel(5000)->ScoreNeeded, 300) << "beyond the last row, the last row";
  EXPECT_EQ(m.GetLevel(150).Name, "L1");
}

TEST(LevelManager, BelowTheFirstRequirementIsTheFirstLevel) {
  const zt_LevelManager m = Table({50, 100});
  EXPECT_EQ(m.GetLevelID(10), 0);
  EXPECT_EQ(m.GetNextLevel(10)->ScoreNeeded, 100);
}

TEST(LevelManager, EmptyTable) {
  const zt_LevelManager m;
  EXPECT_EQ(m.GetLevelID(1000), 0);
  EXPECT_EQ(m.GetNextLevel(1000), nullptr);
  EXPECT_EQ(m.GetPlayerLevelInfo(platform::net::Player{}), nullptr);
}

TEST(LevelManager, CheckRaisesTheNewLevelFlagUntilRefreshed) {
  zt_LevelManager m = Table({0, 100, 300});
  // With level 1 as the last known one, 250 is still inside it (100 to 299) and 300 reaches index
  // 2.
  m.LastLevel = 1;
  m.Check(250);
  EXPECT_FALSE(m.isNewLevel);
  m.Check(300);
  EXPECT_TRUE(m.isNewLevel);
  m.Check(0);
  EXPECT_TRUE(m.isNewLevel) << "never cleared by a check";
  m.Refresh();
  EXPECT_FALSE(m.isNewLevel);
}

TEST(LevelManager, SavedScoreComesFromTheSignedInAccount) {
  auto device = MakeDevice();
  device->Run([&] {
    zt_LevelManager* m = zt_LevelManager::Instance();
    ASSERT_NE(m, nullptr) << "data/LevelManager.json loads";
    ASSERT_GE(m->Levels.size(), 2U);
    EXPECT_EQ(zt_LevelManager::GetSavedScore(), 0) << "no user-data service";
    auto& object = device->scene().CreateObject("DataBase");
    zt_DataBase& db = object.AddComponent<zt_DataBase>();
    LoginUserInfo info;
    // The score comes from the loaded table, so the test holds when the thresholds in the data
    // file change.
    info.Score = m->Levels[1].ScoreNeeded;
    db.OnLogin(info);
    EXPECT_EQ(zt_LevelManager::GetSavedScore(), m->Levels[1].ScoreNeeded);
    EXPECT_EQ(m->GetLevelID(), 1);
    EXPECT_EQ(zt_LevelManager::GetRuntimeLocalScore(), m->Levels[1].ScoreNeeded) << "not in a match";
    m->GetInfo();
    EXPECT_EQ(m->LastLevel, 1);
  });
}

TEST(LevelManager, RowsOutOfOrderAreRefusedWithTheFileNamed) {
  TempFolder folder;
  // The second row needs less than the first, 50 after 100, so the whole table is refused and
  // Instance() yields null.
  std::ofstream(folder.Path() / "LevelManager.json") << R"({"Levels": [{"ScoreNeeded": 100}, {"ScoreNeeded": 50}]})";
  platform::Device device(platform::DeviceOptions{.dataDir = folder.Path()});
  device.Run([&] {
    EXPECT_EQ(zt_LevelManager::Instance(), nullptr);
    EXPECT_TRUE(device.log().Contains(platform::LogLevel::Error, "LevelManager.json: Levels"));
  });
}

}  // namespace
}  // namespace account_test
