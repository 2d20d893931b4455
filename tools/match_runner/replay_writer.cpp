#include "tools/match_runner/replay_writer.h"

#include <cstddef>
#include <fstream>
#include <stdexcept>

namespace runner {

// From replay_template.html, generated at build time.
extern const unsigned char kReplayTemplate[];
extern const std::size_t kReplayTemplateSize;

namespace {

// The document goes into a <script type="application/json"> element, which ends at the first "</"
// followed by "script" whatever the quoting: so no '<' at all. JSON has '<' only inside strings,
// where the escape means the same character.
std::string ScriptSafe(const nlohmann::json& document) {
  const std::string text = document.dump();
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '<') out += "\\u003c";
    else out += c;
  }
  return out;
}

}  // namespace

std::string ReplayPage(const nlohmann::json& document, const std::string& pageTemplate) {
  const std::string page = pageTemplate.empty() ? std::string(reinterpret_cast<const char*>(kReplayTemplate), kReplayTemplateSize) : pageTemplate;
  const std::string mark = kReplayDataMark;
  const std::size_t at = page.find(mark);
  if (at == std::string::npos || page.find(mark, at + 1) != std::string::npos)
    throw std::invalid_argument("the replay page template must hold " + mark + " exactly once");
  return page.substr(0, at) + ScriptSafe(document) + page.substr(at + mark.size());
}

void WriteReplay(const std::string& path, const nlohmann::json& document) {
  std::ofstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot write the replay file \"" + path + "\"");
  file << ReplayPage(document);
  if (!file.flush()) throw std::runtime_error("cannot write the replay file \"" + path + "\"");
}

}  // namespace runner
