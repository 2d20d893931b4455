/*
 * Builds devices for the match tests over the repository's data or over a folder the test fills
 * itself. With ScratchData the order is: construct it, write the files, then make the device. The
 * object has to outlive its devices' use of the files, because its destructor deletes the folder.
 */
#pragma once
// Helpers for the match tests: the shipped data folder, and scratch data folders holding settings
// files derived from the shipped one.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/device.h"

namespace match_test {

inline std::filesystem::path ShippedDataDir() { return std::filesystem::path(ZT_SOURCE_DIR) / "data"; }

inline nlohmann::json ShippedGameData() {
  std::ifstream in(ShippedDataDir() / "GameData.json");
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

inline platform::Device ShippedDevice(std::string name = "device") {
  return platform::Device(platform::DeviceOptions{.name = std::move(name), .dataDir = ShippedDataDir()});
}

// A data folder of its own for one test, removed afterwards.
class ScratchData {
 public:
  ScratchData() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name and the process id keep parallel test processes apart. Two of these alive in
    // the same test would share one folder, and the second would empty it. Outside a running test
    // there is no test info to read.
    std::string name = std::string("zt_match_") + info->test_suite_name() + "_" + info->name() + "_" + std::to_string(::getpid());
    // Names of parameterised tests contain slashes, which would otherwise turn into nested
    // folders.
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() / name;
    // Clears what an aborted run with the same process id may have left behind.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~ScratchData() { std::filesystem::remove_all(dir_); }
  // A copy would delete the folder while the other object still uses it.
  ScratchData(const ScratchData&) = delete;
  ScratchData& operator=(const ScratchData&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // The resource is named without its extension; a subfolder in the name must exist already.
  void WriteText(const std::string& resource, const std::string& text) const { std::ofstream(dir_ / (resource + ".json")) << text; }
  void WriteGameData(const nlohmann::json& doc) const { WriteText("GameData", doc.dump(2)); }
  platform::Device MakeDevice(std::string name = "device") const {
    return platform::Device(platform::DeviceOptions{.name = std::move(name), .dataDir = dir_});
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace match_test
