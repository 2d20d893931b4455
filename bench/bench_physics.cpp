// Physics queries and movement against a match-sized scene: a floor, a few walls and 16 characters
// whose hit boxes (11 box and capsule colliders each) hang on a bone hierarchy.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/device.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/static_geometry.h"

namespace {

using namespace platform;

constexpr int kCharacters = 16;
constexpr int kPlayerLayer = 9;

struct Bone {
  const char* name;
  int parent;  // index into the table, -1 for the root
  Vec3 local;
  bool capsule;
  Vec3 size;  // box size, or (radius, height, 0) for a capsule
};

// Hips, spine, chest, head, two arms of two parts, two legs of two parts: 11 hit boxes.
const Bone kBones[] = {
    {"Hips", -1, {0, 1.0f, 0}, false, {0.35f, 0.2f, 0.2f}},
    {"Spine", 0, {0, 0.2f, 0}, false, {0.35f, 0.25f, 0.2f}},
    {"Chest", 1, {0, 0.25f, 0}, false, {0.4f, 0.25f, 0.22f}},
    {"Head", 2, {0, 0.35f, 0}, true, {0.12f, 0.3f, 0}},
    {"LeftUpperArm", 2, {-0.25f, 0.1f, 0}, true, {0.06f, 0.3f, 0}},
    {"LeftLowerArm", 4, {0, -0.3f, 0}, true, {0.05f, 0.28f, 0}},
    {"RightUpperArm", 2, {0.25f, 0.1f, 0}, true, {0.06f, 0.3f, 0}},
    {"RightLowerArm", 6, {0, -0.3f, 0}, true, {0.05f, 0.28f, 0}},
    {"LeftUpperLeg", 0, {-0.1f, -0.1f, 0}, true, {0.08f, 0.45f, 0}},
    {"LeftLowerLeg", 8, {0, -0.45f, 0}, true, {0.07f, 0.45f, 0}},
    {"RightUpperLeg", 0, {0.1f, -0.1f, 0}, true, {0.08f, 0.45f, 0}},
};

struct Arena {
  Device device;
  PhysicsWorld* world = nullptr;
  std::vector<CharacterController*> controllers;
  std::vector<Vec3> targets;

