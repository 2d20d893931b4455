/*
 * Converts single JSON values to C++ types and builds the errors for those that do not fit. Each
 * ReadValue overload checks the JSON type before it converts, and reports the full path it was
 * given through FailAt, which throws. RejectUnknownKeys works on the set of keys the header's
 * templates have read.
 */
#include "platform/core/settings_reader.h"

#include <cmath>
#include <limits>

namespace platform {

// The articles are part of the names so that they fit after "found" in a message.
std::string SettingsReader::TypeName(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "an integer";
    case nlohmann::json::value_t::number_float: return "a number";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::array: return "a list";
    case nlohmann::json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

void SettingsReader::Fail(std::string_view key, const std::string& message) const { FailAt(Join(key), message); }

void SettingsReader::FailHere(const std::string& message) const { FailAt(path_.empty() ? "(top level)" : path_, message); }

// Call this after all reads: a key not yet read counts as unknown. The first such key throws.
void SettingsReader::RejectUnknownKeys() const {
  if (!node_.is_object()) return;
  for (const auto& [key, value] : node_.items()) {
    // "$type" names the asset's type; keys starting with "//" are designer notes.
    if (key == "$type" || key.rfind("//", 0) == 0 || consumed_.contains(key)) continue;
    FailAt(Join(key), "is not a known setting");
  }
}

void SettingsReader::ReadValue(const nlohmann::json& v, const std::string& where, bool& out) const {
  if (!v.is_boolean()) FailAt(where, "expected true or false, found " + TypeName(v));
  out = v.get<bool>();
}

// A number written as 3.0 is stored as a float and is refused here, even though its value is
// whole.
void SettingsReader::ReadValue(const nlohmann::json& v, const std::string& where, int& out) const {
  if (v.is_number_integer() || v.is_number_unsigned()) {
    const auto value = v.get<long long>();
    // Values beyond the long long range wrap in the line above: 18446744073709551615 becomes -1,
    // which would pass the int test below. The unsigned comparison catches them.
    if (v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
      FailAt(where, "integer out of range");
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) FailAt(where, "integer out of range");
    out = static_cast<int>(value);
    return;
  }
  FailAt(where, "expected an integer, found " + TypeName(v));
}

void SettingsReader::ReadValue(const nlohmann::json& v, const std::string& where, double& out) const {
  if (!v.is_number()) FailAt(where, "expected a number, found " + TypeName(v));
  out = v.get<double>();
  if (!std::isfinite(out)) FailAt(where, "expected a finite number");
}

void SettingsReader::ReadValue(const nlohmann::json& v, const std::string& where, float& out) const {
  double d = 0;
  ReadValue(v, where, d);
  out = static_cast<float>(d);
}

void SettingsReader::ReadValue(const nlohmann::json& v, const std::string& where, std::string& out) const {
  if (!v.is_string()) FailAt(where, "expected a string, found " + TypeName(v));
  out = v.get<std::string>();
}

void SettingsReader::ReadValue(const nlohmann::json& v, const std::string& where, glm::vec3& out) const {
  if (!v.is_array() || v.size() != 3) FailAt(where, "expected a list of 3 numbers");
  // Adds the index to the path, so a bad second element of Offset is reported as Offset[1].
  for (int i = 0; i < 3; ++i) ReadValue(v[static_cast<std::size_t>(i)], where + "[" + std::to_string(i) + "]", out[i]);
}

void SettingsReader::ReadValue(const nlohmann::json& v, const std::string& where, glm::vec4& out) const {
  if (!v.is_array() || v.size() != 4) FailAt(where, "expected a list of 4 numbers");
  for (int i = 0; i < 4; ++i) ReadValue(v[static_cast<std::size_t>(i)], where + "[" + std::to_string(i) + "]", out[i]);
}

}  // namespace platform
