// A long match with constant respawns: every character lives for a moment and is created again, far
// more often than a block holds ids, while the others keep calling the characters they believe alive.
#include <cmath>
#include <map>

#include "net_harness.h"

namespace platform::net::testing {
namespace {

const glm::quat kIdentity(1, 0, 0, 0);

// One player's side: its current character (view id and the life it is in) and what it believes
// of the others' characters.
struct Respawner {
  Device* device = nullptr;
  int view = 0;
  int life = 0;  // counts this player's characters, so that every one is told apart
  double diesAt = 0;
  int creations = 0;
  int hitsTaken = 0;
  int wrongLife = 0;  // calls meant for an earlier character that reached a later one
  std::map<int, int> known;  // the others' characters: view id and life
  std::string failure;
};

struct RespawnCase {
  const char* name;
  LinkWeather weather;
  bool pausesQueue;  // one player stops reading now and then, as a phone loading a scene does
};

void PrintTo(const RespawnCase& c, std::ostream* out) { *out << c.name; }

class ViewIdReuse : public ::testing::TestWithParam<RespawnCase> {};

TEST_P(ViewIdReuse, AnHourOfRespawnsNeverRunsOutOfIdsNorMixesUpCharacters) {
  ServiceSettings settings = NetWorld::DefaultSettings();
  settings.defaultWeather = GetParam().weather;
  NetWorld world(settings);
  std::vector<Respawner> players(3);
  players[0].device = &world.Host("r");
  players[1].device = &world.Joiner("r", "b");
  players[2].device = &world.Joiner("r", "c");
  world.RunFor(1.0);

  const double frame = 1.0 / 10.0;
  // Long enough for the others' hits to come back in a storm (four one-way trips), short enough
  // for three blocks' worth of characters in an hour.
  const double lifetime = 1.2;
  const double hour = 3600.0;
  const double start = world.now;
  int frames = 0;
  while (world.now < start + hour) {
    const double t = world.now - start;
    for (Respawner& p : players) {
      NetworkClient& client = p.device->client;
      if (p.view != 0 && t >= p.diesAt) {
        client.Destroy(p.view);
        p.view = 0;
      }
      if (p.view == 0 && p.failure.empty()) {
        ++p.life;
        p.view = client.Instantiate("Player", glm::vec3(0), kIdentity, Value(p.life));
        if (p.view == 0) {
          p.failure = "at " + std::to_string(t) + " s: " + client.LastError();
          continue;
        }
        ++p.creations;
        p.diesAt = t + lifetime;
      }
      // A hit on each character this player knows of, naming the life it believes in.
      if (frames % 4 == 0)
        for (const auto& [id, life] : p.known) client.Rpc(id, "Hit", RpcTarget::Others, {life});
    }
    if (GetParam().pausesQueue) {
      // Three seconds of every ten without reading: it keeps calling what it believes alive.
      players[2].device->client.SetQueuePaused(std::fmod(t, 10.0) >= 7.0);
    }
    world.Step(frame);
    ++frames;
    for (Respawner& p : players) {
      Recorder& seen = p.device->recorder;
      for (const InstantiateInfo& i : seen.instantiated) p.known[i.viewId] = i.data.AsInt();
      for (const DestroyInfo& d : seen.destroyed) p.known.erase(d.viewId);
      for (const RpcCall& c : seen.rpcs) {
        if (c.viewId != p.view) continue;  // one of its earlier characters: nobody is there
        ++p.hitsTaken;
        if (c.args.at(0).AsInt() != p.life) ++p.wrongLife;
      }
      seen.instantiated.clear();
      seen.destroyed.clear();
      seen.Clear();
    }
  }
  for (const Respawner& p : players) {
    SCOPED_TRACE(p.device->client.Nickname());
    EXPECT_EQ(p.failure, "");
    EXPECT_GT(p.creations, 2 * kViewsPerActor) << "the hour did not outlast the ids of one block twice over";
    EXPECT_GT(p.hitsTaken, p.creations / 2) << "the others kept calling the live characters";
    EXPECT_EQ(p.wrongLife, 0) << "a call meant for an earlier character reached a later one under the same id";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Weathers, ViewIdReuse,
    ::testing::Values(RespawnCase{"calm", LinkWeather{0.02, 0.0, 0.0, 0.1}, false},
                      RespawnCase{"stormy_with_a_reader_that_pauses", LinkWeather{0.15, 0.08, 0.2, 0.1}, true}),
    [](const ::testing::TestParamInfo<RespawnCase>& param) { return std::string(param.param.name); });

// The last free id of a block, destroyed while another player is not reading: that player keeps
// calling the object it still believes alive. The id comes back only once it has read of the
// destruction, and none of its calls reaches the object made under the same id afterwards.
TEST(ViewIdReuseFence, AnIdComesBackOnlyOnceEveryPlayerHasReadItsDestruction) {
  NetWorld world;
  Device& host = world.Host("r");
  Device& guest = world.Joiner("r", "guest");
  world.RunFor(0.2);
  for (int i = 1; i < kViewsPerActor - 1; ++i) ASSERT_NE(host.client.Instantiate("Prop", glm::vec3(0), kIdentity), 0);
  const int last = host.client.Instantiate("Player", glm::vec3(0), kIdentity, Value(1));
  ASSERT_NE(last, 0);
  world.RunFor(0.5);
  ASSERT_EQ(guest.client.Views().count(last), 1u);

  guest.client.SetQueuePaused(true);
  ASSERT_TRUE(host.client.Destroy(last));
  world.RunFor(0.5);
  for (int i = 0; i < 10; ++i) {
    guest.client.Rpc(last, "Hit", RpcTarget::Others, {1});  // still aimed at the first character
    world.RunFor(0.1);
  }
  EXPECT_EQ(host.client.Instantiate("Player", glm::vec3(0), kIdentity, Value(2)), 0)
      << "the id came back while a call naming its old object could still be on its way";
  EXPECT_NE(host.client.LastError().find("no view ids left"), std::string::npos) << host.client.LastError();

  guest.client.SetQueuePaused(false);
  world.RunFor(0.1);
  guest.client.Rpc(last, "Hit", RpcTarget::Others, {1});  // sent after reading: it acknowledges
  int again = 0;
  ASSERT_TRUE(world.RunUntil([&] {
    if (again == 0) again = host.client.Instantiate("Player", glm::vec3(0), kIdentity, Value(2));
    return again != 0;
  }));
  EXPECT_EQ(again, last);
  host.recorder.rpcs.clear();
  world.RunFor(1.0);
  for (const RpcCall& c : host.recorder.rpcs) EXPECT_NE(c.viewId, last) << "a call meant for the first character reached the second";
}

}  // namespace
}  // namespace platform::net::testing
