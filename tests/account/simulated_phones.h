#pragma once
// Phones in one simulation that talk HTTP to the real account service: stepping them while their
// requests are answered, and reading what the service stored.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "account/friend_list.h"
#include "account_fixture.h"
#include "platform/sim/simulation.h"
#include "platform/web/web_service.h"

namespace account_test {

// A phone's friend list and its panel in the scene it shows.
inline zt_FriendList* List(platform::Device& d) { return d.scene().FindObjectOfType<zt_FriendList>(true); }
inline zt_FriendListUI* Panel(platform::Device& d) { return d.scene().FindObjectOfType<zt_FriendListUI>(true); }

class SimulatedPhonesTest : public AccountServerTest {
 protected:
  void StartSimulation(std::uint64_t seed) {
    sim_ = std::make_unique<platform::Simulation>(platform::SimulationOptions{.seed = seed, .dataDir = DataDir()});
  }
  void TearDown() override {
    sim_.reset();
    AccountServerTest::TearDown();
  }

  // Steps until `condition` holds; gives up only once both the simulated and the real seconds have
  // passed, since the answers come from a server that runs on the wall clock.
  bool RunSim(const std::function<bool()>& condition, double seconds = 20.0) {
    const double simStart = sim_->now();
    const auto realStart = std::chrono::steady_clock::now();
    while (!condition()) {
      const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
      if (sim_->now() - simStart > seconds && real > seconds) return false;
      Step(std::chrono::milliseconds(1));
    }
    return true;
  }
  void RunFor(double seconds) {
    const double end = sim_->now() + seconds;
    while (sim_->now() < end) Step(std::chrono::milliseconds(0));
  }
  // Until no phone has a request in flight.
  bool Settle() {
    return RunSim([this] {
      for (std::size_t i = 0; i < sim_->deviceCount(); ++i)
        if (auto* web = platform::WebService::Find(sim_->device(i)); web && web->InFlight() > 0) return false;
      return true;
    });
  }

  // The friends the account service keeps for `login`, as its sign-in answer gives them.
  std::string StoredFriends(const std::string& login) {
    httplib::Client client("127.0.0.1", server_->Port());
    auto res = client.Post(protocol::ScriptPath(protocol::kScriptLogin).c_str(),
                           protocol::EncodeForm(protocol::LoginForm(login, "secret1")), "application/x-www-form-urlencoded");
    auto record = res ? protocol::ParseSignInReply(res->body) : std::nullopt;
    EXPECT_TRUE(record);
    return record ? record->friends : std::string();
  }

  std::unique_ptr<platform::Simulation> sim_;

 private:
  void Step(std::chrono::milliseconds wait) {
    sim_->Step();
    for (std::size_t i = 0; i < sim_->deviceCount(); ++i)
      if (auto* web = platform::WebService::Find(sim_->device(i))) web->WaitAndPoll(wait);
  }
};

}  // namespace account_test
