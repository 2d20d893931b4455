/*
 * Walks a JSON object key by key, filling C++ variables and throwing a SettingsError on the first
 * problem. The public templates look a key up, note it in consumed_ and pass the value to the
 * ReadValue overload for its type. Object and List make a child reader with a longer path for each
 * nested record, let the callback fill it, then reject keys the callback did not read. The topmost
 * reader gets no such check by itself: its user must call RejectUnknownKeys after the last read.
 */
#pragma once
// Reads designer settings from JSON with errors that name the file and the field, e.g.
// "GameData.json: AllWeapons[2].FireRate: expected a number, found a string".
#include <concepts>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

namespace platform {

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Pairs the spelling used in the JSON with its enum value. The name is a view, so its text must
// outlive the lookup.
template <typename E>
struct EnumName {
  std::string_view name;
  E value;
};

class SettingsReader {
 public:
  SettingsReader(const nlohmann::json& node, std::string file, std::string path = {})
      : node_(node), file_(std::move(file)), path_(std::move(path)) {}

  const std::string& file() const { return file_; }
  const std::string& path() const { return path_; }
  const nlohmann::json& node() const { return node_; }
  // False for a node that is not an object, so optional reads on it leave their defaults alone.
  bool Has(std::string_view key) const { return node_.is_object() && node_.contains(key); }

  // Leaves `out` (its default) alone when the key is absent; a value of the wrong type is an error.
  template <typename T>
  void Optional(std::string_view key, T& out) {
    if (!Has(key)) return;
    consumed_.insert(std::string(key));
    ReadValue(node_.at(std::string(key)), Join(key), out);
  }
  template <typename T>
  void Required(std::string_view key, T& out) {
    if (!Has(key)) Fail(key, "is missing");
    Optional(key, out);
  }
  // A number with the values that make sense for it: outside them is an error naming both.
  template <typename T>
    requires std::is_arithmetic_v<T>
  void InRange(std::string_view key, T& out, T lowest, T highest, bool required = false) {
    if (required) Required(key, out);
    else Optional(key, out);
    // Tested only when the key is present, so a default may lie outside the range. Writing the
    // test as a negation also refuses NaN, which fails both comparisons.
    if (Has(key) && !(out >= lowest && out <= highest))
      Fail(key, Number(out) + " is outside " + Number(lowest) + ".." + Number(highest));
  }
  template <typename E>
  void Enum(std::string_view key, E& out, std::initializer_list<EnumName<E>> names, bool required = false) {
    if (!Has(key)) {
      if (required) Fail(key, "is missing");
      return;
    }
    consumed_.insert(std::string(key));
    const auto& v = node_.at(std::string(key));
    if (!v.is_string()) Fail(key, std::string("expected one of ") + NameList(names) + ", found " + TypeName(v));
    // The match is exact, including case, and out changes only when a name matches.
    for (const auto& n : names)
      if (n.name == v.get<std::string>()) {
        out = n.value;
        return;
      }
    Fail(key, "\"" + v.get<std::string>() + "\" is not one of " + NameList(names));
  }
  // A nested record: `read(SettingsReader&)` fills it; unknown keys inside are errors.
  template <typename F>
  void Object(std::string_view key, F&& read, bool required = false) {
    if (!Has(key)) {
      if (required) Fail(key, "is missing");
      return;
    }
    consumed_.insert(std::string(key));
    const auto& v = node_.at(std::string(key));
    if (!v.is_object()) Fail(key, "expected an object, found " + TypeName(v));
    // The child keeps its own consumed_ set; for this reader the whole record counts as one key.
    SettingsReader child(v, file_, Join(key));
    read(child);
    child.RejectUnknownKeys();
  }
  // A list of records: `read(SettingsReader&, T&)` fills each element.
  template <typename T, typename F>
  void List(std::string_view key, std::vector<T>& out, F&& read, bool required = false) {
    if (!Has(key)) {
      if (required) Fail(key, "is missing");
      return;
    }
    consumed_.insert(std::string(key));
    const auto& v = node_.at(std::string(key));
    if (!v.is_array()) Fail(key, "expected a list, found " + TypeName(v));
    // The JSON list replaces the defaults instead of adding to them: an empty list leaves out
    // empty, while an absent key keeps what was there.
    out.clear();
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::string where = Join(key) + "[" + std::to_string(i) + "]";
      // Throws directly because where is already the full path, and Fail would put path_ in front
      // again.
      if (!v[i].is_object()) throw SettingsError(file_ + ": " + where + ": expected an object, found " + TypeName(v[i]));
      SettingsReader child(v[i], file_, where);
      // Each element starts from T's own defaults, so nothing carries over from the one before.
      T item{};
      read(child, item);
      child.RejectUnknownKeys();
      out.push_back(std::move(item));
    }
  }

  // A misspelt key would otherwise silently keep its default.
  void RejectUnknownKeys() const;
  // Callers rely on this not returning: the code after a failed check uses the value as if the
  // check had passed.
  [[noreturn]] void Fail(std::string_view key, const std::string& message) const;
  [[noreturn]] void FailHere(const std::string& message) const;

 private:
  // The path "AllWeapons[2]" and the key "FireRate" give "AllWeapons[2].FireRate"; at the top
  // level the key stands alone.
  std::string Join(std::string_view key) const { return path_.empty() ? std::string(key) : path_ + "." + std::string(key); }
  [[noreturn]] void FailAt(const std::string& where, const std::string& message) const {
    throw SettingsError(file_ + ": " + where + ": " + message);
  }
  static std::string TypeName(const nlohmann::json& v);
  template <typename T>
  static std::string Number(T value) {
    // Prints the value in JSON notation, as a designer would write it.
    return nlohmann::json(value).dump();
  }
  template <typename E>
  static std::string NameList(std::initializer_list<EnumName<E>> names) {
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + std::string(n.name);
    return s;
  }

  void ReadValue(const nlohmann::json& v, const std::string& where, bool& out) const;
  void ReadValue(const nlohmann::json& v, const std::string& where, int& out) const;
  void ReadValue(const nlohmann::json& v, const std::string& where, float& out) const;
  void ReadValue(const nlohmann::json& v, const std::string& where, double& out) const;
  void ReadValue(const nlohmann::json& v, const std::string& where, std::string& out) const;
  void ReadValue(const nlohmann::json& v, const std::string& where, glm::vec3& out) const;
  void ReadValue(const nlohmann::json& v, const std::string& where, glm::vec4& out) const;
  // Calls itself for lists of lists, so an inner element is reported with both indexes, such as
  // Grid[1][2].
  template <typename T>
  void ReadValue(const nlohmann::json& v, const std::string& where, std::vector<T>& out) const {
    if (!v.is_array()) FailAt(where, "expected a list, found " + TypeName(v));
    out.clear();
    for (std::size_t i = 0; i < v.size(); ++i) {
      T item{};
      ReadValue(v[i], where + "[" + std::to_string(i) + "]", item);
      out.push_back(std::move(item));
    }
  }

  // A reference, not a copy: the JSON must outlive this reader and its children.
  const nlohmann::json& node_;
  std::string file_;
  std::string path_;
  std::set<std::string> consumed_;
};

}  // namespace platform
