// The lobby's friend list on phones that talk HTTP to the real account service and share one
// networking service: stored friends, online state, joining a friend's room, and changes that
// two devices or two late answers cannot lose.
#include "simulated_phones.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "account/friend_list.h"
#include "match/network_callbacks.h"
#include "platform/sim/simulation.h"
#include "platform/web/web_service.h"

namespace account_test {
namespace {

// Between the phones and the service: forwards every request, and can hold the answer of the
// first friend add until the test lets it go, so that a later answer overtakes it.
class HoldingProxy {
 public:
  // Starts serving within the constructor. The handlers run on the HTTP server's own threads, so
  // whatever they share with the test thread goes through the mutex.
  explicit HoldingProxy(int target) : target_(target) {
    server_.Post(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      // A client per request keeps simultaneous handlers from sharing a connection, so a held add
      // does not stand in the way of the next one.
      httplib::Client client("127.0.0.1", target_);
      client.set_read_timeout(30);
      // The request is forwarded before any holding, so the service has already processed a held
      // add. What is delayed is the phone's knowledge of it.
      auto answer = client.Post(req.path.c_str(), req.body, "application/x-www-form-urlencoded");
      // Both form fields must occur in the body, so friend removals and other requests pass
      // straight through.
      const bool add = req.body.find("typ=5") != std::string::npos && req.body.find("mode=add") != std::string::npos;
      {
        // Taken after the service has answered, so the lock is not held during the network call.
        std::unique_lock lock(mutex_);
        // heldOne_ limits the hold to one add: the second finds it set and overtakes the first.
        if (add && holding_ && !heldOne_) {
          heldOne_ = true;
          changed_.notify_all();
          // Waiting gives up the mutex, so other handlers and HoldsOne() can go on. The condition
          // is checked again on each wake-up, so a spurious one does not let the answer go early.
          changed_.wait(lock, [this] { return !holding_; });
        }
      }
      if (answer) {
        res.status = answer->status;
        res.set_content(answer->body, "text/plain");
      } else {
        // No answer from the service becomes a bad gateway status, so the phone sees a failed
        // request instead of an empty success.
        res.status = 502;
      }
    });
    server_.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      httplib::Client client("127.0.0.1", target_);
      auto answer = client.Get(req.path.c_str());
      res.status = answer ? answer->status : 502;
      if (answer) res.set_content(answer->body, "text/plain");
    });
    // The port is bound before the thread starts, so Port() is valid as soon as the constructor
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // The order matters: a handler still holding an answer would keep the server from finishing, so
  // it is released first. Then stop() ends the listening loop and join() waits for the thread
  // before the members it uses are destroyed.
  ~HoldingProxy() {
    Release();
    server_.stop();
    thread_.join();
  }
  int Port() const { return port_; }
  // Must be called before the add is sent; an add that has already passed is not caught.
  void HoldFirstAdd() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  // Stays true after Release(), since it records that an add was caught, not that one is still
  // waiting.
  bool HoldsOne() {
    std::lock_guard lock(mutex_);
    return heldOne_;
  }
  // The inner scope gives up the mutex before notifying, so the woken handler can take it at once.
  void Release() {
    {
      std::lock_guard lock(mutex_);
      holding_ = false;
    }
    changed_.notify_all();
  }

 private:
  int target_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  // Guards holding_ and heldOne_, which the test thread and the handlers both use.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  bool heldOne_ = false;
};

// Phones here reach the service through the proxy, while room and online state come from the
// simulation's networking service. A test usually types names into the panel, settles, and
// compares the list on the phone with the one stored for the account.
class FriendsTest : public SimulatedPhonesTest {
 protected:
  // The server has to be up before the proxy can be given its port, and the accounts must exist
  // before a phone signs in.
  void SetUp() override {
    AccountServerTest::SetUp();
    proxy_ = std::make_unique<HoldingProxy>(server_->Port());
    StartSimulation(7);
    MakeAccount("alice");
    MakeAccount("bob");
  }
  // Taken down against the flow of requests: the phones that send them, then the proxy, then the
  // server behind it.
  void TearDown() override {
    sim_.reset();
    proxy_.reset();
    SimulatedPhonesTest::TearDown();
  }

