/*
 * Plays bomb rounds on three simulated devices and checks that all of them agree on the bomb's
 * status, its carrier and the round results. The fixture starts a match before each test, and its
 * helpers follow the bomb's path: PickUp, then Plant, which needs the bomb in hand, then
 * LookAtBomb and a held key for a defuse. SendBombEvent goes round the player's controls to put
 * events on the network that the receivers must judge themselves. The tests without a network
 * drive the sound pool, the look ray, the beeps and the planting animation directly. The last test
 * sends the message records through encoding and decoding and feeds the decoders tables they must
 * refuse.
 */
#include <gtest/gtest.h>

#include "match/demolition.h"
#include "match/network_facade.h"
#include "platform/input/input.h"
#include "tests/match/round_fixture.h"
#include "tests/platform/net/record_round_trip.h"

namespace match_test {
namespace {

using platform::KeyCode;
using platform::Vec3;
using platform::net::IntArray;
using platform::net::Table;
using platform::net::Value;

// Device 0 defends (Delta), devices 1 and 2 attack (Reapers carry the bomb).
class DemolitionTest : public RoundFixture {
 protected:
  // Each test starts inside a match with a goal of three rounds, with device 0 alone in team 1 and
  // devices 1 and 2 in team 2.
  void SetUp() override { Play("DM", {1, 2, 2}, 3); }

  zt_Demolition* Dm(int i) { return Find<zt_Demolition>(i); }
  zt_DemolitionBombManager* Manager(int i) { return Find<zt_DemolitionBombManager>(i); }
  zt_DemolitionBomb* Bomb(int i) { return Find<zt_DemolitionBomb>(i); }
  int Actor(int i) { return client(i).LocalActorNumber(); }
  BombStatus Status(int i) { return Bomb(i)->bombStatus; }

  // Runs on device i itself, because the game manager instance belongs to the current device. It
  // moves the player at once, without walking, and the default rotation is the identity, so a
  // player put somewhere looks straight ahead.
  void Put(int i, const Vec3& at, const platform::Quat& rotation = platform::Quat(1.f, 0.f, 0.f, 0.f)) {
    On(i, [&] {
      auto& t = zt_GameManager::Instance()->LocalPlayer->transform();
      t.SetPosition(at);
      t.SetRotation(rotation);
    });
  }
  Vec3 Site(int i, const std::string& name) { return On(i, [&] { return zt_Demolition::Instance()->FindZone(name)->transform().position(); }); }
  // The key stays down across the simulated time that follows until Release is called, which is
  // how the tests hold it for a given number of seconds.
  void Press(int i) { platform::Input::Of(device(i)).PressKey(KeyCode::F); }
  void Release(int i) { platform::Input::Of(device(i)).ReleaseKey(KeyCode::F); }

