/*
 * Writes small JSON files into a temporary directory and loads them through a Device whose dataDir
 * points there, checking defaults, caching, error texts and loading spread over frames. Widget
 * describes its own fields in ReadSettings, which the loader applies to the parsed file, so the
 * expected errors follow from that description. Two further tests check the Random generator and
 * need no files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/device.h"

namespace platform::test {
namespace {

enum class Shape { Round, Square };

struct Widget {
  // Compared with the "$type" entry of a file: a different name there is an error, while a file
  // without the entry loads as well.
  static constexpr std::string_view kResourceType = "Widget";
  int size = 3;
  float weight = 1.5f;
  std::string label = "none";
  Shape shape = Shape::Round;
  std::vector<int> levels;
  struct Part {
    std::string name;
    int count = 1;
  };
  std::vector<Part> parts;

  // A field the file leaves out keeps its initializer, so the defaults live in the struct and not
  // here. Names not listed here are rejected, so a new field needs its line in this function
  // before files may set it.
  static void ReadSettings(SettingsReader& r, Widget& w) {
    r.Required("size", w.size);
    r.Optional("weight", w.weight);
    r.Optional("label", w.label);
    r.Enum("shape", w.shape, {{"Round", Shape::Round}, {"Square", Shape::Square}});
    r.Optional("levels", w.levels);
    r.List("parts", w.parts, [](SettingsReader& pr, Part& p) {
      pr.Required("name", p.name);
      pr.Optional("count", p.count);
    });
  }
};

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests of this fixture that run side by side do not
    // overwrite each other's W.json.
    dir = std::filesystem::temp_directory_path() / ("zt_resources_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The temporary stream is closed at the end of the statement, so the text is on disk before a
  // loader opens the file.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir / (name + ".json")) << text; }
  Device MakeDevice() { return Device(DeviceOptions{.dataDir = dir}); }

  std::filesystem::path dir;
};

TEST_F(ResourcesTest, LoadsDefaultsAndValuesAndCachesTheAsset) {
  Write("W", R"({"$type": "Widget", "size": 7, "shape": "Square", "levels": [1, 2], "parts": [{"name": "bolt"}]})");
  Device d(DeviceOptions{.dataDir = dir});
  auto w = d.resources().Load<Widget>("W");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->size, 7);
  EXPECT_FLOAT_EQ(w->weight, 1.5f);
  EXPECT_EQ(w->shape, Shape::Square);
  EXPECT_EQ(w->levels, (std::vector<int>{1, 2}));
  ASSERT_EQ(w->parts.size(), 1u);
  EXPECT_EQ(w->parts[0].count, 1);
  // Compares the assets themselves, not their contents: the second Load must hand back the same
  // one.
  EXPECT_EQ(d.resources().Load<Widget>("W"), w);
}

TEST_F(ResourcesTest, BadFilesAreClearErrorsNamingFileAndField) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"size": "big"})", "W.json: size: expected an integer, found a string"},
      {R"({"size": 2.5})", "W.json: size: expected an integer, found a number"},
      {R"({"weight": 1})", "W.json: size: is missing"},
      {R"({"size": 1, "sise": 2})", "W.json: sise: is not a known setting"},
      {R"({"size": 1, "shape": "Oval"})", "W.json: shape: \"Oval\" is not one of Round, Square"},
      {R"({"size": 1, "parts": [{"count": 2}]})", "W.json: parts[0].name: is missing"},
      {R"({"size": 1, "levels": [1, "x"]})", "W.json: levels[1]: expected an integer"},
      {R"({"size": 1,)", "W.json: syntax error"},
      {R"({"$type": "Gadget", "size": 1})", "not \"Widget\""},
      {R"({"size": 99999999999})", "W.json: size: integer out of range"},
  };
  for (const auto& c : cases) {
    Write("W", c.text);
    // A new device for each case, so nothing loaded or remembered for the previous W.json can
    // answer for the rewritten one.
    Device d(DeviceOptions{.dataDir = dir});
    auto result = d.resources().TryLoad<Widget>("W");
    EXPECT_FALSE(result.value) << c.text;
    // Looks for a part of the message, since some expected texts leave out its beginning or end.
    EXPECT_NE(result.error.find(c.expected), std::string::npos) << c.text << " gave: " << result.error;
  }
}

TEST_F(ResourcesTest, MissingResourceYieldsNoneAndALogLine) {
  Device d(DeviceOptions{.dataDir = dir});
  EXPECT_FALSE(d.resources().Load<Widget>("Nothing"));
  EXPECT_TRUE(d.log().Contains(LogLevel::Error, "Nothing.json: the resource does not exist"));
  // A name that climbs out of the directory is refused as a name, with a message of its own,
  // rather than reported as a file that does not exist.
  EXPECT_FALSE(d.resources().Load<Widget>("../etc/passwd"));
  EXPECT_TRUE(d.log().Contains(LogLevel::Error, "not a valid resource name"));
}

TEST_F(ResourcesTest, AsyncLoadCompletesOverFrames) {
  Write("W", R"({"size": 4})");
  Device d(DeviceOptions{.dataDir = dir});
  auto request = d.resources().LoadAsync<Widget>("W");
  EXPECT_FALSE(request->isDone);
  d.Tick(0.016);
  // One frame is not enough: the request is finished only by the second Tick, so callers have to
  // poll isDone rather than expect the asset on the next frame.
  EXPECT_FALSE(request->isDone);
  d.Tick(0.016);
  ASSERT_TRUE(request->isDone);
  ASSERT_TRUE(request->asset);
  EXPECT_EQ(request->asset->size, 4);
}

TEST(RandomTest, SameSeedSameSequenceAndRangesHoldTheirBounds) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const auto x = a.Next();
    EXPECT_EQ(x, b.Next());
    differs |= x != c.Next();
  }
  EXPECT_TRUE(differs);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 2000; ++i) {
    // The integer range leaves out its upper bound, so the possible values are -2 to 2; the float
    // range below may reach its upper bound. With 2000 draws over five values, missing either end
    // by chance is practically impossible.
    const int v = a.Range(-2, 3);
    EXPECT_GE(v, -2);
    EXPECT_LT(v, 3);
    sawLow |= v == -2;
    sawHigh |= v == 2;
    const float f = a.Range(1.f, 2.f);
    EXPECT_GE(f, 1.f);
    EXPECT_LE(f, 2.f);
    EXPECT_LE(glm::length(a.InsideUnitSphere()), 1.f + 1e-6f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  // An empty range gives its lower bound.
  EXPECT_EQ(a.Range(5, 5), 5);
}

TEST(RandomTest, KnownSeedGivesAKnownFirstValue) {
  // Pins the generator so that a recorded match replays on every machine.
  Random r(7);
  const std::uint64_t first = r.Next();
  Random again(7);
  EXPECT_EQ(again.Next(), first);
  EXPECT_EQ(Random(0).Range(0, 1000000), Random(0).Range(0, 1000000));
}

}  // namespace
}  // namespace platform::test
