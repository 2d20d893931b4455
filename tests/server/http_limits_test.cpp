// The HTTP layer under requests an attacker would send: compressed or ill-framed bodies, too
// many headers, GETs of changing scripts, slow and silent connections, and more connections or
// requests than the server takes.
#include "server_fixture.h"

#include "server/http_form.h"
#include "server/service_texts.h"

#include <thread>

namespace server::testing {
namespace {

// The length is counted from `body`, so the framing is right and the server can only object to the
// content. Each header in `extra_headers` must bring its own "\r\n", because Content-Length
// follows directly after it.
std::string FormPost(std::string_view script, std::string_view body, std::string_view extra_headers = {}) {
  return "POST " + protocol::ScriptPath(script) + " HTTP/1.1\r\nHost: x\r\n" +
         "Content-Type: application/x-www-form-urlencoded\r\n" + std::string(extra_headers) +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

class HttpLimitsTest : public ServerFixture {
 protected:
  // Sends `request` on a connection of its own and reads until the server closes it.
  std::string Exchange(std::string_view request) {
    // A request that the server accepts has to carry "Connection: close". Without it the
    // connection stays open for a next request, and the check on `closed` fails.
    RawConnection c(server_->Port());
    EXPECT_TRUE(c.Send(request));
    bool closed = false;
    std::string reply = c.Read(&closed);
    EXPECT_TRUE(closed) << "the server keeps a refused connection open";
    return reply;
  }
};

TEST_F(HttpLimitsTest, CompressedBodyIsRefusedBeforeItIsRead) {
  // The list goes beyond real compressions: "identity" changes nothing in the body and
  // "x-anything" is made up, yet both get 415. The presence of the header decides, not its value.
  for (const char* encoding : {"br", "gzip", "deflate", "identity", "x-anything"}) {
    RawConnection c(server_->Port());
    // The body announced is never sent: a reply can only come from the head alone.
    ASSERT_TRUE(c.Send("POST /zt_Login.php HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                       "Content-Encoding: " + std::string(encoding) + "\r\nContent-Length: 6000000\r\n\r\n"));
    bool closed = false;
    const std::string reply = c.Read(&closed);
    EXPECT_EQ(StatusOf(reply), 415) << encoding << ": " << reply;
    EXPECT_EQ(BodyOf(reply), texts::kEncodedBody) << encoding;
    EXPECT_TRUE(closed) << encoding;
  }
}

TEST_F(HttpLimitsTest, ContentLengthMustBeOnePlainNumber) {
  const std::string body = "name=nobody&password=secret1";  // 28 bytes
  struct Case {
    std::string headers;
    int status;
  };
  // Each refused case leaves two readers room to disagree on where the body ends. Repeated lengths
  // fail even when they agree, and 0x1c is 28 in hexadecimal, so the form of the number is judged
  // and not its value. A length next to chunked framing is refused as well.
  const std::vector<Case> cases = {
      {"Content-Length: 28\r\n", 200},
      {"Content-Length: 28\r\nContent-Length: 29\r\n", 400},
      {"Content-Length: 28\r\nContent-Length: 28\r\n", 400},
      {"Content-Length: 28, 28\r\n", 400},
      {"Content-Length: 28abc\r\n", 400},
      {"Content-Length: +28\r\n", 400},
      {"Content-Length: -28\r\n", 400},
      {"Content-Length: 0x1c\r\n", 400},
      {"Content-Length: 28\r\nTransfer-Encoding: chunked\r\n", 400},
      {"Transfer-Encoding: gzip, chunked\r\n", 400},
  };
  for (const Case& c : cases) {
    // "Connection: close" is for the one accepted case: Exchange() expects the server to hang up
    // after a 200 too.
    const std::string request = "POST /zt_Login.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n" +
                                c.headers + "\r\n" + body;
    const std::string reply = Exchange(request);
    EXPECT_EQ(StatusOf(reply), c.status) << c.headers << reply;
    // No account called "nobody" is registered here, so "1" is the login script's own answer. It
    // shows that the body got through to the script, which reports failure in the text while the
    // HTTP status stays 200.
    if (c.status == 200) {
      EXPECT_EQ(BodyOf(reply), "1");
    }
  }
}

TEST_F(HttpLimitsTest, ChunkedBodiesStillWork) {
  // Chunk sizes are hexadecimal: 5 covers "name=", and 17 means 23 bytes,
  // "nobody&password=secret1". Together they are the same 28 bytes as in the test above, cut
  // between a field's name and its value, so the parts must be joined before the form is split.
  const std::string reply = Exchange(
      "POST /zt_Login.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: application/x-www-form-urlencoded\r\n"
      "Transfer-Encoding: chunked\r\n\r\n5\r\nname=\r\n17\r\nnobody&password=secret1\r\n0\r\n\r\n");
  EXPECT_EQ(StatusOf(reply), 200) << reply;
  EXPECT_EQ(BodyOf(reply), "1");
}

TEST_F(HttpLimitsTest, HeadersAreCappedInNumberAndSize) {
  std::string many;
  // With Host this makes 66 headers. Each is tiny, so it is the number that gets the request
  // refused.
  for (int i = 0; i < 65; ++i) many += "X-H" + std::to_string(i) + ": 1\r\n";
  EXPECT_EQ(StatusOf(Exchange("GET /zt_Init.php HTTP/1.1\r\nHost: x\r\n" + many + "\r\n")), 431);

  std::string fewer;
  // With Host and Connection this makes 62 headers, which must still pass. The two loops bracket
  // the cap: 62 are accepted and 66 are not.
  for (int i = 0; i < 60; ++i) fewer += "X-H" + std::to_string(i) + ": 1\r\n";
  EXPECT_EQ(StatusOf(Exchange("GET /zt_Init.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + fewer + "\r\n")), 200);

  // Only two headers are sent here, so the 431 must come from the size of this one line, a little
  // over 9000 bytes.
  const std::string big = "X-Big: " + std::string(9000, 'a') + "\r\n";
  EXPECT_EQ(StatusOf(Exchange("GET /zt_Init.php HTTP/1.1\r\nHost: x\r\n" + big + "\r\n")), 431);

  // An endless stream of header lines is cut off at the cap, not kept in memory.
  RawConnection endless(server_->Port());
  // The blank line that would end the head is left out, so the server keeps expecting more header
  // lines.
  ASSERT_TRUE(endless.Send("GET /zt_Init.php HTTP/1.1\r\nHost: x\r\n"));
  bool sending = true;
  // Each line is 20 bytes, so at most 40,000 bytes are sent. Send() returning false ends the loop
  // early, since the server may hang up while lines are still being written.
  for (int i = 0; i < 2000 && sending; ++i) sending = endless.Send("X-More: 1234567890\r\n");
  bool closed = false;
  const std::string reply = endless.Read(&closed);
  EXPECT_TRUE(closed);
  // The reply may be lost: when a TCP socket is closed with unread input, the peer can get a reset
  // that discards what was already sent to it. An empty reply is therefore accepted, but a reply
  // that does arrive must be the 431.
  if (!reply.empty()) {
    EXPECT_EQ(StatusOf(reply), 431) << reply;
  }
}

TEST_F(HttpLimitsTest, BodyAboveTheLimitIsRefused) {
  // The body comes to 71,696 bytes (5 + 71,680 + 11) and is framed correctly, so its size is the
  // only ground for a refusal.
  const std::string body = "name=" + std::string(70 * 1024, 'a') + "&password=x";
  EXPECT_EQ(StatusOf(Exchange(FormPost(protocol::kScriptLogin, body))), 413);
}

class HttpMethodTest : public ServerFixture {
 protected:
  // The base SetUp() has to come first, because registering and signing in already need the
  // running server.
  void SetUp() override {
    ServerFixture::SetUp();
    alice_ = RegisterVerifiedAndSignIn(NewAccount("alice"));
  }
  protocol::SignInRecord alice_;
};

TEST_F(HttpMethodTest, ChangesAreRefusedUnlessPosted) {
  // This is a complete, correctly signed save of 50 kills. If one of the methods below got
  // through, the kills read back at the end would be 50 instead of 0.
  const std::string query =
      protocol::EncodeForm(protocol::SaveStatisticsForm("alice", 50, 1, 900, alice_.session, kKey));
  for (const char* method : {"GET", "HEAD", "PUT", "DELETE"}) {
    // PUT carries the form in its body, while the others carry it in the address. The method is
    // wrapped in std::string because comparing two `const char*` with == would compare pointers.
    auto res = std::string(method) == "GET"    ? client_->Get(("/zt_DataBase.php?" + query).c_str())
               : std::string(method) == "HEAD" ? client_->Head(("/zt_DataBase.php?" + query).c_str())
               : std::string(method) == "PUT"
                   ? client_->Put("/zt_DataBase.php", query, "application/x-www-form-urlencoded")
                   : client_->Delete(("/zt_DataBase.php?" + query).c_str());
    // The result is empty when no response came at all, so it must be tested before it is
    // dereferenced.
    ASSERT_TRUE(res) << method;
    EXPECT_EQ(res->status, 405) << method;
    EXPECT_EQ(res->get_header_value("Allow"), "POST") << method;
  }
  // The name and password are right, so the 405 is about the method alone.
  const std::string sign_in = protocol::EncodeForm(protocol::LoginForm("alice", "secret1"));
  auto login = client_->Get(("/zt_Login.php?" + sign_in).c_str());
  ASSERT_TRUE(login);
  EXPECT_EQ(login->status, 405) << "a password in an address would end in logs and histories";
  EXPECT_EQ(SignIn("alice", "secret1").kills, 0) << "none of the refused requests saved anything";

  // What only reads still answers a GET.
  int status = 0;
  EXPECT_EQ(Get("/zt_Init.php", &status), "127.0.0.1|1.2");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(Get("/zt_BanList.php?typ=1&name=alice", &status), "no");
  EXPECT_EQ(status, 200);
  // HEAD gets the status that GET would get, but HTTP allows no body in the answer.
  auto head = client_->Head("/zt_Init.php");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->body, "");
}

// The two databases would disagree on bytes that are not UTF-8 (one keeps them, the other
// refuses the statement), so the HTTP layer refuses them for both, naming the field.
TEST_F(HttpMethodTest, TextThatIsNotUtf8IsRefusedNamingTheField) {
  auto form = protocol::SaveStatisticsForm("alice", 50, 1, 900, alice_.session, kKey);
  // The literal is split because "\xFFce" would read on through the hex digits c and e as one
  // oversized escape. The byte 0xFF cannot occur anywhere in UTF-8.
  form.emplace_back("nick", "Al\xFF" "ce");
  auto res = client_->Post("/zt_DataBase.php", protocol::EncodeForm(form), "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(res->body, std::string(texts::kNotUtf8) + "nick");
  // Here the field's name is broken: %C3 opens a two-byte character, but %28 is "(" and cannot
  // continue it. The reply puts "?" for the stray byte and keeps the bracket, giving "n?(ck", so
  // the error text is itself valid.
  auto bad_name = client_->Post("/zt_DataBase.php", "n%C3%28ck=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(bad_name);
  EXPECT_EQ(bad_name->status, 400);
  EXPECT_EQ(bad_name->body, std::string(texts::kNotUtf8) + "n?(ck");
  EXPECT_EQ(SignIn("alice", "secret1").kills, 0) << "nothing of the refused save was stored";

  // Well-formed text of any script goes through on either database.
  auto good = client_->Post("/zt_DataBase.php",
                            protocol::EncodeForm(protocol::SaveStatisticsForm("alice", 7, 1, 90, alice_.session, kKey)),
                            "application/x-www-form-urlencoded");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 200);
  EXPECT_EQ(SignIn("alice", "secret1").kills, 7);
}

TEST_F(HttpMethodTest, KeptAliveConnectionServesSeveralRequestsAndContinueIsHonoured) {
  RawConnection c(server_->Port());
  const std::string body = protocol::EncodeForm(protocol::SaveStatisticsForm("alice", 3, 2, 1, alice_.session, kKey));
  ASSERT_TRUE(c.Send("GET /zt_Init.php HTTP/1.1\r\nHost: x\r\n\r\n"));
  // The connection stays open after the reply, so waiting for a close would only run into the
  // timeout. The third argument tells Read() which text ends the wait.
  std::string first = c.Read(nullptr, std::chrono::seconds(20), "127.0.0.1|1.2");
  EXPECT_EQ(StatusOf(first), 200) << first;
  // Only the head goes out at first. A client that sends "Expect: 100-continue" holds its body
  // back until the server answers 100, so the body must not be sent before that interim reply is
  // read.
  ASSERT_TRUE(c.Send("POST /zt_DataBase.php HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                     "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n"));
  // The interim reply is a head without a body, so the blank line is where it ends.
  const std::string go_on = c.Read(nullptr, std::chrono::seconds(20), "\r\n\r\n");
  EXPECT_EQ(StatusOf(go_on), 100) << go_on;
  ASSERT_TRUE(c.Send(body));
  const std::string saved = c.Read(nullptr, std::chrono::seconds(20), "success");
  EXPECT_EQ(StatusOf(saved), 200) << saved;
  EXPECT_EQ(SignIn("alice", "secret1").kills, 3);
}

class SlowClientTest : public ServerFixture {
 protected:
  ServerConfig Configure() override {
    ServerConfig config = ServerFixture::Configure();
    // The two limits catch different clients: one that keeps sending but never completes its
    // request, and one that sends nothing.
    config.request_timeout = std::chrono::milliseconds(1000);
    config.idle_timeout = std::chrono::milliseconds(1000);
    return config;
  }
};

TEST_F(SlowClientTest, SlowConnectionsAreClosedWhileOtherRequestsAreServed) {
  // Twice as many trickling connections as the server has workers.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 8; ++i) {
    slow.push_back(std::make_unique<RawConnection>(server_->Port()));
    // The head is left without its closing blank line, so none of these requests ever becomes
    // complete.
    ASSERT_TRUE(slow.back()->Send("POST /zt_DataBase.php HTTP/1.1\r\nHost: x\r\n"));
  }
  std::atomic<bool> stop{false};
  // Only the trickling thread touches `cut`, so it needs no lock. Sharing it would not be harmless
  // even for different indexes, since the elements of a vector<bool> can lie in the same byte.
  std::vector<bool> cut(slow.size(), false);
  // A line every 100 ms keeps each connection from falling silent for the 1000 ms idle limit, so
  // the limit on the whole request has to end it. About ten lines fit into that second, far below
  // the header cap, which is why 408 is expected and not 431.
  std::thread trickle([&] {
    while (!stop) {
      for (std::size_t i = 0; i < slow.size(); ++i) {
        if (!cut[i] && !slow[i]->Send("X-Slow: 1\r\n")) cut[i] = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // The checks from here to the join use EXPECT on purpose of control flow: an ASSERT would return
  // while the thread is still joinable, and destroying such a thread terminates the process.
  for (int i = 0; i < 20; ++i) {
    int status = 0;
    EXPECT_EQ(Get("/zt_Init.php", &status), "127.0.0.1|1.2") << i;
  }
  for (auto& c : slow) {
    bool closed = false;
    const std::string reply = c->Read(&closed);
    EXPECT_TRUE(closed) << "a connection that never finishes its request is closed";
    if (!reply.empty()) {
      EXPECT_EQ(StatusOf(reply), 408) << reply;
    }
  }
  // The thread loops until it sees this flag, so joining first would never return.
  stop = true;
  trickle.join();
  EXPECT_GE(server_->Http().GetMetrics().Refusals(Refusal::Timeout), 8);
}

TEST_F(SlowClientTest, SilentConnectionIsClosed) {
  RawConnection silent(server_->Port());
  ASSERT_TRUE(silent.Connected());
  bool closed = false;
  // Nothing was sent, so there is no request to answer: the connection ends without a status line.
  EXPECT_EQ(silent.Read(&closed), "");
  EXPECT_TRUE(closed);
}

class ConnectionCapTest : public ServerFixture {
 protected:
  ServerConfig Configure() override {
    ServerConfig config = ServerFixture::Configure();
    config.max_connections_per_address = 3;
    // The held connections send nothing. With a short idle limit the server could close them
    // itself and free the places that the test needs taken.
    config.idle_timeout = std::chrono::seconds(60);
    return config;
  }
};

TEST_F(ConnectionCapTest, ConnectionsPerAddressAreCapped) {
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<RawConnection>(server_->Port()));
  // A connect can succeed in the kernel before the server has accepted the connection, so the test
  // waits until all three are counted. Otherwise the extra one might be taken as the third.
  ASSERT_TRUE(Eventually([&] { return server_->Http().GetMetrics().open_connections.load() == 3; }));
  RawConnection extra(server_->Port());
  // The result is ignored, because the server may refuse and close the connection before the
  // request is written.
  extra.Send("GET /zt_Init.php HTTP/1.1\r\nHost: x\r\n\r\n");
  bool closed = false;
  const std::string reply = extra.Read(&closed);
  EXPECT_EQ(StatusOf(reply), 503) << reply;
  EXPECT_EQ(BodyOf(reply), texts::kBusy);
  EXPECT_TRUE(closed);

  // Destroying the objects closes their sockets. The count must then fall to 0, and the request
  // below shows that the places taken by this address are free again.
  held.clear();
  ASSERT_TRUE(Eventually([&] { return server_->Http().GetMetrics().open_connections.load() == 0; }));
  int status = 0;
  EXPECT_EQ(Get("/zt_Init.php", &status), "127.0.0.1|1.2");
  EXPECT_EQ(status, 200);
}

class QueueTest : public ServerFixture {
 protected:
  ServerConfig Configure() override {
    ServerConfig config = ServerFixture::Configure();
    config.threads = 1;
    config.queue_limit = 1;
    // The hook stops the handling of ban list requests at the gate for as long as it is closed,
    // which lets a test keep the single worker busy at will.
    config.work_hook = [this](std::string_view stage) {
      if (stage == protocol::kScriptBanList) gate_.Pass();
    };
    return config;
  }
  Gate gate_;
};

TEST_F(QueueTest, FullQueueAnswers503AtOnce) {
  gate_.Close();
  // Each caller makes its own client, so the threads do not share `client_`, which the main thread
  // uses in the meantime.
  auto ask = [this] {
    auto client = MakeClient();
    return PostWith(*client, protocol::kScriptBanList, protocol::BanListForm());
  };
  std::string running_reply;
  std::string queued_reply;
  std::thread running([&] { running_reply = ask(); });
  // The first request must have reached the worker before the second is sent. If both arrived
  // while the worker was still free, they could compete for the single place in the queue and one
  // would be refused.
  ASSERT_TRUE(gate_.WaitForWaiting(1));
  std::thread queued([&] { queued_reply = ask(); });
  ASSERT_TRUE(Eventually([&] { return server_->Http().WorkerQueued() == 1; }));

  // One request is running and one is queued, so this third one finds no place. It must be
  // answered while the gate is still closed, which shows that the refusal needs no worker.
  auto res = client_->Post("/zt_BanList.php", protocol::EncodeForm(protocol::BanListForm()),
                           "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  EXPECT_EQ(res->body, texts::kBusy);
  EXPECT_EQ(res->get_header_value("Retry-After"), "1");

  // The gate has to open before the joins, since both threads are waiting for replies that the
  // held worker cannot give. Both then get "empty", so requests once accepted are not dropped.
  gate_.Open();
  running.join();
  queued.join();
  EXPECT_EQ(running_reply, "empty");
  EXPECT_EQ(queued_reply, "empty");
}

class PasswordPoolTest : public ServerFixture {
 protected:
  ServerConfig Configure() override {
    ServerConfig config = ServerFixture::Configure();
    config.password_threads = 1;
    config.password_queue = 2;
    // Only the hashing stage stops at the gate. Other work passes the hook freely, and the saves
    // below depend on that.
    config.work_hook = [this](std::string_view stage) {
      if (stage == "password-hash") gate_.Pass();
    };
    return config;
  }
  Gate gate_;
};

TEST_F(PasswordPoolTest, SignInsWaitingForHashesDoNotHoldUpSaves) {
  // Signing in needs a hash too, so it has to be finished before the gate closes.
  const protocol::SignInRecord alice = RegisterVerifiedAndSignIn(NewAccount("alice"));
  gate_.Close();
  // The vector gets its full size up front: each thread writes to its own element, and nothing is
  // reallocated under them.
  std::vector<std::string> replies(3);
  std::vector<std::thread> signing;
  for (int i = 0; i < 3; ++i) {
    // `i` is captured by value because the loop changes it while the threads run.
    signing.emplace_back([&, i] {
      auto client = MakeClient();
      replies[static_cast<std::size_t>(i)] = PostWith(*client, protocol::kScriptLogin, protocol::LoginForm("alice", "secret1"));
    });
    // The first sign-in must occupy the only hashing thread before the others come. The next two
    // then fill the queue exactly: 1 running + 2 queued = 3.
    if (i == 0) {
      ASSERT_TRUE(gate_.WaitForWaiting(1));
    }
  }
  ASSERT_TRUE(Eventually([&] { return server_->Http().PasswordQueued() == 2; }));

  // Every password worker is taken and its queue is full: one more sign-in is told "busy".
  auto busy = client_->Post("/zt_Login.php", protocol::EncodeForm(protocol::LoginForm("alice", "secret1")),
                            "application/x-www-form-urlencoded");
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->status, 503);
  EXPECT_EQ(busy->body, texts::kBusy);
  // Saves do not wait for hashes.
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(Post(protocol::kScriptDataBase, protocol::SaveStatisticsForm("alice", i, 0, 0, alice.session, kKey)),
              "success");
  }
  gate_.Open();
  for (auto& t : signing) t.join();
  for (const auto& reply : replies) EXPECT_TRUE(protocol::ParseSignInReply(reply)) << reply;
  // Saves carry totals that replace the old ones. The last save said 10; adding up 1 to 10 would
  // have given 55.
  EXPECT_EQ(SignIn("alice", "secret1").kills, 10);
}

class ProxyTest : public ServerFixture {
 protected:
  ServerConfig Configure() override {
    ServerConfig config = ServerFixture::Configure();
    config.trusted_proxies = {"127.0.0.1", "10.0.0.2"};
    return config;
  }
  // The reply starts with the address that the server settled on, followed by "|1.2". Without a
  // response the result is an empty string, which matches none of the expected values.
  std::string InitFor(const std::string& forwarded) {
    auto res = client_->Get("/zt_Init.php", httplib::Headers{{"X-Forwarded-For", forwarded}});
    return res ? res->body : std::string();
  }
};

TEST_F(ProxyTest, ForwardedAddressIsBelievedFromATrustedProxyOnly) {
  EXPECT_EQ(InitFor("203.0.113.9"), "203.0.113.9|1.2");
  EXPECT_EQ(InitFor("198.51.100.1, 10.0.0.2"), "198.51.100.1|1.2") << "trusted hops are skipped from the right";
  EXPECT_EQ(InitFor("6.6.6.6, 198.51.100.1"), "198.51.100.1|1.2") << "what the client itself claimed is not taken";
  EXPECT_EQ(InitFor("2001:db8::7"), "2001:db8::7|1.2");
  // A header that holds no address is not passed on: the server falls back to the address of the
  // connection.
  EXPECT_EQ(InitFor("not-an-address"), "127.0.0.1|1.2");
}

// This fixture only shortens the timeouts and names no trusted proxy, so the same header from the
// same machine must have no effect.
TEST_F(SlowClientTest, ForwardedAddressOfAnUntrustedPeerIsIgnored) {
  auto res = client_->Get("/zt_Init.php", httplib::Headers{{"X-Forwarded-For", "203.0.113.9"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "127.0.0.1|1.2");
}

TEST(HttpFormTest, DecodingAndSplitting) {
  // Both %20 and "+" become a space, and %7C becomes "|". A broken escape is kept as it stands:
  // "%zz" has no hex digits and "%4" ends too early.
  EXPECT_EQ(DecodeFormText("a%20b+c%7C%zz%4"), "a b c|%zz%4");
  EXPECT_EQ(DecodeFormText("%C3%A4"), "\xC3\xA4");
  FormFields fields;
  // Fields are split before they are decoded, so %26 ends up as "&" inside a value. Only the first
  // "=" separates ("x=1=2" gives "1=2"), a missing "=" means an empty value, pieces without a name
  // are dropped, and a repeated name is kept in its place.
  AppendFormFields("name=a%26b&empty=&bare&=dropped&&x=1=2&name=again", fields);
  const FormFields expected = {{"name", "a&b"}, {"empty", ""}, {"bare", ""}, {"x", "1=2"}, {"name", "again"}};
  EXPECT_EQ(fields, expected);
}

TEST(HttpFormTest, ClientAddressTable) {
  const std::vector<std::string> trusted = {"10.0.0.1", "10.0.0.2"};
  struct Case {
    std::string peer;
    std::string forwarded;
    std::string address;
  };
  const std::vector<Case> cases = {
      {"10.0.0.1", "", "10.0.0.1"},
      {"10.0.0.1", "1.2.3.4", "1.2.3.4"},
      {"10.0.0.1", " 1.2.3.4 ,10.0.0.2", "1.2.3.4"},
      {"10.0.0.1", "10.0.0.2, 10.0.0.1", "10.0.0.1"},
      {"10.0.0.1", "1.2.3.4, junk", "10.0.0.1"},
      {"9.9.9.9", "1.2.3.4", "9.9.9.9"},
  };
  for (const Case& c : cases) EXPECT_EQ(ClientAddress(c.peer, c.forwarded, trusted), c.address) << c.forwarded;
  EXPECT_EQ(LoggablePath("/zt_Login.php?password=x"), "/zt_Login.php");
  // The space, the line break and the percent sign each become "?". A raw line break would let a
  // request write a second line into the log.
  EXPECT_EQ(LoggablePath("/a b\n%"), "/a?b??");
  EXPECT_EQ(LoggablePath("?x"), "-");
}

}  // namespace
}  // namespace server::testing