  // Every device in the room sees the bomb in this state.
  bool EverywhereStatus(BombStatus s) {
    // Devices that have left are skipped, since their bomb no longer follows the room.
    for (std::size_t i = 0; i < devices.size(); ++i)
      if (client(static_cast<int>(i)).InRoom() && Status(static_cast<int>(i)) != s) return false;
    return true;
  }
  void PickUp(int i) {
    // Goes to where the bomb lay at the start, so this helper does not fit a bomb that was dropped
    // elsewhere.
    Put(i, Bomb(i)->InitialPosition + Vec3(0.f, 0.9f, 0.f));
    // A failed ASSERT in a helper returns from the helper but not from the test, so the calls
    // after it still run.
    ASSERT_TRUE(sim.RunUntil([&] { return EverywhereStatus(BombStatus::Carried); }, 3.0));
    for (std::size_t d = 0; d < devices.size(); ++d)
      if (client(static_cast<int>(d)).InRoom()) {
        EXPECT_EQ(Manager(static_cast<int>(d))->carrierActorNumber, Actor(i)) << d;
      }
  }
  void Plant(int i, const std::string& site = "A") {
    Put(i, Site(i, site) + Vec3(0.f, 0.9f, 0.f));
    // Gives the device time to notice that the player is in the site; canPlant is not set by the
    // move itself.
    sim.RunFor(0.2);
    ASSERT_TRUE(Dm(i)->canPlant);
    Press(i);
    // The hold takes five seconds, so eight leave room for the event to reach the other devices.
    // The key is let go after that, as an early release would cancel the plant.
    ASSERT_TRUE(sim.RunUntil([&] { return EverywhereStatus(BombStatus::Actived); }, 8.0));
    Release(i);
  }
  // Device i stands a step from the bomb and looks at it.
  void LookAtBomb(int i) {
    const Vec3 bomb = Bomb(i)->transform().position();
    // Stands one unit back along z with the eye 0.7 higher and aims 0.15 above the bomb's origin.
    // For a bomb at (0, 0, 0) the eye is at (0, 0.7, -1) and the direction is (0, -0.55, 1),
    // forward and down.
    const Vec3 at = bomb + Vec3(0.f, 0.f, -1.0f);
    const Vec3 eye = at + Vec3(0.f, 0.7f, 0.f);
    Put(i, at, platform::LookRotation(bomb + Vec3(0.f, 0.15f, 0.f) - eye));
    ASSERT_TRUE(sim.RunUntil([&] { return Dm(i)->bombInSight; }, 2.0));
  }
  // The event is taken by value, so stamping the round leaves the caller's copy alone. With the
  // sender's current round in it, an event is not turned away for belonging to another round, and
  // the refusals tested below have to come from something else.
  void SendBombEvent(int i, zt_DMBombEvent e) {
    On(i, [&] {
      e.round = zt_Demolition::Instance()->CurrentRound;
      zt_NetworkFacade::Send(e);
    });
  }
};

TEST_F(DemolitionTest, AnAttackerTakesTheBombPlantsItInASiteAndItDetonates) {
  EXPECT_TRUE(Dm(1)->UI.pickUpIndicationUI);
  EXPECT_FALSE(Dm(0)->UI.pickUpIndicationUI);
  PickUp(1);
  EXPECT_TRUE(Dm(1)->UI.BombCarrierUI);
  EXPECT_FALSE(Dm(2)->UI.BombCarrierUI);
  // Holding the key for less than the plant's time plants nothing and gives the bar back.
  Put(1, Site(1, "B") + Vec3(0.f, 0.9f, 0.f));
  sim.RunFor(0.2);
  EXPECT_EQ(Dm(1)->UI.inZoneTextValue, "");  // phones show no prompt
  Press(1);
  sim.RunFor(2.0);
  EXPECT_TRUE(Dm(1)->UI.ProgressUI);
  // Two of the five seconds fill 0.4 of the bar.
  EXPECT_NEAR(Dm(1)->UI.BarImg, 0.4f, 0.05f);
  Release(1);
  sim.RunFor(0.1);
  EXPECT_FALSE(Manager(1)->planting);
  EXPECT_EQ(Dm(1)->UI.BarImg, 0.0f);
  EXPECT_TRUE(EverywhereStatus(BombStatus::Carried));
  // A plant begun in the site and released outside it ends there too.
  Press(1);
  sim.RunFor(1.0);
  ASSERT_TRUE(Manager(1)->planting);
  // Moves the player out of the site while the key is still down, so the release happens where no
  // plant could be started.
  Put(1, Site(1, "B") + Vec3(0.f, 0.9f, 12.f));
  sim.RunFor(0.2);
  EXPECT_FALSE(Dm(1)->isLocalInZone);
  Release(1);
  sim.RunFor(0.1);
  EXPECT_FALSE(Manager(1)->planting);
  EXPECT_TRUE(EverywhereStatus(BombStatus::Carried));
  Plant(1, "B");
  const double planted = Bomb(1)->plantedTime;
  for (int i = 0; i < 3; ++i) {
    // Compared exactly, since the time of the plant travels with the event. A device that used its
    // own arrival time instead would be off by its latency.
    EXPECT_EQ(Bomb(i)->plantedTime, planted) << i;
    EXPECT_EQ(Bomb(i)->plantedZone, "B") << i;
    EXPECT_EQ(Dm(i)->UI.onPlantText, "BOMB HAS BEEN PLANTED IN <b>B</b>\n<size=8>30 SECONDS BEFORE DETONATION</size>");
    EXPECT_TRUE(Dm(i)->virtualAudioController.IsPlaying("planted loop")) << i;
    // Planting leaves 0 here, whereas a drop by a player who disconnects leaves -1, as a later
    // test shows.
    EXPECT_EQ(Manager(i)->carrierActorNumber, 0) << i;
  }
  ASSERT_TRUE(RunUntilResults(1, 40.0));
  ExpectSameResults(1);
  EXPECT_EQ(Mode(0)->Results[0], (zt_RoundRecord{1, Team::Team2, zt_RoundEnd::Detonation}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Manager(i)->explosionsSpawned, 3) << i;
    EXPECT_FALSE(Dm(i)->virtualAudioController.IsPlaying("planted loop")) << i;
  }
  EXPECT_EQ(RoomScore(0, Team::Team2), 1);
  // The result came a second after zero, not before.
  EXPECT_GE(client(0).ServerTime(), planted + 31.0 - 0.5);
}

TEST_F(DemolitionTest, ThePlanterKilledAfterThePlantLeavesABombThatCanStillBeDefusedOnEveryDevice) {
  PickUp(1);
  Plant(1);
  // The planter no longer carries the bomb, so this death must not be handled as the death of a
  // carrier, which would drop it.
  Die(1);
  sim.RunFor(0.5);
  EXPECT_TRUE(EverywhereStatus(BombStatus::Actived));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Manager(i)->carrierActorNumber, 0) << i;
  LookAtBomb(0);
  Press(0);
  ASSERT_TRUE(sim.RunUntil([&] { return EverywhereStatus(BombStatus::Defused); }, 8.0));
  Release(0);
  ASSERT_TRUE(RunUntilResults(1));
  ExpectSameResults(1);
  EXPECT_EQ(Mode(2)->Results[0], (zt_RoundRecord{1, Team::Team1, zt_RoundEnd::Defuse}));
  // The countdown stopped: nothing goes off later.
  sim.RunFor(3.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Manager(i)->explosionsSpawned, 0) << i;
}

TEST_F(DemolitionTest, ACarrierWhoDisconnectsDropsTheBombWhereItWasLastSeen) {
  PickUp(1);
  // Taken from device 0 before the departure, because the bomb has to stay where the others last
  // saw it.
  const Vec3 last = Bomb(0)->transform().position();
  client(1).LeaveRoom();
  ASSERT_TRUE(sim.RunUntil([&] { return Status(0) == BombStatus::Droped && Status(2) == BombStatus::Droped; }, 3.0));
  for (int i : {0, 2}) {
    EXPECT_EQ(Manager(i)->carrierActorNumber, -1) << i;
    EXPECT_LT(glm::distance(Bomb(i)->transform().position(), last), 0.01f) << i;
  }
  // The other attacker can take it.
  Put(2, Bomb(2)->transform().position());
  ASSERT_TRUE(sim.RunUntil([&] { return Status(0) == BombStatus::Carried && Status(2) == BombStatus::Carried; }, 3.0));
  EXPECT_EQ(Manager(0)->carrierActorNumber, Actor(2));
}

TEST_F(DemolitionTest, ADefuseThatFinishesAfterZeroLoses) {
  PickUp(1);
  Plant(1);
  // A defuse stamped after zero is refused everywhere.
  zt_DMBombEvent late;
  late.type = BombStatus::Defused;
  // The countdown lasts 30 seconds, so a stamp of 30.5 is half a second too late. The sender is a
  // defender and the bomb is planted, which leaves the time as the reason to refuse it.
  late.time = Bomb(0)->plantedTime + 30.5;
  SendBombEvent(0, late);
  sim.RunFor(0.5);
  EXPECT_TRUE(EverywhereStatus(BombStatus::Actived));
  EXPECT_TRUE(device(1).log().Contains(platform::LogLevel::Warning, "the defuse finished after the detonation"));
  // A real one started three seconds before zero cannot finish in time.
  const double zero = Bomb(0)->plantedTime + 30.0;
  ASSERT_TRUE(sim.RunUntil([&] { return client(0).ServerTime() >= zero - 3.0; }, 40.0));
  LookAtBomb(0);
  Press(0);
  ASSERT_TRUE(RunUntilResults(1, 10.0));
  Release(0);
  ExpectSameResults(1);
  EXPECT_EQ(Mode(0)->Results[0].end, zt_RoundEnd::Detonation);
  // The status stays Actived after the explosion, so this shows that the held key never led to a
  // defuse.
  EXPECT_TRUE(EverywhereStatus(BombStatus::Actived));
}

TEST_F(DemolitionTest, EveryBombEventIsCheckedAgainstTheStatusAndItsSender) {
  // One record is reused for several attempts, with the carrier changed in between. First a
  // defender names itself, then device 1 names the player of device 2.
  zt_DMBombEvent pick;
  pick.type = BombStatus::Carried;
  pick.viewID = 1;
  // A defender cannot take the bomb, nor anybody take it for another.
  pick.carrierID = Actor(0);
  SendBombEvent(0, pick);
  pick.carrierID = Actor(2);
  SendBombEvent(1, pick);
  // Nobody plants or drops a bomb lying at its start.
  zt_DMBombEvent plant;
  plant.type = BombStatus::Actived;
  plant.position = Vec3(1.f);
  plant.rotation = platform::Quat(1.f, 0.f, 0.f, 0.f);
  plant.time = client(1).ServerTime();
  plant.zone = "A";
  SendBombEvent(1, plant);
  sim.RunFor(0.5);
  EXPECT_TRUE(EverywhereStatus(BombStatus::Initial));
  PickUp(1);
  // Only the carrier plants; a second pick-up of a carried bomb changes nothing.
  plant.time = client(2).ServerTime();
  SendBombEvent(2, plant);
  pick.carrierID = Actor(2);
  SendBombEvent(2, pick);
  zt_DMBombEvent drop;
  drop.type = BombStatus::Droped;
  drop.position = Vec3(0.f);
  drop.rotation = platform::Quat(1.f, 0.f, 0.f, 0.f);
  SendBombEvent(2, drop);
  // A round result raised by anyone but the master.
  On(2, [] {
    zt_DemolitionEvent e;
    e.round = 1;
    e.finalType = 1;
    e.winner = Team::Team2;
    e.end = zt_RoundEnd::Detonation;
    e.left = 0;
    zt_NetworkFacade::Send(e);
  });
  sim.RunFor(0.5);
  EXPECT_TRUE(EverywhereStatus(BombStatus::Carried));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Manager(i)->carrierActorNumber, Actor(1)) << i;
    EXPECT_TRUE(Mode(i)->Results.empty()) << i;
  }
  EXPECT_TRUE(device(0).log().Contains(platform::LogLevel::Warning, "only the carrier plants the bomb"));
}

