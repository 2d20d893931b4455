#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <tuple>

#include "physics_fixture.h"

namespace platform::test {
namespace {

using ::testing::ElementsAre;

class ContactTest : public PhysicsTest {
 protected:
  ContactTest() {
    Floor();
    GameObject& zone = Box("Zone", {3.f, 1.f, 0.f}, {1.f, 2.f, 2.f}, 0, true);
    zone.AddComponent<ContactLog>(log);
  }
  std::vector<std::string> log;
};

TEST_F(ContactTest, CharacterWalkingThroughATriggerTellsBothSides) {
  CharacterController& cc = Character("Runner", {0.f, 0.f, 0.f});
  auto& mine = cc.gameObject().AddComponent<ContactLog>(log);
  std::vector<float> enteredAt, leftAt;
  for (int i = 0; i < 80; ++i) {
    cc.Move({0.1f, -0.05f, 0.f});
    const std::size_t before = log.size();
    Steps(1);
    for (std::size_t k = before; k < log.size(); ++k) {
      if (log[k] == "Zone trigger-enter Runner") enteredAt.push_back(cc.transform().position().x);
      if (log[k] == "Zone trigger-exit Runner") leftAt.push_back(cc.transform().position().x);
    }
  }
  EXPECT_THAT(log, ElementsAre("Zone trigger-enter Runner", "Runner trigger-enter Zone", "Zone trigger-exit Runner", "Runner trigger-exit Zone"));
  ASSERT_EQ(enteredAt.size(), 1u);
  ASSERT_EQ(leftAt.size(), 1u);
  // The capsule (radius 0.5) reaches the zone's near face at 2.5 and clears the far one at 3.5.
  EXPECT_NEAR(enteredAt[0], 2.0f, 0.11f);
  EXPECT_NEAR(leftAt[0], 4.0f, 0.11f);
  EXPECT_GT(mine.stays, 0);
}

TEST_F(ContactTest, StaticCollidersDoNotTriggerEachOther) {
  Box("Crate", {3.f, 0.5f, 0.f}, {1.f, 1.f, 1.f});
  Steps(5);
  EXPECT_TRUE(log.empty());
}

TEST_F(ContactTest, KinematicAndDynamicBodiesEnterTriggers) {
  GameObject& kit = Ball("Kit", {3.f, 4.f, 0.f}, 0.3f);
  kit.GetComponent<Rigidbody>()->SetIsKinematic(true);
  GameObject& rock = Ball("Rock", {3.f, 6.f, 0.5f}, 0.2f);
  Steps(1);
  EXPECT_TRUE(log.empty());
  kit.transform().SetPosition({3.f, 1.f, -0.5f});
  Steps(1);
  EXPECT_THAT(log, ElementsAre("Zone trigger-enter Kit"));
  Steps(60);  // the rock falls through the zone onto the floor inside it
  EXPECT_THAT(log, ElementsAre("Zone trigger-enter Kit", "Zone trigger-enter Rock"));
  (void)rock;
}

TEST_F(ContactTest, ABodyPassingThroughATriggerLeavesItWhereItClearsIt) {
  // Slow moves, so that the exit cannot hide in a step; the zone spans x 2.5 to 3.5.
  GameObject& kit = Ball("Kit", {1.5f, 1.f, 0.f}, 0.3f);
  kit.GetComponent<Rigidbody>()->SetIsKinematic(true);
  float enteredAt = -1.f, leftAt = -1.f;
  for (int i = 0; i < 150 && leftAt < 0.f; ++i) {
    kit.transform().SetPosition(kit.transform().position() + Vec3(0.02f, 0.f, 0.f));
    const std::size_t before = log.size();
    Steps(1);
    for (std::size_t k = before; k < log.size(); ++k) {
      if (log[k] == "Zone trigger-enter Kit") enteredAt = kit.transform().position().x;
      if (log[k] == "Zone trigger-exit Kit") leftAt = kit.transform().position().x;
    }
  }
  EXPECT_NEAR(enteredAt, 2.2f, 0.03f) << "the ball (radius 0.3) touches the near face";
  EXPECT_NEAR(leftAt, 3.8f, 0.03f) << "and is told it left once it is clear of the far face";
}

TEST_F(ContactTest, DisablingACollidersInsideEndsItsContacts) {
  CharacterController& cc = Character("Runner", {3.f, 0.f, 0.f});
  cc.gameObject().AddComponent<ContactLog>(log);
  Steps(1);
  ASSERT_THAT(log, ElementsAre("Zone trigger-enter Runner", "Runner trigger-enter Zone"));
  log.clear();
  Collider* zone = scene().Find("Zone")->GetComponent<Collider>();
  zone->SetEnabled(false);
  // At once, while the collider can still be named.
  EXPECT_THAT(log, ElementsAre("Runner trigger-exit Zone", "Zone trigger-exit Runner"));
  log.clear();
  Steps(3);
  EXPECT_TRUE(log.empty());
  zone->SetEnabled(true);
  Steps(1);
  EXPECT_THAT(log, ElementsAre("Zone trigger-enter Runner", "Runner trigger-enter Zone"));
  log.clear();
  // A destroyed character: the zone hears the exit at the end of the frame; the dying side hears nothing.
  scene().Destroy(cc.gameObject());
  Steps(1);
  EXPECT_THAT(log, ElementsAre("Zone trigger-exit Runner"));
  log.clear();
  // A deactivated zone: the character on the other side is told, the inactive zone is not.
  CharacterController& cc2 = Character("Second", {3.f, 0.f, 0.f});
  cc2.gameObject().AddComponent<ContactLog>(log);
  Steps(1);
  log.clear();
  scene().Find("Zone")->SetActive(false);
  EXPECT_THAT(log, ElementsAre("Second trigger-exit Zone"));
}

TEST_F(ContactTest, DisabledListenerComponentsStillHear) {
  CharacterController& cc = Character("Runner", {3.f, 0.f, 0.f});
  auto& l = cc.gameObject().AddComponent<ContactLog>(log);
  l.SetEnabled(false);
  Steps(1);
  EXPECT_THAT(log, ElementsAre("Zone trigger-enter Runner", "Runner trigger-enter Zone"));
}

// Keeps every collision it is told of while a contact lasts and when it ends.
class StayLog : public Component, public CollisionListener {
 public:
  void OnCollisionStay(const Collision& c) override { stays.push_back(c); }
  void OnCollisionExit(const Collision& c) override { exits.push_back(c); }
  std::vector<Collision> stays, exits;
};

// Each step's report is that step's alone: two balls resting at once are each told of their own
// floor contact with this step's points and impulse, never those of an earlier step or of the
// other pair; an end carries no points.
TEST_F(ContactTest, EveryStepReportsOnlyWhatTouchesInIt) {
  GameObject& light = Ball("Light", {-4.f, 0.6f, 0.f});
  GameObject& heavy = Ball("Heavy", {4.f, 0.6f, 0.f});
  heavy.GetComponent<Rigidbody>()->SetMass(5.f);
  auto& lightLog = light.AddComponent<StayLog>();
  auto& heavyLog = heavy.AddComponent<StayLog>();
  Steps(50);
  const Collider* floor = scene().Find("Floor")->GetComponent<Collider>();
  for (const auto& [log, ball, mass] : {std::tuple{&lightLog, &light, 1.f}, std::tuple{&heavyLog, &heavy, 5.f}}) {
    ASSERT_GT(log->stays.size(), 30u) << ball->name();
    for (std::size_t i = 10; i < log->stays.size(); ++i) {
      const Collision& c = log->stays[i];
      EXPECT_EQ(c.collider, floor) << ball->name() << " stay " << i;
      ASSERT_FALSE(c.contacts.empty()) << ball->name() << " stay " << i;
      EXPECT_LE(c.contacts.size(), 4u) << ball->name() << " stay " << i;
      for (const ContactPoint& p : c.contacts) EXPECT_EQ(p.thisCollider, ball->GetComponent<Collider>());
      // At rest the floor carries the ball's weight over one step.
      EXPECT_NEAR(c.impulse.y, mass * 9.81f * 0.02f, mass * 0.1f) << ball->name() << " stay " << i;
    }
  }
  light.GetComponent<Rigidbody>()->SetIsKinematic(true);
  light.transform().SetPosition({-4.f, 3.f, 0.f});
  Steps(1);
  ASSERT_EQ(lightLog.exits.size(), 1u);
  const Collision& end = lightLog.exits[0];
  EXPECT_EQ(end.collider, floor);
  EXPECT_TRUE(end.contacts.empty());
  EXPECT_EQ(end.impulse, Vec3(0.f));
  EXPECT_EQ(end.relativeVelocity, Vec3(0.f));
  EXPECT_TRUE(heavyLog.exits.empty());
  EXPECT_EQ(heavyLog.stays.back().collider, floor);
}

TEST_F(ContactTest, CollisionEnterOnBothBodiesWithContactDetails) {
  GameObject& ball = Ball("Ball", {0.f, 3.f, 0.f});
  auto& ballLog = ball.AddComponent<ContactLog>(log);
  GameObject* floor = scene().Find("Floor");
  auto& floorLog = floor->AddComponent<ContactLog>(log);
  Steps(60);
  // Pairs report the side that entered the world first first.
  EXPECT_THAT(log, ElementsAre("Floor collision-enter Ball", "Ball collision-enter Floor"));
  ASSERT_EQ(ballLog.entered.size(), 1u);
  const Collision& c = ballLog.entered[0];
  EXPECT_EQ(c.collider, floor->GetComponent<Collider>());
  EXPECT_EQ(c.rigidbody, nullptr);
  ASSERT_FALSE(c.contacts.empty());
  EXPECT_NEAR(c.contacts[0].point.y, 0.f, 0.05f);
  EXPECT_NEAR(c.contacts[0].normal.y, 1.f, 1e-3f) << "from the floor toward the ball";
  EXPECT_EQ(c.contacts[0].thisCollider, ball.GetComponent<Collider>());
  // Fallen 2.5 m: about 7 m/s, the floor coming up at the ball.
  EXPECT_NEAR(c.relativeVelocity.y, std::sqrt(2.f * 9.81f * 2.5f), 0.3f);
  EXPECT_GT(c.impulse.y, 0.f);
  ASSERT_EQ(floorLog.entered.size(), 1u);
  EXPECT_NEAR(floorLog.entered[0].contacts[0].normal.y, -1.f, 1e-3f);
  EXPECT_EQ(floorLog.entered[0].rigidbody, ball.GetComponent<Rigidbody>());
  // Lifting the ball away ends the contact.
  ball.GetComponent<Rigidbody>()->SetIsKinematic(true);
  ball.transform().SetPosition({0.f, 3.f, 0.f});
  Steps(1);
  EXPECT_THAT(log, ElementsAre("Floor collision-enter Ball", "Ball collision-enter Floor", "Floor collision-exit Ball", "Ball collision-exit Floor"));
}

TEST_F(ContactTest, CompoundChildContactsReachTheBodysObject) {
  GameObject& crate = scene().CreateObject("Crate");
  crate.transform().SetPosition({-3.f, 2.f, 0.f});
  auto& body = crate.AddComponent<Rigidbody>();
  (void)body;
  crate.AddComponent<ContactLog>(log);
  GameObject& part = scene().CreateObject("Part", &crate.transform());
  part.transform().SetLocalPosition({0.f, -0.5f, 0.f});
  part.AddComponent<BoxCollider>().SetSize({1.f, 0.5f, 1.f});
  part.AddComponent<ContactLog>(log);
  Steps(80);
  EXPECT_THAT(log, ElementsAre("Part collision-enter Floor", "Crate collision-enter Floor"));
}

TEST_F(ContactTest, KinematicBodiesResting) {
  // Kinematic against static: no collision reports (nothing is simulated).
  GameObject& k = Box("Lift", {-3.f, 0.4f, 0.f}, {1.f, 1.f, 1.f});
  k.AddComponent<Rigidbody>().SetIsKinematic(true);
  k.AddComponent<ContactLog>(log);
  Steps(5);
  EXPECT_TRUE(log.empty());
}

TEST_F(ContactTest, ListenerThatDestroysOnImpact) {
  // A grenade that explodes on its first collision: destroying itself inside the callback is safe.
  struct Grenade : Component, CollisionListener {
    int* hits;
    explicit Grenade(int* h) : hits(h) {}
    void OnCollisionEnter(const Collision&) override {
      ++*hits;
      gameObject().scene().Destroy(gameObject());
      GetComponent<Collider>()->SetEnabled(false);
    }
  };
  int hits = 0;
  GameObject& g = Ball("Grenade", {0.f, 2.f, 0.f}, 0.1f);
  g.AddComponent<Grenade>(&hits);
  Steps(60);
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(scene().Find("Grenade"), nullptr);
}

}  // namespace
}  // namespace platform::test
