// The lobby scene of phones that signed in (or entered as guests) against the real account
// service: its friend panel, its ranking window, the add-friend button on the waiting room's player
// rows, and the way to the sign-in scene for a player who skipped it.
#include "simulated_phones.h"

#include "account/friend_list.h"
#include "account/ranking.h"
#include "lobby/lobby.h"
#include "lobby/lobby_ui.h"
#include "lobby/waiting_room.h"
#include "match/game_data.h"
#include "platform/sim/simulation.h"
#include "platform/web/web_service.h"

namespace account_test {
namespace {

// Runs whole phones in one simulation against an account server, and checks what the lobby shows
// and what the service or the phone's own prefs then hold. A test adds phones with AddPhone, then
// takes each through the sign-in scene, the guest entry or straight into the lobby. After that it
// acts through buttons and input fields and waits with RunSim or Settle, because answers arrive
// only while the simulation is stepped. The two accounts made in SetUp are shared by the tests as
// friends, rivals in the ranking and room mates.
class LobbyScreensTest : public SimulatedPhonesTest {
 protected:
  void SetUp() override {
    AccountServerTest::SetUp();
    StartSimulation(11);
    // The scores decide the ranking order the tests expect: bob with 90 comes before alice with
    // 40, and his moderator status appears as a tag after his nickname.
    MakeAccount("alice", protocol::AccountStatus::NormalUser, "", 40);
    MakeAccount("bob", protocol::AccountStatus::Moderator, "", 90);
  }

  platform::Device& AddPhone(const std::string& name) {
    platform::Device& d = sim_->AddDevice(name, [](platform::Device& device) {
      zt_GameData* data = zt_GameData::Instance();
      ASSERT_NE(data, nullptr);
      // The join method is set before the device is assembled, so the lobby leads into the waiting
      // room that the friend-button test needs.
      data->lobbyJoinMethod = LobbyJoinMethod::WaitingRoom;
      zt_DeviceAssembly::Assemble(device, zt_DeviceAssembly::Contents{.match = true, .account = true, .lobby = true});
      RegisterPlaceholderScenes(device);
    });
    // The host path is redirected before a test loads a scene, because the sign-in scene contacts
    // the service on its own when it opens.
    d.Run([this] { zt_LoginProDataBase::OverrideHostPath(server_->BaseUrl()); });
    return d;
  }

  static zt_RankingPro* Ranking(platform::Device& d) { return d.scene().FindObjectOfType<zt_RankingPro>(true); }
  // Instance() is looked up inside Run so that it resolves to this phone's object, as several
  // phones live in one process.
  static zt_LobbyUI* Screen(platform::Device& d) { return d.Run([] { return zt_LobbyUI::Instance(); }); }
  static void Click(platform::Device& d, platform::GameObject& object) {
    auto* button = object.GetComponent<platform::ui::Button>();
    ASSERT_NE(button, nullptr) << object.name();
    d.Run([&] { button->Click(); });
  }
  static void Click(platform::Device& d, const std::string& name) {
    platform::GameObject* object = d.scene().Find(name);
    ASSERT_NE(object, nullptr) << name;
    Click(d, *object);
  }

  // The sign-in scene after its handshake.
  void OpenLogin(platform::Device& d) {
    d.Run([&] { d.LoadSceneNow("Login"); });
    zt_LoginPro* form = d.scene().FindObjectOfType<zt_LoginPro>(true);
    // The handshake and the ban check both have to finish first; until then the checking overlay
    // covers the form.
    ASSERT_TRUE(RunSim([&] { return form->isHandshakeDone() && !form->Ban->CheckingBanUI->activeSelf(); }));
  }
  // Signed in through the sign-in scene and on to the lobby it leads to.
  void SignInAndContinue(platform::Device& d, const std::string& login) {
    OpenLogin(d);
    zt_LoginPro* form = d.scene().FindObjectOfType<zt_LoginPro>(true);
    d.Run([&] { form->Login(login, "secret1"); });
    // The waits follow the stages of a sign-in: the request ends, the form moves on to panel 3,
    // and only then is ContinueButton pressed to reach the lobby.
    ASSERT_TRUE(RunSim([&] { return !form->isRequesting; }));
    ASSERT_TRUE(RunSim([&] { return form->CurrentPanel() == 3; })) << form->LogText->text();
    Click(d, "ContinueButton");
    ASSERT_TRUE(RunSim([&] { return d.sceneName() == "MainMenu" && sim_->client(d).InLobby(); }));
    ASSERT_TRUE(Settle());
  }

