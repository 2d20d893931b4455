#pragma once
// A particle effect as inspectable state: whether it plays, how often it was started and how many
// particles were asked for. Nothing is simulated.
#include "platform/core/component.h"

namespace platform {

class ParticleEffect : public Component {
 public:
  // Seconds one play lasts; 0 plays until stopped.
  float duration = 0.f;
  bool loop = false;
  bool playOnAwake = true;

  void Play();
  void Stop();
  // A burst on top of whatever plays.
  void Emit(int count);

  bool isPlaying() const { return playing_; }
  float time() const { return time_; }
  int playCount() const { return playCount_; }
  long emittedCount() const { return emitted_; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  bool playing_ = false;
  float time_ = 0.f;
  int playCount_ = 0;
  long emitted_ = 0;
};

}  // namespace platform
