// A real relay on a loopback port with clients on sockets of their own: the service's promises hold
// over UDP as they do in memory, a client whose process dies hands the room on, and a hostile
// client is cut off without disturbing the others.
#include <enet/enet.h>

#include "platform/net/enet_init.h"
#include "platform/net/socket_frame.h"
#include "relay_process.h"

namespace relay::testing {
namespace {

using namespace platform::net;

// A limit of 0 asks for none, in which case the relay's own limit applies.
RoomOptions Room(int maxPlayers = 8) {
  RoomOptions options;
  options.maxPlayers = maxPlayers;
  return options;
}

// Checks that two clients sending at once record the same sequence, and that a call sent to
// AllBuffered reaches a client that joins afterwards.
TEST(RelaySockets, OneOrderStampedSendersAndTheNewcomerReplay) {
  RelayProcess relay;
  ASSERT_GT(relay.Port(), 0) << relay.Log();
  SocketClient host(relay.Port()), a(relay.Port());
  ASSERT_TRUE(ConnectAndJoin(host, "host", "r", true, Room()));
  ASSERT_TRUE(ConnectAndJoin(a, "a", "r", false));
  const std::vector<SocketClient*> both = {&host, &a};
  // ConnectAndJoin only pumped `a`, so the host may not have heard of the second player yet.
  ASSERT_TRUE(PumpUntil(both, [&] { return host.client.PlayerList().size() == 2; }));

  host.client.Rpc(1, "Hello", RpcTarget::AllBuffered, {Value(7)});
  ASSERT_TRUE(PumpUntil(both, [&] { return !a.recorder.rpcs.empty() && !host.recorder.rpcs.empty(); }));
  // Drops the "Hello" call from both records, so that the count of 60 below covers the rounds
  // alone.
  host.recorder.Clear();
  a.recorder.Clear();
  // Each round sends three messages to everyone, so 20 rounds give 60 entries in each record. How
  // the two senders interleave is up to timing, which is why the records are compared with each
  // other and not with a fixed list.
  for (int round = 0; round < 20; ++round) {
    host.client.Rpc(1, "Tick", RpcTarget::All, {Value(round)});
    a.client.RaiseEvent(105, Value(Table{{"line", round}}), RaiseEventOptions{ReceiverGroup::All, {}, {}, true});
    a.client.Rpc(1, "Tock", RpcTarget::All, {Value(round)});
  }
  ASSERT_TRUE(PumpUntil(both, [&] { return host.recorder.Traffic().size() >= 60 && a.recorder.Traffic().size() >= 60; }));
  EXPECT_EQ(host.recorder.Traffic(), a.recorder.Traffic()) << "one order for everyone, the senders included";
  for (const RpcCall& call : a.recorder.rpcs) {
    // The host created the room and is actor 1; `a` joined second and is actor 2. Only the host
    // sends "Tick".
    EXPECT_EQ(call.senderActor, call.method == "Tick" ? 1 : 2) << "the relay stamps who sent it";
  }

  // A newcomer gets the buffered call before anything live.
  SocketClient late(relay.Port());
  ASSERT_TRUE(ConnectAndJoin(late, "late", "r", false));
  ASSERT_TRUE(PumpUntil({&host, &a, &late}, [&] { return !late.recorder.rpcs.empty(); }));
  EXPECT_EQ(late.recorder.rpcs.front().method, "Hello");
  EXPECT_EQ(late.recorder.rpcs.front().senderActor, 1);
}

TEST(RelaySockets, CompareAndSetAcceptsOneOfTwo) {
  RelayProcess relay;
  SocketClient host(relay.Port()), a(relay.Port());
  ASSERT_TRUE(ConnectAndJoin(host, "host", "r", true, Room()));
  ASSERT_TRUE(ConnectAndJoin(a, "a", "r", false));
  const std::vector<SocketClient*> both = {&host, &a};
  host.client.SetRoomProperties(Table{{"rRes", Value(0)}});
  // Both clients are about to name 0 as the expected value, so the property has to be set before
  // they race.
  ASSERT_TRUE(PumpUntil(both, [&] { return !a.client.CurrentRoom().CustomProperties().Get("rRes").IsNull(); }));
  // The second table holds the values the sender expects to find. Whichever request the relay
  // handles first turns 0 into 1 or 2; the other then expects a 0 that is gone and is refused.
  host.client.SetRoomProperties(Table{{"rRes", Value(1)}}, Table{{"rRes", Value(0)}});
  a.client.SetRoomProperties(Table{{"rRes", Value(2)}}, Table{{"rRes", Value(0)}});
  ASSERT_TRUE(PumpUntil(both, [&] { return host.recorder.refusals.size() + a.recorder.refusals.size() == 1; }));
  // A refusal can arrive before the accepted change has reached both clients, so they get a little
  // longer before their values are compared.
  PumpFor(both, 0.2);
  const Value agreed = host.client.CurrentRoom().CustomProperties().Get("rRes");
  EXPECT_EQ(agreed, a.client.CurrentRoom().CustomProperties().Get("rRes"));
  EXPECT_TRUE(agreed == Value(1) || agreed == Value(2));
}

// The room's creator lives in a forked process, so that killing it ends its connection without a
// leave message. The pipe tells the parent when the room exists.
TEST(RelaySockets, TheMastersProcessKilledHandsTheRoomOn) {
  RelayProcess relay;
  ASSERT_GT(relay.Port(), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t master = fork();
  if (master == 0) {
    // The master's own process: it creates the room, says so, and waits to be killed.
    close(ready[0]);
    SocketClient host(relay.Port());
    const bool ok = ConnectAndJoin(host, "host", "r", true, Room());
    const char byte = ok ? 1 : 0;
    // Leaving through _exit skips destructors. An ordinary return would run the child's copy of
    // the RelayProcess destructor and stop the relay the parent is still using.
    if (write(ready[1], &byte, 1) != 1) _exit(2);
    while (true) {
      host.client.Dispatch();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // With the parent's write end closed, the read below returns 0 instead of blocking if the child
  // dies before reporting.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  ASSERT_EQ(byte, 1);
  SocketClient a(relay.Port());
  ASSERT_TRUE(ConnectAndJoin(a, "a", "r", false));
  EXPECT_FALSE(a.client.IsMasterClient());
  // SIGKILL cannot be handled, so the child gets no chance to say goodbye and the relay has to
  // notice the silence by itself. Its time-out is set to 600 ms, well inside the 5 seconds allowed
  // below.
  kill(master, SIGKILL);
  int status = 0;
  waitpid(master, &status, 0);
  // The relay hears nothing more from it and lets it go after its time-out.
  ASSERT_TRUE(PumpUntil({&a}, [&] { return a.client.IsMasterClient(); }, 5.0)) << relay.Log();
  // Actor 1 is the killed host, and actor 2 is `a`, the one player left to take over.
  EXPECT_TRUE(a.recorder.Saw("leave 1"));
  EXPECT_TRUE(a.recorder.Saw("master 2"));
}

TEST(RelaySockets, RoomAndPlayerLimitsAreTheRelays) {
  // One room of two players is all this relay grants, so the host and `a` use up both limits and
  // `b` runs into each in turn.
  RelayProcess relay({"--max-rooms", "1", "--max-players-per-room", "2"});
  SocketClient host(relay.Port()), a(relay.Port()), b(relay.Port());
  ASSERT_TRUE(ConnectAndJoin(host, "host", "r", true, Room(0)));
  EXPECT_EQ(host.client.CurrentRoom().MaxPlayers(), 2) << "no limit asked: the relay's";
  ASSERT_TRUE(ConnectAndJoin(a, "a", "r", false));
  EXPECT_FALSE(ConnectAndJoin(b, "b", "r", false));
  EXPECT_EQ(b.recorder.lastError, ErrorCode::RoomFull);
  // The wait below ends on any error, so the RoomFull left from the failed join would satisfy it
  // at once and hide the answer to CreateRoom.
  b.recorder.lastError = ErrorCode::Ok;
  // A true result only means the request went out. The relay's refusal comes back later, as an
  // error on the recorder.
  ASSERT_TRUE(b.client.CreateRoom("second", Room(2)));
  ASSERT_TRUE(PumpUntil({&host, &a, &b}, [&] { return b.recorder.lastError != ErrorCode::Ok; }));
  EXPECT_EQ(b.recorder.lastError, ErrorCode::NotAllowed);
}

// A client that speaks the relay's wire by hand, as an attacker's would.
class RawClient {
 public:
  explicit RawClient(int port) {
    EnsureEnet();
    // A null address makes a host that accepts no incoming connections; it has room for one peer,
    // and the zeros leave bandwidth unlimited.
    host_ = enet_host_create(nullptr, 1, kSocketChannels, 0, 0);
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = static_cast<enet_uint16>(port);
    // This only begins the handshake, with the wire version as the connect data. The loop below
    // services the host until the connection is confirmed or 5 seconds have passed, and a test
    // reads the outcome from Connected().
    peer_ = enet_host_connect(host_, &address, kSocketChannels, kSocketWireVersion);
    ENetEvent event;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!connected_ && std::chrono::steady_clock::now() < end) {
      if (enet_host_service(host_, &event, 10) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
    }
  }
  ~RawClient() { enet_host_destroy(host_); }
  bool Connected() const { return connected_; }
  void Send(const Bytes& datagram, bool reliable = true) {
    enet_peer_send(peer_, reliable ? kReliableChannel : kUnreliableChannel,
                   enet_packet_create(datagram.data(), datagram.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0));
    // ENet queues a packet until the host is serviced or flushed, so without this the datagram
    // would wait for the next call to Cut.
    enet_host_flush(host_);
  }
  // True once the relay has closed this client's connection.
  bool Cut(double seconds) {
    ENetEvent event;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (enet_host_service(host_, &event, 10) <= 0) continue;
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) return true;
      // ENet hands a received packet over to the caller, who has to free it.
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    }
    return false;
  }

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool connected_ = false;
};

TEST(RelaySockets, HostileClientsAreCutOffAndTheRoomPlaysOn) {
  // The limit of 100 messages a second is set low so that a burst of 400 clearly exceeds it.
  RelayProcess relay({"--rate", "100"});
  SocketClient host(relay.Port()), a(relay.Port());
  ASSERT_TRUE(ConnectAndJoin(host, "host", "r", true, Room()));
  ASSERT_TRUE(ConnectAndJoin(a, "a", "r", false));
  const std::vector<SocketClient*> both = {&host, &a};

  // A ping is well formed and allowed, so in the flood case the number of messages is the only
  // thing the relay can object to.
  const Bytes ping = FrameMessage(MessageKind::Ping, Encode(MessageWriter(MessageKind::Ping).Add(0.0).Build()));
  struct Attack {
    const char* what;
    std::vector<Bytes> datagrams;
    // A fragment expected in the relay's log. It shows that the connection was closed for the
    // intended reason and not for some other one.
    const char* logged;
  };
  // The garbage starts with a real message kind, so the fault lies in the bytes after it. The
  // oversized message is 1 << 21, or 2,097,152, bytes long. The forged notice is correctly encoded
  // but of a kind that clients may not send.
  const std::vector<Attack> attacks = {
      {"garbage", {Bytes{static_cast<std::uint8_t>(MessageKind::Rpc), 0xFF, 0xFE, 0xFD}}, "sent garbage"},
      {"oversized", {Bytes(1u << 21, static_cast<std::uint8_t>(MessageKind::Rpc))}, "sent a message of"},
      {"a forged notice",
       {FrameMessage(MessageKind::RpcCalled, Encode(MessageWriter(MessageKind::RpcCalled).Add(1).Add("Kick").Build()))},
       "only the service sends"},
      {"a flood", std::vector<Bytes>(400, ping), "messages a second"},
  };
  for (const Attack& attack : attacks) {
    // Each case needs a connection of its own, because the previous one has been closed by the
    // relay.
    RawClient raw(relay.Port());
    ASSERT_TRUE(raw.Connected()) << attack.what;
    for (const Bytes& d : attack.datagrams) raw.Send(d);
    EXPECT_TRUE(raw.Cut(3.0)) << attack.what << " was not cut off";
    EXPECT_NE(relay.Log().find(attack.logged), std::string::npos) << attack.what << ": " << relay.Log();
    // The room's own traffic still flows.
    a.recorder.Clear();
    // The host sends and `a` must receive, which proves that both are still connected and in the
    // room after the cut.
    host.client.Rpc(1, "StillHere", RpcTarget::All, {Value(1)});
    EXPECT_TRUE(PumpUntil(both, [&] { return !a.recorder.rpcs.empty(); })) << attack.what;
  }
  // A player cannot act for another, whatever its client is made to send: destroying the host's
  // object is refused by the relay, which knows who sent it.
  const int view = host.client.Instantiate("Crate", glm::vec3(0), glm::quat(1, 0, 0, 0));
  ASSERT_GT(view, 0);
  ASSERT_TRUE(PumpUntil(both, [&] { return !a.recorder.instantiated.empty(); }));
  // The raw route skips the client's own checks, so the refusal awaited next has to come from the
  // relay.
  a.tap->SubmitRaw(MessageWriter(MessageKind::Destroy).Add(view).Build());
  EXPECT_TRUE(PumpUntil(both, [&] { return !a.recorder.operationRefusals.empty(); }));
  // Leaves time for a stray destroy notice to arrive; without it the two checks below could pass
  // merely by being early.
  PumpFor(both, 0.2);
  EXPECT_TRUE(host.recorder.destroyed.empty());
  EXPECT_TRUE(a.recorder.destroyed.empty());
}

}  // namespace
}  // namespace relay::testing