  // Turns each ranking row into "rank name score", for example "2 aliceNick 40", so a whole list
  // is compared at once. Empty references and objects without a row component are skipped.
  std::vector<std::string> RankingRows(platform::Device& d) {
    std::vector<std::string> rows;
    for (const auto& ref : Ranking(d)->currentList)
      if (auto* row = ref ? ref->GetComponent<zt_RankingUIPro>() : nullptr)
        rows.push_back(row->RankText->text() + " " + row->PlayerNameText->text() + " " + row->ScoreText->text());
    return rows;
  }
};

TEST_F(LobbyScreensTest, ASignedInPlayerHasTheFriendPanelAndTheRankingInTheLobby) {
  platform::Device& phone = AddPhone("phone");
  SignInAndContinue(phone, "alice");
  EXPECT_EQ(sim_->client(phone).Nickname(), "aliceNick");
  ASSERT_NE(Panel(phone), nullptr);
  EXPECT_TRUE(Panel(phone)->Panel->activeSelf()) << "shown once the lobby is joined";
  EXPECT_TRUE(RunSim([&] { return Panel(phone)->FriendsCountText->text() == "0/1"; })) << "the placeholder's answer";
  EXPECT_EQ(RankingRows(phone), (std::vector<std::string>{"1 bobNick [Moderator] 90", "2 aliceNick 40"}));

  auto* input = phone.scene().Find("AddFriendInput")->GetComponent<platform::ui::InputField>();
  input->SetText("bobNick");
  Click(phone, "AddFriendButton");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(StoredFriends("alice"), "bobNick");
  ASSERT_TRUE(RunSim([&] { return Panel(phone)->cacheFriendsInfo.size() == 1U; }));
  EXPECT_EQ(Panel(phone)->cacheFriendsInfo.front()->StatusText->text(), "[OFFLINE]");

  // Carol's 60 belongs between 90 and 40, so after the refresh she takes rank 2 and alice drops to
  // 3.
  MakeAccount("carol", protocol::AccountStatus::NormalUser, "", 60);
  Click(phone, "RankingRefreshButton");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(RankingRows(phone), (std::vector<std::string>{"1 bobNick [Moderator] 90", "2 carolNick 60", "3 aliceNick 40"}));
}

TEST_F(LobbyScreensTest, AWaitingRoomRowOffersToAddThatPlayerAsAFriend) {
  platform::Device& phone = AddPhone("phone");
  platform::Device& tablet = AddPhone("tablet");
  SignInAndContinue(phone, "alice");
  SignInAndContinue(tablet, "bob");
  phone.Run([&] {
    Screen(phone)->ChangeRoomName("Arena");
    Screen(phone)->CreateRoom();
  });
  ASSERT_TRUE(RunSim([&] {
    zt_WaitingRoomUI* ui = phone.Run([] { return zt_WaitingRoomUI::Instance(); });
    return ui && ui->shown;
  }));
  // The tablet must have heard of the room before its rows are searched; otherwise the search
  // below would return an empty zt_RoomInfo and the join would lead nowhere.
  ASSERT_TRUE(RunSim([&] {
    zt_Lobby* l = tablet.Run([] { return zt_Lobby::Instance(); });
    return l && l->roomCache.count("Arena") > 0;
  }));
  const zt_RoomInfo row = [&] {
    for (const auto& r : Screen(tablet)->roomRows)
      if (r.room.name == "Arena") return r;
    return zt_RoomInfo{};
  }();
  tablet.Run([&] { row.JoinRoom(); });
  zt_WaitingRoomUI* waiting = phone.Run([] { return zt_WaitingRoomUI::Instance(); });
  // Waits until the tablet is in the room and alice's list has two rows, since the actor number is
  // only useful once both hold. EXPECT is used because a fatal assertion cannot return from a
  // lambda that yields an int.
  const int bobActor = [&] {
    EXPECT_TRUE(RunSim([&] { return sim_->client(tablet).InRoom() && waiting->playerListCache.size() == 2U; }));
    return sim_->client(tablet).LocalActorNumber();
  }();
  // A rebuilt row shows its button from its first frame on.
  auto button = [&](int actor) -> platform::GameObject* {
    const zt_WaitingPlayerUI* r = waiting->Row(actor);
    platform::Transform* t = r && r->rowObject ? r->rowObject->transform().Find("AddFriend") : nullptr;
    return t ? &t->gameObject() : nullptr;
  };
  ASSERT_TRUE(RunSim([&] { return button(bobActor) && button(bobActor)->activeSelf(); })) << "bob's row on alice's phone";
  EXPECT_FALSE(button(sim_->client(phone).LocalActorNumber())->activeSelf()) << "alice's own row";

  Click(phone, *button(bobActor));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(StoredFriends("alice"), "bobNick");
  EXPECT_FALSE(button(bobActor)->activeSelf());
  // Bob's ready change makes alice's phone rebuild his row, and half a second of simulated time
  // lets the change arrive. The new row has to work out again that bob is already a friend.
  tablet.Run([] { zt_WaitingRoomUI::Instance()->SetLocalReady(); });
  RunFor(0.5);
  ASSERT_NE(button(bobActor), nullptr);
  EXPECT_FALSE(button(bobActor)->activeSelf()) << "a friend's rebuilt row";
}

TEST_F(LobbyScreensTest, AGuestNamesItselfAndKeepsItsFriendsOnThePhone) {
  platform::Device& phone = AddPhone("phone");
  OpenLogin(phone);
  phone.Run([&] { phone.scene().FindObjectOfType<zt_LoginPro>(true)->PlayAsGuest(); });
  // Without a name the lobby stops at its name window and stays disconnected; EnterName is what
  // lets it go on to connect.
  ASSERT_TRUE(RunSim([&] { return phone.sceneName() == "MainMenu" && Screen(phone) && Screen(phone)->currentWindow == "player name"; }))
      << "a guest has no account name to play under";
  EXPECT_FALSE(sim_->client(phone).IsConnected());
  phone.Run([&] { Screen(phone)->EnterName("Sam"); });
  ASSERT_TRUE(RunSim([&] { return sim_->client(phone).InLobby(); }));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Panel(phone)->Panel->activeSelf());
  EXPECT_EQ(RankingRows(phone).size(), 2U) << "the ranking is open to everyone";

  auto* input = phone.scene().Find("AddFriendInput")->GetComponent<platform::ui::InputField>();
  input->SetText("bobNick");
  Click(phone, "AddFriendButton");
  ASSERT_TRUE(Settle());
  // The guest's list lies in the phone's prefs under a key that begins with the entered name, Sam.
  // Alice's stored list stays empty, so the addition did not reach her account.
  EXPECT_EQ(phone.prefs().GetString("SamLSFriendList"), "bobNick");
  EXPECT_EQ(StoredFriends("alice"), "");
}

TEST_F(LobbyScreensTest, ThePlayerWhoSkippedTheSignInIsSentThere) {
  platform::Device& phone = AddPhone("phone");
  phone.Run([&] { phone.LoadSceneNow("MainMenu"); });
  ASSERT_TRUE(RunSim([&] { return phone.sceneName() == "Login"; }, 2.0));
  // Runs on after the scene change so that a connection begun late by the lobby would still be
  // noticed.
  RunFor(3.0);
  EXPECT_FALSE(sim_->client(phone).IsConnected()) << "the lobby did not connect on its way out";
}

}  // namespace
}  // namespace account_test