TEST_F(DemolitionTest, TwoAttackersTouchingTheBombTogetherGiveItToOneOnEveryDevice) {
  const Vec3 at = Bomb(1)->InitialPosition + Vec3(0.f, 0.9f, 0.f);
  Put(1, at);
  Put(2, at);
  ASSERT_TRUE(sim.RunUntil([&] { return EverywhereStatus(BombStatus::Carried); }, 3.0));
  // Lets a second claim that is still under way arrive before the carrier is read. Which of the
  // two wins is left open, but all devices have to name the same one.
  sim.RunFor(0.5);
  const int carrier = Manager(0)->carrierActorNumber;
  EXPECT_TRUE(carrier == Actor(1) || carrier == Actor(2));
  for (int i = 1; i < 3; ++i) EXPECT_EQ(Manager(i)->carrierActorNumber, carrier) << i;
}

TEST_F(DemolitionTest, TheCarriersDeathCancelsItsPlantClearsItsFlagsAndDropsTheBomb) {
  PickUp(1);
  const Vec3 site = Site(1, "A") + Vec3(0.f, 0.9f, 0.f);
  Put(1, site);
  sim.RunFor(0.2);
  Press(1);
  sim.RunFor(1.0);
  ASSERT_TRUE(Manager(1)->planting);
  Die(1);
  sim.RunFor(0.5);
  // The key was still down while the player died, so it is the death and not the release that
  // ended the plant.
  Release(1);
  EXPECT_FALSE(Manager(1)->planting);
  EXPECT_FALSE(Dm(1)->isLocalInZone);
  EXPECT_FALSE(Dm(1)->canPlant);
  EXPECT_TRUE(EverywhereStatus(BombStatus::Droped));
  for (int i = 0; i < 3; ++i) EXPECT_LT(glm::distance(Bomb(i)->transform().position(), site), 0.01f) << i;
  // Dead, the former carrier takes nothing back.
  sim.RunFor(0.5);
  EXPECT_TRUE(EverywhereStatus(BombStatus::Droped));
}

