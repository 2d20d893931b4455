/*
 * Starts the relay program as a child process and gives tests clients that talk to it over
 * sockets. RelayProcess learns the port from the child's first output line, and a SocketClient
 * built with that port puts a TappedLink between the network client and its socket, so a test can
 * also send past the client. PumpUntil drives the clients by dispatching those in its list, so a
 * client whose progress a condition depends on belongs in that list. ConnectAndJoin pumps just the
 * one client it is given.
 */
#pragma once
// A real zt-relay on a free loopback port for the length of a test, with clients that reach it over
// their own sockets, polled until a condition holds or a wall-clock limit passes.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/client.h"
#include "platform/net/socket_link.h"
#include "tests/platform/net/net_harness.h"

extern char** environ;

namespace relay::testing {

class RelayProcess {
 public:
  explicit RelayProcess(std::vector<std::string> extra = {}) {
    // The process id separates test programs running at the same time, and the serial separates
    // relays within one program: the second relay's file ends in "-1.log".
    log_ = std::filesystem::temp_directory_path() / ("zt-relay-" + std::to_string(getpid()) + "-" +
                                                     std::to_string(serial_++) + ".log");
    int out[2];
    // On this return pid_ stays -1 and port_ stays 0, so the destructor sends no signal and a test
    // can detect the failure from Port().
    if (pipe(out) != 0) return;
    std::vector<std::string> args = {ZT_RELAY_PROGRAM, "--port", "0", "--peer-timeout-ms", "600"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // These pointers refer into the strings of `args`, so `args` must not change between here and
    // the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Without this close the loop below would not see end of file, and would hang, if the child
    // ended before printing a line.
    close(out[1]);
    // The first line names the port: "listening on udp://127.0.0.1:PORT/".
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(out[0]);
    const auto colon = line.rfind(':');
    // A first line ending in ":40123/" gives 40123, since atoi stops at the slash. Any other
    // opening leaves port_ at 0.
    if (line.rfind("listening on udp://", 0) == 0 && colon != std::string::npos) port_ = std::atoi(line.c_str() + colon + 1);
  }
  ~RelayProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    std::error_code ignored;
    std::filesystem::remove(log_, ignored);
  }
  int Port() const { return port_; }
  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  static inline int serial_ = 0;
  pid_t pid_ = -1;
  int port_ = 0;
  std::filesystem::path log_;
};

// A socket link that also lets a test send what the client itself would refuse to send.
class TappedLink final : public platform::net::ClientLink {
 public:
  explicit TappedLink(std::unique_ptr<platform::net::ClientLink> inner) : inner_(std::move(inner)) {}
  platform::net::ClientId Id() const override { return inner_->Id(); }
  double Now() const override { return inner_->Now(); }
  const platform::net::CodecLimits& Limits() const override { return inner_->Limits(); }
  void Submit(platform::net::MessageKind kind, platform::net::Bytes bytes, bool reliable) override {
    inner_->Submit(kind, std::move(bytes), reliable);
  }
  bool PopDue(platform::net::Delivery& out) override { return inner_->PopDue(out); }
  platform::net::TrafficCounters Traffic() const override { return inner_->Traffic(); }

  // The message must be a non-empty list with its kind as the first element, because the kind
  // handed to the link is read from there.
  void SubmitRaw(const platform::net::Value& message) {
    const auto kind = static_cast<platform::net::MessageKind>(message.AsList().front().AsByte());
    inner_->Submit(kind, platform::net::Encode(message), true);
  }

 private:
  std::unique_ptr<platform::net::ClientLink> inner_;
};

// A client of the relay, with the recorder of the service tests.
struct SocketClient {
  explicit SocketClient(int port) : SocketClient(std::make_unique<TappedLink>(platform::net::ConnectSocketLink({.port = port}))) {}
  platform::net::NetworkClient client;
  platform::net::testing::Recorder recorder;
  // Adopt sets this while `client` is being initialised, before this member's own turn, so a
  // default initialiser here would overwrite the pointer. The link belongs to the client.
  TappedLink* tap;

 private:
  explicit SocketClient(std::unique_ptr<TappedLink> link) : client(Adopt(std::move(link))), recorder(client) {
    client.AddListener(&recorder);
    client.Settings().pingInterval = 0;
  }
  std::unique_ptr<platform::net::ClientLink> Adopt(std::unique_ptr<TappedLink> link) {
    tap = link.get();
    return link;
  }
};

// Dispatches every client until `condition` holds; false after `seconds` of wall time.
template <typename Condition>
bool PumpUntil(const std::vector<SocketClient*>& clients, Condition condition, double seconds = 5.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    // Dispatching comes before the check, so the condition is tested at least once even with a
    // limit of zero.
    for (SocketClient* c : clients) c->client.Dispatch();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

inline void PumpFor(const std::vector<SocketClient*>& clients, double seconds) {
  PumpUntil(clients, [] { return false; }, seconds);
}

inline bool ConnectAndJoin(SocketClient& c, const std::string& nickname, const std::string& room, bool create,
                           platform::net::RoomOptions options = {}) {
  using namespace platform::net;
  if (!c.client.Connect(ConnectSettings{.gameVersion = "1.0", .region = "eu", .nickname = nickname})) return false;
  if (!PumpUntil({&c}, [&] { return c.client.State() == ClientState::ConnectedToMaster; })) return false;
  if (create ? !c.client.CreateRoom(room, options) : !c.client.JoinRoom(room)) return false;
  // An error ends the wait early, so a lastError left over from before makes this return false
  // unless the client is already in the room.
  return PumpUntil({&c}, [&] { return c.client.InRoom() || c.recorder.lastError != ErrorCode::Ok; }) && c.client.InRoom();
}

}  // namespace relay::testing
