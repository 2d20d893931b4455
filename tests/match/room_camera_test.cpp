// The room camera in a map: it turns slowly while the player looks on before joining the match.
#include "tests/match/match_fixture.h"

#include <cmath>

#include "platform/core/game_object.h"

namespace match_test {
namespace {

class RoomCameraTest : public MatchFixture {
 protected:
  zt_RoomMenu& menu() { return *On(0, [] { return zt_RoomMenu::Instance(); }); }
  // The turn of the room camera about the vertical axis, in degrees from the map's own direction.
  float CameraYaw() {
    platform::GameObject* camera = device(0).scene().Find("RoomCamera");
    return camera ? platform::EulerAngles(camera->transform().rotation()).y : NAN;
  }
};

TEST_F(RoomCameraTest, TheRoomCameraTurnsOnlyWhileThePlayerIsNeitherPlayingNorSpectating) {
  struct Case {
    const char* what;
    std::function<void(zt_RoomMenu&)> before;
    float degreesInTwoSeconds;
  };
  const std::vector<Case> cases{
      {"looking on", [](zt_RoomMenu&) {}, 10.f},
      {"twice the speed", [](zt_RoomMenu& m) { m.CameraRotationSpeed = 10.f; }, 20.f},
      {"turning off", [](zt_RoomMenu& m) { m.RotateCamera = false; }, 0.f},
      {"spectating", [](zt_RoomMenu& m) { m.OnSpectator(true); }, 0.f},
      {"playing", [](zt_RoomMenu& m) { m.OnAutoTeam(); }, 0.f},
  };
  StartMatch(1, MatchRoom("TDM", 300, 50, RoundStyle::OneMacht));
  ASSERT_TRUE(sim.RunUntil([&] { return InMap(0); }, 5.0));
  for (const Case& c : cases) {
    On(0, [&] {
      zt_RoomMenu& m = menu();
      m.RotateCamera = true;
      m.CameraRotationSpeed = 5.f;
      if (m.SpectatorMode) m.OnSpectator(false);
      m.isPlaying = false;
      c.before(m);
    });
    const float start = CameraYaw();
    sim.RunFor(2.0);
    const float turned = std::fmod(CameraYaw() - start + 360.f, 360.f);
    EXPECT_NEAR(turned, c.degreesInTwoSeconds, 0.2f) << c.what;
  }
}

}  // namespace
}  // namespace match_test