TEST_F(DemolitionTest, APlantAimedAtNothingLaysTheBombWhereThePlanterStands) {
  PickUp(1);
  // Plant puts the player in the site with the default rotation, so it looks level and the bomb
  // falls back to the player's own position, 0.9 above the site's origin.
  Plant(1, "A");
  const Vec3 planter = Site(1, "A") + Vec3(0.f, 0.9f, 0.f);
  for (int i = 0; i < 3; ++i) EXPECT_LT(glm::distance(Bomb(i)->transform().position(), planter), 0.01f) << i;
}

TEST_F(DemolitionTest, ARoundThatRunsOutOfTimeGivesNoPointUnlessTheBombTicks) {
  // This round's clock is the room's 300 seconds; pretend it started long ago (once the map has
  // run long enough for a start time that is over to be believed).
  sim.RunFor(5.0);
  // Each device keeps its own reference time, so all three are moved back alike. With 299 seconds
  // taken off and at least five played, the 300 of the round are over.
  for (int i = 0; i < 3; ++i) timer(i)->m_Reference -= 299.0;
  ASSERT_TRUE(RunUntilResults(1, 5.0));
  EXPECT_EQ(Mode(0)->Results[0], (zt_RoundRecord{1, Team::None, zt_RoundEnd::Time}));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(timer(i)->isFinish) << i;
  ASSERT_TRUE(RunUntilRound(2));
  PickUp(2);
  Plant(2);
  // The same trick in round 2, but with a planted bomb. The five seconds that follow are well
  // inside its thirty-second countdown, so a result appearing now could have come from nothing but
  // the clock.
  for (int i = 0; i < 3; ++i) timer(i)->m_Reference -= 300.0;
  sim.RunFor(5.0);
  // The ticking bomb decides the round, not the clock.
  EXPECT_EQ(Mode(0)->Results.size(), 1u);
  ASSERT_TRUE(RunUntilResults(2, 40.0));
  ExpectSameResults(2);
  EXPECT_EQ(Mode(0)->Results[1].end, zt_RoundEnd::Detonation);
}

