// The typed rules of the preference store, checked alike against every store: the game must not be
// able to tell which one it runs on.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/memory_prefs_store.h"
#include "platform/storage/sqlite_prefs_store.h"
#include "tests/platform/storage/temp_dir.h"

namespace platform {
namespace {

using namespace std::string_literals;

enum class Op { Set, Delete, DeleteAll };

// One write to the store. Deletes leave the value at its default, and DeleteAll ignores the key
// too; Apply reads only what the operation needs.
struct Step {
  Op op;
  std::string key;
  PrefValue value{};  // for Set: also picks the setter
};

// A read through the getter of the fallback's type; `expected` has that type too.
struct Read {
  std::string key;
  PrefValue fallback;
  PrefValue expected;
};

// The steps run in order on a new store, then the reads and the key checks look at the result. The
// name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<Read> reads;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

// The argument's type decides which setter is tested: 0 is an int, 0.f a float and ""s a string.
Step Set(std::string key, PrefValue value) { return {Op::Set, std::move(key), std::move(value)}; }
Step Delete(std::string key) { return {Op::Delete, std::move(key)}; }
Step DeleteAll() { return {Op::DeleteAll, ""}; }

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Quotes and SQL text must be kept as ordinary characters of the key.
const std::string kQuoteKey = "it's \"quoted\"'); DROP TABLE prefs; --";
// The s suffix keeps the zero byte and what follows, three bytes in all. As a plain C string it
// would end at "a", which is a separate key in UnusualKeysAreDistinct.
const std::string kNulKey = "a\0b"s;
const std::string kLongString(20000, 'x');

// Each row gives the name, the steps, the reads as key, fallback and expected value, then the keys
// that must and must not exist. Where a stored value should come back, the fallback differs from
// it, so a store that returned only defaults would fail: "zero" holds 0 and is read with fallback
// 5. Where the type does not match, the fallback is expected: "int" holds 3, but read with 9.f it
// gives 9.f. The constants used here must stay defined above, since objects in one file are
// initialised in order.
const std::vector<Case> kCases = {
    {"IntRoundTrip",
     {Set("zero", 0), Set("neg", -7), Set("min", std::numeric_limits<int>::min()),
      Set("max", std::numeric_limits<int>::max())},
     {{"zero", 5, 0}, {"neg", 0, -7}, {"min", 0, std::numeric_limits<int>::min()},
      {"max", 0, std::numeric_limits<int>::max()}},
     {"zero", "neg", "min", "max"},
     {}},
    {"FloatRoundTrip",
     {Set("half", 1.5f), Set("tenth", 0.1f), Set("negzero", -0.f), Set("max", std::numeric_limits<float>::max()),
      Set("tiny", std::numeric_limits<float>::denorm_min()), Set("inf", -kInf), Set("nan", kNaN)},
     {{"half", 0.f, 1.5f}, {"tenth", 0.f, 0.1f}, {"negzero", 1.f, -0.f},
      {"max", 0.f, std::numeric_limits<float>::max()},
      {"tiny", 0.f, std::numeric_limits<float>::denorm_min()}, {"inf", 0.f, -kInf}, {"nan", 0.f, kNaN}},
     {"nan", "inf"},
     {}},
    {"StringRoundTrip",
     {Set("plain", "hello"s), Set("quotes", "it's \"fine\"; --"s), Set("lines", "one\ntwo\r\n"s),
      Set("utf8", "Ñandú 🎯 ünïcödé"s), Set("nul", "a\0b\0"s), Set("long", kLongString),
      Set("notutf8", "\xff\xfe\x80"s)},
     {{"plain", ""s, "hello"s}, {"quotes", ""s, "it's \"fine\"; --"s}, {"lines", ""s, "one\ntwo\r\n"s},
      {"utf8", ""s, "Ñandú 🎯 ünïcödé"s}, {"nul", ""s, "a\0b\0"s}, {"long", ""s, kLongString},
      {"notutf8", ""s, "\xff\xfe\x80"s}},
     {},
     {}},
    {"EmptyStringIsAValue",
     {Set("empty", ""s)},
     {{"empty", "fallback"s, ""s}},
     {"empty"},
     {}},
    {"MissingKeysReadDefaults",
     {Set("other", 1)},
     {{"missing", 5, 5}, {"missing", 2.5f, 2.5f}, {"missing", "none"s, "none"s}, {"missing", 0, 0}},
     {},
     {"missing"}},
    {"OtherTypesGetterReadsDefault",
     {Set("int", 3), Set("float", 2.f), Set("digits", "12"s)},
     {{"int", 9.f, 9.f}, {"int", "d"s, "d"s}, {"int", 0, 3},
      {"float", 4, 4}, {"float", "d"s, "d"s}, {"float", 0.f, 2.f},
      {"digits", 7, 7}, {"digits", 7.f, 7.f}, {"digits", ""s, "12"s}},
     {"int", "float", "digits"},
     {}},
    {"SettingAnotherTypeReplaces",
     {Set("k", 1), Set("k", "text"s), Set("j", "text"s), Set("j", 0.5f)},
     {{"k", -1, -1}, {"k", ""s, "text"s}, {"j", ""s, ""s}, {"j", 0.f, 0.5f}},
     {"k", "j"},
     {}},
    {"OverwriteKeepsLastValue",
     {Set("k", 1), Set("k", 2), Set("s", "a"s), Set("s", ""s)},
     {{"k", 0, 2}, {"s", "x"s, ""s}},
     {"k", "s"},
     {}},
    {"DeleteKeyRemovesOnlyThatKey",
     {Set("a", 1), Set("b", 2), Delete("a"), Delete("never-set")},
     {{"a", -1, -1}, {"b", 0, 2}},
     {"b"},
     {"a", "never-set"}},
    {"DeletedKeyCanBeSetAgain",
     {Set("a", "old"s), Delete("a"), Set("a", 3)},
     {{"a", 0, 3}, {"a", ""s, ""s}},
     {"a"},
     {}},
    {"DeleteAllThenWrite",
     {Set("a", 1), Set("b", 1.f), Set("c", "c"s), DeleteAll(), Set("d", 4)},
     {{"a", -1, -1}, {"b", -1.f, -1.f}, {"c", "gone"s, "gone"s}, {"d", 0, 4}},
     {"d"},
     {"a", "b", "c"}},
    {"UnusualKeysAreDistinct",
     {Set("", 1), Set(kQuoteKey, 2), Set(kNulKey, 3), Set("a", 4), Set("Key", 5), Set("key", 6),
      Set("key ", 7), Set("clé 🔑", 8), Set("%_*", 9), Set(std::string(1000, 'k'), 10)},
     {{"", 0, 1}, {kQuoteKey, 0, 2}, {kNulKey, 0, 3}, {"a", 0, 4}, {"Key", 0, 5}, {"key", 0, 6},
      {"key ", 0, 7}, {"clé 🔑", 0, 8}, {"%_*", 0, 9}, {std::string(1000, 'k'), 0, 10}},
     {"", kQuoteKey, kNulKey},
     {"a\0"s, "KEY", "%", "a\0c"s}},
};

// Floats are compared bit for bit: -0 must stay -0, and NaN must stay a NaN.
bool SameValue(const PrefValue& a, const PrefValue& b) {
  const float* fa = std::get_if<float>(&a);
  const float* fb = std::get_if<float>(&b);
  if (fa && fb) {
    // Plain == would call 0 and -0 equal and NaN unequal to itself. Any two NaNs pass, whatever
    // their bits.
    return (std::isnan(*fa) && std::isnan(*fb)) || std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(*fb);
  }
  // Reached unless both are floats. Variants of different types are never equal, so an int 2 does
  // not pass for a float 2.
  return a == b;
}

// Strings are described by length only, as some cases hold 20000 characters or bytes that are not
// valid text.
std::string Describe(const PrefValue& v) {
  if (auto* i = std::get_if<int>(&v)) return "int " + std::to_string(*i);
  if (auto* f = std::get_if<float>(&v)) return "float " + std::to_string(*f);
  return "string of " + std::to_string(std::get<std::string>(v).size()) + " bytes";
}

// The fallback does two jobs: its type picks the getter and its value is the default passed to it.
// The result therefore has the fallback's type.
PrefValue Get(const PrefsStore& store, const std::string& key, const PrefValue& fallback) {
  if (auto* i = std::get_if<int>(&fallback)) return store.GetInt(key, *i);
  if (auto* f = std::get_if<float>(&fallback)) return store.GetFloat(key, *f);
  return store.GetString(key, std::get<std::string>(fallback));
}

// The writing counterpart of Get: the type held by the step's value picks the setter.
void Apply(PrefsStore& store, const Step& step) {
  switch (step.op) {
    case Op::Set:
      if (auto* i = std::get_if<int>(&step.value)) {
        store.SetInt(step.key, *i);
      } else if (auto* f = std::get_if<float>(&step.value)) {
        store.SetFloat(step.key, *f);
      } else {
        store.SetString(step.key, std::get<std::string>(step.value));
      }
      break;
    case Op::Delete:
      store.DeleteKey(step.key);
      break;
    case Op::DeleteAll:
      store.DeleteAll();
      break;
  }
}

// CaseName uses these values as indexes, so their order must match its kBackends list.
enum class Backend { Memory, Sqlite, SqliteReopened };

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Case; without it a
// failure would print the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PrefsStoreCases : public ::testing::TestWithParam<std::tuple<Backend, Case>> {
 protected:
  // Each test gets a new fixture and so its own directory. The store is local to the test body and
  // is closed before the directory object goes.
  testing::TempDir dir_;
};

TEST_P(PrefsStoreCases, ReadsWhatWasWritten) {
  const auto& [backend, c] = GetParam();
  const auto file = dir_ / "prefs.db";
  std::unique_ptr<PrefsStore> store;
  if (backend == Backend::Memory) {
    store = std::make_unique<MemoryPrefsStore>();
  } else {
    store = std::make_unique<SqlitePrefsStore>(file);
  }
  for (const Step& step : c.steps) Apply(*store, step);
  if (backend == Backend::SqliteReopened) {
    // The reset must come first: assigning directly would open the new store while the old one was
    // still open.
    store.reset();  // a restart: everything must come back from the file alone
    store = std::make_unique<SqlitePrefsStore>(file);
  }

  // EXPECT rather than ASSERT, so one run reports every wrong read of a case.
  for (const Read& read : c.reads) {
    const PrefValue got = Get(*store, read.key, read.fallback);
    EXPECT_TRUE(SameValue(got, read.expected))
        << "key '" << read.key << "' read with fallback " << Describe(read.fallback) << ": got "
        << Describe(got) << ", expected " << Describe(read.expected);
  }
  // Reads alone cannot show whether a key exists, because a missing key read with fallback 5 and a
  // stored 5 look the same.
  for (const auto& key : c.present) EXPECT_TRUE(store->HasKey(key)) << "key '" << key << "'";
  for (const auto& key : c.absent) EXPECT_FALSE(store->HasKey(key)) << "key '" << key << "'";
}

// Builds names such as "Memory_IntRoundTrip"; the backend in front keeps them unique when the same
// case runs on several stores.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<Backend, Case>>& info) {
  static constexpr const char* kBackends[] = {"Memory", "Sqlite", "SqliteReopened"};
  return std::string(kBackends[static_cast<int>(std::get<0>(info.param))]) + "_" + std::get<1>(info.param).name;
}

// Pairs each of the three backends with each of the twelve cases, 36 tests in all; a new row in
// kCases is run on every backend without further changes.
INSTANTIATE_TEST_SUITE_P(AllStores, PrefsStoreCases,
                         ::testing::Combine(::testing::Values(Backend::Memory, Backend::Sqlite, Backend::SqliteReopened),
                                            ::testing::ValuesIn(kCases)),
                         CaseName);

}  // namespace
}  // namespace platform
