#pragma once
// The economy's settings assets are loaded by resource name on first use and kept for the rest of
// the device's run; a missing or broken file is logged once (by the resource store, naming the
// file and the field) and reads as null from then on.
#include <memory>

#include "platform/core/device.h"

namespace zt_EconomyAssets {

template <typename T>
struct Cached {
  std::shared_ptr<T> instance;
  bool loadFailed = false;
};

template <typename T>
T* Instance() {
  auto& state = platform::Device::Current().State<Cached<T>>();
  if (!state.instance && !state.loadFailed) {
    auto asset = platform::Device::Current().resources().Load<T>(T::kResourceName);
    if (!asset) {
      state.loadFailed = true;
      return nullptr;
    }
    state.instance = std::make_shared<T>(*asset);
  }
  return state.instance.get();
}

}  // namespace zt_EconomyAssets
