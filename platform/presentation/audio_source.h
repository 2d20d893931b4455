#pragma once
// Sound as inspectable state: what each source holds and plays, and a short history of what was
// heard on the device. Nothing is mixed.
#include <cstdint>
#include <deque>
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {

class Device;

struct PlayedSound {
  std::string clip;
  std::string source;  // the source's object name; empty for a sound played at a point
  float volume = 1.f;  // the source's volume times the one-shot's scale
  Vec3 position{0.f};
  bool oneShot = false;
  double time = 0.0;  // device time
};

// Everything played on one device, oldest first, at most kCapacity, with a total count so a
// trimmed history still tells how many sounds there were.
class AudioJournal {
 public:
  static constexpr std::size_t kCapacity = 256;
  static AudioJournal& Of(Device& device);

  void Record(PlayedSound sound);
  const std::deque<PlayedSound>& sounds() const { return sounds_; }
  std::int64_t total() const { return total_; }
  // How many of the kept entries played `clip`.
  int CountOf(const std::string& clip) const;
  void Clear() { sounds_.clear(); }

 private:
  std::deque<PlayedSound> sounds_;
  std::int64_t total_ = 0;
};

// A fire-and-forget sound at a world position (a pick-up jingle where the player stood).
void PlayClipAtPoint(Device& device, const std::string& clip, const Vec3& position, float volume = 1.f);

class AudioSource : public Component {
 public:
  static constexpr std::size_t kHistoryCapacity = 32;

  float pitch = 1.f;
  bool loop = false;
  bool mute = false;
  bool playOnAwake = true;

  // `lengthSeconds` 0: the clip's length is unknown and it plays until stopped.
  void SetClip(std::string clip, float lengthSeconds = 0.f);
  const std::string& clip() const { return clip_; }
  float clipLength() const { return clipLength_; }
  float volume() const { return volume_; }
  void SetVolume(float volume) { volume_ = Clamp01(volume); }
  // 0 heard everywhere alike, 1 fully positioned in the world.
  float spatialBlend() const { return spatialBlend_; }
  void SetSpatialBlend(float blend) { spatialBlend_ = Clamp01(blend); }

  // Restarts the clip from its start. Without a clip nothing plays; on a disabled source or an
  // inactive object nothing plays and a warning names the object.
  void Play();
  void Stop();
  // Plays `clip` over whatever the source is playing, without changing its clip or isPlaying.
  void PlayOneShot(const std::string& clip, float volumeScale = 1.f);

  bool isPlaying() const { return playing_; }
  // Playback position in the clip, seconds.
  float time() const { return time_; }
  int playCount() const { return playCount_; }
  const std::deque<PlayedSound>& oneShots() const { return oneShots_; }
  int oneShotCount() const { return oneShotCount_; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  bool CanPlay(const char* what);

  std::string clip_;
  float clipLength_ = 0.f;
  float volume_ = 1.f;
  float spatialBlend_ = 0.f;
  bool playing_ = false;
  float time_ = 0.f;
  int playCount_ = 0;
  int oneShotCount_ = 0;
  std::deque<PlayedSound> oneShots_;
};

}  // namespace platform
