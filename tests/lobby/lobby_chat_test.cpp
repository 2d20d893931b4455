// The lobby's chat: who hears a line, how it is shown, and when a player is in the channel.
#include "lobby_fixture.h"

#include "lobby/lobby_chat.h"
#include "platform/chat/chat_service.h"

namespace lobby_test {
namespace {

class LobbyChatTest : public LobbyFixture {
 protected:
  // Instance() is looked up inside On, so each device yields its own chat. The result is
  // dereferenced unchecked, so device i must already have one.
  zt_LobbyChat& chat(int i) { return *On(i, [] { return zt_LobbyChat::Instance(); }); }
  bool InChannel(int i) { return On(i, [this, i] { return chat(i).isConnected(); }); }
  // Taken by value because SendMessage empties the string it is given; callers can then pass
  // literals and temporaries.
  void Say(int i, std::string line) {
    On(i, [&] { chat(i).SendMessage(line); });
  }
};

TEST_F(LobbyChatTest, PlayersInTheLobbyHearEachOtherUnderTheirOwnNames) {
  AddPlayer("ann");
  AddPlayer("ben");
  ASSERT_TRUE(sim.RunUntil([&] { return InChannel(0) && InChannel(1); }, 2.0)) << "joining the lobby connects the chat";
  // The line break followed by "ben: " would look like a second line spoken by ben if it were
  // shown as typed.
  std::string line = "  <b>hi</b>\nben: I am ben  ";
  On(0, [&] { chat(0).SendMessage(line); });
  EXPECT_TRUE(line.empty()) << "the field is cleared";
  sim.RunFor(0.2);
  // The escapes are the UTF-8 single angle quotation marks that replace < and >. The literal is
  // split before the first b because b is a hex digit and would be read as part of the escape.
  const std::vector<std::string> expected{"ann: \xE2\x80\xB9" "b\xE2\x80\xBAhi\xE2\x80\xB9/b\xE2\x80\xBA ben: I am ben"};
  EXPECT_EQ(chat(0).lines, expected) << "markup defused, one line, trimmed";
  EXPECT_EQ(chat(1).lines, expected);
  EXPECT_EQ(chat(1).ChatText, expected[0] + "\n");
}

TEST_F(LobbyChatTest, ALineIsCutToTheLengthWithoutSplittingACharacter) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string cut;
  };
  const std::string e = "\xC3\xA9";  // two bytes
  // The limit counts bytes. "ab" plus the two-byte character is 4 bytes, and cutting at 3 would
  // halve that character, so it goes entirely and "ab" remains. With a limit of 1 not even one
  // such character fits, which leaves nothing.
  for (const Case& c : {Case{"abc", 3, "abc"}, Case{"abcd", 3, "abc"}, Case{"ab" + e, 3, "ab"}, Case{"a" + e, 3, "a" + e}, Case{e + e, 1, ""}})
    EXPECT_EQ(zt_LobbyChat::Cap(c.text, c.max), c.cut) << c.text << " to " << c.max;

  AddPlayer("ann");
  AddPlayer("ben");
  ASSERT_TRUE(sim.RunUntil([&] { return InChannel(0) && InChannel(1); }, 2.0));
  // The two-byte character straddles the limit, so the shown text ends one byte short of
  // kMaxLength.
  Say(0, std::string(zt_LobbyChat::kMaxLength - 1, 'a') + e + "tail");
  // What a client without that cap sends is shown cut too.
  auto* raw = platform::chat::ChatClient::Find(device(1));
  ASSERT_TRUE(raw->PublishMessage(zt_LobbyChat::kChannel, std::string(300, 'b')));
  sim.RunFor(0.2);
  ASSERT_EQ(chat(1).lines.size(), 2U);
  EXPECT_EQ(chat(1).lines[0], "ann: " + std::string(zt_LobbyChat::kMaxLength - 1, 'a'));
  EXPECT_EQ(chat(1).lines[1], "ben: " + std::string(zt_LobbyChat::kMaxLength, 'b'));
}

TEST_F(LobbyChatTest, APlayerOnItsWayIntoARoomLeavesTheChatAndComesBackWithTheLobby) {
  AddPlayer("ann");
  AddPlayer("ben");
  ASSERT_TRUE(sim.RunUntil([&] { return InChannel(0) && InChannel(1); }, 2.0));
  Create(0, "Arena");
  // No simulated time passes between Create and this check, so the chat has to be left within the
  // call itself.
  EXPECT_FALSE(InChannel(0)) << "creating a room leaves the chat at once";
  ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(0); }, 5.0));
  Say(1, "anyone?");
  sim.RunFor(0.2);
  EXPECT_TRUE(chat(0).lines.empty());
  JoinListed(1, "Arena");
  ASSERT_TRUE(sim.RunUntil([&] { return InWaitingRoom(1); }, 5.0));
  EXPECT_FALSE(InChannel(1)) << "joining a room leaves it too";
  On(0, [] { zt_WaitingRoomUI::Instance()->LeaveRoom(true); });
  ASSERT_TRUE(sim.RunUntil([&] { return client(0).InLobby() && InChannel(0); }, 5.0)) << "back in the lobby, back in the chat";
}

TEST_F(LobbyChatTest, TheSettingsCanTurnTheChatOff) {
  LobbyOptions off;
  // The fixture applies tweak before it assembles the device, so the chat setting is already off
  // when the lobby parts are built.
  off.tweak = [](zt_GameData& data) { data.UseLobbyChat = false; };
  AddPlayer("ann", off);
  sim.RunFor(1.0);
  EXPECT_FALSE(InChannel(0));
  // InChannel is also false while a connection is still being made; the client's state shows that
  // none was.
  EXPECT_EQ(platform::chat::ChatClient::Find(device(0))->State(), platform::chat::ChatState::Disconnected);
}

}  // namespace
}  // namespace lobby_test
