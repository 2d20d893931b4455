#include "platform/sim/simulation.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace platform {

Simulation::Simulation(SimulationOptions options)
    : options_(std::move(options)), service_(net::ServiceSettings{.seed = options_.seed, .defaultWeather = options_.weather}) {}

Simulation::~Simulation() {
  // Devices go first: their clients unregister from the service.
  while (!devices_.empty()) devices_.pop_back();
}

Device& Simulation::AddDevice(const std::string& name, const std::function<void(Device&)>& setup) {
  // Each device draws from its own seeded source, derived from the simulation's seed and its order.
  const std::uint64_t seed = options_.seed * 1000003ull + devices_.size() + 1;
  devices_.push_back(std::make_unique<Device>(DeviceOptions{.name = name, .seed = seed, .dataDir = options_.dataDir, .echoLog = options_.echoLogs}));
  Device& device = *devices_.back();
  if (options_.links) {
    device.Install(std::make_unique<NetworkBridge>(device, options_.links(name)));
  } else {
    device.Install(std::make_unique<NetworkBridge>(device, service_));
  }
  if (setup) device.Run([&] { setup(device); });
  return device;
}

void Simulation::RemoveDevice(Device& device) {
  std::erase_if(devices_, [&](const std::unique_ptr<Device>& d) { return d.get() == &device; });
}

void Simulation::Step() {
  ++frames_;
  // Whole frames from the start, so a long run does not drift.
  now_ = static_cast<double>(frames_) * options_.frameTime;
  if (options_.wallClockPace > 0) {
    std::this_thread::sleep_until(started_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                 std::chrono::duration<double>(now_ / options_.wallClockPace)));
  }
  service_.Advance(now_);
  for (std::size_t i = 0; i < devices_.size(); ++i) devices_[i]->Tick(options_.frameTime);
}

void Simulation::RunFor(double seconds) {
  const auto steps = static_cast<std::int64_t>(std::llround(seconds / options_.frameTime));
  for (std::int64_t i = 0; i < steps; ++i) Step();
}

bool Simulation::RunUntil(const std::function<bool()>& condition, double limitSeconds) {
  const double end = now_ + limitSeconds;
  while (!condition()) {
    if (now_ >= end - 1e-9) return false;
    Step();
  }
  return true;
}

}  // namespace platform
