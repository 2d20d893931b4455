// Whole matches over real sockets: the runner's devices spread over processes that meet through a
// real relay, in real time. Every device that plays to the end agrees on the result, a process that
// joins late catches up with the room, and killing the master's process hands the match on.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "relay_process.h"

namespace relay::testing {
namespace {

namespace fs = std::filesystem;

// Starts a program with its standard output (and, with `errorsToo`, its errors) in `output`; -1
// when it cannot start.
pid_t Spawn(std::vector<std::string> args, const fs::path& output, bool errorsToo) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (errorsToo) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// One zt-match process running some of a match's devices.
class RunnerProcess {
 public:
  RunnerProcess(int relayPort, const std::string& devices, const fs::path& folder, std::vector<std::string> extra = {}) {
    summary_ = folder / ("summary-" + devices + ".json");
    output_ = folder / ("output-" + devices + ".txt");
    std::vector<std::string> args = {ZT_MATCH_PROGRAM, "--relay", "127.0.0.1:" + std::to_string(relayPort),
                                     "--devices", devices, "--players", "3", "--time", "40", "--goal", "1000",
                                     "--seed", "11", "--summary", summary_.string(), "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_ = Spawn(args, output_, true);
  }
  ~RunnerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  int Wait() {
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  void Kill() {
    kill(pid_, SIGKILL);
    Wait();
  }
  nlohmann::json Summary() const {
    std::ifstream in(summary_);
    return nlohmann::json::parse(in, nullptr, false);
  }
  std::string Output() const {
    std::ifstream in(output_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  pid_t pid_ = -1;
  fs::path summary_, output_;
};

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "zt-relay-match-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// What each finished device says the result was.
std::vector<nlohmann::json> Results(const std::vector<nlohmann::json>& summaries) {
  std::vector<nlohmann::json> out;
  for (const auto& s : summaries) {
    if (s.is_discarded()) continue;
    for (const auto& d : s["devices"]) {
      if (d["finished_at"].is_null()) continue;
      out.push_back({{"winner", d["winner"]}, {"team_scores", d["team_scores"]}});
    }
  }
  return out;
}

TEST(RelayMatch, ALateJoinerProcessCatchesUpAndEveryDeviceAgrees) {
  RelayProcess relay;
  ASSERT_GT(relay.Port(), 0);
  TempFolder folder;
  RunnerProcess first(relay.Port(), "0-1", folder.Path());
  std::this_thread::sleep_for(std::chrono::seconds(12));  // well into the match
  RunnerProcess late(relay.Port(), "2-2", folder.Path());
  EXPECT_EQ(first.Wait(), 0) << first.Output();
  EXPECT_EQ(late.Wait(), 0) << late.Output();
  const auto results = Results({first.Summary(), late.Summary()});
  ASSERT_EQ(results.size(), 3u) << first.Output() << late.Output();
  for (const auto& r : results) EXPECT_EQ(r, results.front());
  EXPECT_NE(results.front()["winner"], nullptr);
}

// One command: the runner starts a relay of its own and a process per device. The user reads the
// progress of the first process as it plays and one final scoreboard, and every process reads its
// tables while all devices are still in the room, although each does so on its own clock.
TEST(RelayMatch, OneCommandPlaysAWholeMatchOverARelayOfItsOwn) {
  TempFolder folder;
  const fs::path summary = folder.Path() / "summary.json", output = folder.Path() / "output.txt";
  const pid_t pid = Spawn({ZT_MATCH_PROGRAM, "--relay", "auto", "--players", "3", "--bots", "--max-players", "6", "--processes", "3",
                           "--time", "31", "--seed", "3", "--summary", summary.string()},
                          output, false);
  ASSERT_GT(pid, 0);
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(output);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string all;
  for (const auto& line : lines) all += line + "\n";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << all;
  ASSERT_GE(lines.size(), 3u) << all;
  EXPECT_EQ(lines[0].rfind("relay udp://", 0), 0u) << all;
  EXPECT_EQ(lines[1].rfind("Team Death Match on ", 0), 0u) << all;
  EXPECT_NE(all.find("  Player1 joined Delta\n"), std::string::npos) << all;
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Scoreboard (as ", 0) == 0; }), 1) << all;
  EXPECT_EQ(lines.back(), "every device agrees on the result") << all;
  std::ifstream file(summary);
  const nlohmann::json merged = nlohmann::json::parse(file, nullptr, false);
  ASSERT_FALSE(merged.is_discarded());
  ASSERT_EQ(merged["devices"].size(), 3u);
  for (const auto& d : merged["devices"]) EXPECT_EQ(d["players"].size(), 3u) << d["nickname"] << " sees " << d["players"].dump();
}

TEST(RelayMatch, TheMastersProcessKilledMidMatchTheOthersPlayOn) {
  RelayProcess relay;
  ASSERT_GT(relay.Port(), 0);
  TempFolder folder;
  RunnerProcess master(relay.Port(), "0-0", folder.Path());
  RunnerProcess others(relay.Port(), "1-2", folder.Path());
  std::this_thread::sleep_for(std::chrono::seconds(20));
  master.Kill();
  EXPECT_EQ(others.Wait(), 0) << others.Output();
  const nlohmann::json summary = others.Summary();
  const auto results = Results({summary});
  ASSERT_EQ(results.size(), 2u) << others.Output();
  EXPECT_EQ(results[0], results[1]);
  bool someoneMaster = false;
  for (const auto& d : summary["devices"]) someoneMaster = someoneMaster || d["master"].get<bool>();
  EXPECT_TRUE(someoneMaster) << "a device of the surviving process took the room over";
}

}  // namespace
}  // namespace relay::testing