  platform::Device& AddPhone(const std::string& name) {
    platform::Device& d = sim_->AddDevice(name, [](platform::Device& device) {
      zt_DeviceAssembly::Assemble(device, zt_DeviceAssembly::Contents{.match = false, .account = true});
      RegisterPlaceholderScenes(device);
      // The captured reference names the device itself, not the callback's parameter, so it
      // remains valid when the scene is built after the callback has returned.
      device.scenes().Register("Lobby", [&device] { BuildFriendPanel(device.scene()); });
    });
    // The phone is pointed at the proxy's port instead of the server's, otherwise HoldFirstAdd()
    // would have no effect.
    const std::string url = "http://127.0.0.1:" + std::to_string(proxy_->Port()) + "/";
    d.Run([&] { zt_LoginProDataBase::OverrideHostPath(url); });
    return d;
  }

  // Asked inside Run so that the answer is the instance belonging to this phone and not to another
  // one in the simulation.
  static zt_DataBase* Db(platform::Device& d) { return d.Run([] { return zt_DataBase::Instance(); }); }

  // Signed in through the sign-in scene, connected as its nick, in the lobby with the panel.
  void SignInAndEnterLobby(platform::Device& d, const std::string& login) {
    d.Run([&] { d.LoadSceneNow("Login"); });
    zt_LoginPro* form = d.scene().FindObjectOfType<zt_LoginPro>(true);
    // The form is ready once the handshake is done and the ban check has left the screen; signing
    // in earlier would race with both.
    ASSERT_TRUE(RunSim([&] { return form->isHandshakeDone() && !form->Ban->CheckingBanUI->activeSelf(); }));
    d.Run([&] { form->Login(login, "secret1"); });
    ASSERT_TRUE(RunSim([&] { return !form->isRequesting; }));
    // A failed ASSERT leaves this helper but not the calling test, which then goes on and reports
    // further failures.
    ASSERT_TRUE(Db(d) && Db(d)->isLogged) << form->LogText->text();
    auto& client = sim_->client(d);
    if (!client.IsConnected()) {
      const std::string nick = Db(d)->LocalUser->NickName;
      // The nick doubles as user id because friends are stored by nick and looked up on the
      // networking service under that name.
      client.Connect({.gameVersion = "1.0", .region = "eu", .nickname = nick, .userId = nick});
      ASSERT_TRUE(RunSim([&] { return client.IsConnectedAndReady(); }));
    }
    EnterLobby(d);
  }

  // The scene is loaded before the lobby is joined, so the panel's friend list exists when the
  // notice of joining arrives.
  void EnterLobby(platform::Device& d) {
    d.Run([&] { d.LoadSceneNow("Lobby"); });
    auto& client = sim_->client(d);
    if (!client.InLobby()) {
      client.JoinLobby();
      ASSERT_TRUE(RunSim([&] { return client.InLobby(); }));
    }
    // FriendList holds the looked-up entries, Friends the names. Even an account without friends
    // gets an entry here, because its placeholder name is looked up too.
    ASSERT_TRUE(RunSim([&] { return !List(d)->FriendList.empty(); })) << "no answer to the friend look-up";
    ASSERT_TRUE(Settle());
  }

  // Goes through the input field and the button, so the panel's own checks apply as they do for a
  // player.
  void Type(platform::Device& d, const std::string& name) {
    auto* input = d.scene().Find("AddFriendInput")->GetComponent<platform::ui::InputField>();
    input->SetText(name);
    d.Run([&] { d.scene().Find("AddFriendButton")->GetComponent<platform::ui::Button>()->Click(); });
  }

  // Held by pointer because it can be created only once SetUp knows the server's port.
  std::unique_ptr<HoldingProxy> proxy_;
};

