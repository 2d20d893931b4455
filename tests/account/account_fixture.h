#pragma once
// A device running the game's account client against the real account server, started in this
// process on a free loopback port with a fresh database and outbox. The server's clock follows the
// device's simulated time, so play time and lock-outs move with the frames the test runs.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "account/account_scenes.h"
#include "assembly/device_assembly.h"
#include "account/login_database.h"
#include "account/login_pro.h"
#include "account/user_database.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/web/web_service.h"
#include "protocol/requests.h"
#include "server/account_server.h"

namespace account_test {

inline std::filesystem::path DataDir() { return std::filesystem::path(ZT_SOURCE_DIR) / "data"; }

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zt-account-client-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Scenes the sign-in scene leads to whose contents belong to parts of the game not built yet.
inline void RegisterPlaceholderScenes(platform::Device& device) {
  device.scenes().Register("ClanMenu", [] {});
}

// A phone with the account client and the main menu it leads to, without the match.
inline std::unique_ptr<platform::Device> MakeDevice(const std::string& name = "phone",
                                                    zt_DeviceAssembly::Contents contents = {.match = false, .account = true}) {
  auto device = std::make_unique<platform::Device>(platform::DeviceOptions{.name = name, .dataDir = DataDir()});
  zt_DeviceAssembly::Assemble(*device, contents);
  RegisterPlaceholderScenes(*device);
  return device;
}

// Drives one device: ticks it and waits on its sockets until a condition holds.
class Driver {
 public:
  explicit Driver(platform::Device& device, std::function<void()> afterTick = {}) : device_(device), afterTick_(std::move(afterTick)) {}

  void Tick(double dt = 0.02) {
    device_.Tick(dt);
    if (afterTick_) afterTick_();
  }

  // Fails only when both the simulated and the real deadline have passed, so a slow machine
  // gets real time and a fast one simulated time.
  bool RunUntil(const std::function<bool()>& condition, double simSeconds = 30.0, double realSeconds = 30.0) {
    const double simStart = device_.time().time;
    const auto realStart = std::chrono::steady_clock::now();
    while (true) {
      if (device_.Run(condition)) return true;
      const double sim = device_.time().time - simStart;
      const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
      if (sim > simSeconds && real > realSeconds) return false;
      Tick();
      if (auto* web = platform::WebService::Find(device_)) web->WaitAndPoll(std::chrono::milliseconds(5));
    }
  }

  // Runs simulated time on, delivering replies as they come.
  void RunFor(double seconds) {
    const double end = device_.time().time + seconds;
    while (device_.time().time < end - 1e-9) {
      Tick();
      if (auto* web = platform::WebService::Find(device_)) web->WaitAndPoll(std::chrono::milliseconds(0));
    }
  }

  // Waits until every request of the device has been answered and delivered.
  bool Settle() {
    return RunUntil([this] {
      auto* web = platform::WebService::Find(device_);
      return !web || web->InFlight() == 0;
    });
  }

 private:
  platform::Device& device_;
  std::function<void()> afterTick_;
};

class AccountServerTest : public ::testing::Test {
 protected:
  static constexpr std::int64_t kEpoch = 1'700'000'000;

  template <typename F>
  decltype(auto) Run(F&& fn) {
    return device_->Run(std::forward<F>(fn));
  }

  void SetUp() override {
    device_ = MakeDevice("phone", DeviceContents());
    driver_ = std::make_unique<Driver>(*device_, [this] { SyncClock(); });
    settings_ = Run([] { return zt_LoginProDataBase::Instance(); });
    ASSERT_NE(settings_, nullptr) << "data/LoginDataBasePro.json does not load";
    server::ServerConfig config;
    config.database = folder_.Path() / "accounts.db";
    config.port = 0;
    // The service holds the key and the account rules the game ships with.
    config.secret_key = settings_->SecretKey;
    config.name_filters = settings_->UserNameFilters;
    config.min_password_length = settings_->MinPasswordLenght;
    config.game_version = "1.0";
    config.outbox = folder_.Path() / "outbox";
    config.threads = 4;
    config.password_cost = server::PasswordCost::Minimum();
    config.clock = [this] { return now_.load(); };
    Configure(config);
    server_ = std::make_unique<server::AccountServer>(std::move(config));
    server_->Start();
    Run([this] { zt_LoginProDataBase::OverrideHostPath(server_->BaseUrl()); });
  }

  void TearDown() override {
    device_.reset();
    if (server_) server_->Stop();
  }

  virtual void Configure(server::ServerConfig&) {}
  virtual zt_DeviceAssembly::Contents DeviceContents() const { return {.match = false, .account = true}; }

  void SyncClock() { now_ = kEpoch + static_cast<std::int64_t>(device_->time().time) + clockOffset_; }
  void AdvanceServerClock(std::int64_t seconds) {
    clockOffset_ += seconds;
    SyncClock();
  }
  bool RunUntil(const std::function<bool()>& condition, double sim = 30.0, double real = 30.0) {
    return driver_->RunUntil(condition, sim, real);
  }
  void RunFor(double seconds) { driver_->RunFor(seconds); }
  void Tick() { driver_->Tick(); }
  bool Settle() { return driver_->Settle(); }

  platform::Log& Log() { return device_->log(); }
  zt_LoginPro* Login() { return device_->scene().FindObjectOfType<zt_LoginPro>(true); }
  zt_DataBase* DataBase() { return Run([] { return zt_DataBase::Instance(); }); }

  template <typename W>
  W* Widget(const std::string& objectName) {
    platform::GameObject* object = device_->scene().Find(objectName);
    return object ? object->GetComponent<W>() : nullptr;
  }
  bool Click(const std::string& buttonName) {
    auto* button = Widget<platform::ui::Button>(buttonName);
    EXPECT_NE(button, nullptr) << "no visible button " << buttonName;
    return button && Run([&] { return button->Click(); });
  }

