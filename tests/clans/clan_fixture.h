/*
 * Gives clan tests two ways to reach one running server: plain form posts and direct database
 * reads, which bypass the client, and phones that work through their scenes' widgets. The server
 * is configured from the client's own settings, so both sides share the same key and clan price.
 * Tests usually create an account first, then a phone for it, and act through that phone. Replies
 * arrive over later frames, so Quiet is the point to wait at before checking what an action did.
 * State a phone shows can then be compared with what the server stored.
 */
#pragma once
// Phones with the account client and the clan scene against the real account server, started in
// this process on a free loopback port with a fresh database. Accounts are made over HTTP; each
// phone signs in through its sign-in form and opens "ClanMenu" as a player does.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "account/login_database.h"
#include "account/login_pro.h"
#include "account/user_database.h"
#include "assembly/device_assembly.h"
#include "clans/clan_menu.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/web/web_service.h"
#include "protocol/clan_format.h"
#include "protocol/reply.h"
#include "protocol/requests.h"
#include "server/account_server.h"
#include "server/database.h"
#include "tests/account/account_fixture.h"

namespace clan_test {

using account_test::Driver;
using account_test::TempFolder;
namespace forms = protocol::clan_forms;

// One phone: its device, its driver and the account it signs in with.
struct Phone {
  // Members are destroyed in reverse order, so the driver goes before the device it was built on.
  // Keep the device first.
  std::unique_ptr<platform::Device> device;
  std::unique_ptr<Driver> driver;

