#pragma once
// The replay page: one self-contained HTML file, the page template built into the runner with the
// recorder's document inside it. It needs no network, no other file and no server.
#include <string>

#include <nlohmann/json.hpp>

namespace runner {

// Where the template takes the document; it holds this exactly once.
inline constexpr const char* kReplayDataMark = "/*@REPLAY_DATA@*/";

// The page for `document`. `pageTemplate` empty: the built-in template. Throws std::invalid_argument
// for a template without exactly one mark.
std::string ReplayPage(const nlohmann::json& document, const std::string& pageTemplate = {});

// Writes the page to `path`; throws std::runtime_error naming the file when it cannot.
void WriteReplay(const std::string& path, const nlohmann::json& document);

}  // namespace runner
