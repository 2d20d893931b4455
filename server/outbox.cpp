/*
 * Turns each mail into a text file in one folder, or does nothing when no folder is given. The
 * constructor fails early on an unusable folder, while Send reports trouble by its result and
 * leaves the caller to decide.
 */
#include "server/outbox.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace server {

Outbox::Outbox(std::optional<std::filesystem::path> folder) : folder_(std::move(folder)) {
  if (!folder_) return;
  // With an error code, a folder that already exists counts as success, and a failure reaches the
  // message below.
  std::error_code error;
  std::filesystem::create_directories(*folder_, error);
  if (error || !std::filesystem::is_directory(*folder_)) {
    throw std::runtime_error("cannot use outbox folder " + folder_->string() +
                             (error ? ": " + error.message() : std::string(": not a folder")));
  }
}

bool Outbox::Send(const Mail& mail, std::string_view kind) {
  if (!folder_) return false;
  const auto stamp = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  // The sequence number keeps two mails of the same microsecond apart.
  const std::string name = std::to_string(stamp) + "-" + std::to_string(sequence_.fetch_add(1)) + "-" +
                           std::string(kind) + ".txt";
  const std::filesystem::path final_path = *folder_ / name;
  const std::filesystem::path temp_path = *folder_ / ("." + name + ".part");
  {
    std::ofstream out(temp_path, std::ios::binary | std::ios::trunc);
    out << "To: " << mail.to << "\n"
        << "Subject: " << mail.subject << "\n\n"
        << mail.body;
    // Flushed before the check, so that a failed write shows while the mail can still be given up.
    out.flush();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp_path, ignored);
      return false;
    }
  }
  std::error_code error;
  // The stream was closed by the block above, and both paths share a folder, so this is a plain
  // rename.
  std::filesystem::rename(temp_path, final_path, error);
  if (error) {
    std::filesystem::remove(temp_path, error);
    return false;
  }
  return true;
}

}  // namespace server
