/*
 * Checks AudioSource and the device-wide AudioJournal without listening to anything: a clip is
 * only a name and a length, and playback is time counted in frames. A source tracks its own clip
 * and a capped list of one-shots, while the journal collects the sounds started on the device,
 * including those played at a point without a source. Requests that cannot play, because the
 * source is inactive or the clip name is empty, must leave no entry in the journal.
 */
#include <gtest/gtest.h>

#include "platform/presentation/audio_source.h"
#include "presentation_fixture.h"

namespace platform::test {
namespace {

class AudioTest : public PresentationTest {
 protected:
  AudioSource& source = Add<AudioSource>("gun");
};

struct PlaybackCase {
  const char* name;
  float length;
  float pitch;
  bool loop;
  int frames;  // of 0.1 s
  bool playing;
  float time;
};

TEST_F(AudioTest, PlaybackLastsTheClipLength) {
  // Time advances by 0.1 s times pitch per frame. Four frames give 0.4, past the length of 0.35,
  // so the clip stops and its time returns to 0, while a loop carries on at 0.4 - 0.35 = 0.05.
  // Pitch 2 gets to 0.4 in two frames. Length 0 means unknown, so there is no end to reach.
  const std::vector<PlaybackCase> cases = {
      {"still playing before the end", 0.35f, 1.f, false, 3, true, 0.3f},
      {"stopped at the end", 0.35f, 1.f, false, 4, false, 0.f},
      {"double pitch ends twice as soon", 0.35f, 2.f, false, 2, false, 0.f},
      {"a loop wraps", 0.35f, 1.f, true, 4, true, 0.05f},
      {"unknown length plays until stopped", 0.f, 1.f, false, 50, true, 5.f},
  };
  for (const PlaybackCase& c : cases) {
    SCOPED_TRACE(c.name);
    Device d{DeviceOptions{.name = c.name}};
    AudioSource& s = d.Run([&]() -> AudioSource& { return d.scene().CreateObject("src").AddComponent<AudioSource>(); });
    s.SetClip("shot", c.length);
    s.pitch = c.pitch;
    s.loop = c.loop;
    d.Run([&] { s.Play(); });
    for (int i = 0; i < c.frames; ++i) d.Tick(kFrame);
    EXPECT_EQ(s.isPlaying(), c.playing);
    EXPECT_NEAR(s.time(), c.time, 1e-4f);
  }
}

TEST_F(AudioTest, OneShotsAreKeptInACappedHistoryWithTheirVolume) {
  source.SetVolume(0.5f);
  device.Run([&] {
    source.PlayOneShot("footstep", 0.5f);
    // Fills the history by itself, so the footstep played before it is the one entry pushed out.
    for (std::size_t i = 0; i < AudioSource::kHistoryCapacity; ++i) source.PlayOneShot("shot" + std::to_string(i));
  });
  // The counter goes on past the capacity, unlike the list.
  EXPECT_EQ(source.oneShotCount(), static_cast<int>(AudioSource::kHistoryCapacity) + 1);
  ASSERT_EQ(source.oneShots().size(), AudioSource::kHistoryCapacity);
  EXPECT_EQ(source.oneShots().front().clip, "shot0");
  EXPECT_EQ(source.oneShots().front().volume, 0.5f);
  EXPECT_FALSE(source.isPlaying());  // one-shots do not start the source's own clip
  const AudioJournal& journal = AudioJournal::Of(device);
  EXPECT_EQ(journal.total(), static_cast<std::int64_t>(AudioSource::kHistoryCapacity) + 1);
  // The journal still holds the footstep that the source's own history has dropped.
  EXPECT_EQ(journal.sounds().front().clip, "footstep");
  // The source's volume times the shot's: 0.5 * 0.5 = 0.25.
  EXPECT_EQ(journal.sounds().front().volume, 0.25f);
  EXPECT_EQ(journal.sounds().front().source, "gun");
}

TEST_F(AudioTest, AnInactiveSourcePlaysNothingAndSaysSo) {
  source.SetClip("reload", 1.f);
  device.Run([&] {
    source.gameObject().SetActive(false);
    source.Play();
    source.PlayOneShot("shot");
  });
  EXPECT_FALSE(source.isPlaying());
  EXPECT_EQ(source.oneShotCount(), 0);
  EXPECT_EQ(AudioJournal::Of(device).total(), 0);
  EXPECT_TRUE(device.log().Contains(LogLevel::Warning, "Audio source on 'gun' is disabled or inactive; Play did nothing."));
}

TEST_F(AudioTest, PlayingStopsOnDisableAndOnAClipChange) {
  // No length is given, so the clip cannot run out and only the changes below can stop it.
  source.SetClip("music");
  device.Run([&] { source.Play(); });
  source.SetClip("music");  // the same clip again changes nothing
  EXPECT_TRUE(source.isPlaying());
  source.SetClip("other");
  EXPECT_FALSE(source.isPlaying());
  device.Run([&] { source.Play(); });
  device.Run([&] { source.SetEnabled(false); });
  EXPECT_FALSE(source.isPlaying());
  // Only the two Play calls count; setting the clip again did not restart it.
  EXPECT_EQ(source.playCount(), 2);
}

TEST_F(AudioTest, PlayOnAwakeStartsWhenTheObjectShows) {
  device.Run([&] {
    source.SetClip("count", 1.f);
    source.gameObject().SetActive(false);
    // Becoming active starts the clip without a Play call, and the journal must show it exactly
    // once.
    source.gameObject().SetActive(true);
  });
  EXPECT_TRUE(source.isPlaying());
  EXPECT_EQ(AudioJournal::Of(device).CountOf("count"), 1);
}

TEST_F(AudioTest, SoundsAtAPointAndWithoutClips) {
  device.Run([&] {
    // A volume of 3 is limited to 1, as checked below.
    PlayClipAtPoint(device, "pickup", {1.f, 2.f, 3.f}, 3.f);
    PlayClipAtPoint(device, "", {0.f, 0.f, 0.f});
    source.Play();  // no clip: nothing
    source.PlayOneShot("");
  });
  const AudioJournal& journal = AudioJournal::Of(device);
  // Fatal, because the lines below index the first sound. The other three requests had no clip and
  // left no entry.
  ASSERT_EQ(journal.total(), 1);
  EXPECT_EQ(journal.sounds()[0].position, (Vec3{1.f, 2.f, 3.f}));
  EXPECT_EQ(journal.sounds()[0].volume, 1.f);
  EXPECT_FALSE(source.isPlaying());
  EXPECT_TRUE(device.log().Contains(LogLevel::Warning, "PlayOneShot was given no clip"));
}

}  // namespace
}  // namespace platform::test
