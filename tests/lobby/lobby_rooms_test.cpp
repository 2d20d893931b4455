// The lobby's rooms: creation with the chosen options, the list, joining by the list, private rooms
// whose password no other device can read, quick-join, and the recoveries when a create or a join
// does not happen.
#include <gtest/gtest.h>

#include "lobby/room_guard.h"
#include "lobby/room_password.h"
#include "match/properties_keys.h"
#include "tests/lobby/lobby_fixture.h"

namespace lobby_test {
namespace {

using platform::net::Value;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class LobbyRoomsTest : public LobbyFixture {};

// Every text the room list could carry, flattened.
std::string Everything(const platform::net::RoomInfo& room) { return room.name + Value(room.customProperties).ToString(); }

TEST_F(LobbyRoomsTest, ACreatedRoomCarriesTheChosenOptionsAndIsListedForOthers) {
  AddPlayer("host");
  AddPlayer("guest");
  On(0, [&] {
    screen(0).ChangeRoundTime(true);
    screen(0).ChangeRoundTime(true);  // index 2: 900 s
    screen(0).ChangeMaxPing(true);    // 200 ms
  });
  // The option texts are checked before the room exists: 900 s is shown as 15 minutes, and the raw
  // numbers are compared below in the room's properties.
  EXPECT_EQ(screen(0).timeText, "15 Minutes");
  EXPECT_EQ(screen(0).maxPingText, "200 ms");
  Create(0, "Alpha");
  ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(0); }, 5.0));
  const auto& props = client(0).CurrentRoom().CustomProperties();
  EXPECT_EQ(props.Get(PropertiesKeys::TimeRoomKey), Value(900));
  EXPECT_EQ(props.Get(PropertiesKeys::MaxPing), Value(200));
  EXPECT_EQ(props.Get(PropertiesKeys::RoomPassword), Value(std::string())) << "a public room";
  // The digest key must be absent altogether, not merely empty, when no password was chosen.
  EXPECT_FALSE(props.Contains(zt_RoomPassword::kDigestKey));

  SeeRoom(1, "Alpha");
  const zt_RoomInfo* row = Row(1, "Alpha");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->PingText, "200 ms");
  // Only the host is inside so far, in a room left at its default of six places.
  EXPECT_EQ(row->PlayersText, "1/6");
  EXPECT_FALSE(row->PrivateUI);
  EXPECT_TRUE(row->JoinButton);
  JoinListed(1, "Alpha");
  ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(1); }, 5.0));
  EXPECT_EQ(client(1).CurrentRoom().Name(), "Alpha");
}

TEST_F(LobbyRoomsTest, AnotherDeviceInTheLobbyCannotLearnAPrivateRoomsPassword) {
  const std::string password = "hunter2";
  AddPlayer("host");
  AddPlayer("spy");
  Create(0, "Vault", password);
  ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(0); }, 5.0));
  SeeRoom(1, "Vault");
  const std::string digest = client(0).CurrentRoom().CustomProperties().Get(zt_RoomPassword::kDigestKey).AsString();
  // An empty digest would be found at position 0 of any text, so the search for it in the listing
  // means something only when it is not empty.
  ASSERT_FALSE(digest.empty());

  // What the lobby shows: a private mark and a salt; neither the password nor its digest.
  const platform::net::RoomInfo listed = client(1).RoomList().at("Vault");
  EXPECT_EQ(Everything(listed).find(password), std::string::npos);
  EXPECT_EQ(Everything(listed).find(digest), std::string::npos);
  EXPECT_FALSE(listed.customProperties.Contains(zt_RoomPassword::kDigestKey));
  ASSERT_NE(Row(1, "Vault"), nullptr);
  EXPECT_TRUE(Row(1, "Vault")->PrivateUI);

  // Guessing goes through the service one request at a time, and a refusal says nothing more.
  JoinListed(1, "Vault");
  // Choosing a private room opens the password prompt instead of joining.
  EXPECT_EQ(screen(1).currentWindow, "user password");
  // Differs from the real password only in its last character.
  On(1, [&] { screen(1).OnEnterPassworld("hunter3"); });
  ASSERT_TRUE(sim.RunUntil([&] { return screen(1).passwordLogText == "Wrong room password"; }, 5.0));
  EXPECT_FALSE(client(1).InRoom());
  EXPECT_FALSE(screen(1).fadedToBlack) << "the screen comes back after a refusal";

  // Going round the check by joining by name gets the spy removed by the master at once.
  client(1).JoinRoom("Vault");
  // Joining by name does succeed at first, so the test waits for the entry and then for the
  // removal. Waiting only for "not in a room" would pass before the join had happened.
  ASSERT_TRUE(sim.RunUntil([&] { return client(1).InRoom(); }, 5.0));
  ASSERT_TRUE(sim.RunUntil([&] { return !client(1).InRoom(); }, 5.0)) << "the guard removes a newcomer without proof";
  // The count is read on the host's device, because the guard that removes newcomers runs on the
  // master.
  EXPECT_EQ(On(0, [] { return zt_RoomGuard::Removed(); }), 1);
  EXPECT_TRUE(sim.RunUntil([&] { return client(0).CurrentRoom().PlayerCount() == 1; }, 2.0));
}

