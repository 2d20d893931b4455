#include "platform/presentation/particle_effect.h"

#include <cmath>

#include "platform/core/device.h"

namespace platform {

void ParticleEffect::Play() {
  if (!isActiveAndEnabled()) return;  // an effect on a hidden object shows nothing
  playing_ = true;
  time_ = 0.f;
  ++playCount_;
}

void ParticleEffect::Stop() {
  playing_ = false;
  time_ = 0.f;
}

void ParticleEffect::Emit(int count) {
  if (count > 0 && isActiveAndEnabled()) emitted_ += count;
}

void ParticleEffect::OnEnable() {
  if (playOnAwake) Play();
}

void ParticleEffect::OnDisable() { Stop(); }

void ParticleEffect::Update() {
  if (!playing_) return;
  // Effects run on game time, so slow motion slows them too.
  time_ += device().time().deltaTime;
  if (duration <= 0.f || time_ < duration) return;
  if (loop) time_ = std::fmod(time_, duration);
  else Stop();
}

}  // namespace platform
