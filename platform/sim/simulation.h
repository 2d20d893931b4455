#pragma once
// A small world for tests and tools: one networking service, one chat service and N devices advanced in lockstep with
// a fixed frame time. Every step moves the service clock first, then ticks each device in the order
// they were added, so the same seed and the same script give the same run.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/chat/chat_service.h"
#include "platform/core/device.h"
#include "platform/net/client_link.h"
#include "platform/net/service.h"
#include "platform/replication/network_bridge.h"

namespace platform {

struct SimulationOptions {
  std::uint64_t seed = 1;
  double frameTime = 1.0 / 60.0;
  net::LinkWeather weather{};
  std::filesystem::path dataDir;  // empty: the device default
  bool echoLogs = false;
  // The link of each new device to a networking service; empty: the simulation's own stand-in.
  std::function<std::unique_ptr<net::ClientLink>(const std::string& deviceName)> links;
  // Above 0, Step waits so that simulated time runs this many times faster than the wall clock:
  // devices whose links reach a relay keep pace with its clock.
  double wallClockPace = 0;
};

class Simulation {
 public:
  explicit Simulation(SimulationOptions options = {});
  ~Simulation();
  Simulation(const Simulation&) = delete;
  Simulation& operator=(const Simulation&) = delete;

  // A new device with its network bridge and chat client installed; `setup` runs inside its scope (register
  // templates and scenes, install services).
  Device& AddDevice(const std::string& name, const std::function<void(Device&)>& setup = {});
  // Removes a device at once, as a phone that is switched off: its connection just stops.
  void RemoveDevice(Device& device);

  Device& device(std::size_t index) { return *devices_.at(index); }
  std::size_t deviceCount() const { return devices_.size(); }
  net::NetworkService& service() { return service_; }
  chat::ChatService& chat() { return chat_; }
  net::NetworkClient& client(Device& device) { return NetworkBridge::Find(device)->client(); }
  double now() const { return now_; }
  std::int64_t frames() const { return frames_; }
  double frameTime() const { return options_.frameTime; }

  // Threads that tick the devices of one step; 1 ticks them on the caller's. The result is the same
  // for any number: between two moves of the service clock the devices share nothing but the
  // service, whose incoming requests are filed in device order after all of them have ticked.
  // Whatever a device's callbacks do outside it must therefore wait for the step's end too (see
  // Stepping()).
  void SetThreads(int threads);
  int threads() const { return threads_; }
  // True while the devices of a step are prepared or ticked on several threads at once.
  bool Stepping() const { return stepping_; }

  void Step();
  // One step with what the devices' users do first: `prepare(device)` for every device before the
  // service clock moves (touches, presses, requests), then `prepared()` on the caller, then the step
  // as Step() makes it. On several threads the devices are prepared as they are ticked, and the
  // result is still that of preparing them one after the other in device order (see Stepping()).
  void Step(const std::function<void(Device&)>& prepare, const std::function<void()>& prepared = {});
  void RunFor(double seconds);
  // Steps until `condition` holds or `limitSeconds` of simulated time have passed; true if it held.
  bool RunUntil(const std::function<bool()>& condition, double limitSeconds);

 private:
  SimulationOptions options_;
  net::NetworkService service_;
  chat::ChatService chat_;
  std::vector<std::unique_ptr<Device>> devices_;
  double now_ = 0.0;
  std::int64_t frames_ = 0;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  int threads_ = 1;
  bool stepping_ = false;
  class Workers;
  std::unique_ptr<Workers> workers_;
  std::vector<net::ClientId> order_;  // the clients of the devices, in device order
  void MoveClock();
  void StepSerially(const std::function<void(Device&)>* prepare, const std::function<void()>* prepared);
  void StepOnThreads(const std::function<void(Device&)>* prepare, const std::function<void()>* prepared);
};

}  // namespace platform
