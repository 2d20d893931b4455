#pragma once
// The game's key-value preference store: settings, loadouts, remember-me data and the like, one
// store per device. Not thread-safe: a device runs its callbacks one at a time.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

// Raised when a store cannot be opened, read or written; the message names the file and, when one
// is involved, the key.
class PrefsStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A stored value has exactly one of these types.
using PrefValue = std::variant<int, float, std::string>;

class PrefsStore {
 public:
  virtual ~PrefsStore() = default;
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  // A key that is missing, or that holds a value of another type, reads as the default: a string
  // "12" is not an integer, and an integer 1 is not a float. The game relies on this to fall back to
  // its defaults rather than misread a setting.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;

  // Setting replaces whatever the key held, whatever its type.
  void SetInt(std::string_view key, int value) { Write(key, PrefValue{value}); }
  void SetFloat(std::string_view key, float value) { Write(key, PrefValue{value}); }
  void SetString(std::string_view key, std::string_view value) {
    Write(key, PrefValue{std::string(value)});
  }

  // True for a key of any type, including one holding an empty string.
  bool HasKey(std::string_view key) const { return Contains(key); }
  // Deleting a key that is not there is not an error.
  void DeleteKey(std::string_view key) { Erase(key); }
  void DeleteAll() { EraseAll(); }
  // Makes earlier writes durable; a no-op for stores whose every write already is.
  void Save() { Flush(); }

 protected:
  PrefsStore() = default;

 private:
  // The typed rules above live here once, so every store behaves alike; stores only keep values.
  virtual std::optional<PrefValue> Read(std::string_view key) const = 0;
  virtual void Write(std::string_view key, const PrefValue& value) = 0;
  virtual bool Contains(std::string_view key) const = 0;
  virtual void Erase(std::string_view key) = 0;
  virtual void EraseAll() = 0;
  virtual void Flush() {}
};

}  // namespace platform
