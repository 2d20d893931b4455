/*
 * Checks how a device hands out the implementations bound to an interface. Bind and AddBinding
 * store shared pointers on one device, and Bound and BoundAll look them up on whichever device is
 * current, which is why the lookups go through Device::Run. Bound gives the first implementation
 * or null, while BoundAll gives the whole list in the order of binding. The tests follow a binding
 * through replacement, removal, a change during iteration and the end of its device.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/device.h"

namespace platform::test {
namespace {

// What a lower layer might ask of a higher one.
class IGreeter {
 public:
  virtual ~IGreeter() = default;
  virtual std::string Greet() const = 0;
};

// A second, unrelated interface, so that a lookup can be seen to go by type.
class IOther {
 public:
  virtual ~IOther() = default;
  virtual int Value() const = 0;
};

class Greeter final : public IGreeter {
 public:
  explicit Greeter(std::string text) : text_(std::move(text)) {}
  std::string Greet() const override { return text_; }

 private:
  std::string text_;
};

// Must run with a device current. It turns a null lookup into a visible text, so tests can compare
// strings in both cases.
std::string GreetingHere() {
  IGreeter* greeter = Bound<IGreeter>();
  return greeter ? greeter->Greet() : "<none>";
}

std::vector<std::string> AllGreetingsHere() {
  std::vector<std::string> out;
  for (const auto& g : BoundAll<IGreeter>()) out.push_back(g->Greet());
  return out;
}

TEST(BindingsTest, EachDeviceAnswersWithItsOwnBinding) {
  Device a{DeviceOptions{.name = "a"}};
  Device b{DeviceOptions{.name = "b"}};
  // Nothing is bound here, so an answer from a or b on this device would reveal a shared lookup.
  Device bare{DeviceOptions{.name = "bare"}};
  a.Bind<IGreeter>(std::make_shared<Greeter>("from a"));
  b.Bind<IGreeter>(std::make_shared<Greeter>("from b"));
  EXPECT_EQ(a.Run(GreetingHere), "from a");
  EXPECT_EQ(b.Run(GreetingHere), "from b");
  EXPECT_EQ(bare.Run(GreetingHere), "<none>");
  // Another interface bound nowhere stays unbound on every device.
  EXPECT_EQ(a.Run([] { return Bound<IOther>(); }), nullptr);
}

class Numbered final : public IOther {
 public:
  explicit Numbered(int n) : n_(n) {}
  int Value() const override { return n_; }

 private:
  int n_;
};

// Where a device keeps an interface is its own: two devices that bound the same interfaces in
// opposite orders each find theirs, however often and in whichever order they are asked; one asked
// for before it was bound is found once it is.
TEST(BindingsTest, DevicesThatBoundInOtherOrdersFindTheirOwn) {
  Device a{DeviceOptions{.name = "a"}};
  Device b{DeviceOptions{.name = "b"}};
  a.Bind<IGreeter>(std::make_shared<Greeter>("a"));
  // Asking before the binding exists, and twice, makes sure that a failed lookup is not remembered
  // once IOther is bound.
  EXPECT_EQ(a.Run([] { return Bound<IOther>(); }), nullptr);
  EXPECT_EQ(a.Run([] { return Bound<IOther>(); }), nullptr);
  a.Bind<IOther>(std::make_shared<Numbered>(1));
  b.Bind<IOther>(std::make_shared<Numbered>(2));
  b.Bind<IGreeter>(std::make_shared<Greeter>("b"));
  // The second round repeats each lookup after the other device has answered, so a position
  // remembered from one device and used on the other would show.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(a.Run(GreetingHere), "a");
    EXPECT_EQ(b.Run(GreetingHere), "b");
    EXPECT_EQ(b.Run([] { return Bound<IOther>()->Value(); }), 2);
    EXPECT_EQ(a.Run([] { return Bound<IOther>()->Value(); }), 1);
  }
}

TEST(BindingsTest, BindReplacesAndNullOrUnbindRemoves) {
  Device d;
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> expected;
  };
  // The steps share one device and each starts from the list the previous one left, so their order
  // matters.
  const std::vector<Step> steps = {
      {"bind", [&] { d.Bind<IGreeter>(std::make_shared<Greeter>("one")); }, {"one"}},
      {"bind again replaces", [&] { d.Bind<IGreeter>(std::make_shared<Greeter>("two")); }, {"two"}},
      {"add keeps the order", [&] { d.AddBinding<IGreeter>(std::make_shared<Greeter>("three")); }, {"two", "three"}},
      {"a null add is ignored", [&] { d.AddBinding<IGreeter>(nullptr); }, {"two", "three"}},
      {"bind replaces the whole list", [&] { d.Bind<IGreeter>(std::make_shared<Greeter>("four")); }, {"four"}},
      {"a null bind unbinds", [&] { d.Bind<IGreeter>(nullptr); }, {}},
      {"add after unbind", [&] { d.AddBinding<IGreeter>(std::make_shared<Greeter>("five")); }, {"five"}},
      {"unbind", [&] { d.Unbind<IGreeter>(); }, {}},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(d.Run(AllGreetingsHere), step.expected) << step.what;
    // With several bindings the single lookup must give the first: after "three" is added it still
    // answers "two".
    EXPECT_EQ(d.Run(GreetingHere), step.expected.empty() ? "<none>" : step.expected.front()) << step.what;
  }
}

// An implementation that takes itself and the ones after it off the list when called.
class Leaver final : public IGreeter {
 public:
  explicit Leaver(Device& device) : device_(device) {}
  std::string Greet() const override {
    // This releases the device's own references, including the one to this object, while its
    // method is still running. The list that the caller is iterating has to keep it alive.
    device_.Unbind<IGreeter>();
    return "leaving";
  }

 private:
  Device& device_;
};

TEST(BindingsTest, AListKeepsItsMembersAliveWhileOneOfThemUnbindsThem) {
  Device d;
  d.AddBinding<IGreeter>(std::make_shared<Leaver>(d));
  std::weak_ptr<Greeter> second;
  {
    // Moving the pointer into the device leaves it as the sole owner; the weak pointer outside
    // just observes.
    auto g = std::make_shared<Greeter>("still here");
    second = g;
    d.AddBinding<IGreeter>(std::move(g));
  }
  EXPECT_EQ(d.Run(AllGreetingsHere), (std::vector<std::string>{"leaving", "still here"}));
  // The list held the second greeter until the loop ended. Now that the list is gone nothing owns
  // it, so the unbinding has taken full effect.
  EXPECT_TRUE(second.expired());
  EXPECT_EQ(d.Run(GreetingHere), "<none>");
}

TEST(BindingsTest, BindingsGoWithTheirDevice) {
  std::weak_ptr<Greeter> kept;
  {
    Device d;
    auto g = std::make_shared<Greeter>("bye");
    kept = g;
    d.Bind<IGreeter>(std::move(g));
    // A frame passes first, to show that the binding lasts until the device is destroyed and not
    // merely until the next tick.
    d.Tick(0.02);
    EXPECT_FALSE(kept.expired());
  }
  EXPECT_TRUE(kept.expired());
}

}  // namespace
}  // namespace platform::test
