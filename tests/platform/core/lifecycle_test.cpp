/*
 * Steps a Device by hand and checks when components hear their callbacks, when destruction and
 * scene loads take effect, and which device a piece of state belongs to. Most tests build objects
 * inside device.Run, advance time with Tick and compare the journal the components write to;
 * clearing it between steps leaves just the callbacks of the next step. Raw pointers taken inside
 * Run are good until the end of the frame that destroys their object, so tests of destruction ask
 * a Ref instead. The last tests leave the fixture to check frame timing and the separation of two
 * devices.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/device.h"
#include "recorder.h"

namespace platform::test {
namespace {

constexpr double kFrame = 1.0 / 50.0;  // one physics step per frame keeps journals short

class LifecycleTest : public ::testing::Test {
 protected:
  Device device{DeviceOptions{.name = "lifecycle"}};
  Journal journal;
  Scene& scene() { return device.scene(); }
  void Tick() { device.Tick(kFrame); }
};

TEST_F(LifecycleTest, CallbacksRunInEngineOrder) {
  // Awake and OnEnable have run by the time Run returns, with no frame stepped; Start waits for
  // the first Tick and comes before that frame's FixedUpdate.
  device.Run([&] { scene().CreateObject("a").AddComponent<Recorder>(journal, "a"); });
  EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable"}));
  Tick();
  EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

// Each pass visits only the components whose class overrides its call, wherever in the class tree
// the override is and whatever its access; the order stays the order of creation.
class OnlyLate : public Component {
 public:
  explicit OnlyLate(Journal& j) : journal_(j) {}
  void LateUpdate() override { journal_.push_back("late.LateUpdate"); }

 protected:
  Journal& journal_;
};
class LateAndHiddenUpdate : public OnlyLate {
 public:
  using OnlyLate::OnlyLate;

 private:
  // Access is checked against the static type at compile time, so being private here does not stop
  // a virtual call made through a base class.
  void Update() override { journal_.push_back("hidden.Update"); }
};
// Declares no callback of its own: its overrides all come from Recorder, so a check for overrides
// that looked at the most derived class alone would skip it.
class RecorderWithExtras : public Recorder {
 public:
  using Recorder::Recorder;
};

TEST_F(LifecycleTest, EachPassVisitsTheComponentsThatOverrideItInCreationOrder) {
  device.Run([&] {
    GameObject& o = scene().CreateObject("o");
    o.AddComponent<OnlyLate>(journal);
    o.AddComponent<RecorderWithExtras>(journal, "inherited");
    o.AddComponent<LateAndHiddenUpdate>(journal);
  });
  Tick();
  // The first frame also carries Awake, OnEnable and Start; dropping it leaves the second frame
  // with nothing but the repeating passes.
  journal.clear();
  Tick();
  // Reads pass by pass: FixedUpdate reaches the second component alone, Update the second and then
  // the third, LateUpdate all three. The last entry is the third component's, written by the
  // LateUpdate it inherits from OnlyLate.
  EXPECT_EQ(journal, (Journal{"inherited.FixedUpdate", "inherited.Update", "hidden.Update", "late.LateUpdate",
                              "inherited.LateUpdate", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, DisabledComponentAndInactiveObjectGetNoCallbacks) {
  GameObject* obj = nullptr;
  Recorder* rec = nullptr;
  device.Run([&] {
    obj = &scene().CreateObject("a");
    rec = &obj->AddComponent<Recorder>(journal, "a");
  });
  Tick();
  journal.clear();
  device.Run([&] { rec->SetEnabled(false); });
  Tick();
  EXPECT_EQ(journal, (Journal{"a.OnDisable"}));
  journal.clear();
  // Both switches report at once, inside Run, without waiting for a frame. The component ends up
  // enabled on an inactive object, so the Tick below shows that the object's state alone is enough
  // to silence it.
  device.Run([&] {
    rec->SetEnabled(true);
    obj->SetActive(false);
  });
  EXPECT_EQ(journal, (Journal{"a.OnEnable", "a.OnDisable"}));
  journal.clear();
  Tick();
  EXPECT_TRUE(journal.empty());
}

TEST_F(LifecycleTest, ComponentAddedToInactiveObjectWakesWhenActivated) {
  GameObject* obj = nullptr;
  device.Run([&] {
    obj = &scene().CreateObject("a");
    // Must come before AddComponent: on an active object the component would wake while being
    // added, as in the first test, and the journal would not be empty.
    obj->SetActive(false);
    obj->AddComponent<Recorder>(journal, "a");
  });
  EXPECT_TRUE(journal.empty());
  device.Run([&] { obj->SetActive(true); });
  EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable"}));
}

TEST_F(LifecycleTest, ChildFollowsParentActivity) {
  GameObject *parent = nullptr, *child = nullptr;
  device.Run([&] {
    parent = &scene().CreateObject("parent");
    child = &scene().CreateObject("child", &parent->transform());
    child->AddComponent<Recorder>(journal, "child");
    parent->SetActive(false);
  });
  // The parent's switch leaves the child's own flag alone and changes only the combined answer,
  // which is why reactivating the parent is enough to bring the child back.
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_EQ(journal.back(), "child.OnDisable");
  device.Run([&] { parent->SetActive(true); });
  EXPECT_EQ(journal.back(), "child.OnEnable");
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
  class SelfDestroying : public Component {
   public:
    explicit SelfDestroying(Journal& j) : j_(j) {}
    void Update() override {
      // Destroy only marks the object here. The rest of this Update and the same frame's
      // LateUpdate still run, and OnDestroy comes last, giving "pending", "late", "destroyed".
      gameObject().scene().Destroy(gameObject());
      j_.push_back(gameObject().isDestroyPending() ? "pending" : "gone");
    }
    void LateUpdate() override { j_.push_back("late"); }
    void OnDestroy() override { j_.push_back("destroyed"); }

   private:
    Journal& j_;
  };
  Ref<GameObject> ref;
  device.Run([&] {
    auto& o = scene().CreateObject("doomed");
    o.AddComponent<SelfDestroying>(journal);
    ref = Ref<GameObject>(o);
  });
  Tick();
  EXPECT_EQ(journal, (Journal{"pending", "late", "destroyed"}));
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, DestroyingAParentDestroysItsChildrenAndDisablesFirst) {
  Ref<GameObject> child;
  device.Run([&] {
    auto& parent = scene().CreateObject("parent");
    auto& c = scene().CreateObject("child", &parent.transform());
    c.AddComponent<Recorder>(journal, "child");
    child = Ref<GameObject>(c);
    // Marking the parent is enough; the child goes with it at the end of the next frame. Its Awake
    // and OnEnable notes are already written by now, hence the clear below.
    scene().Destroy(parent);
  });
  journal.clear();
  Tick();
  EXPECT_FALSE(child);
  // Stops the test before size() - 2, which is unsigned and would wrap round to a huge index on a
  // shorter journal. Only the last two entries are compared, so other callbacks of the frame may
  // come before them.
  ASSERT_GE(journal.size(), 2u);
  EXPECT_EQ(journal[journal.size() - 2], "child.OnDisable");
  EXPECT_EQ(journal.back(), "child.OnDestroy");
}

TEST_F(LifecycleTest, NeverActivatedObjectHearsNoDestroy) {
  device.Run([&] {
    auto& o = scene().CreateObject("a");
    // Inactive before the component is added, so Awake never runs, and a component that never woke
    // gets no OnDestroy either.
    o.SetActive(false);
    o.AddComponent<Recorder>(journal, "a");
    scene().Destroy(o);
  });
  Tick();
  EXPECT_TRUE(journal.empty());
}

TEST_F(LifecycleTest, StartWaitsUntilFirstEnabled) {
  Recorder* rec = nullptr;
  device.Run([&] {
    rec = &scene().CreateObject("a").AddComponent<Recorder>(journal, "a");
    // Disabled before any frame has run, so Start is still owed. The first Tick must not deliver
    // it, and the Tick after enabling must do so exactly once.
    rec->SetEnabled(false);
  });
  Tick();
  EXPECT_EQ(CountOf(journal, "a.Start"), 0);
  device.Run([&] { rec->SetEnabled(true); });
  Tick();
  EXPECT_EQ(CountOf(journal, "a.Start"), 1);
}

TEST_F(LifecycleTest, TemplateComponentsSeeEachOtherInAwakeAndPoseIsSet) {
  struct Partner : Component {};
  struct Seeker : Component {
    bool sawPartner = false;
    Vec3 awakePosition{0.f};
    void Awake() override {
      sawPartner = GetComponent<Partner>() != nullptr;
      awakePosition = transform().position();
    }
  };
  device.templates().Register("pair", [](GameObject& o) {
    // Seeker is added before Partner on purpose: if Awake ran during AddComponent, it would find
    // no Partner. It has to wait until the whole template is built and the pose given to
    // Instantiate is set.
    o.AddComponent<Seeker>();
    o.AddComponent<Partner>();
  });
  Seeker* seeker = nullptr;
  device.Run([&] {
    GameObject* o = scene().Instantiate("pair", Vec3(1, 2, 3), Identity());
    // A failed ASSERT returns from the lambda alone, not from the test, so seeker is checked again
    // after Run before it is read.
    ASSERT_NE(o, nullptr);
    seeker = o->GetComponent<Seeker>();
  });
  ASSERT_NE(seeker, nullptr);
  EXPECT_TRUE(seeker->sawPartner);
  EXPECT_EQ(seeker->awakePosition, Vec3(1, 2, 3));
  // An unknown template name gives null and an error line that carries the name, rather than an
  // exception.
  device.Run([&] { EXPECT_EQ(scene().Instantiate("missing", Vec3(0), Identity()), nullptr); });
  EXPECT_TRUE(device.log().Contains(LogLevel::Error, "missing"));
}

TEST_F(LifecycleTest, FindByTypeNameAndTagSkipsInactiveObjects) {
  struct Marker : Component {};
  device.Run([&] {
    auto& a = scene().CreateObject("alpha");
    a.SetTag("Player");
    a.AddComponent<Marker>();
    auto& b = scene().CreateObject("beta");
    b.SetTag("Player");
    b.AddComponent<Marker>();
    // From here on beta is missed by Find, by the tag search and by the plain type search; passing
    // true to FindObjectsOfType brings it back, so the count goes from 1 to 2.
    b.SetActive(false);
  });
  EXPECT_EQ(scene().Find("alpha")->name(), "alpha");
  EXPECT_EQ(scene().Find("beta"), nullptr);
  EXPECT_EQ(scene().FindGameObjectsWithTag("Player").size(), 1u);
  EXPECT_EQ(scene().FindObjectsOfType<Marker>().size(), 1u);
  EXPECT_EQ(scene().FindObjectsOfType<Marker>(true).size(), 2u);
}

// A search by type keeps what it found for the next one: components made or destroyed since, and
// the scene's lists closing up at the end of a frame, must all show in the next search.
TEST_F(LifecycleTest, SearchByTypeSeesComponentsMadeAndDestroyedSinceTheLastSearch) {
  struct Tagged {
    virtual ~Tagged() = default;
    int id = 0;
  };
  struct Marker : Component, Tagged {};  // the type searched for is not the component's first base
  struct Other : Component {};
  // Reads each id through the Tagged pointer the search returned. As Tagged is a second base of
  // Marker, a pointer not adjusted from Component to Tagged would read the wrong memory here.
  auto ids = [&] {
    std::vector<int> out;
    for (Tagged* t : scene().FindObjectsOfType<Tagged>()) out.push_back(t->id);
    return out;
  };
  Marker* first = nullptr;
  Marker* second = nullptr;
  device.Run([&] {
    first = &scene().CreateObject("one").AddComponent<Marker>();
    first->id = 1;
  });
  EXPECT_EQ(ids(), std::vector<int>{1});
  // Asked while no Other exists, so that a kept empty answer has to be given up once "two"
  // receives one.
  EXPECT_EQ(scene().FindObjectOfType<Other>(), nullptr);
  device.Run([&] {
    auto& two = scene().CreateObject("two");
    two.AddComponent<Other>();
    second = &two.AddComponent<Marker>();
    second->id = 2;
    scene().CreateObject("three").AddComponent<Marker>().id = 3;
  });
  EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(scene().FindObjectOfType<Tagged>(), static_cast<Tagged*>(first));
  EXPECT_NE(scene().FindObjectOfType<Other>(), nullptr);
  device.Run([&] {
    // Two kinds of destruction in one frame: the whole object "one", but only the Marker of "two".
    // The object "two" and its Other live on, which is what the search for Other after the Tick
    // checks.
    scene().Destroy(first->gameObject());
    scene().Destroy(*second);
  });
  EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3}));  // destruction waits for the end of the frame
  Tick();
  EXPECT_EQ(ids(), std::vector<int>{3});
  EXPECT_NE(scene().FindObjectOfType<Other>(), nullptr);
  // Made after the scene's lists have closed up, so the kept answer must take in a newcomer on top
  // of the shortened list: 3, then 4.
  device.Run([&] { scene().CreateObject("four").AddComponent<Marker>().id = 4; });
  EXPECT_EQ(ids(), (std::vector<int>{3, 4}));
  device.Run([&] { scene().Destroy(*scene().Find("two")); });
  Tick();
  EXPECT_EQ(scene().FindObjectOfType<Other>(), nullptr);
}

// An object keeps its answers to GetComponent and GetComponents until a component comes or goes;
// each coming and going must show in the next answer.
TEST_F(LifecycleTest, ComponentLookupsFollowComponentsAddedAndDestroyed) {
  struct Listener {
    virtual ~Listener() = default;
  };
  struct Heard : Component, Listener {};
  struct Plain : Component {};
  GameObject* o = nullptr;
  device.Run([&] { o = &scene().CreateObject("o"); });
  // Asking before any component exists makes the empty answers the ones that adding a Heard has to
  // replace.
  EXPECT_EQ(o->GetComponent<Listener>(), nullptr);
  EXPECT_TRUE(o->GetComponents<Listener>().empty());
  Heard* first = nullptr;
  Heard* second = nullptr;
  device.Run([&] {
    o->AddComponent<Plain>();
    first = &o->AddComponent<Heard>();
  });
  EXPECT_EQ(o->GetComponent<Listener>(), static_cast<Listener*>(first));
  EXPECT_EQ(o->GetComponents<Listener>(), std::vector<Listener*>{first});
  device.Run([&] { second = &o->AddComponent<Heard>(); });
  EXPECT_EQ(o->GetComponents<Listener>(), (std::vector<Listener*>{first, second}));
  EXPECT_EQ(o->GetComponents<Listener>(), (std::vector<Listener*>{first, second}));  // asked again
  device.Run([&] { scene().Destroy(*first); });
  Tick();
  EXPECT_EQ(o->GetComponent<Listener>(), static_cast<Listener*>(second));
  EXPECT_EQ(o->GetComponents<Listener>(), std::vector<Listener*>{second});
  // The removal of one Heard must not cost the object its unrelated Plain.
  EXPECT_NE(o->GetComponent<Plain>(), nullptr);
}

TEST_F(LifecycleTest, SceneLoadKeepsOnlyPersistentObjects) {
  Ref<GameObject> kept, dropped;
  // The callback builds the scene's content when the load takes effect, not when it is registered.
  device.scenes().Register("Next", [&] { device.scene().CreateObject("fresh"); });
  device.Run([&] {
    auto& a = scene().CreateObject("keeper");
    scene().DontDestroyOnLoad(a);
    kept = Ref<GameObject>(a);
    dropped = Ref<GameObject>(scene().CreateObject("dropped"));
  });
  // Ten frames bring the clock to 0.2 s, so the zero read from timeSinceLevelLoad after the load
  // shows a real reset.
  for (int i = 0; i < 10; ++i) Tick();
  device.LoadScene("Next");
  EXPECT_TRUE(dropped);  // takes effect at the end of the frame
  Tick();
  EXPECT_TRUE(kept);
  EXPECT_FALSE(dropped);
  EXPECT_EQ(device.sceneName(), "Next");
  EXPECT_NE(scene().Find("fresh"), nullptr);
  EXPECT_NEAR(device.time().timeSinceLevelLoad(), 0.0, 1e-9);
  // An unknown scene leaves the current one in place and reports its name in the log.
  device.LoadScene("Nowhere");
  Tick();
  EXPECT_TRUE(device.log().Contains(LogLevel::Error, "Nowhere"));
  EXPECT_EQ(device.sceneName(), "Next");
}

TEST(TimeTest, PhysicsStepsComeFromTheAccumulator) {
  Device device;
  struct StepCounter : Component {
    int steps = 0;
    void FixedUpdate() override { ++steps; }
  };
  StepCounter* counter = nullptr;
  device.Run([&] { counter = &device.scene().CreateObject("c").AddComponent<StepCounter>(); });
  // 60 frames of 1/60 s make one second, which holds 50 physics steps of 0.02 s. Frames and steps
  // do not line up, so some frames run no step and the remainder has to be carried over.
  for (int i = 0; i < 60; ++i) device.Tick(1.0 / 60.0);
  EXPECT_EQ(counter->steps, 50);
  EXPECT_EQ(device.time().frameCount, 60);
  EXPECT_NEAR(device.time().time, 1.0, 1e-9);
  device.mutableTime().timeScale = 0.5f;
  // One real second at half speed adds 0.5 s of scaled time, so 25 steps run within this single
  // frame and the count goes from 50 to 75, while unscaled time gains the full second.
  device.Tick(1.0);
  EXPECT_NEAR(device.time().time, 1.5, 1e-9);
  EXPECT_NEAR(device.time().unscaledTime, 2.0, 1e-9);
  EXPECT_EQ(counter->steps, 75);
}

// Where a type's state or service was found is kept per device: one device's answer is never
// another's, a service installed after a miss is found, and a state made on one device after
// another made its own is its own too.
TEST(DeviceScopeTest, FoundStateAndServicesStayWithTheirDevice) {
  struct Counter {
    int value = 0;
  };
  struct Other {
    int value = 0;
  };
  struct Service {
    int id = 0;
  };
  Device a{DeviceOptions{.name = "a"}}, b{DeviceOptions{.name = "b"}};
  EXPECT_EQ(a.Find<Service>(), nullptr);
  // Device a makes Other before Counter and b does the reverse, so a position remembered from one
  // device would lead to the wrong state on the other.
  a.State<Other>().value = 3;
  a.State<Counter>().value = 1;
  b.State<Counter>().value = 2;
  EXPECT_EQ(a.State<Counter>().value, 1);
  EXPECT_EQ(b.State<Counter>().value, 2);
  EXPECT_EQ(b.State<Other>().value, 0);
  EXPECT_EQ(a.State<Other>().value, 3);
  b.Install(std::make_unique<Service>(Service{7}));
  EXPECT_EQ(a.Find<Service>(), nullptr);
  ASSERT_NE(b.Find<Service>(), nullptr);
  EXPECT_EQ(b.Find<Service>()->id, 7);
  a.Install(std::make_unique<Service>(Service{8}));
  ASSERT_NE(a.Find<Service>(), nullptr);
  EXPECT_EQ(a.Find<Service>()->id, 8);
  EXPECT_EQ(b.Find<Service>()->id, 7);
}

TEST(DeviceScopeTest, TwoDevicesKeepSeparateState) {
  struct Counter {
    int value = 0;
  };
  Device a{DeviceOptions{.name = "a"}}, b{DeviceOptions{.name = "b"}};
  a.Run([] { Device::Current().State<Counter>().value += 5; });
  b.Run([] { Device::Current().State<Counter>().value += 1; });
  EXPECT_EQ(a.State<Counter>().value, 5);
  EXPECT_EQ(b.State<Counter>().value, 1);
  a.Run([&] {
    EXPECT_EQ(&Device::Current(), &a);
    // Runs nest: the inner one makes b current and gives a back when it ends, so code after it
    // still sees its own device.
    b.Run([&] { EXPECT_EQ(&Device::Current(), &b); });
    EXPECT_EQ(&Device::Current(), &a);
  });
  // Outside any Run there is no current device: TryCurrent answers null, while Current throws.
  EXPECT_EQ(Device::TryCurrent(), nullptr);
  EXPECT_THROW(Device::Current(), std::logic_error);
}

}  // namespace
}  // namespace platform::test
