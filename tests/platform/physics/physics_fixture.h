/*
 * Gives each test its own Device with a PhysicsWorld installed, so no state passes from one test
 * to the next. The helpers create objects in the device's scene and return references to them, and
 * simulated time advances only when Steps ticks the device by 0.02 s a time. ContactLog turns
 * callbacks into strings in a list owned by the test, which several listeners can share to show
 * the order of events across objects.
 */
#pragma once
// A device with a physics world and helpers that build the few objects a test needs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/device.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace platform::test {

// Writes every contact callback it hears as "<listener object> <event> <other collider's object>".
class ContactLog : public Component, public TriggerListener, public CollisionListener {
 public:
  explicit ContactLog(std::vector<std::string>& out) : out_(out) {}
  void OnTriggerEnter(Collider& o) override { out_.push_back(gameObject().name() + " trigger-enter " + o.gameObject().name()); }
  void OnTriggerExit(Collider& o) override { out_.push_back(gameObject().name() + " trigger-exit " + o.gameObject().name()); }
  // Counted, not written, because it repeats while a contact lasts and would upset tests that
  // compare the whole list.
  void OnTriggerStay(Collider&) override { ++stays; }
  void OnCollisionEnter(const Collision& c) override {
    out_.push_back(gameObject().name() + " collision-enter " + c.gameObject->name());
    // Keeps a copy so that a test can inspect points and impulse after the callback has returned.
    entered.push_back(c);
  }
  void OnCollisionExit(const Collision& c) override { out_.push_back(gameObject().name() + " collision-exit " + c.gameObject->name()); }
  std::vector<Collision> entered;
  int stays = 0;

 private:
  std::vector<std::string>& out_;
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() : world(device.Install(std::make_unique<PhysicsWorld>(device))), scope(device) {}

  Scene& scene() { return device.scene(); }

  GameObject& Box(const std::string& name, const Vec3& center, const Vec3& size, int layer = 0, bool trigger = false) {
    GameObject& o = scene().CreateObject(name);
    o.transform().SetPosition(center);
    o.SetLayer(layer);
    auto& box = o.AddComponent<BoxCollider>();
    box.SetSize(size);
    box.SetIsTrigger(trigger);
    return o;
  }
  GameObject& Floor() { return Box("Floor", {0.f, -0.5f, 0.f}, {40.f, 1.f, 40.f}); }

  // Carries a Rigidbody, unlike Box, so it falls until a test makes it kinematic.
  GameObject& Ball(const std::string& name, const Vec3& at, float radius = 0.5f, int layer = 0) {
    GameObject& o = scene().CreateObject(name);
    o.transform().SetPosition(at);
    o.SetLayer(layer);
    o.AddComponent<SphereCollider>().SetRadius(radius);
    o.AddComponent<Rigidbody>();
    return o;
  }

  // A standing character: capsule 2 high, radius 0.5, its feet on `feet`.
  CharacterController& Character(const std::string& name, const Vec3& feet) {
    GameObject& o = scene().CreateObject(name);
    auto& cc = o.AddComponent<CharacterController>();
    // The component is added first because its skin width is part of the height: the centre goes
    // half the capsule plus the skin above `feet`.
    o.transform().SetPosition(feet + Vec3(0.f, 1.f + cc.skinWidth(), 0.f));
    return cc;
  }

  void Steps(int n) {
    for (int i = 0; i < n; ++i) device.Tick(0.02);
  }

  // Must stay the first member: world and scope are built from it, in order of declaration.
  Device device;
  PhysicsWorld& world;
  Device::Scope scope;
};

// Measured from the capsule's own centre, so it stays right when SetCenter and SetHeight change
// the shape.
inline Vec3 Feet(const CharacterController& cc) { return cc.WorldCenter() - Vec3(0.f, cc.height() * 0.5f, 0.f); }

}  // namespace platform::test