TEST_F(FriendsTest, AFriendAddedOnOnePhoneIsThereAfterSigningInOnAnother) {
  platform::Device& phone = AddPhone("phone");
  SignInAndEnterLobby(phone, "alice");
  EXPECT_EQ(List(phone)->Friends, (std::vector<std::string>{"Null"})) << "the placeholder of an empty list";
  // The placeholder is counted in the total but gets no row in the panel.
  EXPECT_EQ(Panel(phone)->FriendsCountText->text(), "0/1");
  EXPECT_TRUE(Panel(phone)->cacheFriendsInfo.empty());

  Type(phone, "bobNick");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(List(phone)->Friends, (std::vector<std::string>{"bobNick"}));
  EXPECT_EQ(StoredFriends("alice"), "bobNick");

  // A second phone has no local state from the first, so the name it shows must have come from the
  // service.
  platform::Device& tablet = AddPhone("tablet");
  SignInAndEnterLobby(tablet, "alice");
  EXPECT_EQ(List(tablet)->Friends, (std::vector<std::string>{"bobNick"}));
}

TEST_F(FriendsTest, ReturningToTheLobbyLoadsTheSameListAgain) {
  platform::Device& phone = AddPhone("phone");
  // Another listener of the lobby notice, subscribed before the friend list: a list that goes
  // away with its scene must take only its own subscriptions with it.
  int lobbyJoins = 0;
  // Counts the notices through a listener that does not belong to the scene; it must survive each
  // reload of the lobby.
  phone.Run([&] { zt_NetworkCallbacks::Instance().onJoinedLobby.Add([&] { ++lobbyJoins; }); });
  SignInAndEnterLobby(phone, "alice");
  // One after the other: two adds in flight together are stored in the order they arrive.
  Type(phone, "bobNick");
  ASSERT_TRUE(Settle());
  Type(phone, "carol");
  ASSERT_TRUE(Settle());
  // Every round loads the lobby scene anew, and the list must come back complete, without doubled
  // names or a lost one.
  for (int i = 0; i < 3; ++i) {
    sim_->client(phone).LeaveLobby();
    ASSERT_TRUE(RunSim([&] { return !sim_->client(phone).InLobby(); }));
    EnterLobby(phone);
    EXPECT_EQ(List(phone)->Friends, (std::vector<std::string>{"bobNick", "carol"})) << "return " << i + 1;
  }
  // One join at sign-in and three returns. A smaller number would mean that a departing list had
  // removed this listener as well.
  EXPECT_EQ(lobbyJoins, 4);
  EXPECT_EQ(StoredFriends("alice"), "bobNick/carol");
}

// The service stores dave and then erin, but the phone hears of them in the opposite order. The
// revision tells it which answer is newer.
TEST_F(FriendsTest, TwoAddsWhoseAnswersArriveSwappedBothStay) {
  platform::Device& phone = AddPhone("phone");
  SignInAndEnterLobby(phone, "alice");
  // Set before typing, so that dave's add is the one caught.
  proxy_->HoldFirstAdd();
  Type(phone, "dave");
  ASSERT_TRUE(RunSim([&] { return proxy_->HoldsOne(); })) << "the first add reached the service";
  Type(phone, "erin");
  zt_DataBase* db = Db(phone);
  // The add of dave made revision 1 and erin's made 2, so reaching 2 while the first answer is
  // held proves the overtaking.
  ASSERT_TRUE(RunSim([&] { return db->LocalUser->FriendsRevision == 2; })) << "the second answer came first";
  // The released answer belongs to revision 1 and knows of dave alone; applying it would drop erin
  // from the phone.
  proxy_->Release();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(db->LocalUser->FriendList, (std::vector<std::string>{"dave", "erin"}));
  EXPECT_EQ(List(phone)->Friends, (std::vector<std::string>{"dave", "erin"})) << "the late, older answer changed nothing";
  EXPECT_EQ(StoredFriends("alice"), "dave/erin");
}

TEST_F(FriendsTest, TheTwentySixthFriendIsRefused) {
  platform::Device& phone = AddPhone("phone");
  SignInAndEnterLobby(phone, "alice");
  // The adds are typed without waiting for answers, so names still on their way have to be kept as
  // well.
  for (int i = 0; i < 25; ++i) Type(phone, "friend" + std::to_string(i));
  ASSERT_TRUE(Settle());
  ASSERT_EQ(List(phone)->Friends.size(), 25U);
  Type(phone, "one_too_many");
  EXPECT_EQ(Panel(phone)->LogText->text(), "Max friends reached!");
  // Calls the list directly, past the panel's input, to show that the limit holds there too.
  phone.Run([&] { List(phone)->AddFriend(std::string("by_name")); });
  ASSERT_TRUE(Settle());
  EXPECT_EQ(List(phone)->Friends.size(), 25U) << "adding by name has the limit too";
  EXPECT_FALSE(List(phone)->haveFriendsSlots());
  const std::string stored = StoredFriends("alice");
  // Names are stored with '/' between them, so 25 names have 24 separators.
  EXPECT_EQ(std::count(stored.begin(), stored.end(), '/'), 24) << stored;
}