TEST_F(DemolitionTest, ARandomAssignmentHandsTheBombToALivingAttacker) {
  // With nobody to choose from the draw gives no carrier at all.
  EXPECT_EQ(zt_DrawCarrier({}, device(0).random()), std::nullopt);
  // Set on each device, as each has its own copy of the mode. Round 1 began without it, so the
  // lone defender dies to bring on round 2, where the bomb is handed out without anyone touching
  // it.
  for (int i = 0; i < 3; ++i) Dm(i)->bombAssignMethod = BombAssignMethod::AutomaticallyRandom;
  Die(0);
  ASSERT_TRUE(RunUntilRound(2));
  ASSERT_TRUE(sim.RunUntil([&] { return EverywhereStatus(BombStatus::Carried); }, 3.0));
  const int carrier = Manager(0)->carrierActorNumber;
  EXPECT_TRUE(carrier == Actor(1) || carrier == Actor(2));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Manager(i)->carrierActorNumber, carrier) << i;
  // Turns the drawn actor number back into a device index, which the helpers expect.
  const int carrierDevice = carrier == Actor(1) ? 1 : 2;
  EXPECT_TRUE(Dm(carrierDevice)->UI.BombCarrierUI);
  // A bomb that was handed out must be as good for planting as one that was picked up.
  Plant(carrierDevice);
}

