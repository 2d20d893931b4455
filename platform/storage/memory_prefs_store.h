#pragma once
// A preference store that lives and dies with its object: for tests and for devices that must not
// touch the disk.
#include <map>
#include <string>

#include "platform/storage/prefs_store.h"

namespace platform {

class MemoryPrefsStore final : public PrefsStore {
 public:
  MemoryPrefsStore() = default;

 private:
  std::optional<PrefValue> Read(std::string_view key) const override;
  void Write(std::string_view key, const PrefValue& value) override;
  bool Contains(std::string_view key) const override;
  void Erase(std::string_view key) override;
  void EraseAll() override { values_.clear(); }

  // Transparent comparison so lookups by string_view do not allocate.
  std::map<std::string, PrefValue, std::less<>> values_;
};

}  // namespace platform
