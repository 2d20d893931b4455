// The asynchronous HTTP client against a small HTTP server on a free loopback port.
#include "platform/web/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {
namespace {

using namespace std::chrono_literals;

// Echo routes, an error route and a route that holds its answer until the test releases it.
class WebServer {
 public:
  // The routes are registered before the listening thread starts, and the port is bound here
  // rather than in that thread, so port_ is final before a test can ask for a Url.
  WebServer() {
    // An idle kept-alive connection would hold one of the server's threads for seconds.
    server_.set_keep_alive_max_count(1);
    // Returns the content type and the body still encoded, so a test can check the exact bytes of
    // a form.
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("Content-Type") + "\n" + req.body, "text/plain");
    });
    // The suffix makes a cookie visible in the body: an exact match on the plain greeting proves
    // that none was sent.
    server_.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("hello " + req.get_param_value("who") + (req.has_header("Cookie") ? " cookie" : ""), "text/plain");
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such page", "text/plain");
    });
    // Waiting gives up the mutex, so several requests can be held at once while the test reads
    // their number through Held(). Once released, the route answers at once for the rest of the
    // server's life.
    server_.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      ++held_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
      res.set_content("late", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // The order matters. A handler still waiting on /held would keep the thread from finishing, so
  // it is released first. stop() has an effect only on a running server, so the loop waits for the
  // thread to get that far; otherwise join() could wait forever.
  ~WebServer() {
    Release();
    while (!server_.is_running()) std::this_thread::yield();
    server_.stop();
    thread_.join();
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int Port() const { return port_; }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // Requests waiting on /held so far.
  int Held() {
    std::lock_guard lock(mutex_);
    return held_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Guards held_ and released_, which the server's threads and the test's thread both use.
  std::mutex mutex_;
  std::condition_variable changed_;
  int held_ = 0;
  bool released_ = false;
};

// Polls until `done` or a generous deadline.
bool PollUntil(HttpClient& client, const std::function<bool()>& done, std::chrono::seconds limit = 60s) {
  // Callbacks run inside WaitAndPoll on the calling thread, so the variables they set and `done`
  // reads need no lock. The steady clock keeps the deadline unaffected by changes to the system
  // time.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) client.WaitAndPoll(100ms);
  // Asked once more so that a condition met during the last wait counts even if the deadline has
  // passed.
  return done();
}

// The separators '&' and '=' inside a value must be escaped, or the server would see extra fields.
// A space becomes %20 rather than '+', letters outside ASCII are escaped byte by byte, and an
// empty value keeps its name and '='.
TEST(HttpClientTest, FormPostSendsFieldsInOrderAsAForm) {
  WebServer server;
  HttpClient client;
  std::optional<HttpResult> result;
  client.PostForm(server.Url("/echo"), {{"name", "al ex"}, {"pass", "a&b=c|d"}, {"nick", "J\xC3\xB6rg"}, {"empty", ""}},
                  [&](const HttpResult& r) { result = r; });
  // A request counts as in flight from the call that starts it, before any polling.
  EXPECT_EQ(client.InFlight(), 1U);
  // Has to be an ASSERT: the lines below read through the optional, which is undefined when it is
  // empty.
  ASSERT_TRUE(PollUntil(client, [&] { return result.has_value(); }));
  EXPECT_TRUE(result->Ok());
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body,
            "application/x-www-form-urlencoded\nname=al%20ex&pass=a%26b%3Dc%7Cd&nick=J%C3%B6rg&empty=");
  EXPECT_EQ(client.InFlight(), 0U);
}

TEST(HttpClientTest, GetReturnsTheBodyAndSendsNoCookie) {
  WebServer server;
  HttpClient client;
  std::optional<HttpResult> result;
  client.Get(server.Url("/hello?who=you"), [&](const HttpResult& r) { result = r; });
  ASSERT_TRUE(PollUntil(client, [&] { return result.has_value(); }));
  EXPECT_TRUE(result->Ok());
  EXPECT_EQ(result->body, "hello you");
}

// A 404 is a complete answer, so it sets http_error but not network_error, and the page sent with
// it is still delivered.
TEST(HttpClientTest, ErrorStatusIsReportedWithItsBody) {
  WebServer server;
  HttpClient client;
  std::optional<HttpResult> result;
  client.Get(server.Url("/missing"), [&](const HttpResult& r) { result = r; });
  ASSERT_TRUE(PollUntil(client, [&] { return result.has_value(); }));
  EXPECT_FALSE(result->network_error);
  EXPECT_TRUE(result->http_error);
  EXPECT_FALSE(result->Ok());
  EXPECT_EQ(result->status, 404);
  EXPECT_NE(result->error.find("404"), std::string::npos);
  EXPECT_EQ(result->body, "no such page");
}

TEST(HttpClientTest, RefusedConnectionIsANetworkErrorWithTheTransportText) {
  int port = 0;
  {
    // Started only to obtain a port; leaving the scope stops the server, so nothing listens there
    // when the client connects.
    WebServer closed;
    port = closed.Port();
  }
  HttpClient client;
  std::optional<HttpResult> result;
  client.PostForm("http://127.0.0.1:" + std::to_string(port) + "/echo", {{"a", "1"}},
                  [&](const HttpResult& r) { result = r; });
  ASSERT_TRUE(PollUntil(client, [&] { return result.has_value(); }));
  EXPECT_TRUE(result->network_error);
  EXPECT_FALSE(result->error.empty());
  // No HTTP answer arrived, so there is no status to report.
  EXPECT_EQ(result->status, 0);
}

// The route would hold its answer until the server is destroyed, and PollUntil allows a minute, so
// only the 200 ms limit can end the request in time.
TEST(HttpClientTest, PerRequestTimeoutEndsAStalledRequest) {
  WebServer server;
  HttpClient client;
  std::optional<HttpResult> stalled;
  client.Get(server.Url("/held"), [&](const HttpResult& r) { stalled = r; }, 200ms);
  ASSERT_TRUE(PollUntil(client, [&] { return stalled.has_value(); }));
  EXPECT_TRUE(stalled->network_error);
  // The first letter is left out so that both "Timed out" and "timed out" match.
  EXPECT_NE(stalled->error.find("imed out"), std::string::npos) << stalled->error;
}

TEST(HttpClientTest, NothingCompletesWithoutPoll) {
  WebServer server;
  HttpClient client;
  bool called = false;
  client.Get(server.Url("/hello"), [&](const HttpResult&) { called = true; });
  // Transfers only move inside Poll, so a callback can only ever run on the polling thread.
  EXPECT_FALSE(called);
  // The same request finishes once it is polled, so the check above did not pass merely because
  // the request was broken.
  ASSERT_TRUE(PollUntil(client, [&] { return called; }));
}

// The second request is started while the client is still delivering the first result, so the
// client must allow its set of requests to grow during a callback.
TEST(HttpClientTest, CallbackMayStartTheNextRequest) {
  WebServer server;
  HttpClient client;
  std::vector<std::string> bodies;
  client.Get(server.Url("/hello?who=first"), [&](const HttpResult& first) {
    bodies.push_back(first.body);
    client.Get(server.Url("/hello?who=second"), [&](const HttpResult& second) { bodies.push_back(second.body); });
  });
  ASSERT_TRUE(PollUntil(client, [&] { return bodies.size() == 2; }));
  EXPECT_EQ(bodies, (std::vector<std::string>{"hello first", "hello second"}));
}

TEST(HttpClientTest, CancelAndDestructionDropRequestsWithoutCallbacks) {
  WebServer server;
  // Declared outside the inner scope because the callbacks refer to it and the client that holds
  // them must go first.
  int callbacks = 0;
  {
    HttpClient client;
    const HttpRequestId cancelled = client.Get(server.Url("/held"), [&](const HttpResult&) { ++callbacks; });
    client.Get(server.Url("/held"), [&](const HttpResult&) { ++callbacks; });
    // Both requests reach the server before they are dropped.
    ASSERT_TRUE(PollUntil(client, [&] { return server.Held() == 2; }));
    // The first request is dropped by Cancel and the second by the client's destructor. Cancelling
    // the same id again returns false, and the other request stays in flight.
    EXPECT_TRUE(client.Cancel(cancelled));
    EXPECT_FALSE(client.Cancel(cancelled));
    EXPECT_EQ(client.InFlight(), 1U);
  }
  server.Release();
  EXPECT_EQ(callbacks, 0);
}

TEST(HttpClientTest, ManyRequestsInFlightAtOnce) {
  WebServer server;
  HttpClient client;
  int done = 0;
  for (int i = 0; i < 20; ++i) {
    // The number is captured by value because the callbacks run after the loop has ended, when a
    // reference to it would dangle.
    client.PostForm(server.Url("/echo"), {{"i", std::to_string(i)}}, [&, i](const HttpResult& r) {
      EXPECT_TRUE(r.Ok());
      EXPECT_NE(r.body.find("i=" + std::to_string(i)), std::string::npos);
      ++done;
    });
  }
  ASSERT_TRUE(PollUntil(client, [&] { return done == 20; }));
}

}  // namespace
}  // namespace platform
