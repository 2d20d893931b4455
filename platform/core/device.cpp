#include "platform/core/device.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "platform/storage/memory_prefs_store.h"

namespace platform {
namespace {

std::filesystem::path DefaultDataDir() {
  if (const char* env = std::getenv("ZT_DATA_DIR"); env && *env) return env;
  return "data";
}

}  // namespace

void Device::NoCurrentDevice() { throw std::logic_error("game code ran outside of any device scope"); }

Device::Device(DeviceOptions options)
    : name_(std::move(options.name)),
      random_(options.seed),
      scheduler_(time_, log_),
      resources_(options.dataDir.empty() ? DefaultDataDir() : options.dataDir, log_),
      prefs_(options.prefs ? std::move(options.prefs) : std::make_unique<MemoryPrefsStore>()),
      scene_(std::make_unique<Scene>(*this)) {
  log_.SetClock(&time_.time);
  if (options.echoLog) {
    log_.SetSink([name = name_](const LogLine& line) { std::cerr << "[" << name << "] " << LevelName(line.level) << ": " << line.text << '\n'; });
  }
}

Device::~Device() {
  Scope scope(*this);
  scene_.reset();
  services_.clear();
  while (!slots_.empty()) slots_.pop_back();
  bindings_.Clear();
}

void* Device::SearchSlot(const std::type_info& type, std::size_t key) {
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].type == std::type_index(type)) {
      if (key >= slotByKey_.size()) slotByKey_.resize(key + 1, 0);
      slotByKey_[key] = i + 1;
      return slots_[i].ptr.get();
    }
  return nullptr;
}

void Device::ForEachService(void (DeviceService::*hook)()) {
  // By index: a service installed during the pass takes part in it, as it is last.
  for (std::size_t i = 0; i < services_.size(); ++i) (services_[i]->*hook)();
}

// One frame, in this order:
//  1. clocks advance;
//  2. services deliver what arrived (network messages, web replies) - the game reacts to them
//     before simulating, as the engine's message pump does;
//  3. zero or more physics steps of 0.02 s from the accumulator: pending Starts, FixedUpdate, the
//     physics world's step with its contact callbacks, then sequences waiting for a physics step;
//  4. pending Starts, then Update;
//  5. delayed and repeating calls, then sequences waiting for a frame, seconds or a condition;
//  6. LateUpdate, then the services' end-of-frame work;
//  7. deferred destruction of what was destroyed during the frame;
//  8. a requested scene load.
//
// FixedUpdate, Update and LateUpdate reach the scene's components in the order they were created.
// Where order matters within one of them, a dispatcher (one component that fans the call out)
// calls its components phase by phase (UpdatePhase), each phase in the order its components
// registered. The phases, with what the game puts in each:
//  Input        the frame's input becomes commands (touch controls, look deltas);
//  Movement     what the player steers moves (the legs, the view turn);
//  Action       acting from where things now are (aiming and firing, the bots' decisions);
//  Resolution   what the actions did (bullets in flight and their hits, health, the round clock);
//  Replication  what other devices and the screen are shown (the player's replicated state, the
//               copies of other players moved to theirs, animation).
// So a shot leaves from where the player turned to this frame, and meets other players' copies
// where they stood when the frame began. The order between components that share a random source
// decides who draws which number, so a change of phase changes a seeded run.
void Device::Tick(double dt) {
  Scope scope(*this);
  if (dt < 0.0) dt = 0.0;
  ++time_.frameCount;
  time_.unscaledDeltaTime = static_cast<float>(dt);
  time_.unscaledTime += dt;
  const double scaled = dt * time_.timeScale;
  time_.deltaTime = static_cast<float>(scaled);
  time_.time += scaled;

  ForEachService(&DeviceService::BeforeFrame);

  // Simulated time never stalls, so physics keeps pace with the clock however long a frame is.
  physicsAccumulator_ += scaled;
  while (physicsAccumulator_ >= Time::kFixedDeltaTime - 1e-9) {
    physicsAccumulator_ -= Time::kFixedDeltaTime;
    ++time_.fixedStepCount;
    time_.fixedTime += Time::kFixedDeltaTime;
    time_.inFixedStep = true;
    time_.deltaTime = time_.fixedDeltaTime;
    scene_->RunStarts();
    scene_->RunFixedUpdate();
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->PhysicsStep(Time::kFixedDeltaTime);
    scheduler_.Run(Scheduler::Phase::PhysicsStep);
    time_.inFixedStep = false;
    time_.deltaTime = static_cast<float>(scaled);
  }

  scene_->RunStarts();
  scene_->RunUpdate();
  scheduler_.RunCalls();
  scheduler_.Run(Scheduler::Phase::Frame);
  scene_->RunLateUpdate();
  ForEachService(&DeviceService::AfterFrame);
  scene_->ProcessDestroyed();
  resources_.AdvanceFrame();
  DoPendingSceneLoad();
}

void Device::LoadScene(std::string sceneName) { pendingScene_ = std::move(sceneName); }

void Device::DoPendingSceneLoad() {
  if (pendingScene_.empty()) return;
  std::string next = std::move(pendingScene_);
  pendingScene_.clear();
  LoadSceneNow(next);
}

void Device::LoadSceneNow(const std::string& sceneName) {
  Scope scope(*this);
  const auto* builder = scenes_.Find(sceneName);
  if (!builder) {
    log_.Error("Scene '" + sceneName + "' cannot be loaded: no scene of that name exists.");
    return;
  }
  scene_->UnloadForSceneChange(sceneName);
  time_.levelLoadTime = time_.time;
  scene_->BeginConstruction();
  (*builder)();
  scene_->EndConstruction();
  auto listeners = sceneLoaded_;
  for (auto& l : listeners) l(sceneName);
}

}  // namespace platform