  Arena() {
    Device::Scope scope(device);
    world = &device.Install(std::make_unique<PhysicsWorld>(device));
    StaticGeometry map;
    map.boxes.push_back({.name = "Floor", .center = {0, -0.5f, 0}, .size = {80, 1, 80}});
    for (int i = 0; i < 6; ++i) {
      const float a = static_cast<float>(i) * 1.0472f;
      map.boxes.push_back({.name = "Wall", .center = {18.f * std::cos(a), 1.5f, 18.f * std::sin(a)}, .size = {8, 3, 0.5f}, .rotation = Euler(0, static_cast<float>(i) * 60.f, 0)});
    }
    map.boxes.push_back({.name = "Crate", .center = {4, 0.5f, 4}, .size = {1, 1, 1}});
    AddStaticGeometry(device.scene(), map, "Map");
    for (int c = 0; c < kCharacters; ++c) {
      GameObject& root = device.scene().CreateObject("Player");
      root.transform().SetPosition({static_cast<float>(c % 4) * 4.f - 6.f, 0.08f, static_cast<float>(c / 4) * 4.f - 6.f});
      auto& cc = root.AddComponent<CharacterController>();
      cc.SetCenter({0, 1, 0});
      controllers.push_back(&cc);
      std::vector<Transform*> bones;
      for (const Bone& b : kBones) {
        Transform* parent = b.parent < 0 ? &root.transform() : bones[static_cast<std::size_t>(b.parent)];
        GameObject& bone = device.scene().CreateObject(b.name, parent);
        bone.transform().SetLocalPosition(b.local);
        bone.SetLayer(kPlayerLayer);
        bone.SetTag("BodyPart");
        if (b.capsule) {
          auto& cap = bone.AddComponent<CapsuleCollider>();
          cap.SetRadius(b.size.x);
          cap.SetHeight(b.size.y);
        } else {
          bone.AddComponent<BoxCollider>().SetSize(b.size);
        }
        bones.push_back(&bone.transform());
        targets.push_back(bone.transform().position());
      }
    }
    world->IgnoreLayerCollision(0, kPlayerLayer);  // controllers on layer 0 pass their own hit boxes
    device.Tick(0.02);
  }
};

// Rays from around the arena toward the hit boxes (a mix of hits, misses and wall blocks).
void BM_Raycast(benchmark::State& state) {
  Arena arena;
  Device::Scope scope(arena.device);
  std::uint32_t seed = 1;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  std::int64_t hits = 0;
  for (auto _ : state) {
    const Vec3& target = arena.targets[next() % arena.targets.size()];
    const float a = static_cast<float>(next() % 6283) * 0.001f;
    const Vec3 from{25.f * std::cos(a), 1.6f, 25.f * std::sin(a)};
    const Vec3 jitter{static_cast<float>(next() % 100) * 0.004f - 0.2f, 0.f, 0.f};
    auto hit = arena.world->Raycast(from, target + jitter - from, 100.f);
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Raycast);

void BM_RaycastAll(benchmark::State& state) {
  Arena arena;
  Device::Scope scope(arena.device);
  for (auto _ : state) benchmark::DoNotOptimize(arena.world->RaycastAll({-30.f, 1.5f, -6.f}, {1.f, 0.f, 0.f}, 60.f));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaycastAll);

void BM_SphereCast(benchmark::State& state) {
  Arena arena;
  Device::Scope scope(arena.device);
  for (auto _ : state) benchmark::DoNotOptimize(arena.world->SphereCast({-6.f, 2.f, -6.f}, 0.05f, {0.f, -1.f, 0.f}, 1.f));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SphereCast);

void BM_OverlapSphere(benchmark::State& state) {
  Arena arena;
  Device::Scope scope(arena.device);
  for (auto _ : state) benchmark::DoNotOptimize(arena.world->OverlapSphere({0.f, 1.f, 0.f}, 6.f, 1 << kPlayerLayer));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OverlapSphere);

// One controller's Move per physics step: walking with the game's downward push, turning along a
// circle so that it meets walls, the crate and other characters.
void BM_CharacterMove(benchmark::State& state) {
  Arena arena;
  Device::Scope scope(arena.device);
  CharacterController& cc = *arena.controllers[5];
  int i = 0;
  for (auto _ : state) {
    const float a = static_cast<float>(i++ % 600) * 0.0105f;
    benchmark::DoNotOptimize(cc.Move({0.09f * std::cos(a), -0.1f, 0.09f * std::sin(a)}));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CharacterMove);

// A whole physics step of the arena: pose sync of every collider, Bullet's step, contact reports.
void BM_PhysicsStep(benchmark::State& state) {
  Arena arena;
  Device::Scope scope(arena.device);
  for (auto _ : state) arena.world->PhysicsStep(0.02);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PhysicsStep);

// Bots' bones: kinematic bodies of one centred capsule or sphere each, walked every frame, with a
// few fallen (simulated) ones lying among them. One iteration is a frame's pose sync and a step.
void BM_KinematicBonesFrame(benchmark::State& state) {
  Device device;
  Device::Scope scope(device);
  PhysicsWorld& world = device.Install(std::make_unique<PhysicsWorld>(device));
  StaticGeometry map;
  map.boxes.push_back({.name = "Floor", .center = {0, -0.5f, 0}, .size = {80, 1, 80}});
  AddStaticGeometry(device.scene(), map, "Map");
  constexpr int kBots = 10;
  std::vector<Transform*> walkers;
  for (int i = 0; i < kBots; ++i) {
    GameObject& bot = device.scene().CreateObject("Bot");
    bot.transform().SetPosition({static_cast<float>(i % 5) * 3.f - 6.f, 0.f, static_cast<float>(i / 5) * 3.f});
    for (int part = 0; part < 2; ++part) {
      GameObject& bone = device.scene().CreateObject(part == 0 ? "Body" : "Head", &bot.transform());
      bone.transform().SetLocalPosition({0.f, part == 0 ? 0.9f : 1.7f, 0.f});
      bone.SetLayer(kPlayerLayer);
      if (part == 0) {
        auto& capsule = bone.AddComponent<CapsuleCollider>();
        capsule.SetRadius(0.35f);
        capsule.SetHeight(1.4f);
      } else {
        bone.AddComponent<SphereCollider>().SetRadius(0.15f);
      }
      auto& body = bone.AddComponent<Rigidbody>();
      // Two of the bots have fallen: their bones are simulated.
      body.SetIsKinematic(i >= 2);
    }
    if (i >= 2) walkers.push_back(&bot.transform());
  }
  int frame = 0;
  for (auto _ : state) {
    const float a = static_cast<float>(frame++ % 600) * 0.0105f;
    for (std::size_t w = 0; w < walkers.size(); ++w)
      walkers[w]->SetPosition(walkers[w]->position() + Vec3(0.08f * std::cos(a + static_cast<float>(w)), 0.f, 0.08f * std::sin(a)));
    world.BeforeFrame();
    world.PhysicsStep(0.02);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KinematicBonesFrame);

}  // namespace