TEST_F(LobbyRoomsTest, TheRightPasswordEntersThePrivateRoom) {
  AddPlayer("host");
  AddPlayer("friend");
  Create(0, "Vault", "open sesame");
  ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(0); }, 5.0));
  JoinListed(1, "Vault");
  On(1, [&] { screen(1).OnEnterPassworld("open sesame"); });
  ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(1); }, 5.0));
  EXPECT_EQ(client(1).CurrentRoom().Name(), "Vault");
  // Gives the guard time to act. Without this second, a removal shortly after entry would go
  // unnoticed.
  sim.RunFor(1.0);
  EXPECT_TRUE(client(1).InRoom()) << "a player who proved the password stays";
  EXPECT_EQ(On(0, [] { return zt_RoomGuard::Removed(); }), 0);
}

TEST_F(LobbyRoomsTest, TheSameRoomPasswordGivesEachRoomItsOwnDigest) {
  // A fixed seed keeps the salts the same on every run. Both come from one generator, so the
  // second differs from the first because the generator has moved on.
  platform::Random random(3);
  const std::string a = zt_RoomPassword::MakeSalt(random);
  const std::string b = zt_RoomPassword::MakeSalt(random);
  EXPECT_NE(a, b);
  EXPECT_NE(zt_RoomPassword::Digest(a, "pw"), zt_RoomPassword::Digest(b, "pw"));
  EXPECT_EQ(zt_RoomPassword::Digest(a, "pw"), zt_RoomPassword::Digest(a, "pw"));
  // The password is compared with case: "pw" and "pW" give different digests under the same salt.
  EXPECT_NE(zt_RoomPassword::Digest(a, "pw"), zt_RoomPassword::Digest(a, "pW"));
  // A malformed salt gives an empty digest. The list holds an empty salt, a short one, one
  // character too few, one too many, and the right length filled with a letter that salts may not
  // contain.
  for (const std::string& bad : std::vector<std::string>{"", "zz", a.substr(1), a + "0", std::string(a.size(), 'G')}) EXPECT_EQ(zt_RoomPassword::Digest(bad, "pw"), "") << bad;
}

TEST_F(LobbyRoomsTest, APasswordAtAPingOverTheRoomsLimitIsRefusedWithTheReason) {
  AddPlayer("host");
  AddPlayer("far");
  Create(0, "Vault", "pw");  // ping limit 100 ms
  ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(0); }, 5.0));
  sim.service().SetWeather(client(1).Id(), platform::net::LinkWeather{.latency = 0.1});
  // The measured ping follows the new latency only after some traffic, so the test waits until the
  // client itself reports at least the room's limit of 100 ms.
  ASSERT_TRUE(sim.RunUntil([&] { return client(1).RoundTripTimeMs() >= 100; }, 10.0));
  SeeRoom(1, "Vault");
  // CheckRoomPassword selects the room that the password given next is meant for, so it has to
  // come first.
  On(1, [&] { lobby(1).CheckRoomPassword(lobby(1).roomCache.at("Vault")); });
  // The password is the right one, which leaves the ping as the only ground for refusal. The
  // answer comes back from the call itself, without waiting for the network.
  EXPECT_FALSE(On(1, [&] { return lobby(1).SetRoomPassworld("pw"); }));
  EXPECT_EQ(screen(1).passwordLogText, "Your ping is above the room's limit");
  EXPECT_TRUE(screen(1).IsPopUpShown("max room ping"));
  // A join that had been sent despite the refusal would have shown itself within this second.
  sim.RunFor(1.0);
  EXPECT_FALSE(client(1).InRoom());
}

