// Arbitrary bytes as the clan texts a client sends the service (member list, settings, ID list):
// the strict readers refuse or accept without reading out of bounds, and whatever they accept
// writes back to the same text; the lenient readers of the game never keep a malformed entry.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "protocol/clan_format.h"
#include "protocol/reply.h"

namespace {
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto members = protocol::ParseMemberListStrict(text)) {
    if (protocol::FormatMemberList(*members) != text) Fail("a member list accepted strictly is not canonical");
    if (protocol::ParseMemberListLenient(text) != *members) Fail("the two member-list readers disagree");
  }
  for (const auto& entry : protocol::ParseMemberListLenient(text)) {
    if (entry.id < 0 || static_cast<int>(entry.role) < 0 || static_cast<int>(entry.role) > 3) Fail("a malformed entry kept");
  }
  if (auto settings = protocol::ParseClanSettingsStrict(text)) {
    if (protocol::FormatClanSettings(*settings) != text) Fail("settings accepted strictly are not canonical");
  }
  protocol::ParseClanSettingsLenient(text);
  if (auto ids = protocol::ParseIdList(text)) {
    if (protocol::FormatIdList(*ids) != text) Fail("an ID list accepted is not canonical");
  }
  return 0;
}