TEST_F(DemolitionTest, ANewcomerReceivesTheRoundAndTheBomb) {
  PickUp(1);
  Plant(1);
  // One attacker is dead before the newcomer joins, so the set of the living it receives differs
  // from the list of team members.
  Die(2);
  sim.RunFor(0.3);
  AddPlayer("late", {.countdown = false});
  Join(3);
  sim.RunFor(0.5);
  EXPECT_EQ(Mode(3)->CurrentRound, 1);
  EXPECT_TRUE(Mode(3)->RoundOpen());
  EXPECT_EQ(Status(3), BombStatus::Actived);
  // The same plant time gives the newcomer the same moment of detonation as the others.
  EXPECT_EQ(Bomb(3)->plantedTime, Bomb(0)->plantedTime);
  EXPECT_EQ(AliveActors(3, Team::Team2), AliveActors(0, Team::Team2));
  ASSERT_TRUE(RunUntilResults(1, 40.0));
  ExpectSameResults(1);
}

TEST_F(DemolitionTest, TheTeamWithMoreRoundPointsWinsTheBonus) {
  // Round 1 to the defenders by wipe, rounds 2 and 3 to the attackers.
  Die(1);
  Die(2);
  for (int round = 2; round <= 3; ++round) {
    ASSERT_TRUE(RunUntilRound(round));
    // The only defender dies in rounds 2 and 3, which makes the score 1 : 2 for the attackers.
    Die(0);
    ASSERT_TRUE(RunUntilResults(static_cast<std::size_t>(round)));
  }
  // Winner is asked after all three devices hold a result, since each one works from its own.
  ASSERT_TRUE(sim.RunUntil([&] { return timer(0)->Result() && timer(1)->Result() && timer(2)->Result(); }, 5.0));
  EXPECT_FALSE(Winner(0));
  EXPECT_TRUE(Winner(1));
  EXPECT_TRUE(Winner(2));
}

// --- the parts without a network ---

TEST(DemolitionParts, NamedSoundsComeFromAPoolAndAMissingOneIsNamed) {
  platform::Simulation sim({.seed = 1});
  platform::Device& d = sim.AddDevice("p");
  d.Run([&] {
    zt_VirtualAudioController audio;
    audio.audioBank = zt_VirtualAudioController::DemolitionBank();
    // A pool of two makes the third sound below the first to find no free instance.
    audio.numberOfAudioInstances = 2;
    audio.Initialized();
    EXPECT_EQ(audio.PlayClip("no such clip"), nullptr);
    EXPECT_TRUE(d.log().Contains(platform::LogLevel::Warning, "Clip: no such clip not found"));
    zt_AudioInstance* loop = audio.PlayClip("planted loop");
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->loop);
    EXPECT_EQ(loop->spatialBlend, 1.0f);
    audio.PlayClip("bomb planted");
    // Both instances busy: a third sound gets a new one.
    audio.PlayClip("bomb defuse");
    // Three instances for three sounds also shows that the missing clip above used none.
    EXPECT_EQ(audio.audioInstances.size(), 3u);
    // Ten seconds are enough for the single sound to end, while the looping one goes on until it
    // is stopped.
    audio.Update(10.0);
    EXPECT_TRUE(audio.IsPlaying("planted loop"));
    EXPECT_FALSE(audio.IsPlaying("bomb planted"));
    // The name is given in capitals to show that upper and lower case make no difference.
    audio.StopClip("PLANTED LOOP");
    EXPECT_FALSE(audio.IsPlaying("planted loop"));
  });
}