  // The sign-in scene after its start-up handshake and ban-list check.
  void OpenLoginScene() {
    Run([this] { device_->LoadSceneNow("Login"); });
    ASSERT_TRUE(RunUntil([this] {
      zt_LoginPro* login = Login();
      zt_BanSystem* ban = login ? login->Ban.get() : nullptr;
      return login && login->isHandshakeDone() && ban && !ban->CheckingBanUI->activeSelf();
    })) << "the start-up handshake did not finish";
  }

  bool WaitForRequest() {
    return RunUntil([this] {
      zt_LoginPro* login = Login();
      return login && !login->isRequesting;
    });
  }

  std::string LogLine() { return Login()->LogText->text(); }

  // Through the forms, as a player does.
  void SignIn(const std::string& user, const std::string& password, bool remember = false) {
    zt_LoginPro* login = Login();
    ASSERT_NE(login, nullptr);
    if (login->CurrentPanel() != 0) {
      Run([&] { login->ChangePanel(0); });
      ASSERT_TRUE(RunUntil([&] { return login->CurrentPanel() == 0; }));
    }
    login->SignIn->UserNameInput->SetText(user);
    login->SignIn->PasswordInput->SetText(password);
    login->SignIn->RememberToggle->SetIsOn(remember);
    Click("SignInButton");
    ASSERT_TRUE(WaitForRequest());
  }

  void Register(const std::string& user, const std::string& nick, const std::string& password, const std::string& email) {
    zt_LoginPro* login = Login();
    ASSERT_NE(login, nullptr);
    Run([&] { login->ChangePanel(1); });
    ASSERT_TRUE(RunUntil([&] { return login->CurrentPanel() == 1; }));
    auto* form = device_->scene().FindObjectOfType<zt_SignUp>();
    ASSERT_NE(form, nullptr);
    form->UserNameInput->SetText(user);
    form->NickNameInput->SetText(nick);
    form->EmailInput->SetText(email);
    form->PasswordInput->SetText(password);
    form->RePasswordInput->SetText(password);
    Click("SignUpButton");
    ASSERT_TRUE(WaitForRequest());
  }

  // The value after "<label>: " in the newest mail of the outbox.
  std::optional<std::string> MailLine(const std::string& label) const {
    const auto outbox = folder_.Path() / "outbox";
    if (!std::filesystem::exists(outbox)) return std::nullopt;
    std::optional<std::filesystem::path> newest;
    long long newestOrder = -1;
    for (const auto& entry : std::filesystem::directory_iterator(outbox)) {
      const std::string name = entry.path().filename().string();
      if (name.front() == '.') continue;
      // "<microseconds>-<sequence>-<kind>.txt": the sequence orders one server's mails.
      const auto dash = name.find('-');
      const long long order = std::stoll(name.substr(dash + 1, name.find('-', dash + 1) - dash - 1));
      if (order > newestOrder) {
        newestOrder = order;
        newest = entry.path();
      }
    }
    if (!newest) return std::nullopt;
    std::ifstream in(*newest);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(label + ": ", 0) == 0) return line.substr(label.size() + 2);
    return std::nullopt;
  }

  // Follows the verification link of the newest mail, as the player's mail reader does.
  void VerifyLatestMail() {
    auto link = MailLine("Link");
    ASSERT_TRUE(link.has_value()) << "no verification mail";
    const std::string base = server_->BaseUrl();
    ASSERT_EQ(link->rfind(base, 0), 0U) << *link;
    httplib::Client client("127.0.0.1", server_->Port());
    auto res = client.Get(("/" + link->substr(base.size())).c_str());
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
  }

  // A verified account, signed in through the form, on the account panel.
  void CreateAndSignIn(const std::string& user, const std::string& password = "secret1") {
    Register(user, user + "Nick", password, user + "@example.com");
    ASSERT_EQ(LogLine(), "Register success!");
    VerifyLatestMail();
    SignIn(user, password);
    ASSERT_TRUE(DataBase() && DataBase()->isLogged) << LogLine();
    ASSERT_TRUE(RunUntil([this] { return Login()->CurrentPanel() == 3; }));
  }

  // Registered and activated over HTTP, as any client could; the status is the staff command's.
  void MakeAccount(const std::string& login, protocol::AccountStatus status = protocol::AccountStatus::NormalUser,
                   const std::string& nick = "", int score = 0) {
    protocol::Registration r;
    r.login = login;
    r.nick = nick.empty() ? login + "Nick" : nick;
    r.password = "secret1";
    r.email = login + "@example.com";
    r.score = score;
    httplib::Client client("127.0.0.1", server_->Port());
    auto res = client.Post(protocol::ScriptPath(protocol::kScriptRegister).c_str(),
                           protocol::EncodeForm(protocol::RegisterForm(r, settings_->SecretKey)),
                           "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->body, "success");
    VerifyLatestMail();
    if (status != protocol::AccountStatus::NormalUser) {
      ASSERT_TRUE(server::SetAccountStatus(config_database(), login, status));
    }
  }
  std::filesystem::path config_database() const { return folder_.Path() / "accounts.db"; }

  TempFolder folder_;
  std::atomic<std::int64_t> now_{kEpoch};
  std::int64_t clockOffset_ = 0;
  std::unique_ptr<server::AccountServer> server_;
  std::unique_ptr<platform::Device> device_;
  std::unique_ptr<Driver> driver_;
  const zt_LoginProDataBase* settings_ = nullptr;
};

}  // namespace account_test
