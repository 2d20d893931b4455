// The player settings: defaults, the clamping of stored values, the lobby's copy until it is saved,
// the kick pop-ups and the switches bound to a stored key.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "match/network_facade.h"
#include "match/properties_keys.h"
#include "tests/lobby/lobby_fixture.h"

namespace lobby_test {
namespace {

class PlayerSettingsTest : public LobbyFixture {
 protected:
  // Reads device 0's stored preferences afresh through LoadPlayerSettings, past the copy that
  // screen(0) keeps, so a test can change the store and see the effect without starting the lobby
  // again.
  zt_PlayerSettings Load() { return On(0, [] { return LoadPlayerSettings(); }); }
  platform::PrefsStore& prefs() { return device(0).prefs(); }
};

TEST_F(PlayerSettingsTest, WithNothingStoredTheDefaultsShow) {
  AddPlayer("p");
  const zt_PlayerSettings s = screen(0).settings;
  EXPECT_EQ(s.m_currentQuality, 3);
  EXPECT_EQ(s.m_stropic, 2);
  EXPECT_FLOAT_EQ(s.m_volume, 1.0f);
  EXPECT_FLOAT_EQ(s.BackgroundVolume, 0.5f);
  EXPECT_FLOAT_EQ(s.m_sensitive, 5.0f);
  EXPECT_FLOAT_EQ(s.AimSensitivity, 2.0f);
  EXPECT_EQ(s.m_WeaponFov, 60);
  EXPECT_FALSE(s.FrameRate || s.imh || s.imv || s.MuteVoice || s.PushToTalk || s.AutoFire);
  // The fallback of -1 tells a missing key from a stored 0: if the lobby had written nothing, this
  // would read -1.
  EXPECT_EQ(prefs().GetInt(SettingsKeys::AutoFire, -1), 0) << "the lobby stores the auto-fire switch when it is missing";
  EXPECT_EQ(screen(0).regionPicker, 5) << "usw, the default region";
}

// Out-of-range values are not all treated alike. A volume of 7.5 moves to the nearest bound, 1,
// and a field of view of 500 to its maximum, but a quality of 99 falls back to the default 3, not
// to 5, the highest one kept.
TEST_F(PlayerSettingsTest, StoredValuesAreClampedToTheirRangeAndGarbageReadsAsTheDefault) {
  AddPlayer("p");
  struct Case {
    std::function<void(platform::PrefsStore&)> store;
    std::function<bool(const zt_PlayerSettings&)> holds;
    const char* what;
  };
  // NaN compares false with both bounds, so a plain clamp would let it through. The cases below
  // expect the default for it, and for infinity too, instead of a bound.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {[](auto& p) { p.SetInt(SettingsKeys::Quality, 99); }, [](const auto& s) { return s.m_currentQuality == 3; }, "quality out of range"},
      {[](auto& p) { p.SetInt(SettingsKeys::Quality, -1); }, [](const auto& s) { return s.m_currentQuality == 3; }, "negative quality"},
      {[](auto& p) { p.SetInt(SettingsKeys::Quality, 5); }, [](const auto& s) { return s.m_currentQuality == 5; }, "highest quality kept"},
      {[](auto& p) { p.SetString(SettingsKeys::Quality, "high"); }, [](const auto& s) { return s.m_currentQuality == 3; }, "quality of the wrong type"},
      {[](auto& p) { p.SetFloat(SettingsKeys::Volume, 7.5f); }, [](const auto& s) { return s.m_volume == 1.0f; }, "volume above 1"},
      {[](auto& p) { p.SetFloat(SettingsKeys::Volume, -2.0f); }, [](const auto& s) { return s.m_volume == 0.0f; }, "volume below 0"},
      {[&](auto& p) { p.SetFloat(SettingsKeys::Volume, nan); }, [](const auto& s) { return s.m_volume == 1.0f; }, "volume not a number"},
      {[&](auto& p) { p.SetFloat(SettingsKeys::BackVolume, inf); }, [](const auto& s) { return s.BackgroundVolume == 0.5f; }, "background infinite"},
      {[&](auto& p) { p.SetFloat(SettingsKeys::Sensitivity, nan); }, [](const auto& s) { return s.m_sensitive == 5.0f; }, "sensitivity not a number"},
      {[](auto& p) { p.SetFloat(SettingsKeys::SensitivityAim, 1000.0f); }, [](const auto& s) { return s.AimSensitivity == zt_SettingsRanges::kMaxSensitivity; }, "aim too high"},
      {[](auto& p) { p.SetInt(SettingsKeys::WeaponFov, 500); }, [](const auto& s) { return s.m_WeaponFov == zt_SettingsRanges::kMaxWeaponFov; }, "field of view too wide"},
      {[](auto& p) { p.SetInt(SettingsKeys::Aniso, 5); }, [](const auto& s) { return s.m_stropic == 5; }, "filtering 5 kept: forced on"},
      {[](auto& p) { p.SetInt(SettingsKeys::Aniso, -3); }, [](const auto& s) { return s.m_stropic == 2; }, "negative filtering"},
      {[](auto& p) { p.SetInt(SettingsKeys::Imv, 2); }, [](const auto& s) { return !s.imv; }, "2 under a bool key reads false"},
      {[](auto& p) { p.SetInt(SettingsKeys::Imh, 1); }, [](const auto& s) { return s.imh; }, "1 under a bool key reads true"},
      {[](auto& p) { p.SetInt(SettingsKeys::Language, 9); }, [](const auto& s) { return s.language == 0; }, "language out of range ignored"},
  };
  for (const Case& c : cases) {
    // Emptying the store before each case keeps the previous case's value from deciding this one,
    // so it has to come before c.store.
    prefs().DeleteAll();
    c.store(prefs());
    EXPECT_TRUE(c.holds(Load())) << c.what;
  }
  // Parsing the 5 is not enough, it must also reach the engine. LoadSettings brings the stored
  // value into the screen's copy and FullSetUp applies that copy, so the two run in this order.
  prefs().DeleteAll();
  prefs().SetInt(SettingsKeys::Aniso, 5);
  On(0, [&] {
    screen(0).LoadSettings();
    screen(0).FullSetUp();
  });
  EXPECT_TRUE(On(0, [] { return zt_EngineSettings::Current().anisotropicForced; }));
}

TEST_F(PlayerSettingsTest, ChangesStayInTheLobbyUntilSavedAndResetRevertsThem) {
  AddPlayer("p");
  On(0, [&] {
    screen(0).ChangeVolume(0.25f);
    screen(0).ChangeWeaponFov(71.9f);
    screen(0).OnChangeIMV(true);
  });
  // 71.9 is cut to the whole number 71, not rounded to 72.
  EXPECT_EQ(screen(0).settings.m_WeaponFov, 71);
  EXPECT_FALSE(prefs().HasKey(SettingsKeys::Volume));
  // With no volume in the store, the reset brings back the default 1.0 in place of the unsaved
  // 0.25.
  On(0, [&] { screen(0).ResetSettings(); });
  EXPECT_FLOAT_EQ(screen(0).settings.m_volume, 1.0f);
  // The reset threw the first changes away, so they are made again before Save. The checks after
  // it read the store itself, not the screen.
  On(0, [&] {
    screen(0).ChangeVolume(0.25f);
    screen(0).OnChangeIMV(true);
    screen(0).Save();
  });
  EXPECT_FLOAT_EQ(prefs().GetFloat(SettingsKeys::Volume), 0.25f);
  EXPECT_EQ(prefs().GetInt(SettingsKeys::Imv), 1);
  EXPECT_FALSE(prefs().HasKey(SettingsKeys::Language)) << "the language is not written by Save";
}

TEST_F(PlayerSettingsTest, AKickIsToldOnceAtTheNextLobbyStart) {
  AddPlayer("p");
  // The two kicks are remembered in different places: the ordinary one in the stored preferences,
  // the ping kick in a flag on the network facade. Both are set before the scene loads, because
  // the pop-ups appear at the lobby's start.
  prefs().SetInt(PropertiesKeys::KickKey, 1);
  On(0, [] { zt_NetworkFacade::Instance().hasPingKick = true; });
  device(0).Run([&] { device(0).LoadSceneNow("MainMenu"); });
  sim.RunFor(0.2);
  EXPECT_TRUE(screen(0).IsPopUpShown("kicked"));
  EXPECT_TRUE(screen(0).IsPopUpShown("ping kick"));
  EXPECT_FALSE(screen(0).IsPopUpShown("afk kick"));
  // Neither mark is set again before this second load, so an empty pop-up list shows that the
  // first start used up both of them.
  device(0).Run([&] { device(0).LoadSceneNow("MainMenu"); });
  sim.RunFor(0.2);
  EXPECT_TRUE(screen(0).popUps.empty());
}

TEST_F(PlayerSettingsTest, ASwitchBoundToAStoredKeyReadsAndWritesIt) {
  AddPlayer("p");
  On(0, [&] {
    auto& object = device(0).scene().CreateObject("switch");
    // The object is switched off while its component is added and filled in, so that PrefsKey and
    // DefaultBool are in place when activation makes the first read.
    object.SetActive(false);
    auto& loader = object.AddComponent<zt_PrefsLoader>();
    loader.PrefsKey = "music";
    loader.DefaultBool = true;
    EXPECT_EQ(loader.GetStoreKey(), "Tessaly.Quor.music");
    object.SetActive(true);
    EXPECT_TRUE(loader.isOn) << "the default, with nothing stored";
    loader.Set(false);
    // Set writes to the store at once, with no separate save. The -1 fallback shows that the 0 was
    // really written.
    EXPECT_EQ(prefs().GetInt("Tessaly.Quor.music", -1), 0);
    // A stored 2 is neither 0 nor 1 and reads as false. DefaultBool is true here, so the result
    // also shows that the default only stands in for a missing key.
    prefs().SetInt("Tessaly.Quor.music", 2);
    loader.LoadPrefs();
    EXPECT_FALSE(loader.isOn);
  });
}

}  // namespace
}  // namespace lobby_test
