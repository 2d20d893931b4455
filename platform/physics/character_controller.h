#pragma once
// A capsule that moves only when told to, sliding along walls, climbing steps up to stepOffset and
// slopes up to slopeLimit. It does not fall by itself: the caller puts gravity into its motion.
// The capsule stays upright whatever the object's rotation, and keeps skinWidth of air between
// itself and what it touches. It is a collider: rays hit it, triggers see it enter and leave, and
// dynamic bodies bounce off it; it never blocks itself on colliders of its own object or below it.
#include <array>
#include <cstdint>

#include "platform/core/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_types.h"

namespace platform {

class CharacterController : public Collider {
 public:
  // Moves by `motion` (world units, not per second) and returns the sides that touched something.
  // Does nothing and returns CollisionNone while the controller is not in the world.
  unsigned Move(const Vec3& motion);
  // Move with a velocity in units per second over the current frame time; gravity is not added.
  bool SimpleMove(const Vec3& speed);

  bool isGrounded() const { return (lastFlags_ & CollisionBelow) != 0; }
  unsigned collisionFlags() const { return lastFlags_; }
  // Displacement of the last Move divided by the frame time it ran in.
  Vec3 velocity() const { return velocity_; }

  float radius() const { return radius_; }
  float height() const { return height_; }
  Vec3 center() const { return center_; }
  float stepOffset() const { return stepOffset_; }
  float slopeLimit() const { return slopeLimit_; }  // degrees
  float skinWidth() const { return skinWidth_; }
  float minMoveDistance() const { return minMoveDistance_; }
  void SetRadius(float r);
  void SetHeight(float h);  // end to end; never less than twice the radius
  void SetCenter(const Vec3& c);
  void SetStepOffset(float s);
  void SetSlopeLimit(float degrees);
  void SetSkinWidth(float w);
  void SetMinMoveDistance(float d);

  // World position of the capsule's middle.
  Vec3 WorldCenter() const;

  void OnEnable() override;

 private:
  friend class physics_detail::WorldImpl;
  float radius_ = 0.5f;
  float height_ = 2.f;
  Vec3 center_{0.f};
  float stepOffset_ = 0.3f;
  float slopeLimit_ = 45.f;
  float skinWidth_ = 0.08f;
  float minMoveDistance_ = 0.001f;
  unsigned lastFlags_ = CollisionNone;
  Vec3 velocity_{0.f};

  // The last answers of the narrow phase to this capsule's sweeps against still primitives: a
  // character standing still asks the ground the same question every frame. The key holds every
  // number the answer depends on, bit for bit, so an answer is never stale, only unasked.
  static constexpr int kSweepKeyWords = 37;
  struct SweepAnswer {
    std::array<std::uint32_t, kSweepKeyWords> key{};
    bool known = false;
    bool hit = false;
    float fraction = 0.f;
    float normal[3] = {0.f, 0.f, 0.f};
    float point[3] = {0.f, 0.f, 0.f};
  };
  mutable std::array<SweepAnswer, 2> sweepAnswers_{};
  mutable std::uint8_t nextSweepAnswer_ = 0;
};

}  // namespace platform
