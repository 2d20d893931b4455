// The bots' remote calls as records: each travels exactly as the bots always sent it, comes back
// equal, and a malformed argument list is refused with the record and the field named.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include "bots/ai_shooter_health.h"
#include "bots/bot_messages.h"

namespace {

using platform::Vec3;
using platform::net::Value;
using platform::net::ValueList;

// One record already encoded, beside the argument list it has to equal. Comparing the two lists
// checks the order and the types of the arguments, while roundTrips holds the verdict of decoding
// the encoded list again.
struct WireCase {
  std::string label;
  ValueList encoded;
  ValueList expected;  // the arguments as the untyped calls used to build them
  // Starts as false, so a case passes only once a decode has worked and given back the same
  // fields.
  bool roundTrips = false;
};

// Does the typed work while R is still known: it encodes the record, decodes the result and
// compares the two. What remains is plain data, so cases of different record types fit in one
// vector.
template <typename R>
WireCase Wire(std::string label, const R& record, ValueList expected) {
  WireCase c{std::move(label), platform::net::EncodeArgs(record), std::move(expected)};
  std::string error;
  // Reads back the encoded list, not the expected one, so this half shows only that encoding and
  // decoding agree with each other. Whether the encoding is the right one is left to the
  // comparison in the test.
  const std::optional<R> back = platform::net::DecodeArgs<R>(c.encoded, error);
  // The optional has to be tested first, because *back is valid only after a successful decode.
  c.roundTrips = back && platform::net::SameFields(*back, record);
  // The error string ends with this function, so its text is kept in the label, which the test
  // prints when a case fails.
  if (!back) c.label += " (" + error + ")";
  return c;
}

// Includes the edges that must still be accepted: damage 0 and 100000, view -1, an empty weapon
// name, health 0, an empty table and records without arguments. The command is expected as a byte,
// not an int: 0 for a kill, 1 for a death, 2 for a removal and 3 for a new view.
std::vector<WireCase> WireCases() {
  const Vec3 dir(1.5f, -2.0f, 0.25f);
  return {
      Wire("a player's hit", zt_BotDamageMessage{30, "M4", dir, 1001, false, true},
           {Value(30), Value("M4"), Value(dir), Value(1001), Value(false), Value(true)}),
      Wire("a bot's hit", zt_BotDamageMessage{100000, "Grenade", Vec3(0.0f), 7, true, false},
           {Value(100000), Value("Grenade"), Value(Vec3(0.0f)), Value(7), Value(true), Value(false)}),
      Wire("a hit before the first spawn", zt_BotDamageMessage{0, "", dir, -1, false, false},
           {Value(0), Value(""), Value(dir), Value(-1), Value(false), Value(false)}),
      Wire("health", zt_BotHealthMessage{100}, {Value(100)}),
      Wire("no health left", zt_BotHealthMessage{0}, {Value(0)}),
      Wire("death", zt_BotDestroyMessage{dir}, {Value(dir)}),
      Wire("a bot's kill", zt_BotStatMessage{"Knut", 0, BotStatCommand::Kill}, {Value("Knut"), Value(0), Value::Byte(0)}),
      Wire("a bot's death", zt_BotStatMessage{"Knut", 0, BotStatCommand::Death}, {Value("Knut"), Value(0), Value::Byte(1)}),
      Wire("a bot's removal", zt_BotStatMessage{"Knut", 0, BotStatCommand::Remove}, {Value("Knut"), Value(0), Value::Byte(2)}),
      Wire("a bot's new view", zt_BotStatMessage{"Knut", 14, BotStatCommand::NewView}, {Value("Knut"), Value(14), Value::Byte(3)}),
      Wire("the table", zt_AllBotsStatsMessage{"Knut,1,2,50,1,3|Grace,0,0,0,2,4|"}, {Value("Knut,1,2,50,1,3|Grace,0,0,0,2,4|")}),
      Wire("an empty table", zt_AllBotsStatsMessage{""}, {Value("")}),
      Wire("a gun", zt_BotWeaponMessage{2}, {Value(2)}),
      Wire("a shot", zt_BotFireMessage{dir, Vec3(4.0f, 5.0f, 6.0f)}, {Value(dir), Value(Vec3(4.0f, 5.0f, 6.0f))}),
      Wire("a grenade", zt_BotGrenadeMessage{Vec3(3.0f, 10.5f, 0.0f), dir}, {Value(Vec3(3.0f, 10.5f, 0.0f)), Value(dir)}),
      Wire("a reload", zt_BotReloadMessage{}, {}),
      Wire("a target", zt_BotTargetMessage{2001}, {Value(2001)}),
      Wire("no target", zt_BotResetTargetMessage{}, {}),
  };
}

// The two checks can fail apart from each other. If encoding and decoding both swapped the two
// vectors of a shot, the record would come back equal and only the comparison with the expected
// list would notice.
TEST(BotMessagesTest, EveryRecordTravelsAsTheBotsAlwaysSentItAndComesBackEqual) {
  for (const WireCase& c : WireCases()) {
    EXPECT_EQ(c.encoded, c.expected) << c.label;
    EXPECT_TRUE(c.roundTrips) << c.label;
  }
}

// An argument list that the chosen record must refuse. Since error is a fragment, a case can stop
// short of a bound it does not want to pin down, as "must be within -1 .." does.
struct MalformedCase {
  const char* label;
  // Hides the record type so that one table can hold cases for different records. True means the
  // list was accepted, which is a failure here.
  std::function<bool(const ValueList&, std::string&)> decode;
  ValueList args;
  const char* error;  // a fragment of the refusal
};

// Throws away the decoded record and keeps only whether there was one; the reason for a refusal
// comes back through the error reference.
template <typename R>
std::function<bool(const ValueList&, std::string&)> Decoder() {
  return [](const ValueList& args, std::string& error) { return platform::net::DecodeArgs<R>(args, error).has_value(); };
}

// The defaults are valid values, so a case changes the argument it wants refused and the others
// cannot be the cause. Cases about the flags or the number of arguments write out their own list.
ValueList Hit(Value damage, Value weapon = Value("M4"), Value direction = Value(Vec3(0.0f)), Value view = Value(1001)) {
  return {std::move(damage), std::move(weapon), std::move(direction), std::move(view), Value(false), Value(false)};
}

TEST(BotMessagesTest, MalformedArgumentsAreRefusedNamingTheRecordAndTheField) {
  // A vector holding NaN or infinity still has the right type, so only a check of its components
  // can refuse it.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Several cases sit one step past a limit: damage 100001 is refused where WireCases has 100000
  // accepted, and the long table has 16 * 1024 + 1 = 16385 characters against 16384. Types are not
  // converted, so a health of 100 sent as a long is refused although the number fits.
  const std::vector<MalformedCase> cases = {
      {"negative damage", Decoder<zt_BotDamageMessage>(), Hit(Value(-50)), "RpcDoDamage: 'damage' must be within 0 .. 100000, got -50"},
      {"damage past any hit", Decoder<zt_BotDamageMessage>(), Hit(Value(100001)), "RpcDoDamage: 'damage' must be within 0 .. 100000"},
      {"damage as a float", Decoder<zt_BotDamageMessage>(), Hit(Value(30.0f)), "RpcDoDamage: 'damage' must be an int"},
      {"a long weapon name", Decoder<zt_BotDamageMessage>(), Hit(Value(30), Value(std::string(65, 'x'))),
       "RpcDoDamage: 'weapon' must hold at most 64"},
      {"a direction of NaN", Decoder<zt_BotDamageMessage>(), Hit(Value(30), Value("M4"), Value(Vec3(0.0f, nan, 0.0f))),
       "RpcDoDamage: 'direction' must be a finite vector"},
      {"a view below -1", Decoder<zt_BotDamageMessage>(), Hit(Value(30), Value("M4"), Value(Vec3(0.0f)), Value(-2)),
       "RpcDoDamage: 'attackerView' must be within -1 .."},
      {"a hit without the head flag", Decoder<zt_BotDamageMessage>(), {Value(30), Value("M4"), Value(Vec3(0.0f)), Value(1001), Value(false)},
       "RpcDoDamage: expected 6 arguments, got 5"},
      {"the flags as ints", Decoder<zt_BotDamageMessage>(), {Value(30), Value("M4"), Value(Vec3(0.0f)), Value(1001), Value(1), Value(0)},
       "RpcDoDamage: 'fromBot' must be a bool"},
      {"health at the bottom of int", Decoder<zt_BotHealthMessage>(), {Value(INT_MIN)}, "RpcSync: 'health' must be within 0 .. 10000"},
      {"health past the max", Decoder<zt_BotHealthMessage>(), {Value(10001)}, "RpcSync: 'health' must be within 0 .. 10000, got 10001"},
      {"health as a long", Decoder<zt_BotHealthMessage>(), {Value::Long(100)}, "RpcSync: 'health' must be an int"},
      {"a death without a direction", Decoder<zt_BotDestroyMessage>(), {}, "DestroyRpc: expected 1 argument, got 0"},
      {"a death pushed from infinity", Decoder<zt_BotDestroyMessage>(), {Value(Vec3(inf, 0.0f, 0.0f))},
       "DestroyRpc: 'direction' must be a finite vector"},
      {"a command as an int", Decoder<zt_BotStatMessage>(), {Value("John"), Value(0), Value(7)}, "SyncBotStat: 'command' must be a byte"},
      {"an unknown command", Decoder<zt_BotStatMessage>(), {Value("John"), Value(0), Value::Byte(4)},
       "SyncBotStat: 'command' must be within 0 .. 3, got 4"},
      {"a name that breaks the table", Decoder<zt_BotStatMessage>(), {Value("Jo|hn"), Value(0), Value::Byte(0)},
       "SyncBotStat: 'bot' must be a bot name"},
      {"no name", Decoder<zt_BotStatMessage>(), {Value(""), Value(0), Value::Byte(0)}, "SyncBotStat: 'bot' must be a bot name"},
      {"a long name", Decoder<zt_BotStatMessage>(), {Value(std::string(33, 'a')), Value(0), Value::Byte(0)},
       "SyncBotStat: 'bot' must hold at most 32"},
      {"a death that counts five", Decoder<zt_BotStatMessage>(), {Value("John"), Value(5), Value::Byte(1)},
       "SyncBotStat: 'value' must be 0 unless the bot kills or moves to a new view, got 5"},
      {"a removal with a value", Decoder<zt_BotStatMessage>(), {Value("John"), Value(1), Value::Byte(2)},
       "SyncBotStat: 'value' must be 0 unless the bot kills or moves to a new view, got 1"},
      {"a negative new view", Decoder<zt_BotStatMessage>(), {Value("John"), Value(-1), Value::Byte(3)}, "SyncBotStat: 'value' must be within 0 .."},
      {"a table that is a number", Decoder<zt_AllBotsStatsMessage>(), {Value(42)}, "SyncAllBotsStats: 'stats' must be a string, got 42"},
      {"a table longer than any roster", Decoder<zt_AllBotsStatsMessage>(), {Value(std::string(16 * 1024 + 1, ','))},
       "SyncAllBotsStats: 'stats' must hold at most 16384"},
      {"a negative gun", Decoder<zt_BotWeaponMessage>(), {Value(-1)}, "SyncAIWeapon: 'weapon' must be within 0 .. 1000, got -1"},
      {"a gun by name", Decoder<zt_BotWeaponMessage>(), {Value("M4")}, "SyncAIWeapon: 'weapon' must be an int"},
      {"a shot at NaN", Decoder<zt_BotFireMessage>(), {Value(Vec3(0.0f)), Value(Vec3(nan))}, "RpcFire: 'look' must be a finite vector"},
      {"a shot without a look", Decoder<zt_BotFireMessage>(), {Value(Vec3(0.0f))}, "RpcFire: expected 2 arguments, got 1"},
      {"a grenade at infinite speed", Decoder<zt_BotGrenadeMessage>(), {Value(Vec3(0.0f, -inf, 0.0f)), Value(Vec3(0.0f))},
       "FireGrenadeRPC: 'velocity' must be a finite vector"},
      {"a reload with an argument", Decoder<zt_BotReloadMessage>(), {Value(1)}, "RpcReload: expected 0 arguments, got 1"},
      {"a target of no view", Decoder<zt_BotTargetMessage>(), {Value(0)}, "SyncTargetAI: 'target' must be within 1 .."},
      {"a target by name", Decoder<zt_BotTargetMessage>(), {Value("p1")}, "SyncTargetAI: 'target' must be an int"},
      {"a reset with an argument", Decoder<zt_BotResetTargetMessage>(), {Value(true)}, "ResetTarget: expected 0 arguments, got 1"},
  };
  for (const MalformedCase& c : cases) {
    // Fresh for each case, so text left by the previous one cannot satisfy the search below.
    std::string error;
    EXPECT_FALSE(c.decode(c.args, error)) << c.label;
    // A refusal alone proves little, as the list might have been refused for a different field.
    // The fragment ties it to the record, the field and the rule.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.label << ": " << error;
  }
}

// The result stops at INT_MIN: -10 - INT_MAX would be -2147483657, below the smallest int, so
// INT_MIN is expected. 0 - INT_MAX is -2147483647, which still fits and must come out exact.
TEST(BotHealthMathTest, AHitSaturatesInsteadOfWrappingAndNeverHeals) {
  struct Case {
    // left may be negative, since this step does not stop at zero: 5 health hit for 30 leaves -25.
    int health, damage, left;
  };
  // Negative damage leaves the health as it was, also at the extreme: INT_MAX hit for INT_MIN
  // stays INT_MAX, where a plain subtraction would overflow.
  for (const Case& c : {Case{100, 30, 70}, Case{5, 30, -25}, Case{100, 0, 100}, Case{100, -50, 100}, Case{INT_MIN, 1, INT_MIN},
                        Case{INT_MIN, INT_MAX, INT_MIN}, Case{-10, INT_MAX, INT_MIN}, Case{0, INT_MAX, -INT_MAX}, Case{INT_MAX, INT_MIN, INT_MAX}})
    EXPECT_EQ(zt_BotHealthMath::AfterHit(c.health, c.damage), c.left) << c.health << " - " << c.damage;
}

}  // namespace
