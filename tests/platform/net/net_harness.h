/*
 * Runs the service and its clients on a clock that moves when Step is called, so tests do not wait
 * for real time. A test gets devices from Host, Joiner or Connected, makes calls on their clients,
 * lets time pass with RunFor or RunUntil, and then reads the recorders. Nothing a client is sent
 * shows up in its recorder until a step has dispatched it. A room must be hosted before anyone can
 * join it, and the order of joining decides the actor numbers the tests rely on.
 */
#pragma once
// A small world for the service tests: one service, a few clients, simulated time, and a listener
// per client that writes every callback as one line, so that tests compare what clients saw.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/client.h"
#include "platform/net/service.h"
#include "platform/net/service_core.h"

namespace platform::net::testing {

// Most callbacks leave a line, which gives one order across all kinds of callback, and many also
// store the full data for tests that need a field the line leaves out.
class Recorder : public NetworkCallbacks {
 public:
  explicit Recorder(NetworkClient& client) : client_(client) {}
  std::vector<std::string> lines;
  std::vector<RpcCall> rpcs;
  std::vector<EventData> events;
  std::vector<InstantiateInfo> instantiated;
  std::vector<DestroyInfo> destroyed;
  std::vector<StreamData> streams;
  std::vector<FriendInfo> friends;
  std::vector<PropertiesRefusal> refusals;
  std::vector<OperationRefusal> operationRefusals;
  // Grows with each room list update and is not the current list: a room that is updated twice
  // appears twice.
  std::vector<RoomInfo> roomUpdates;
  DisconnectCause cause = DisconnectCause::None;
  // Shared by the create, join and join-random failures; a later one overwrites an earlier one.
  ErrorCode lastError = ErrorCode::Ok;

  // Lines of room traffic only (what every member must see alike).
  std::vector<std::string> Traffic() const;
  bool Saw(const std::string& line) const;
  // Empties the lines, calls, events and streams but leaves the rest, including both kinds of
  // refusal and the created and destroyed objects. A test that counts those counts from the start
  // of the recorder's life.
  void Clear() {
    lines.clear();
    rpcs.clear();
    events.clear();
    streams.clear();
  }

  void OnConnectedToMaster() override { lines.push_back("connected"); }
  void OnDisconnected(DisconnectCause c) override {
    cause = c;
    lines.push_back(std::string("disconnected ") + ToString(c));
  }
  void OnJoinedLobby() override { lines.push_back("joined lobby"); }
  void OnLeftLobby() override { lines.push_back("left lobby"); }
  void OnRoomListUpdate(const std::vector<RoomInfo>& rooms) override {
    roomUpdates.insert(roomUpdates.end(), rooms.begin(), rooms.end());
    lines.push_back("room list " + std::to_string(rooms.size()));
  }
  void OnCreatedRoom() override { lines.push_back("created room"); }
  void OnCreateRoomFailed(ErrorCode code, const std::string& m) override {
    lastError = code;
    lines.push_back(std::string("create failed ") + ToString(code) + ": " + m);
  }
  // The callback carries no room, so the name is read from the client. This relies on the client
  // having its current room set before it calls its listeners.
  void OnJoinedRoom() override { lines.push_back("joined room " + client_.CurrentRoom().Name()); }
  void OnJoinRoomFailed(ErrorCode code, const std::string& m) override {
    lastError = code;
    lines.push_back(std::string("join failed ") + ToString(code) + ": " + m);
  }
  void OnJoinRandomFailed(ErrorCode code, const std::string& m) override {
    lastError = code;
    lines.push_back(std::string("join random failed ") + ToString(code) + ": " + m);
  }
  void OnLeftRoom() override { lines.push_back("left room"); }
  void OnPlayerEnteredRoom(const Player& p) override { lines.push_back("enter " + std::to_string(p.ActorNumber())); }
  void OnPlayerLeftRoom(const Player& p) override { lines.push_back("leave " + std::to_string(p.ActorNumber())); }
  void OnMasterClientSwitched(const Player& p) override {
    lines.push_back("master " + std::to_string(p.ActorNumber()));
  }
  void OnRoomPropertiesUpdate(const Table& t) override { lines.push_back("room props " + Value(t).ToString()); }
  void OnRoomOptionsUpdate() override { lines.push_back("room options"); }
  void OnPlayerPropertiesUpdate(const Player& p, const Table& t) override {
    lines.push_back("player props " + std::to_string(p.ActorNumber()) + " " + Value(t).ToString());
  }
  void OnPropertiesRefused(const PropertiesRefusal& r) override {
    refusals.push_back(r);
    lines.push_back("props refused " + std::to_string(r.targetActor));
  }
  // The line holds code, sender and content, as in "event 103 from 1 {"playerID": "1"}".
  void OnEvent(const EventData& e) override {
    events.push_back(e);
    lines.push_back("event " + std::to_string(e.code) + " from " + std::to_string(e.senderActor) + " " +
                    e.content.ToString());
  }
  // The line holds view, method, sender and arguments, as in "rpc 1001 PickUpHealth from 2
  // [100f]". Tests compare these texts exactly, so a change of format here breaks them.
  void OnRpc(const RpcCall& c) override {
    rpcs.push_back(c);
    lines.push_back("rpc " + std::to_string(c.viewId) + " " + c.method + " from " + std::to_string(c.senderActor) +
                    " " + Value(c.args).ToString());
  }
  void OnInstantiate(const InstantiateInfo& i) override {
    instantiated.push_back(i);
    lines.push_back("instantiate " + std::to_string(i.viewId) + " " + i.templateName + " owner " +
                    std::to_string(i.ownerActor));
  }
  void OnDestroy(const DestroyInfo& d) override {
    destroyed.push_back(d);
    lines.push_back("destroy " + std::to_string(d.viewId) + " by " + std::to_string(d.byActor));
  }
  void OnSerialize(const StreamData& s) override {
    streams.push_back(s);
    lines.push_back("stream " + std::to_string(s.viewId) + " " + Value(s.values).ToString());
  }
  void OnFriendListUpdate(const std::vector<FriendInfo>& f) override {
    // Replaces the earlier list, unlike the vectors that collect one entry per callback.
    friends = f;
    lines.push_back("friends " + std::to_string(f.size()));
  }
  void OnOperationRefused(const OperationRefusal& r) override {
    operationRefusals.push_back(r);
    lines.push_back("refused " + r.operation + " " + ToString(r.code));
  }

