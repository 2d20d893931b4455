/*
 * Reads and caches JSON documents by name, and counts asynchronous loads down to their completion.
 * A failed read or parse throws before anything is cached, so a later call tries the file again.
 */
#include "platform/core/resources.h"

#include <fstream>
#include <sstream>

namespace platform {

const nlohmann::json& ResourceStore::Document(const std::string& name) {
  if (auto it = documents_.find(name); it != documents_.end()) return it->second;
  const std::string file = name + ".json";
  // Resource names are plain names (maps may live in a sub-folder); nothing may reach outside the
  // data folder.
  if (name.empty() || name.find("..") != std::string::npos || name.front() == '/' || name.find('\\') != std::string::npos)
    throw SettingsError(file + ": not a valid resource name");
  std::ifstream in(PathOf(name), std::ios::binary);
  if (!in) throw SettingsError(file + ": the resource does not exist (looked for " + PathOf(name).string() + ")");
  std::stringstream text;
  text << in.rdbuf();
  try {
    return documents_.emplace(name, nlohmann::json::parse(text.str())).first->second;
  } catch (const nlohmann::json::parse_error& e) {
    throw SettingsError(file + ": syntax error: " + e.what());
  }
}

void ResourceStore::AdvanceFrame() {
  if (pending_.empty()) return;
  // Completions run only after the loop, because one that starts another load appends to pending_
  // and would invalidate the iterator. With framesLeft at 2, the first call leaves 1 and the
  // second completes it.
  std::vector<std::function<void()>> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (--it->framesLeft <= 0) {
      due.push_back(std::move(it->complete));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& complete : due) complete();
}

// Ends the life of references returned by Document for this name; assets already handed out live
// on through their shared_ptr.
void ResourceStore::Forget(const std::string& name) {
  documents_.erase(name);
  std::erase_if(cache_, [&](const auto& entry) { return entry.first.name == name; });
}

}  // namespace platform