TEST_F(FriendsTest, TheWaitingRoomAddButtonShowsOnlyWhereAnAddWouldWork) {
  platform::Device& phone = AddPhone("phone");
  SignInAndEnterLobby(phone, "alice");
  Type(phone, "bobNick");
  ASSERT_TRUE(Settle());
  // A waiting-room row of `nick`, started in the lobby scene: whether its button shows.
  auto shows = [&](const std::string& nick, bool local) {
    platform::GameObject& row = phone.scene().CreateObject("WaitingRow" + nick);
    platform::GameObject& button = phone.scene().CreateObject("AddFriendButton", &row.transform());
    // The nick, the local flag and the button are filled in before the simulation runs on, so the
    // row starts with complete data.
    auto& ui = row.AddComponent<zt_WaitingPlayerUIPro>();
    ui.AddFriendButton = button;
    ui.PlayerNickName = nick;
    ui.IsLocalPlayer = local;
    // The condition is never true, so this simply lets 0.05 s pass for the row to start; the false
    // result is expected and ignored.
    RunSim([] { return false; }, 0.05);
    return button.activeSelf();
  };
  EXPECT_TRUE(shows("carol", false));
  EXPECT_FALSE(shows("aliceNick", true)) << "the local player";
  EXPECT_FALSE(shows("bobNick", false)) << "already a friend";
  // bobNick and these 24 make 25, the limit, so even a stranger's row must hide its button.
  for (int i = 0; i < 24; ++i) Type(phone, "friend" + std::to_string(i));
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(shows("dave", false)) << "25 friends leave no slot";
}

TEST_F(FriendsTest, BadNamesAndDuplicatesAreRefusedOnThePhone) {
  platform::Device& phone = AddPhone("phone");
  SignInAndEnterLobby(phone, "alice");
  Type(phone, "bobNick");
  // Typed again before the first add is answered, so the check can't rely on the rows shown in the
  // panel.
  Type(phone, "bobNick");
  EXPECT_EQ(Panel(phone)->LogText->text(), "Already has added this friend.") << "before any answer shows a row";
  Type(phone, "aliceNick");
  EXPECT_EQ(Panel(phone)->LogText->text(), "You can't add yourself.");
  // '/' is the separator of the stored list: "a/b" would come back as two friends.
  for (const char* bad : {"a/b", "a|b"}) {
    Type(phone, bad);
    EXPECT_EQ(Panel(phone)->LogText->text(), "A friend's name has only letters, digits, '_' and blanks.") << bad;
  }
  ASSERT_TRUE(Settle());
  // One stored name shows that neither the duplicate nor a refused name reached the account.
  EXPECT_EQ(StoredFriends("alice"), "bobNick");
}

