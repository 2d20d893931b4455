/*
 * Runs one match as several processes of this same program that meet through a relay served on a
 * thread here. Each child gets the user's arguments with its own device range, and writes its
 * summary and events to files in a temporary folder. This process waits for them all, merges the
 * summaries, checks that the finished devices saw one result, and writes the user's files and the
 * scoreboard. The relay and the folder are released by destructors, so an exception on the way
 * clears them up too.
 */
#include "tools/match_runner/relay_match.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "server/relay/relay_server.h"
#include "tools/match_runner/runner_summary.h"

extern char** environ;

namespace runner {
namespace {

namespace fs = std::filesystem;

// The command line of one device process: the user's, without what this process answers for itself.
// The process that shows its progress prints all but the final scoreboard, which is this process's.
std::vector<std::string> ChildArguments(const RunnerOptions& o, int port, int first, int last, const fs::path& summary,
                                        const fs::path& events, bool shown) {
  // Options this process sets anew for the child or handles itself; passed on as they are, they
  // would clash with the ones appended below.
  static const std::vector<std::string> kOwn = {"--relay", "--summary", "--events", "--processes", "--devices"};
  std::vector<std::string> args;
  for (std::size_t i = 0; i < o.arguments.size(); ++i) {
    const std::string& a = o.arguments[i];
    const std::string name = a.substr(0, a.find('='));
    if (std::find(kOwn.begin(), kOwn.end(), name) != kOwn.end()) {
      // "--summary=a.json" is one argument, while "--summary a.json" is two, and the second must
      // be skipped as well or it would reach the child as a stray word.
      if (a.find('=') == std::string::npos) ++i;  // its value follows
      continue;
    }
    if (a == "--quiet") continue;
    args.push_back(a);
  }
  for (std::string extra : {std::string("--relay"), "127.0.0.1:" + std::to_string(port), std::string("--devices"),
                            std::to_string(first) + "-" + std::to_string(last), std::string("--summary"), summary.string(),
                            std::string("--events"), events.string(), std::string(shown ? "--no-scoreboard" : "--quiet")})
    args.push_back(std::move(extra));
  return args;
}

// Standard output goes to `output`, or to this process's own when it is empty.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& output) {
  // On Linux this path is the running program itself, so the child is the same build wherever it
  // was started from.
  std::vector<std::string> all = {"/proc/self/exe"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, which must not change or go away before
  // posix_spawn returns.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only descriptor 1 is redirected; the child's error output still goes where this process's
  // does.
  if (!output.empty()) posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // posix_spawn returns the error number itself, so the result is compared with 0 and not with -1.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start a device process of the runner");
  return pid;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int RunOverOwnRelay(const RunnerOptions& o, std::ostream& out, std::ostream& err) {
  relay::RelayServer server(relay::RelayOptions{}, err);
  std::atomic<bool> stop{false};
  std::thread serving([&] { server.Serve(stop); });
  // Destroying a thread that is still joinable ends the program, so the join sits in a destructor
  // that also runs when something below throws. Being declared last, it runs before the thread,
  // the flag and the server are destroyed.
  struct StopServing {
    std::atomic<bool>& stop;
    std::thread& thread;
    ~StopServing() {
      stop = true;
      thread.join();
    }
  } stopServing{stop, serving};

  // Without a given count there is one process per player up to four: 2 players make 2 processes,
  // 10 make 4.
  const int processes = o.processes > 0 ? o.processes : std::min(o.players, 4);
  if (!o.quiet) {
    // Said before the first process starts writing to the same output.
    out << "relay " << server.Address() << ": " << o.players << " devices in " << processes << " processes, in real time" << std::endl;
  }
  // The process id keeps two runs on one machine out of each other's files.
  const fs::path folder = fs::temp_directory_path() / ("zt-match-" + std::to_string(getpid()));
  fs::create_directories(folder);
  struct Cleanup {
    fs::path folder;
    ~Cleanup() {
      std::error_code ignored;
      // The overload with an error code does not throw on a file it cannot remove, which matters
      // in a destructor.
      fs::remove_all(folder, ignored);
    }
  } cleanup{folder};

  struct Child {
    pid_t pid;
    int first, last;
    fs::path summary, events, output;
  };
  std::vector<Child> children;
  for (int p = 0; p < processes; ++p) {
    // Contiguous groups, the first ones one device larger when the count does not divide.
    const int first = p * o.players / processes;
    // One less than the next group's first, so no device is left out or played twice: 10 players
    // in 4 processes give 0-1, 2-4, 5-6 and 7-9.
    const int last = (p + 1) * o.players / processes - 1;
    // The first process holds the room's first device, the master client: its start line, progress
    // and kill feed are what the user reads while the match runs.
    const bool shown = p == 0 && !o.quiet;
    // An empty output path makes Spawn leave the child on this process's own output; the other
    // children write to a file that is shown only if they fail.
    Child c{0, first, last, folder / ("summary-" + std::to_string(p) + ".json"), folder / ("events-" + std::to_string(p) + ".jsonl"),
            shown ? fs::path() : folder / ("output-" + std::to_string(p) + ".txt")};
    c.pid = Spawn(ChildArguments(o, server.Port(), first, last, c.summary, c.events, shown), c.output);
    children.push_back(c);
  }

  bool ok = true;
  nlohmann::json merged;
  nlohmann::json devices = nlohmann::json::array();
  // Waiting begins only after all processes were started, because their devices have to meet in
  // the same match.
  for (const Child& c : children) {
    int status = 0;
    waitpid(c.pid, &status, 0);
    const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // With exceptions turned off, a missing or half-written file gives a discarded value instead
    // of throwing.
    nlohmann::json summary = nlohmann::json::parse(ReadAll(c.summary), nullptr, false);
    if (!exited || summary.is_discarded()) {
      ok = false;
      err << "zt-match: the process of devices " << c.first << "-" << c.last << " did not finish its match\n";
      if (!c.output.empty()) err << ReadAll(c.output);
      // A process that failed but left a readable summary is still merged; `ok` stays false, so
      // the exit status is 1 all the same.
      if (summary.is_discarded()) continue;
    }
    // The first readable summary is the base, and fields not combined below keep its values. The
    // match counts as finished only if it did in each merged summary, and the times are the
    // longest ones.
    if (merged.is_null()) merged = summary;
    merged["finished"] = merged["finished"].get<bool>() && summary.value("finished", false);
    merged["wall_seconds"] = std::max(merged.value("wall_seconds", 0.0), summary.value("wall_seconds", 0.0));
    merged["simulated_seconds"] = std::max(merged.value("simulated_seconds", 0.0), summary.value("simulated_seconds", 0.0));
    for (auto& d : summary["devices"]) devices.push_back(d);
  }
  // Not one process left a readable summary, so there is nothing to print.
  if (merged.is_null()) return 1;
  merged["devices"] = devices;
  merged["network"] = {{"relay", server.Address()}, {"processes", processes}};

  // Every device that finished must have seen the same result.
  std::optional<nlohmann::json> first;
  bool agree = true;
  for (const auto& d : devices) {
    if (d["finished_at"].is_null()) continue;
    // The first finished device sets the result and the others are compared with it. Devices that
    // did not finish have no say, and if none did, `agree` stays true.
    const nlohmann::json seen = {{"winner", d["winner"]}, {"team_scores", d["team_scores"]}};
    if (!first) first = seen;
    agree = agree && seen == *first;
  }
  merged["devices_agree"] = agree;

  if (!o.summaryFile.empty()) {
    std::ofstream file(o.summaryFile);
    if (!file) throw std::runtime_error("cannot write the summary file \"" + o.summaryFile + "\"");
    file << merged.dump(2) << '\n';
  }
  if (!o.eventsFile.empty()) {
    std::ofstream file(o.eventsFile);
    if (!file) throw std::runtime_error("cannot write the events file \"" + o.eventsFile + "\"");
    // The events are joined process by process, not sorted by time. This has to happen before the
    // return, when the folder with the children's files is removed.
    for (const Child& c : children) file << ReadAll(c.events);
  }
  PrintScoreboard(merged, out);
  out << (agree ? "every device agrees on the result\n" : "the devices DISAGREE on the result\n");
  if (!merged.value("finished", false)) err << "zt-match: the match did not end within its time\n";
  return ok && agree && merged.value("finished", false) ? 0 : 1;
}

}  // namespace runner
