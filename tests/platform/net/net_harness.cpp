/*
 * Brings clients into the state a test starts from and filters what they recorded. Host and Joiner
 * both build on Connected, and each stage runs simulated time until the client itself reports the
 * new state, so the returned device is ready for use. SubmitRaw takes another path and hands an
 * encoded message directly to the service core.
 */
#include "net_harness.h"

namespace platform::net::testing {

// Keeps the recorded order and drops lines that concern one client alone, such as "joined room r"
// or "props refused 0". A prefix must match at position 0, so text inside a payload cannot make a
// line count.
std::vector<std::string> Recorder::Traffic() const {
  std::vector<std::string> out;
  for (const auto& line : lines) {
    for (const char* prefix : {"rpc ", "event ", "instantiate ", "destroy ", "room props ", "player props ", "enter ",
                               "leave ", "master "}) {
      if (line.rfind(prefix, 0) == 0) {
        out.push_back(line);
        break;
      }
    }
  }
  return out;
}

bool Recorder::Saw(const std::string& line) const {
  for (const auto& l : lines) {
    if (l == line) return true;
  }
  return false;
}

Device& NetWorld::Connected(const std::string& nickname, const std::string& version, const std::string& region,
                            const std::string& userId) {
  Device& d = Add();
  // The helpers use EXPECT and not ASSERT because ASSERT can return only from a void function, and
  // these return a Device.
  EXPECT_TRUE(d.client.Connect(ConnectSettings{version, region, nickname, userId})) << d.client.LastError();
  EXPECT_TRUE(RunUntil([&] { return d.client.State() == ClientState::ConnectedToMaster; }));
  return d;
}

Device& NetWorld::Host(const std::string& name, RoomOptions options) {
  Device& d = Connected("host-" + name);
  EXPECT_TRUE(d.client.CreateRoom(name, options)) << d.client.LastError();
  EXPECT_TRUE(RunUntil([&] { return d.client.InRoom(); })) << name;
  return d;
}

Device& NetWorld::Joiner(const std::string& name, const std::string& nickname) {
  Device& d = Connected(nickname);
  EXPECT_TRUE(d.client.JoinRoom(name)) << d.client.LastError();
  EXPECT_TRUE(RunUntil([&] { return d.client.InRoom(); })) << nickname << " joining " << name;
  return d;
}

void NetWorld::SubmitRaw(Device& d, Value message, bool reliable) {
  // The kind is read back from the first element of the message, so the two cannot disagree. The
  // message must be a list that starts with a byte.
  const auto kind = static_cast<MessageKind>(message.AsList().front().AsByte());
  // The request goes in under the device's own client id but never passes through NetworkClient,
  // whose checks would stop some of these requests before they were sent.
  service.Core().Submit(d.client.Id(), kind, Encode(message), reliable);
}

}  // namespace platform::net::testing
