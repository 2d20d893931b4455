/*
 * Tracks what each audio source would be playing and logs started sounds in a journal held per
 * device. Play and PlayOneShot first check that the source is active, then record the sound with
 * the volume it had at that moment. Update moves the playback position and loops or stops at the
 * clip's end.
 */
#include "platform/presentation/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/core/device.h"

namespace platform {

AudioJournal& AudioJournal::Of(Device& device) { return device.State<AudioJournal>(); }

void AudioJournal::Record(PlayedSound sound) {
  if (sounds_.size() >= kCapacity) sounds_.pop_front();
  sounds_.push_back(std::move(sound));
  // Counts entries already trimmed too, so it can exceed the number kept.
  ++total_;
}

int AudioJournal::CountOf(const std::string& clip) const {
  return static_cast<int>(std::count_if(sounds_.begin(), sounds_.end(), [&](const PlayedSound& s) { return s.clip == clip; }));
}

void PlayClipAtPoint(Device& device, const std::string& clip, const Vec3& position, float volume) {
  if (clip.empty()) return;  // an unset sound reference plays nothing, as in a scene
  AudioJournal::Of(device).Record({clip, "", Clamp01(volume), position, true, device.time().time});
}

void AudioSource::SetClip(std::string clip, float lengthSeconds) {
  // A new clip replaces the playing one, which stops as a real source's would.
  if (clip != clip_) {
    playing_ = false;
    time_ = 0.f;
  }
  clip_ = std::move(clip);
  // A negative length becomes 0, which Update treats as unknown.
  clipLength_ = std::max(0.f, lengthSeconds);
}

bool AudioSource::CanPlay(const char* what) {
  if (isActiveAndEnabled()) return true;
  device().log().Warning(std::string("Audio source on '") + name() + "' is disabled or inactive; " + what + " did nothing.");
  return false;
}

void AudioSource::Play() {
  if (!CanPlay("Play")) return;
  if (clip_.empty()) return;
  playing_ = true;
  time_ = 0.f;
  ++playCount_;
  // A muted source still counts as playing and is journaled, at volume 0.
  AudioJournal::Of(device()).Record({clip_, name(), mute ? 0.f : volume_, transform().position(), false, device().time().time});
}

void AudioSource::Stop() {
  playing_ = false;
  time_ = 0.f;
}

void AudioSource::PlayOneShot(const std::string& clip, float volumeScale) {
  if (!CanPlay("PlayOneShot")) return;
  if (clip.empty()) {
    device().log().Warning("Audio source on '" + name() + "': PlayOneShot was given no clip.");
    return;
  }
  PlayedSound sound{clip, name(), mute ? 0.f : volume_ * std::max(0.f, volumeScale), transform().position(), true, device().time().time};
  if (oneShots_.size() >= kHistoryCapacity) oneShots_.pop_front();
  // Copies the sound, because the journal takes the original by move below.
  oneShots_.push_back(sound);
  ++oneShotCount_;
  AudioJournal::Of(device()).Record(std::move(sound));
}

void AudioSource::OnEnable() {
  if (playOnAwake && !clip_.empty()) Play();
}

// Stopping also rewinds, so enabling again never resumes midway.
void AudioSource::OnDisable() { Stop(); }

void AudioSource::Update() {
  if (!playing_) return;
  // Sound runs on the wall clock: pausing the game's time does not freeze it.
  time_ += device().time().unscaledDeltaTime * std::fabs(pitch);
  if (clipLength_ <= 0.f || time_ < clipLength_) return;
  // Keeps the overshoot: position 2.5 in a 2 second clip becomes 0.5.
  if (loop) time_ = std::fmod(time_, clipLength_);
  else Stop();
}

}  // namespace platform