TEST_F(LobbyRoomsTest, QuickJoinNeverEntersAPrivateRoomOrOneOverThePingLimit) {
  AddPlayer("private host");
  AddPlayer("public host");
  AddPlayer("seeker");
  Create(0, "Vault", "pw");
  ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(0); }, 5.0));
  // The seeker must already list the private room; otherwise passing it over would prove nothing.
  SeeRoom(2, "Vault");
  On(2, [&] { screen(2).AutoMatch(); });
  EXPECT_TRUE(screen(2).searchingShown);
  ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(2); }, 10.0));
  EXPECT_NE(client(2).CurrentRoom().Name(), "Vault");
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // generated name is left open.
  EXPECT_EQ(client(2).CurrentRoom().Name().rfind("[PUBLIC] se", 0), 0u) << "no public room: the seeker made one";
  // Being master of the room confirms that the seeker created it and did not join someone else's.
  EXPECT_TRUE(client(2).IsMasterClient());
  const auto& props = client(2).CurrentRoom().CustomProperties();
  EXPECT_EQ(props.Get(PropertiesKeys::RoomRoundKey), Value(static_cast<int>(RoundStyle::OneMacht)));
  EXPECT_EQ(props.Get(PropertiesKeys::RoomFriendlyFire), Value(false));
  EXPECT_EQ(props.Get(PropertiesKeys::RoomPassword), Value(std::string()));

  // A public room with a 100 ms limit, and a seeker whose ping is over it.
  client(2).LeaveRoom();
  // Leaving also has to bring back the menu scene and its lobby object, because AutoMatch is
  // called on that screen next.
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(2); }, 5.0));
  Create(1, "Open");
  ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(1); }, 5.0));
  sim.service().SetWeather(client(2).Id(), platform::net::LinkWeather{.latency = 0.1});
  ASSERT_TRUE(sim.RunUntil([&] { return client(2).RoundTripTimeMs() >= 100; }, 10.0));
  // Listing the room first means it is passed over for its ping limit and not because it was still
  // unknown.
  SeeRoom(2, "Open");
  On(2, [&] { screen(2).AutoMatch(); });
  ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(2); }, 10.0));
  EXPECT_NE(client(2).CurrentRoom().Name(), "Open");
  EXPECT_NE(client(2).CurrentRoom().Name(), "Vault");

  // Under the limit the seeker joins the public room.
  client(2).LeaveRoom();
  ASSERT_TRUE(sim.RunUntil([&] { return BackInLobby(2); }, 5.0));
  sim.service().SetWeather(client(2).Id(), platform::net::LinkWeather{.latency = 0.01});
  // Waits for the measured ping to fall below 100 ms; a quick-join started earlier would still be
  // judged by the old value.
  ASSERT_TRUE(sim.RunUntil([&] { return client(2).RoundTripTimeMs() < 100; }, 10.0));
  // The two rooms are Vault and Open, still held by the other devices. Waiting for both offers the
  // seeker the private room beside the public one, so the choice between them is really tested.
  ASSERT_TRUE(sim.RunUntil([&] { return lobby(2).roomCache.size() == 2; }, 5.0));
  On(2, [&] { screen(2).AutoMatch(); });
  ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(2); }, 10.0));
  EXPECT_EQ(client(2).CurrentRoom().Name(), "Open");
}

TEST_F(LobbyRoomsTest, ACollidingRoomNameRecoversWithAFreshName) {
  AddPlayer("first");
  AddPlayer("second");
  Create(0, "Same");
  ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(0); }, 5.0));
  // The service refuses the second "Same", and the lobby retries under another name without any
  // action by the player.
  Create(1, "Same");
  ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(1); }, 5.0));
  EXPECT_NE(client(1).CurrentRoom().Name(), "Same");
  EXPECT_TRUE(client(1).IsMasterClient());
  // The retry count is back at zero once a room is entered, so a later collision starts with its
  // full number of attempts.
  EXPECT_EQ(lobby(1).createRetries, 0);
  EXPECT_FALSE(screen(1).fadedToBlack);
  // A collision that was recovered from leaves no message behind.
  EXPECT_TRUE(screen(1).statusText.empty());
}

TEST_F(LobbyRoomsTest, ACreateThatCannotHappenFadesBackInAndSaysWhy) {
  AddPlayer("first");
  AddPlayer("second");
  Create(0, "Same");
  ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(0); }, 5.0));
  // Every fresh name is taken too: the retries run out and the player is told.
  On(1, [&] { lobby(1).RoomNamePrefix = "Same"; });
  Create(1, "Same");
  // The status text is the sign that the lobby has given up; it stays empty while retries are
  // still going on.
  ASSERT_TRUE(sim.RunUntil([&] { return !screen(1).statusText.empty(); }, 5.0));
  EXPECT_FALSE(client(1).InRoom());
  EXPECT_FALSE(screen(1).fadedToBlack);
  EXPECT_NE(screen(1).statusText.find("already exists"), std::string::npos) << screen(1).statusText;
  // The music has to be playing again along with the restored screen, since the player remains in
  // the menu.
  EXPECT_TRUE(screen(1).musicPlaying);
}