TEST(DemolitionParts, TheLookTriggerReportsOnceWhenTheBombLeavesTheRay) {
  platform::Simulation sim({.seed = 1});
  platform::Device& d = sim.AddDevice("p");
  d.Run([&] {
    zt_CameraRay ray;
    ray.CheckFrameRate = 1;
    std::vector<bool> calls;
    ray.AddTrigger("BombModel", [&](bool b) { calls.push_back(b); }, 40);
    // Uses the same name with another distance and must be refused. Had it been added, its
    // callback would put extra entries into calls.
    ray.AddTrigger("BombModel", [&](bool) { calls.push_back(true); }, 41);
    EXPECT_TRUE(d.log().Contains(platform::LogLevel::Warning, "This trigger already list."));
    auto sees = [](std::optional<std::string> name) { return [name](float) { return name; }; };
    ray.Frame(sees("BombModel"));
    ray.Frame(sees("BombModel"));
    ray.Frame(sees("Wall"));
    ray.Frame(sees(std::nullopt));
    ray.Frame(sees(std::nullopt));
    // Two frames on the bomb give true twice, the wall gives false once, and the two frames that
    // hit nothing add no more.
    EXPECT_EQ(calls, (std::vector<bool>{true, true, false}));
    ray.RemoveTrigger("BombModel", 40);
    EXPECT_FALSE(ray.Checking());
  });
}

TEST(DemolitionParts, TheBeepsQuickenInTheSecondHalfOfTheCountdown) {
  zt_DemolitionBombEffects fx;
  fx.Enable(true);
  // 110 frames of 0.02 s make 2.2 s, in which an interval of two seconds ends once.
  for (int i = 0; i < 110; ++i) fx.Frame(0.02f, 25.0f, 30.0f);
  EXPECT_EQ(fx.beeps, 1);  // one every two seconds at first
  EXPECT_NEAR(fx.rate, 2.0f, 1e-6f);
  // With 1.5 of 30 seconds left the interval must have shrunk from 2 to under 0.3.
  fx.Frame(0.02f, 1.5f, 30.0f);
  EXPECT_LT(fx.rate, 0.3f);
  EXPECT_GE(fx.lightIntensity, 0.0f);
  EXPECT_LE(fx.lightIntensity, fx.maxLightIntensity);
}

TEST(DemolitionParts, ThePlantingAnimationFillsWhileTheKeyIsHeldInASite) {
  platform::Simulation sim({.seed = 1});
  platform::Device& d = sim.AddDevice("p");
  // The component is owned by the device's scene, so the pointer is good for as long as sim lives.
  zt_BombDetonator* detonator = d.Run([] { return &platform::Device::Current().scene().CreateObject("Hands").AddComponent<zt_BombDetonator>(); });
  auto& input = platform::Input::Of(d);
  // Outside a site the key does nothing.
  input.PressKey(KeyCode::F);
  sim.RunFor(1.0);
  EXPECT_EQ(detonator->bar, 0.0f);
  input.ReleaseKey(KeyCode::F);
  d.Run([&] { detonator->EnterInZone(true); });
  EXPECT_TRUE(detonator->promptShown);
  sim.RunFor(0.1);
  input.PressKey(KeyCode::F);
  sim.RunFor(3.5);
  // 3.5 s fill half the bar, so this animation takes seven seconds, unlike the five of the plant
  // in the match tests.
  EXPECT_NEAR(detonator->bar, 0.5f, 0.05f);
  EXPECT_TRUE(detonator->progressShown);
  // Released early: the bar empties and the prompt comes back.
  input.ReleaseKey(KeyCode::F);
  sim.RunFor(0.1);
  EXPECT_EQ(detonator->bar, 0.0f);
  EXPECT_TRUE(detonator->promptShown);
  input.PressKey(KeyCode::F);
  sim.RunFor(7.5);
  EXPECT_TRUE(detonator->isPlanted);
  EXPECT_FALSE(detonator->progressShown);
  // One for each press inside the site; the early press outside started nothing.
  EXPECT_EQ(detonator->animationPlays, 2);
  // A death counts as leaving the site.
  d.Run([] { zt_EventHandler::PlayerLocalDeathEvent(); });
  EXPECT_FALSE(detonator->isInZone);
}

