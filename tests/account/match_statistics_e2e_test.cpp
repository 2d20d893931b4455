// A signed-in player goes from the sign-in through the lobby into a match and leaves it halfway
// (by the leave button, or kicked by the master): the real account service holds the match's
// statistics and play time exactly once.
#include <httplib.h>

#include "account_fixture.h"
#include "lobby/lobby.h"
#include "lobby/lobby_ui.h"
#include "lobby/waiting_room.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/network_facade.h"
#include "match/ui_references.h"
#include "platform/replication/network_bridge.h"
#include "platform/sim/simulation.h"

namespace account_test {
namespace {

// Plays a complete session on two simulated devices and reads the result back from an account
// server running in the same process. The player registers, verifies the mail, signs in and joins
// the host's room, gains 3 kills and 150 points during about 40 seconds of play, and then leaves
// or is kicked. Pump is the one way time passes: it steps both devices, moves the server's clock
// along and polls the player's sockets. The steps must run in order, since each helper starts from
// the scene the one before it reached.
class MatchStatisticsTest : public ::testing::Test {
 protected:
  static constexpr std::int64_t kEpoch = 1'700'000'000;

  MatchStatisticsTest() : sim_(platform::SimulationOptions{.seed = 9, .dataDir = DataDir()}) {}

  void SetUp() override {
    // Makes the set-up function for a device. Only the player gets the account part, so the host
    // can enter the lobby without signing in.
    auto lobbyDevice = [](bool account) {
      return [account](platform::Device& device) {
        zt_GameData* data = zt_GameData::Instance();
        ASSERT_NE(data, nullptr);
        // Countdown and idle detection are off so that neither disturbs the 40 seconds in which
        // the player stands still.
        data->useCountDownOnStart = false;
        data->DetectAFK = false;
        zt_DeviceAssembly::Assemble(device, zt_DeviceAssembly::Contents{.match = true, .account = account, .lobby = true});
        RegisterPlaceholderScenes(device);
      };
    };
    player_ = &sim_.AddDevice("ivan", lobbyDevice(true));
    host_ = &sim_.AddDevice("host", lobbyDevice(false));
    const zt_LoginProDataBase* settings = player_->Run([] { return zt_LoginProDataBase::Instance(); });
    ASSERT_NE(settings, nullptr);
    server::ServerConfig config;
    config.database = folder_.Path() / "accounts.db";
    // Port 0 lets the system pick a free port, so the address is known only after Start; the
    // player's host path is therefore set last.
    config.port = 0;
    // The key, name filters and password length are read from the player's own settings, so client
    // and server agree on them without repeated values.
    config.secret_key = settings->SecretKey;
    config.name_filters = settings->UserNameFilters;
    config.min_password_length = settings->MinPasswordLenght;
    config.game_version = "1.0";
    config.outbox = folder_.Path() / "outbox";
    config.threads = 2;
    config.password_cost = server::PasswordCost::Minimum();
    // The server reads simulated time instead of the wall clock. now_ is atomic because server
    // threads read it while the test thread advances it in Pump.
    config.clock = [this] { return now_.load(); };
    server_ = std::make_unique<server::AccountServer>(std::move(config));
    server_->Start();
    player_->Run([this] { zt_LoginProDataBase::OverrideHostPath(server_->BaseUrl()); });
  }

  void TearDown() override {
    // The server is missing if SetUp stopped early at a failed assertion.
    if (server_) server_->Stop();
  }

  // Steps every device, waiting a moment on the player's sockets, until `condition` holds.
  bool Pump(const std::function<bool()>& condition, double simSeconds = 30.0) {
    const double end = sim_.now() + simSeconds;
    while (sim_.now() < end) {
      if (condition()) return true;
      sim_.Step();
      // Whole simulated seconds are added to kEpoch: at 40.7 seconds the server's clock reads
      // kEpoch + 40.
      now_ = kEpoch + static_cast<std::int64_t>(player_->time().time);
      // The server answers in real time while simulated time runs as fast as it is stepped.
      // Without this short wait the simulated limit could pass before a reply arrives.
      if (auto* web = platform::WebService::Find(*player_)) web->WaitAndPoll(std::chrono::milliseconds(2));
    }
    // The last step may have fulfilled the condition, so it is tested once more after the time is
    // up.
    return condition();
  }
  zt_LoginPro* Login() { return player_->scene().FindObjectOfType<zt_LoginPro>(true); }
  zt_DataBase* DataBase() { return player_->Run([] { return zt_DataBase::Instance(); }); }
  template <typename W>
  W* Widget(const std::string& name) {
    platform::GameObject* object = player_->scene().Find(name);
    return object ? object->GetComponent<W>() : nullptr;
  }
  void Click(const std::string& name) {
    auto* button = Widget<platform::ui::Button>(name);
    ASSERT_NE(button, nullptr) << name;
    player_->Run([&] { button->Click(); });
  }