TEST_F(FriendsTest, AnOnlineFriendInARoomCanBeJoined) {
  platform::Device& phone = AddPhone("phone");
  platform::Device& tablet = AddPhone("tablet");
  SignInAndEnterLobby(phone, "alice");
  SignInAndEnterLobby(tablet, "bob");
  Type(phone, "bobNick");
  ASSERT_TRUE(Settle());
  // Looks the row up afresh on each use, because the panel may replace its rows between look-ups;
  // a kept pointer could dangle. Null means no row yet.
  auto row = [&]() -> zt_FriendInfo* {
    auto* panel = Panel(phone);
    return panel->cacheFriendsInfo.empty() ? nullptr : panel->cacheFriendsInfo.front().get();
  };
  ASSERT_TRUE(RunSim([&] { return row() && row()->StatusText->text() == "[ONLINE]"; }))
      << "tablet connected " << sim_->client(tablet).IsConnected() << " as \"" << sim_->client(tablet).UserId()
      << "\"; phone's friends " << List(phone)->Friends.size() << " first \""
      << (List(phone)->Friends.empty() ? std::string() : List(phone)->Friends.front()) << "\"; looked-up "
      << List(phone)->FriendList.size() << "; row "
      << (row() ? row()->StatusText->text() : std::string("none"));
  // Being online is not enough: the button needs a room to lead to, and it appears below once bob
  // has created one.
  EXPECT_FALSE(row()->JoinButton->activeSelf()) << "online, but in no room";
  EXPECT_EQ(row()->StatusImage, row()->OnlineColor);

  sim_->client(tablet).CreateRoom("bobs-room", platform::net::RoomOptions{.maxPlayers = 4});
  ASSERT_TRUE(RunSim([&] { return sim_->client(tablet).InRoom(); }));
  // The phone learns of the room with a later friend look-up, hence the wait.
  ASSERT_TRUE(RunSim([&] { return row() && row()->JoinButton->activeSelf(); }, 5.0));
  phone.Run([&] { row()->JoinButton->GetComponent<platform::ui::Button>()->Click(); });
  ASSERT_TRUE(RunSim([&] { return sim_->client(phone).InRoom(); }));
  // Bob, who created the room, and alice, who joined through the row's button.
  EXPECT_EQ(sim_->client(phone).PlayerList().size(), 2U);

  // The tablet reference must not be used after this. A new phone does the checking because the
  // first one is now in the room and no longer in the lobby.
  sim_->RemoveDevice(tablet);
  platform::Device& other = AddPhone("other");
  SignInAndEnterLobby(other, "alice");
  ASSERT_TRUE(RunSim([&] {
    auto* panel = Panel(other);
    return !panel->cacheFriendsInfo.empty() && panel->cacheFriendsInfo.front()->StatusText->text() == "[OFFLINE]";
  }));
  EXPECT_EQ(Panel(other)->cacheFriendsInfo.front()->StatusImage, Panel(other)->cacheFriendsInfo.front()->OffLineColor);
}

// Without an account the list is kept in the phone's preferences, under a key that starts with the
// nick: "Sam" gives "SamLSFriendList".
TEST_F(FriendsTest, AGuestKeepsItsListOnThePhoneUnderItsNick) {
  platform::Device& phone = AddPhone("phone");
  phone.Run([&] { phone.LoadSceneNow("Login"); });
  zt_LoginPro* form = phone.scene().FindObjectOfType<zt_LoginPro>(true);
  ASSERT_TRUE(RunSim([&] { return form->isHandshakeDone() && !form->Ban->CheckingBanUI->activeSelf(); }));
  phone.Run([&] { form->PlayAsGuest(); });
  ASSERT_TRUE(RunSim([&] { return Db(phone)->isGuest; }));
  auto& client = sim_->client(phone);
  client.Connect({.gameVersion = "1.0", .region = "eu", .nickname = "Sam", .userId = "Sam"});
  ASSERT_TRUE(RunSim([&] { return client.IsConnectedAndReady(); }));
  EnterLobby(phone);
  Type(phone, "bobNick");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(phone.prefs().GetString("SamLSFriendList"), "bobNick");
  EXPECT_EQ(StoredFriends("alice"), "") << "nothing reached an account";
  phone.Run([&] { List(phone)->RemoveFriend("bobNick"); });
  // An emptied list is written as the placeholder, the same one a new account shows, rather than
  // as an empty string.
  EXPECT_EQ(phone.prefs().GetString("SamLSFriendList"), "Null") << "the last one removed leaves the placeholder";
}

// Phones without the account service (their lists live in PrefsStore) on one networking service.
class FriendPanelTest : public ::testing::Test {
 protected:
  FriendPanelTest() : sim_(platform::SimulationOptions{.seed = 3, .dataDir = DataDir()}) {}

