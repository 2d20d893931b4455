/*
 * Each typed getter passes what the store's Read returns through one template that picks the value
 * or the default.
 */
#include "platform/storage/prefs_store.h"

#include <utility>

namespace platform {
namespace {

template <typename T>
T ValueOr(std::optional<PrefValue> value, T defaultValue) {
  if (value) {
    // get_if gives null for another type, so an int 1 read by GetFloat with default 0.5 yields
    // 0.5.
    if (auto* typed = std::get_if<T>(&*value)) return std::move(*typed);
  }
  return defaultValue;
}

}  // namespace

int PrefsStore::GetInt(std::string_view key, int defaultValue) const {
  return ValueOr<int>(Read(key), defaultValue);
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) const {
  return ValueOr<float>(Read(key), defaultValue);
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  return ValueOr<std::string>(Read(key), std::string(defaultValue));
}

}  // namespace platform