TEST(DemolitionMessages, EveryRecordCrossesTheWireUnchangedAndIsChecked) {
  record_test::ExpectRoundTrip(zt_DMStartRoundMessage{1, {1}, {2, 3}});
  record_test::ExpectEveryArgumentChecked(zt_DMStartRoundMessage{1, {1}, {2, 3}});
  record_test::ExpectRoundTrip(zt_DMPlayerDeathMessage{2});
  zt_DMSyncMessage sync{2, 3, 2, true, {1, 2}, 1, {1, 0}, BombStatus::Actived, 0, Vec3(1.f, 2.f, 3.f), 12.5, "A"};
  record_test::ExpectRoundTrip(sync);
  record_test::ExpectEveryArgumentChecked(sync);
  // This record serves two purposes with different fields: an assignment needs a carrier, a round
  // result needs the winner, the end and the rounds left. That is why both forms are sent across.
  zt_DemolitionEvent assign;
  assign.type = DemolitionEventType::CarrierAssign;
  assign.round = 1;
  assign.carrier = platform::net::PlayerRef{4};
  record_test::ExpectRoundTrip(assign);
  zt_DemolitionEvent finish;
  finish.round = 2;
  finish.finalType = 1;
  finish.winner = Team::Team1;
  finish.end = zt_RoundEnd::Defuse;
  finish.left = 1;
  record_test::ExpectRoundTrip(finish);
  zt_DMBombEvent plant;
  plant.type = BombStatus::Actived;
  plant.round = 1;
  plant.position = Vec3(1.f, 0.f, 2.f);
  plant.rotation = platform::Quat(1.f, 0.f, 0.f, 0.f);
  plant.time = 40.0;
  plant.zone = "B";
  record_test::ExpectRoundTrip(plant);
  // Pairs a table with a part of the error it must cause. The first two lack fields that their
  // type needs. The last two have all fields, but the values contradict each other, for example a
  // winner of 0 where the bomb decided the round.
  const std::pair<Table, std::string> refused[] = {
      {Table{{"type", Value(0)}, {"round", Value(1)}}, "a carrier assignment needs"},
      {Table{{"type", Value(1)}, {"round", Value(1)}, {"finalType", Value(0)}}, "a round result needs"},
      {Table{{"type", Value(1)}, {"round", Value(1)}, {"finalType", Value(0)}, {"winner", Value(2)}, {"end", Value(2)}, {"left", Value(1)}},
       "does not match the end"},
      {Table{{"type", Value(1)}, {"round", Value(1)}, {"finalType", Value(1)}, {"winner", Value(0)}, {"end", Value(3)}, {"left", Value(1)}},
       "the bomb always decides for a team"},
  };
  for (const auto& [table, fragment] : refused) {
    std::string error;
    EXPECT_FALSE(platform::net::DecodeTable<zt_DemolitionEvent>(table, error)) << fragment;
    // Looks for a fragment instead of the whole message, so the wording around it can change while
    // the reason stays checked.
    EXPECT_NE(error.find(fragment), std::string::npos) << error;
  }
  // The first three name a valid type and leave out what that type needs; the last has type 5,
  // just past the range of 1 to 4.
  const std::pair<Table, std::string> bombRefused[] = {
      {Table{{"type", Value(1)}, {"round", Value(1)}}, "a pick-up needs"},
      {Table{{"type", Value(2)}, {"round", Value(1)}}, "a drop needs"},
      {Table{{"type", Value(3)}, {"round", Value(1)}, {"time", Value(3.0)}}, "a plant needs"},
      {Table{{"type", Value(5)}, {"round", Value(1)}}, "'type' must be within 1 .. 4"},
  };
  for (const auto& [table, fragment] : bombRefused) {
    std::string error;
    EXPECT_FALSE(platform::net::DecodeTable<zt_DMBombEvent>(table, error)) << fragment;
    EXPECT_NE(error.find(fragment), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace match_test
