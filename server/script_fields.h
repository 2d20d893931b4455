#pragma once
// What every script shares: the decoded form with the checks each field goes through, and the
// refusal that ends a script with a reply for the client.
#include "protocol/reply.h"
#include "protocol/validation.h"
#include "server/account_service.h"
#include "server/service_texts.h"

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace server {

using protocol::LoginErrorCode;

inline constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
inline constexpr std::size_t kMaxNameCharacters = 32;

// A refused request: the reply text goes back to the client as it is.
struct Refusal {
  std::string reply;
};

[[noreturn]] inline void Refuse(std::string_view reply) { throw Refusal{std::string(reply)}; }
[[noreturn]] inline void Refuse(LoginErrorCode code) { throw Refusal{protocol::ErrorCodeReply(code)}; }

inline bool IsStaff(protocol::AccountStatus status) {
  return status == protocol::AccountStatus::Admin || status == protocol::AccountStatus::Moderator;
}

// The decoded form of one request, with the checks every field goes through; every script's own
// fields build on it.
class ScriptFields {
 public:
  explicit ScriptFields(const std::vector<std::pair<std::string, std::string>>& fields) {
    for (const auto& [name, value] : fields) {
      // Two values for one name would let a checked value and a used value differ.
      if (!values_.emplace(name, value).second) Refuse(std::string(texts::kRepeatedField) + name);
    }
  }

  std::optional<std::string_view> Find(std::string_view name) const {
    auto it = values_.find(std::string(name));
    if (it == values_.end()) return std::nullopt;
    return std::string_view(it->second);
  }

  std::string_view Required(std::string_view name) const {
    auto value = Find(name);
    if (!value) Refuse(std::string(texts::kMissingField) + std::string(name));
    return *value;
  }

  // A text that travels inside records later: no separators, bounded length.
  std::string_view Text(std::string_view name, std::size_t max_characters) const {
    std::string_view value = Required(name);
    if (protocol::HasRecordSeparator(value) || protocol::CharacterCount(value) > max_characters ||
        value.size() > 4 * max_characters) {
      Refuse(std::string(texts::kBadValue) + std::string(name));
    }
    return value;
  }

  std::int64_t Int(std::string_view name, std::int64_t min, std::int64_t max) const {
    auto value = protocol::ParseStrictInt(Required(name), min, max);
    if (!value) Refuse(std::string(texts::kBadValue) + std::string(name));
    return *value;
  }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

class AccountService::Fields : public ScriptFields {
 public:
  using ScriptFields::ScriptFields;
};

}  // namespace server