  // Connected as `nick` and in the lobby with the friend panel.
  platform::Device& AddPhone(const std::string& nick) {
    platform::Device& d = sim_.AddDevice(nick, [](platform::Device& device) {
      device.scenes().Register("Lobby", [&device] { BuildFriendPanel(device.scene()); });
    });
    auto& client = sim_.client(d);
    client.Connect({.gameVersion = "1.0", .region = "eu", .nickname = nick, .userId = nick});
    // EXPECT is used because this function returns a value, and the fatal ASSERT macros compile
    // only in functions returning void.
    EXPECT_TRUE(sim_.RunUntil([&] { return client.IsConnectedAndReady(); }, 5.0));
    d.Run([&] { d.LoadSceneNow("Lobby"); });
    client.JoinLobby();
    // Being in the lobby is not enough: the first look-up must also be answered, so that a test's
    // change starts from a settled list.
    EXPECT_TRUE(sim_.RunUntil([&] { return client.InLobby() && !List(d)->FriendList.empty(); }, 5.0));
    return d;
  }
  // Joins name and status into one string, such as "Bob [ONLINE]", so that a single comparison
  // covers content, order and number of rows.
  static std::vector<std::string> Rows(platform::Device& d) {
    std::vector<std::string> names;
    for (const auto& row : Panel(d)->cacheFriendsInfo)
      if (row) names.push_back(row->NameText->text() + " " + row->StatusText->text());
    return names;
  }

  platform::Simulation sim_;
};

// The answer to the look-up asked before a change is about the old list: the panel must still
// come to show the new one, whatever the order of the answers.
TEST_F(FriendPanelTest, ThePanelFollowsEveryChangeOfTheList) {
  // Sam's phone is the one observed. Bob and Cy are connected and so show as online; Dee has no
  // phone and must show as offline.
  platform::Device& phone = AddPhone("Sam");
  AddPhone("Bob");
  AddPhone("Cy");
  struct Step {
    std::function<void(zt_FriendList&)> change;
    std::vector<std::string> rows;
  };
  // The steps build on one another, so their order matters: each expects the list the previous one
  // left.
  const std::vector<Step> steps{
      {[](zt_FriendList& l) { l.AddFriend(std::string("Bob")); }, {"Bob [ONLINE]"}},  // the placeholder's place
      {[](zt_FriendList& l) { l.AddFriend(std::string("Dee")); }, {"Bob [ONLINE]", "Dee [OFFLINE]"}},
      {[](zt_FriendList& l) { l.RemoveFriend("Bob"); }, {"Dee [OFFLINE]"}},
      {[](zt_FriendList& l) {  // one name for another in one frame: the count stays
         // Both calls fall into one Run, leaving one friend before and after. A panel comparing
         // just the number of names would keep Dee's row.
         l.RemoveFriend("Dee");
         l.AddFriend(std::string("Cy"));
       },
       {"Cy [ONLINE]"}},
      {[](zt_FriendList& l) { l.RemoveFriend("Cy"); }, {}},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    phone.Run([&] { steps[i].change(*List(phone)); });
    EXPECT_TRUE(sim_.RunUntil([&] { return Rows(phone) == steps[i].rows; }, 5.0))
        << "step " << i << ": rows " << ::testing::PrintToString(Rows(phone));
    // And it stays so: no late answer takes the rows back.
    sim_.RunFor(2.0);
    // Two more seconds cover further refreshes, so an answer about the old list would have shown
    // itself by now.
    EXPECT_EQ(Rows(phone), steps[i].rows) << "step " << i;
  }
}

TEST_F(FriendPanelTest, APhoneInTheLobbyAsksAboutItsFriendsOnceASecond) {
  platform::Device& phone = AddPhone("Sam");
  phone.Run([&] { List(phone)->AddFriend(std::string("Bob")); });
  int answers = 0;
  // Subscribed after the phone has settled in the lobby, so the look-ups made during set-up are
  // not counted.
  phone.Run([&] { zt_NetworkCallbacks::Instance().onFriendListUpdate.Add([&](const auto&) { ++answers; }); });
  sim_.RunFor(10.0);
  // One per refresh, and one more for the look-up the change was asked before.
  EXPECT_GE(answers, 9);
  // Ten seconds at one look-up a second give about ten answers; the bounds leave room for where
  // the first one falls and for the extra one after the change.
  EXPECT_LE(answers, 12) << "a look-up per round trip floods the service";
}

}  // namespace
}  // namespace account_test
