/*
 * Checks on a single device how long particle effects play, what hiding their object does to them,
 * and which materials a renderer is left with. Components come from the fixture's Add, and play
 * times follow from the number of ticks a test asks for. The colour blending test needs no device.
 */
#include <gtest/gtest.h>

#include "platform/presentation/light.h"
#include "platform/presentation/particle_effect.h"
#include "platform/presentation/renderer.h"
#include "presentation_fixture.h"

namespace platform::test {
namespace {

TEST_F(PresentationTest, ParticleEffectsRunForTheirDuration) {
  ParticleEffect& once = Add<ParticleEffect>("explosion");
  ParticleEffect& looping = Add<ParticleEffect>("fire");
  ParticleEffect& manual = Add<ParticleEffect>("smoke");
  once.duration = 0.25f;
  looping.duration = 0.25f;
  looping.loop = true;
  EXPECT_TRUE(once.isPlaying());  // they play when they appear
  manual.Stop();
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_FALSE(once.isPlaying());
  EXPECT_TRUE(looping.isPlaying());
  // Three ticks of 0.1 make 0.3; the loop wraps at 0.25 and carries the remaining 0.05 over.
  EXPECT_NEAR(looping.time(), 0.05f, 1e-4f);
  EXPECT_FALSE(manual.isPlaying());
  device.Run([&] {
    manual.Play();
    manual.Emit(20);
    manual.Emit(-3);
  });
  EXPECT_TRUE(manual.isPlaying());
  // Playing on appearing counts as the first, Play after Stop as the second.
  EXPECT_EQ(manual.playCount(), 2);
  // The negative request adds nothing and takes nothing away from the 20.
  EXPECT_EQ(manual.emittedCount(), 20);
}

TEST_F(PresentationTest, AHiddenEffectNeitherPlaysNorEmits) {
  ParticleEffect& fx = Add<ParticleEffect>("sparks");
  device.Run([&] { fx.gameObject().SetActive(false); });
  EXPECT_FALSE(fx.isPlaying());
  fx.Play();
  fx.Emit(5);
  EXPECT_FALSE(fx.isPlaying());
  EXPECT_EQ(fx.emittedCount(), 0);
}

TEST_F(PresentationTest, RenderersAlwaysHaveAMaterialWithNamedProperties) {
  Renderer& r = Add<Renderer>("base");
  EXPECT_EQ(r.materialCount(), 1);
  r.material().SetColor("_TintColor", Color::Red());
  EXPECT_TRUE(r.material().HasColor("_TintColor"));
  EXPECT_EQ(r.material().GetColor("_TintColor"), Color::Red());
  EXPECT_EQ(r.material().GetColor("_EmissionColor"), Color::Clear());
  r.SetMaterials({Material{.name = "body"}, Material{.name = "camo"}});
  EXPECT_EQ(r.materials()[1].name, "camo");
  // An empty list does not leave the renderer bare: one white material takes its place.
  r.SetMaterials({});
  EXPECT_EQ(r.materialCount(), 1);
  EXPECT_EQ(r.material().color, Color::White());
}

TEST(ColorTest, LerpClampsItsFactor) {
  EXPECT_EQ(LerpColor(Color::Black(), Color::White(), 0.5f), (Color{0.5f, 0.5f, 0.5f, 1.f}));
  EXPECT_EQ(LerpColor(Color::Black(), Color::Red(), 2.f), Color::Red());
  EXPECT_EQ(LerpColor(Color::Black(), Color::Red(), -1.f), Color::Black());
}

}  // namespace
}  // namespace platform::test