  // Registered, verified and signed in through the sign-in scene, then on to the lobby.
  void SignInAndEnterLobby() {
    player_->Run([&] { player_->LoadSceneNow("Login"); });
    ASSERT_TRUE(Pump([&] {
      zt_LoginPro* login = Login();
      return login && login->isHandshakeDone() && login->Ban && !login->Ban->CheckingBanUI->activeSelf();
    }));
    zt_LoginPro* login = Login();
    player_->Run([&] { login->ChangePanel(1); });
    ASSERT_TRUE(Pump([&] { return login->CurrentPanel() == 1; }));
    auto* form = player_->scene().FindObjectOfType<zt_SignUp>();
    ASSERT_NE(form, nullptr);
    form->UserNameInput->SetText("ivan");
    form->NickNameInput->SetText("Ivan");
    form->EmailInput->SetText("ivan@example.com");
    form->PasswordInput->SetText("secret1");
    form->RePasswordInput->SetText("secret1");
    Click("SignUpButton");
    ASSERT_TRUE(Pump([&] { return !login->isRequesting; }));
    // The account has to be activated through the mailed link before the sign-in below can
    // succeed.
    VerifyMail();
    player_->Run([&] { login->ChangePanel(0); });
    ASSERT_TRUE(Pump([&] { return login->CurrentPanel() == 0; }));
    login->SignIn->UserNameInput->SetText("ivan");
    login->SignIn->PasswordInput->SetText("secret1");
    Click("SignInButton");
    ASSERT_TRUE(Pump([&] { return DataBase() && DataBase()->isLogged && login->CurrentPanel() == 3; })) << login->LogText->text();
    Click("ContinueButton");
    ASSERT_TRUE(Pump([&] { return player_->sceneName() == "MainMenu" && sim_.client(*player_).InLobby(); }));
    EXPECT_EQ(sim_.client(*player_).Nickname(), "Ivan") << "the lobby plays under the account's name";
  }

  void VerifyMail() {
    const auto outbox = folder_.Path() / "outbox";
    std::optional<std::string> link;
    // Reads every file in the outbox and keeps the last link found. The order of the files is not
    // defined, which does not matter while a single registration has been made.
    for (const auto& entry : std::filesystem::directory_iterator(outbox)) {
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line))
        if (line.rfind("Link: ", 0) == 0) link = line.substr(6);
    }
    ASSERT_TRUE(link);
    const std::string base = server_->BaseUrl();
    httplib::Client client("127.0.0.1", server_->Port());
    // Cuts the base address off the link and puts one slash back in front, which relies on the
    // base ending in a slash.
    auto res = client.Get(("/" + link->substr(base.size())).c_str());
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
  }

  // The host (a guest) creates a room in the lobby, the player joins it, the host starts.
  void PlayUntilHalfway() {
    // The host has no account to take a name from, so it gets one before the lobby loads and is
    // not held at the name window.
    sim_.client(*host_).SetNickname("host");
    host_->Run([&] { host_->LoadSceneNow("MainMenu"); });
    ASSERT_TRUE(Pump([&] { return sim_.client(*host_).InLobby(); }));
    host_->Run([] {
      zt_LobbyUI::Instance()->ChangeRoomName("Arena");
      zt_LobbyUI::Instance()->CreateRoom();
    });
    // The room must be in the player's cache before the join, because at() throws for a missing
    // key.
    ASSERT_TRUE(Pump([&] { return player_->Run([] { return zt_Lobby::Instance()->roomCache.count("Arena") > 0; }); }));
    player_->Run([] { zt_Lobby::Instance()->JoinRoom(zt_Lobby::Instance()->roomCache.at("Arena")); });
    ASSERT_TRUE(Pump([&] { return sim_.client(*player_).InRoom() && sim_.client(*host_).CurrentRoom().PlayerCount() == 2; }));
    ASSERT_TRUE(Pump([&] { return host_->Run([] { return zt_WaitingRoomUI::Instance()->shown; }); }));
    host_->Run([] { zt_WaitingRoomUI::Instance()->MasterStartTheGame(); });
    // The match scene counts as ready when its manager exists and the message queue runs again;
    // only then does the player join a team.
    ASSERT_TRUE(Pump([&] { return player_->Run([] { return zt_GameManager::Instance() != nullptr; }) && !sim_.client(*player_).IsQueuePaused(); }));
    player_->Run([] { zt_GameManager::Instance()->JoinTeam(1); });
    // A condition that never holds turns Pump into a plain wait, here 40 simulated seconds of play
    // time.
    Pump([] { return false; }, 40.0);
    player_->Run([] {
      auto& c = platform::NetworkBridge::Current().client();
      zt_Extensions::PostKill(c.LocalPlayer(), 3);
      zt_Extensions::PostScore(c.LocalPlayer(), 150);
    });
    // One more second lets the posted kills and score come back as player properties before the
    // match is left.
    Pump([] { return false; }, 1.0);
  }