  template <typename F>
  decltype(auto) Run(F&& fn) {
    // The return type is passed through unchanged, so a callback that returns a reference still
    // yields one. Singletons such as zt_ClanManager are fetched through here, inside the phone's
    // own device.
    return device->Run(std::forward<F>(fn));
  }
  bool RunUntil(const std::function<bool()>& condition) { return driver->RunUntil(condition); }
  bool Settle() { return driver->Settle(); }
  zt_ClanManager* Manager() { return Run([] { return zt_ClanManager::Instance(); }); }
  zt_MyClan* MyClan() { return device->scene().FindObjectOfType<zt_MyClan>(true); }
  zt_ClanCreation* Creation() { return device->scene().FindObjectOfType<zt_ClanCreation>(true); }
  zt_ClanSearch* Search() { return device->scene().FindObjectOfType<zt_ClanSearch>(true); }
  // Neither pointer is checked, so the database object and its LocalUser must exist, as they do
  // once a phone has signed in.
  LoginUserInfo& User() { return *Run([] { return zt_DataBase::Instance()->LocalUser; }); }
  template <typename W>
  W* Widget(const std::string& objectName) {
    platform::GameObject* object = device->scene().Find(objectName);
    return object ? object->GetComponent<W>() : nullptr;
  }
  bool Click(const std::string& buttonName) {
    auto* button = Widget<platform::ui::Button>(buttonName);
    // False also means that no such button exists, so a test that depends on the click should
    // check the result.
    return button && Run([&] { return button->Click(); });
  }
  // Until every request of the phone has been answered and the clan scene is not reading.
  bool Quiet() {
    // A frame first: what was just started (a scene's first frame, a click) gets under way.
    driver->RunFor(0.1);
    // Anything absent counts as idle, so this also works where a clan tab is not in the scene. All
    // the sources must be idle in the same check, since one finishing may start another.
    const bool quiet = RunUntil([this] {
      auto* web = platform::WebService::Find(*device);
      zt_ClanManager* m = zt_ClanManager::Instance();
      zt_MyClan* mine = device->scene().FindObjectOfType<zt_MyClan>(true);
      zt_ClanSearch* search = device->scene().FindObjectOfType<zt_ClanSearch>(true);
      zt_ClanCreation* creation = device->scene().FindObjectOfType<zt_ClanCreation>(true);
      return (!web || web->InFlight() == 0) && (!m || m->PendingRequests() == 0) && (!mine || !mine->isReading()) &&
             (!search || !search->isSearching) && (!creation || !creation->isRequesting);
    });
    // Replies are delivered between frames: one more frame carries out what they started.
    driver->Tick();
    // The values are read after the extra frame, so work that finished just past the limit can
    // show as 0 here. The failure does not stop the test; the caller also gets false.
    if (!quiet) {
      auto* web = platform::WebService::Find(*device);
      zt_ClanManager* m = Manager();
      ADD_FAILURE() << "still busy: web " << (web ? web->InFlight() : 0) << ", scene " << (m ? m->PendingRequests() : 0)
                    << ", reading " << (MyClan() && MyClan()->isReading()) << ", searching "
                    << (Search() && Search()->isSearching) << ", founding " << (Creation() && Creation()->isRequesting);
    }
    return quiet;
  }
};

class ClanDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server::ServerConfig config;
    config.database = folder_.Path() / "accounts.db";
    // Port 0 lets the system pick a free one, so the real number is known only from the server
    // after Start.
    config.port = 0;
    config.game_version = "1.0";
    config.email_verification = false;
    config.threads = 4;
    config.password_cost = server::PasswordCost::Minimum();
    // Every account in a test comes from the same loopback address, so the limits per address are
    // raised to keep tests with many accounts from being turned away.
    config.request_limits.registrations_per_address = 1000;
    config.request_limits.sign_ins_per_address = 1000;
    // Server time is whatever now_ holds: it stands still until a test changes it. The value is
    // atomic because server threads may read it while the test writes.
    config.clock = [this] { return now_.load(); };
    // The settings are reached through a device, so a throwaway one is made just to read them. The
    // key is copied into key_ because the probe is gone when SetUp returns, while later requests
    // still need it.
    auto probe = account_test::MakeDevice("probe");
    const zt_LoginProDataBase* settings = probe->Run([] { return zt_LoginProDataBase::Instance(); });
    ASSERT_NE(settings, nullptr);
    key_ = settings->SecretKey;
    config.secret_key = key_;
    config.clan_price = settings->CreateClanPrice;
    server_ = std::make_unique<server::AccountServer>(std::move(config));
    server_->Start();
  }

  void TearDown() override {
    // Phones go first, so none is left with requests under way when the server stops. The server
    // is missing if SetUp gave up early, hence the check.
    phones_.clear();
    if (server_) server_->Stop();
  }

  std::string Post(std::string_view script, const protocol::Form& form) {
    httplib::Client client("127.0.0.1", server_->Port());
    client.set_read_timeout(60);
    auto res = client.Post(protocol::ScriptPath(script).c_str(), protocol::EncodeForm(form), "application/x-www-form-urlencoded");
    // An empty string means no answer arrived at all. The HTTP status is not looked at, so an
    // error reply comes back as its body.
    return res ? res->body : std::string();
  }
  std::string Clan(const protocol::Form& form) { return Post(protocol::kScriptClans, form); }

  // An account made over HTTP; its sign-in record (with a session of its own).
  protocol::SignInRecord Account(const std::string& login, std::int64_t coins = 100) {
    protocol::Registration r;
    r.login = login;
    r.nick = login + "Nick";
    r.password = "secret1";
    r.coins = coins;
    r.email = "none";
    // A failed registration is recorded but does not stop the test; the sign-in below then yields
    // an empty record. The password must match the one used by SignInOverHttp and PhoneOf.
    EXPECT_EQ(Post(protocol::kScriptRegister, protocol::RegisterForm(r, key_)), "success");
    return SignInOverHttp(login);
  }
  protocol::SignInRecord SignInOverHttp(const std::string& login) {
    // A refused or unreadable reply becomes a default record rather than an error, so callers that
    // need a session should check it.
    return protocol::ParseSignInReply(Post(protocol::kScriptLogin, protocol::LoginForm(login, "secret1")))
        .value_or(protocol::SignInRecord{});
  }

  // A phone signed in as `login` through its form, in the clan scene.
  Phone& PhoneOf(const std::string& login) {
    auto phone = std::make_unique<Phone>();
    phone->device = std::make_unique<platform::Device>(
        platform::DeviceOptions{.name = login, .dataDir = account_test::DataDir()});
    zt_DeviceAssembly::Assemble(*phone->device, zt_DeviceAssembly::Contents{.match = false, .account = true, .clans = true});
    phone->device->scenes().Register("AdminPanel", [] {});
    phone->driver = std::make_unique<Driver>(*phone->device);
    Phone& p = *phone;
    // The vector owns the phone, but the phone itself stays put on the heap, so the returned
    // reference survives later calls that make the vector grow.
    phones_.push_back(std::move(phone));
    // The address must be set before the login scene loads, because that scene starts talking to
    // the server at once.
    p.Run([this] { zt_LoginProDataBase::OverrideHostPath(server_->BaseUrl()); });
    p.Run([&p] { p.device->LoadSceneNow("Login"); });
    auto login_controller = [&p] { return p.device->scene().FindObjectOfType<zt_LoginPro>(true); };
    // The form is filled only after the handshake is done and the ban check has closed its panel.
    // The controller is looked up anew on each try, since it may not exist in the first frames.
    EXPECT_TRUE(p.RunUntil([&] {
      zt_LoginPro* l = login_controller();
      return l && l->isHandshakeDone() && l->Ban && !l->Ban->CheckingBanUI->activeSelf();
    }));
    zt_LoginPro* l = login_controller();
    l->SignIn->UserNameInput->SetText(login);
    l->SignIn->PasswordInput->SetText("secret1");
    p.Click("SignInButton");
    EXPECT_TRUE(p.RunUntil([&] { return l->isLogin; })) << login << " did not sign in";
    OpenClanMenu(p);
    return p;
  }

  void OpenClanMenu(Phone& p) {
    p.Run([&p] { p.device->LoadSceneNow("ClanMenu"); });
    EXPECT_TRUE(p.RunUntil([&p] { return zt_ClanManager::Instance() != nullptr; }));
    EXPECT_TRUE(p.Quiet());
  }

  // The own-clan tab, read from the service.
  void OpenOwnClan(Phone& p) {
    p.Run([&p] { p.Manager()->OpenWindow(1); });
    // The window changing does not mean its contents have arrived, so the wait for Quiet follows.
    EXPECT_TRUE(p.RunUntil([&p] { return p.Manager()->CurrentWindow() == 1; }));
    EXPECT_TRUE(p.Quiet());
  }

  std::int64_t StoredCoins(std::int64_t account) { return Int("SELECT coins FROM accounts WHERE id = ?1", account); }
  // The condition is true for every row; it is there only because Int always binds one argument.
  std::int64_t ClanCount() { return Int("SELECT COUNT(*) FROM clans WHERE ?1 = ?1", 0); }
  // Opens its own connection to the server's database file, so it sees what was stored, not what a
  // phone believes. Gives -1 when no row matches, such as the coins of an unknown account.
  std::int64_t Int(const std::string& sql, std::int64_t arg) {
    server::Database db(folder_.Path() / "accounts.db");
    server::Statement s(db, sql);
    s.Bind(1, arg);
    return s.Step() ? s.Int(0) : -1;
  }
  std::vector<protocol::ClanMemberEntry> Members(std::int64_t clan) {
    const auto fields = protocol::SplitFields(Clan(forms::ReadClan(clan, key_)));
    // The member list is the fourth field, so a shorter reply, such as a refusal, gives an empty
    // list.
    return fields.size() > 3 ? protocol::ParseMemberListLenient(fields[3]) : std::vector<protocol::ClanMemberEntry>{};
  }
  std::int64_t Found(const protocol::SignInRecord& leader, const std::string& name, bool isPublic) {
    // Needs a leader with a live session, as returned by Account. A successful reply has three
    // fields with the new clan's id in the second; any other count fails the test and gives -1.
    const auto fields = protocol::SplitFields(Clan(forms::Found(name, "Our clan.", leader.id, {true, isPublic}, leader.session, key_)));
    EXPECT_EQ(fields.size(), 3U);
    return fields.size() == 3 ? std::stoll(fields[1]) : -1;
  }

  // Declared first so that it is destroyed last, after the server that keeps its database inside
  // and the clock value that server reads.
  TempFolder folder_;
  std::atomic<std::int64_t> now_{1'700'000'000};
  std::string key_;
  std::unique_ptr<server::AccountServer> server_;
  std::vector<std::unique_ptr<Phone>> phones_;
};

}  // namespace clan_test
