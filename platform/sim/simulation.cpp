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

namespace {

// How long a thread that waits for the others spins before it sleeps. The passes of a step follow
// one another within microseconds, much sooner than a sleeping thread is woken.
constexpr auto kSpin = std::chrono::microseconds(50);

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// True once `ready()` holds, false if it still does not after kSpin.
template <typename Ready>
bool SpinUntil(Ready ready) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  for (unsigned i = 1;; ++i) {
    if (ready()) return true;
    Relax();
    if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) return ready();
  }
}

}  // namespace

// Threads that run the passes of a step beside the caller. Device i goes first to participant
// i % participants (the caller is participant 0), so that a device keeps to one thread: its memory
// stays in one core's caches and what it frees goes back to the thread that allocated it. A
// participant that has done its own devices takes those still waiting, the last first.
class Simulation::Workers {
 public:
  using Job = std::function<void(std::size_t)>;

  explicit Workers(int count) : participants_(static_cast<std::size_t>(count) + 1) {
    for (int i = 0; i < count; ++i) threads_.emplace_back([this, i] { Loop(static_cast<std::size_t>(i) + 1); });
  }
  ~Workers() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
      pass_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // Runs job(i) for every i below count on the workers and the caller and returns the first failure.
  std::exception_ptr Run(std::size_t count, const Job& job) {
    // Every worker is idle here, waiting for the next pass.
    if (count > capacity_) {
      taken_ = std::make_unique<std::atomic<bool>[]>(count);
      capacity_ = count;
    }
    for (std::size_t i = 0; i < count; ++i) taken_[i].store(false, std::memory_order_relaxed);
    job_ = &job;
    count_ = count;
    failure_ = nullptr;
    arrived_.store(0, std::memory_order_relaxed);
    bool sleepers = false;
    {
      std::lock_guard lock(mutex_);
      pass_.fetch_add(1, std::memory_order_release);
      sleepers = sleeping_ > 0;
    }
    if (sleepers) wake_.notify_all();
    Work(0);
    const auto allArrived = [&] { return arrived_.load(std::memory_order_acquire) == threads_.size(); };
    if (!SpinUntil(allArrived)) {
      std::unique_lock lock(mutex_);
      callerWaiting_ = true;
      done_.wait(lock, allArrived);
      callerWaiting_ = false;
    }
    job_ = nullptr;
    return failure_;
  }

 private:
  void Loop(std::size_t participant) {
    std::uint64_t seen = 0;
    for (;;) {
      const auto due = [&] { return pass_.load(std::memory_order_acquire) != seen; };
      if (!SpinUntil(due)) {
        std::unique_lock lock(mutex_);
        ++sleeping_;
        wake_.wait(lock, due);
        --sleeping_;
      }
      seen = pass_.load(std::memory_order_acquire);
      if (quit_) return;
      Work(participant);
      if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == threads_.size()) {
        std::lock_guard lock(mutex_);
        if (callerWaiting_) done_.notify_one();
      }
    }
  }
  void Work(std::size_t participant) {
    for (std::size_t i = participant; i < count_; i += participants_) Take(i);
    for (std::size_t i = count_; i-- > 0;)
      if (i % participants_ != participant) Take(i);
  }
  void Take(std::size_t i) {
    if (taken_[i].load(std::memory_order_relaxed) || taken_[i].exchange(true, std::memory_order_acq_rel)) return;
    try {
      (*job_)(i);
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
  }

  const std::size_t participants_;
  std::vector<std::thread> threads_;
  // Set by the caller before a pass is announced, read by the workers after they see it.
  const Job* job_ = nullptr;
  std::size_t count_ = 0;
  std::unique_ptr<std::atomic<bool>[]> taken_;
  std::size_t capacity_ = 0;
  std::atomic<std::uint64_t> pass_{0};
  std::atomic<std::size_t> arrived_{0};
  std::mutex mutex_;  // guards the sleepers' counts, the failure and quit_
  std::condition_variable wake_, done_;
  int sleeping_ = 0;
  bool callerWaiting_ = false;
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

void Simulation::Step() { Step(nullptr, nullptr); }

void Simulation::Step(const std::function<void(Device&)>& prepare, const std::function<void()>& prepared) {
  const auto* p = prepare ? &prepare : nullptr;
  const auto* done = prepared ? &prepared : nullptr;
  if (workers_ && devices_.size() >= 2)
    StepOnThreads(p, done);
  else
    StepSerially(p, done);
}

void Simulation::MoveClock() {
  ++frames_;
  // Whole frames from the start, so a long run does not drift.
  now_ = static_cast<double>(frames_) * options_.frameTime;
  if (options_.wallClockPace > 0) {
    std::this_thread::sleep_until(started_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                 std::chrono::duration<double>(now_ / options_.wallClockPace)));
  }
  service_.Advance(now_);
}

void Simulation::StepSerially(const std::function<void(Device&)>* prepare, const std::function<void()>* prepared) {
  if (prepare)
    for (std::size_t i = 0; i < devices_.size(); ++i) (*prepare)(*devices_[i]);
  if (prepared) (*prepared)();
  MoveClock();
  for (std::size_t i = 0; i < devices_.size(); ++i) devices_[i]->Tick(options_.frameTime);
  chat_.Exchange();
}

void Simulation::StepOnThreads(const std::function<void(Device&)>* prepare, const std::function<void()>* prepared) {
  order_.clear();
  for (const auto& d : devices_)
    if (NetworkBridge* bridge = NetworkBridge::Find(*d)) order_.push_back(bridge->client().Id());
  net::ServiceCore& core = service_.Core();
  const auto pass = [&](const Workers::Job& job) {
    stepping_ = true;
    core.HoldSubmissions();
    const std::exception_ptr failure = workers_->Run(devices_.size(), job);
    core.ReleaseSubmissions(order_);
    stepping_ = false;
    if (failure) std::rethrow_exception(failure);
  };
  if (prepare) pass([&](std::size_t i) { (*prepare)(*devices_[i]); });
  if (prepared) (*prepared)();
  MoveClock();
  pass([&](std::size_t i) { devices_[i]->Tick(options_.frameTime); });
  chat_.Exchange();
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
