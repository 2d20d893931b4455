#include "platform/sim/simulation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/net/service_core.h"

namespace platform {

// Threads that wait for a step, take devices one at a time until none is left, and wait again.
class Simulation::Workers {
 public:
  explicit Workers(int count) {
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Loop(); });
  }
  ~Workers() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // Runs job(i) for every i below count on the workers and the caller; rethrows the first failure.
  void Run(std::size_t count, const std::function<void(std::size_t)>& job) {
    {
      std::lock_guard lock(mutex_);
      job_ = &job;
      count_ = count;
      next_.store(0);
      busy_ = threads_.size();
      failure_ = nullptr;
      ++round_;
    }
    wake_.notify_all();
    Work();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return busy_ == 0; });
    job_ = nullptr;
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void Loop() {
    std::uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return quit_ || round_ != seen; });
        if (quit_) return;
        seen = round_;
      }
      Work();
      std::lock_guard lock(mutex_);
      if (--busy_ == 0) done_.notify_one();
    }
  }
  void Work() {
    for (std::size_t i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) {
      try {
        (*job_)(i);
      } catch (...) {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
      }
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(std::size_t)>* job_ = nullptr;
  std::size_t count_ = 0;
  std::atomic<std::size_t> next_{0};
  std::size_t busy_ = 0;
  std::uint64_t round_ = 0;
  bool quit_ = false;
  std::exception_ptr failure_;
};

Simulation::Simulation(SimulationOptions options)
    : options_(std::move(options)), service_(net::ServiceSettings{.seed = options_.seed, .defaultWeather = options_.weather}) {}

Simulation::~Simulation() {
  workers_.reset();
  // Devices go first: their clients unregister from the service.
  while (!devices_.empty()) devices_.pop_back();
}

void Simulation::SetThreads(int threads) {
  threads_ = std::max(1, threads);
  workers_.reset();
  if (threads_ > 1) workers_ = std::make_unique<Workers>(threads_ - 1);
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
  device.Install(std::make_unique<chat::ChatClient>(chat_));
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
  TickDevices();
  chat_.Exchange();
}

void Simulation::TickDevices() {
  if (!workers_ || devices_.size() < 2) {
    for (std::size_t i = 0; i < devices_.size(); ++i) devices_[i]->Tick(options_.frameTime);
    return;
  }
  net::ServiceCore& core = service_.Core();
  std::vector<net::ClientId> order;
  order.reserve(devices_.size());
  for (const auto& d : devices_)
    if (NetworkBridge* bridge = NetworkBridge::Find(*d)) order.push_back(bridge->client().Id());
  stepping_ = true;
  core.HoldSubmissions();
  try {
    workers_->Run(devices_.size(), [&](std::size_t i) { devices_[i]->Tick(options_.frameTime); });
  } catch (...) {
    core.ReleaseSubmissions(order);
    stepping_ = false;
    throw;
  }
  core.ReleaseSubmissions(order);
  stepping_ = false;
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
