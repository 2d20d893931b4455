#pragma once
// One running copy of the game on one phone. Everything the game keeps "for the whole process" lives
// here, so several devices can share one process: the loaded scene, time, sequences, the resource
// and preference stores, the log, the random source, installed services and the game's own static
// state. Code that the game calls static reaches the running device through Device::Current(),
// which a Scope sets for the duration of every call into the device.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/bindings.h"
#include "platform/core/device_service.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/resources.h"
#include "platform/core/scene.h"
#include "platform/core/scheduler.h"
#include "platform/core/templates.h"
#include "platform/core/time.h"
#include "platform/core/type_key.h"
#include "platform/storage/prefs_store.h"

namespace platform {

struct DeviceOptions {
  std::string name = "device";
  std::uint64_t seed = 1;
  std::filesystem::path dataDir;        // settings assets; empty: $ZT_DATA_DIR or ./data
  std::unique_ptr<PrefsStore> prefs;    // null: an in-memory store
  bool echoLog = false;                 // also print log lines to stderr
};

class Device {
 public:
  explicit Device(DeviceOptions options = {});
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // The device whose code is running now. Calling it outside any device scope is a programming
  // error and throws std::logic_error.
  static Device& Current() {
    if (!current_) [[unlikely]]
      NoCurrentDevice();
    return *current_;
  }
  static Device* TryCurrent() { return current_; }

  class Scope {
   public:
    explicit Scope(Device& device) : previous_(current_) { current_ = &device; }
    ~Scope() { current_ = previous_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Device* previous_;
  };

  // Advances one frame of `dt` seconds (see the frame order in device.cpp).
  void Tick(double dt);
  // Runs `fn` inside this device's scope (for tests and tools calling into the game).
  template <typename F>
  decltype(auto) Run(F&& fn) {
    Scope scope(*this);
    return std::forward<F>(fn)();
  }

  const std::string& name() const { return name_; }
  const Time& time() const { return time_; }
  Time& mutableTime() { return time_; }
  Scene& scene() { return *scene_; }
  Scheduler& scheduler() { return scheduler_; }
  Log& log() { return log_; }
  Random& random() { return random_; }
  ResourceStore& resources() { return resources_; }
  PrefsStore& prefs() { return *prefs_; }
  TemplateRegistry& templates() { return templates_; }
  SceneRegistry& scenes() { return scenes_; }

  // Scene changes take effect at the end of the frame, as the engine does.
  void LoadScene(std::string sceneName);
  // Loads at once (start-up, tests).
  void LoadSceneNow(const std::string& sceneName);
  const std::string& sceneName() const { return scene_->name(); }
  bool isSceneLoadPending() const { return !pendingScene_.empty(); }
  // Called after every scene load with the new scene's name.
  void OnSceneLoaded(std::function<void(const std::string&)> listener) { sceneLoaded_.push_back(std::move(listener)); }

  // The game's per-device static state: one T per device, made on first use, destroyed with the
  // device in reverse order of creation.
  template <typename T>
  T& State() {
    if (void* found = FindSlot(typeid(T), TypeKey<Device, T>())) [[likely]]
      return *static_cast<T*>(found);
    return MakeState<T>();
  }

  // Services take part in the frame in the order installed.
  template <typename T>
  T& Install(std::unique_ptr<T> service) {
    T& ref = *service;
    DeviceService* hooks = nullptr;
    if constexpr (std::is_base_of_v<DeviceService, T>) hooks = service.get();
    AddSlot(Slot{std::type_index(typeid(T)), std::shared_ptr<void>(service.release(), [](void* p) { delete static_cast<T*>(p); }), hooks});
    if (hooks) services_.push_back(hooks);
    return ref;
  }
  template <typename T>
  T* Find() {
    return static_cast<T*>(FindSlot(typeid(T), TypeKey<Device, T>()));
  }

  // The interfaces a lower layer declares and the assembler of this device binds (bindings.h).
  // They go last when the device goes, after the scene and the services.
  template <typename I>
  void Bind(std::shared_ptr<I> impl) {
    bindings_.Bind<I>(std::move(impl));
  }
  template <typename I>
  void AddBinding(std::shared_ptr<I> impl) {
    bindings_.AddBinding<I>(std::move(impl));
  }
  template <typename I>
  void Unbind() {
    bindings_.Unbind<I>();
  }
  template <typename I>
  I* Bound() const {
    return bindings_.Bound<I>();
  }
  template <typename I>
  std::vector<std::shared_ptr<I>> BoundAll() const {
    return bindings_.BoundAll<I>();
  }

 private:
  // The ambient device of the running thread. It holds no game state itself: it only says which
  // device's state the code that runs now belongs to. Read inline: game code asks for it all the time.
  static inline thread_local constinit Device* current_ = nullptr;
  [[noreturn]] static void NoCurrentDevice();

  struct Slot {
    std::type_index type;
    std::shared_ptr<void> ptr;
    DeviceService* hooks;
  };
  void ForEachService(void (DeviceService::*hook)());
  // Game code asks for its state every frame, many times: where a type was found is kept by a
  // number each type draws once per process (TypeKey), so a look-up is an index; the first slot
  // of a type is the one found.
  void* FindSlot(const std::type_info& type, std::size_t key) {
    if (key < slotByKey_.size()) [[likely]] {
      // While the device goes, slots go from the back: an index past the end is a slot gone (and
      // 0, "unknown", wraps past every end).
      if (const std::size_t at = slotByKey_[key] - 1; at < slots_.size() && slots_[at].type == std::type_index(type)) [[likely]]
        return slots_[at].ptr.get();
    }
    return SearchSlot(type, key);
  }
  // The rest of the look-up stays out of the callers, which are many and hot: inlined, its loop
  // made every look-up save and restore registers it never needed.
  void* SearchSlot(const std::type_info& type, std::size_t key);
  template <typename T>
  [[gnu::noinline]] T& MakeState() {
    AddSlot(Slot{std::type_index(typeid(T)), std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); }), nullptr});
    return *static_cast<T*>(slots_.back().ptr.get());
  }
  void AddSlot(Slot slot) { slots_.push_back(std::move(slot)); }
  void DoPendingSceneLoad();

  std::string name_;
  Time time_;
  double physicsAccumulator_ = 0.0;
  Log log_;
  Random random_;
  Scheduler scheduler_;
  ResourceStore resources_;
  std::unique_ptr<PrefsStore> prefs_;
  TemplateRegistry templates_;
  SceneRegistry scenes_;
  Bindings bindings_;
  std::vector<Slot> slots_;
  // The slots that take part in the frame, in slot order: most slots are the game's state, and the
  // frame's passes over the services need not walk past them.
  std::vector<DeviceService*> services_;
  std::vector<std::size_t> slotByKey_;  // by TypeKey: 1 + the index where the type was found, 0 unknown
  std::unique_ptr<Scene> scene_;
  std::string pendingScene_;
  std::vector<std::function<void(const std::string&)>> sceneLoaded_;
};

// The running device's binding of I (see bindings.h); null when nothing is bound. Game code only,
// inside a device scope.
template <typename I>
I* Bound() {
  return Device::Current().Bound<I>();
}
template <typename I>
std::vector<std::shared_ptr<I>> BoundAll() {
  return Device::Current().BoundAll<I>();
}

}  // namespace platform
