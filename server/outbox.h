#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

namespace server {

struct Mail {
  std::string to;
  std::string subject;
  std::string body;
};

// There is no mail server: every mail the service sends is one file in the outbox folder.
// A file appears whole (written aside, then renamed) so that a reader never sees half a mail.
class Outbox {
 public:
  explicit Outbox(std::optional<std::filesystem::path> folder);
  // False when no folder is configured or the file cannot be written.
  bool Send(const Mail& mail, std::string_view kind);
  bool Enabled() const { return folder_.has_value(); }

 private:
  std::optional<std::filesystem::path> folder_;
  std::atomic<std::uint64_t> sequence_{0};
};

}  // namespace server