TEST_F(LobbyRoomsTest, AFailedJoinFadesBackInAndSaysWhy) {
  AddPlayer("host");
  AddPlayer("late");
  On(0, [&] { screen(0).ChangeMaxPlayer(true); });  // 2 players
  Create(0, "Pair");
  ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(0); }, 5.0));
  SeeRoom(1, "Pair");
  // Copied by value, so this snapshot still shows one free place after the live cache learns of
  // the next guest.
  const platform::net::RoomInfo stale = lobby(1).roomCache.at("Pair");
  AddPlayer("third");
  JoinListed(2, "Pair");
  // The third device takes the second of two places, so the room is full before the late join is
  // sent.
  ASSERT_TRUE(sim.RunUntil([&] { return client(2).InRoom(); }, 5.0));
  // The first guest's list still says there is room; the service says otherwise.
  On(1, [&] { lobby(1).JoinRoom(stale); });
  // The screen goes dark within the call, before the service has answered; the later checks show
  // that the refusal brings it back.
  EXPECT_TRUE(screen(1).fadedToBlack);
  ASSERT_TRUE(sim.RunUntil([&] { return !screen(1).statusText.empty(); }, 5.0));
  EXPECT_FALSE(screen(1).fadedToBlack);
  EXPECT_NE(screen(1).statusText.find("full"), std::string::npos) << screen(1).statusText;
}

TEST_F(LobbyRoomsTest, ARoomNamingASceneThatIsNotAMapIsLeftInsteadOfLoaded) {
  // With DirectToMap, entering a room leads straight to the scene named in its properties, which
  // is the path this test needs.
  AddPlayer("host", {.join = LobbyJoinMethod::DirectToMap});
  AddPlayer("guest", {.join = LobbyJoinMethod::DirectToMap});
  // Starting from the lobby's own options leaves the scene name as the only unusual property, so
  // nothing else can cause the refusal.
  platform::net::RoomOptions options = On(0, [&] { return lobby(0).BuildRoomOptions({}); });
  options.customProperties.Set(PropertiesKeys::SceneNameKey, Value("Login"));
  // The client is called directly, because creating through the screen would use the lobby's own
  // scene choice.
  client(0).CreateRoom("Odd", options);
  ASSERT_TRUE(sim.RunUntil([&] { return !screen(0).statusText.empty(); }, 5.0));
  // Allows time for leaving the room to finish, and for a wrongly started scene load to show in
  // the scene name below.
  sim.RunFor(0.5);
  EXPECT_EQ(device(0).sceneName(), "MainMenu");
  EXPECT_FALSE(client(0).InRoom());
  EXPECT_NE(screen(0).statusText.find("'Login'"), std::string::npos) << screen(0).statusText;
}

TEST_F(LobbyRoomsTest, AReservedNameIsCheckedAfterItsLineBreaksAreRemoved) {
  AddPlayer("someone");
  // The break stands after, before and inside the name, and the last case adds outer spaces and a
  // carriage return. All four reduce to "Marshal", so comparing the raw text with the reserved
  // name would miss each of them.
  for (const std::string typed : {"Marshal\n", "\nMarshal", "Mar\nshal", " Marshal \r\n"}) {
    On(0, [&] {
      // Cleared on every pass, so a prompt left open by the previous spelling cannot satisfy the
      // check.
      screen(0).currentWindow.clear();
      screen(0).EnterName(typed);
    });
    EXPECT_EQ(screen(0).currentWindow, "user password") << "typed: " << typed;
    // The cleaned name is held here while the password prompt is open.
    EXPECT_EQ(lobby(0).CachePlayerName, "Marshal");
  }
  // An unreserved name is cleaned in the same way but accepted at once: "Guest", a break and "42"
  // become "Guest42", both in the lobby and in the saved preferences.
  On(0, [&] { screen(0).EnterName("Guest\n42"); });
  EXPECT_EQ(lobby(0).playerName, "Guest42");
  EXPECT_EQ(device(0).prefs().GetString(LobbyKeys::UserName), "Guest42");
}

TEST(LobbyRegions, ThePickerSkipsNoneBothWays) {
  EXPECT_EQ(zt_Regions::CodeToPicker(SeverRegionCode::usw), 5);
  EXPECT_EQ(zt_Regions::PickerToCode(4), SeverRegionCode::au);
  // Going from picker index to code and back must return the same index, which also shows that no
  // two entries share a code.
  for (int i = 0; i < zt_Regions::kPickerCount; ++i) {
    EXPECT_NE(zt_Regions::PickerToCode(i), SeverRegionCode::none);
    EXPECT_EQ(zt_Regions::CodeToPicker(zt_Regions::PickerToCode(i)), i);
  }
  EXPECT_EQ(zt_Regions::FromName("rue"), SeverRegionCode::rue);
  // An unknown name gives an empty result and does not fall back to some region.
  EXPECT_FALSE(zt_Regions::FromName("mars"));
}

}  // namespace
}  // namespace lobby_test