 private:
  NetworkClient& client_;
};

// The client is declared first because the recorder takes a reference to it, and the client in
// turn is given the recorder's address. A Device must therefore stay where it was built, which is
// why NetWorld holds each one by pointer.
struct Device {
  explicit Device(NetworkService& service) : client(service), recorder(client) { client.AddListener(&recorder); }
  NetworkClient client;
  Recorder recorder;
};

class NetWorld {
 public:
  explicit NetWorld(ServiceSettings settings = DefaultSettings()) : service(settings) {}

  // The fixed seed gives each run the same starting point for whatever the service draws from it,
  // and the small latency means that requests need some steps to take effect.
  static ServiceSettings DefaultSettings() {
    ServiceSettings s;
    s.seed = 7;
    s.defaultWeather.latency = 0.02;
    return s;
  }

  // The returned reference stays good when more devices are added, since the vector moves its
  // pointers and not the devices. The fixtures depend on this when they keep a Device* for each
  // player.
  Device& Add() {
    devices.push_back(std::make_unique<Device>(service));
    devices.back()->client.Settings().pingInterval = 0;  // keeps traffic counts exact
    return *devices.back();
  }

  // One frame: the service moves on, then every device takes its messages.
  void Step(double dt = 1.0 / 60.0) {
    // The service must advance before the clients dispatch, so that what it delivers at this time
    // is seen in the same step. Devices dispatch in the order they were added.
    now += dt;
    service.Advance(now);
    for (auto& d : devices) d->client.Dispatch();
  }
  // The small margin absorbs rounding in the summed steps. RunFor(0.2) is 12 steps of 1/60;
  // without the margin a sum just short of 0.2 would add a thirteenth.
  void RunFor(double seconds, double dt = 1.0 / 60.0) {
    const double end = now + seconds;
    while (now < end - 1e-9) Step(dt);
  }
  // The condition is tested before the clock, so one that already holds costs no step and one met
  // by the last step still counts. The limit is simulated time: 5 seconds are about 300 steps. On
  // a timeout it returns false and leaves the judgement to the caller.
  template <typename Condition>
  bool RunUntil(Condition condition, double limit = 5.0) {
    const double end = now + limit;
    while (!condition()) {
      if (now >= end) return false;
      Step();
    }
    return true;
  }

  // Connected (not in the lobby) with the given version and region.
  Device& Connected(const std::string& nickname, const std::string& version = "1.0", const std::string& region = "eu",
                    const std::string& userId = "");
  // A connected device that has created room `name`.
  Device& Host(const std::string& name, RoomOptions options = {});
  // A connected device that has joined room `name`.
  Device& Joiner(const std::string& name, const std::string& nickname);

  // A raw request, as a misbehaving client could send it.
  void SubmitRaw(Device& d, Value message, bool reliable = true);

  // Declared before the devices so that it is destroyed after them; each client is built on this
  // service.
  NetworkService service;
  std::vector<std::unique_ptr<Device>> devices;
  double now = 0;
};

}  // namespace platform::net::testing