  // What the service holds: read back by signing in again, as the next session would.
  LoginUserInfo Stored() {
    player_->Run([&] { player_->LoadSceneNow("Login"); });
    EXPECT_TRUE(Pump([&] {
      zt_LoginPro* login = Login();
      return login && login->isHandshakeDone() && login->Ban && !login->Ban->CheckingBanUI->activeSelf();
    }));
    zt_LoginPro* login = Login();
    // The scene may open on another panel when a session is still known, but the sign-in form is
    // on panel 0.
    if (login->CurrentPanel() != 0) {
      player_->Run([&] { login->ChangePanel(0); });
      EXPECT_TRUE(Pump([&] { return login->CurrentPanel() == 0; }));
    }
    login->SignIn->UserNameInput->SetText("ivan");
    login->SignIn->PasswordInput->SetText("secret1");
    Click("SignInButton");
    EXPECT_TRUE(Pump([&] { return DataBase() && DataBase()->isLogged && login->CurrentPanel() == 3; }));
    // Returned as a copy, so the values do not depend on the service object's user afterwards.
    return *DataBase()->LocalUser;
  }

  TempFolder folder_;
  std::atomic<std::int64_t> now_{kEpoch};
  std::unique_ptr<server::AccountServer> server_;
  platform::Simulation sim_;
  platform::Device* player_ = nullptr;
  platform::Device* host_ = nullptr;
};

TEST_F(MatchStatisticsTest, LeavingMidMatchSavesTheStatisticsAndPlayTimeOnce) {
  SignInAndEnterLobby();
  PlayUntilHalfway();
  player_->Run([] {
    // Two leave calls in the same step stand for a repeated press; together they may save the
    // match only once.
    zt_UIReferences::Instance()->LeftRoom(false);
    zt_UIReferences::Instance()->LeftRoom(true);
  });
  ASSERT_TRUE(Pump([&] { return player_->sceneName() == "MainMenu" && sim_.client(*player_).InLobby(); }));
  ASSERT_TRUE(Pump([&] { return !DataBase()->IsRunningTask(); }));
  // Leaves time for a second save to arrive, if there were one, before the account is read.
  Pump([] { return false; }, 5.0);
  const LoginUserInfo user = Stored();
  EXPECT_EQ(user.Kills, 3);
  EXPECT_EQ(user.Score, 150);
  // Forty seconds were played, plus a little for joining and leaving. Time counted twice would be
  // at least 80, and kills saved twice would be 6, so both limits matter.
  EXPECT_GE(user.PlayTime, 40);
  EXPECT_LE(user.PlayTime, 45) << "the play time is counted once";
}

TEST_F(MatchStatisticsTest, AKickedPlayersStatisticsAreSaved) {
  SignInAndEnterLobby();
  PlayUntilHalfway();
  // The actor number is read while the player is still in the room, as the host needs it to find
  // whom to kick.
  const int actor = sim_.client(*player_).LocalActorNumber();
  host_->Run([&] { zt_NetworkFacade::KickPlayer(platform::NetworkBridge::Current().client().GetPlayer(actor)); });
  ASSERT_TRUE(Pump([&] { return player_->sceneName() == "MainMenu" && sim_.client(*player_).InLobby(); }));
  EXPECT_TRUE(player_->Run([] { return zt_LobbyUI::Instance()->IsPopUpShown("kicked"); }));
  // The lobby can be reached while the save is still running, so the account is read back only
  // after the task has ended.
  ASSERT_TRUE(Pump([&] { return !DataBase()->IsRunningTask(); }));
  const LoginUserInfo user = Stored();
  EXPECT_EQ(user.Kills, 3);
  EXPECT_EQ(user.Score, 150);
  EXPECT_GE(user.PlayTime, 40);
  EXPECT_LE(user.PlayTime, 45);
}

}  // namespace
}  // namespace account_test
