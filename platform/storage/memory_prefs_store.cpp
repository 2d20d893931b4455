/*
 * Keeps preferences in a sorted map from key to typed value, where reads hand out copies and
 * writes insert or overwrite.
 */
#include "platform/storage/memory_prefs_store.h"

namespace platform {

std::optional<PrefValue> MemoryPrefsStore::Read(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemoryPrefsStore::Write(std::string_view key, const PrefValue& value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    // Only a new key is copied into an owned string; overwriting reuses the entry, even when the
    // type changes.
    values_.emplace(std::string(key), value);
  } else {
    it->second = value;
  }
}

bool MemoryPrefsStore::Contains(std::string_view key) const { return values_.find(key) != values_.end(); }

void MemoryPrefsStore::Erase(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

}  // namespace platform
