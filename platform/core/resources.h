#pragma once
// The resource store: designer settings assets loaded by name from the data folder ("GameData" is
// data/GameData.json), parsed once and cached. A settings type T provides
//   static constexpr std::string_view kResourceType;        // must match the file's "$type", if any
//   static void ReadSettings(platform::SettingsReader&, T&);
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/settings_reader.h"

namespace platform {

template <typename T>
concept SettingsAsset = requires(SettingsReader& r, T& t) {
  { T::kResourceType } -> std::convertible_to<std::string_view>;
  T::ReadSettings(r, t);
};

template <typename T>
struct LoadResult {
  std::shared_ptr<const T> value;
  std::string error;  // empty on success
};

template <typename T>
struct AsyncLoad {
  bool isDone = false;
  std::shared_ptr<const T> asset;
  std::string error;
};

class ResourceStore {
 public:
  ResourceStore(std::filesystem::path dataDir, Log& log) : dataDir_(std::move(dataDir)), log_(log) {}

  const std::filesystem::path& dataDir() const { return dataDir_; }
  std::filesystem::path PathOf(const std::string& name) const { return dataDir_ / (name + ".json"); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(PathOf(name)); }

  // The parsed document; a missing file or a syntax error throws SettingsError naming the file.
  const nlohmann::json& Document(const std::string& name);

  // Parses (once) and returns the asset, or the error that names file and field.
  template <SettingsAsset T>
  LoadResult<T> TryLoad(const std::string& name) {
    const Key key{name, std::type_index(typeid(T))};
    if (auto it = cache_.find(key); it != cache_.end()) return {std::static_pointer_cast<const T>(it->second), {}};
    try {
      const nlohmann::json& doc = Document(name);
      const std::string file = name + ".json";
      if (!doc.is_object()) throw SettingsError(file + ": expected an object at the top level");
      if (doc.contains("$type") && doc["$type"] != std::string(T::kResourceType))
        throw SettingsError(file + ": is a " + doc["$type"].dump() + " asset, not \"" + std::string(T::kResourceType) + "\"");
      auto value = std::make_shared<T>();
      SettingsReader reader(doc, file);
      T::ReadSettings(reader, *value);
      reader.RejectUnknownKeys();
      cache_[key] = value;
      return {value, {}};
    } catch (const SettingsError& e) {
      return {nullptr, e.what()};
    } catch (const nlohmann::json::exception& e) {
      return {nullptr, name + ".json: " + e.what()};
    }
  }

  // The asset, or null with the error written to the log.
  template <SettingsAsset T>
  std::shared_ptr<const T> Load(const std::string& name) {
    auto result = TryLoad<T>(name);
    if (!result.value) log_.Error(result.error);
    return result.value;
  }

  // Completes over the next frames, the way a streamed load would.
  template <SettingsAsset T>
  std::shared_ptr<AsyncLoad<T>> LoadAsync(const std::string& name) {
    auto request = std::make_shared<AsyncLoad<T>>();
    pending_.push_back(Pending{asyncFrames_, [this, name, request] {
                                 auto result = TryLoad<T>(name);
                                 if (!result.value) log_.Error(result.error);
                                 request->asset = result.value;
                                 request->error = result.error;
                                 request->isDone = true;
                               }});
    return request;
  }

  void SetAsyncFrames(int frames) { asyncFrames_ = frames < 1 ? 1 : frames; }
  // Called once per device frame.
  void AdvanceFrame();
  // Drops the cached asset and document (tests edit files between loads).
  void Forget(const std::string& name);

 private:
  struct Key {
    std::string name;
    std::type_index type;
    bool operator<(const Key& o) const { return name != o.name ? name < o.name : type < o.type; }
  };
  struct Pending {
    int framesLeft;
    std::function<void()> complete;
  };

  std::filesystem::path dataDir_;
  Log& log_;
  std::map<std::string, nlohmann::json> documents_;
  std::map<Key, std::shared_ptr<const void>> cache_;
  std::vector<Pending> pending_;
  int asyncFrames_ = 2;
};

}  // namespace platform
