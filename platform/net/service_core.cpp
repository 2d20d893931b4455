/*
 * Simulates a relay between clients: requests travel over lossy, delayed links, act on rooms and
 * lobbies, and lead to answers queued per client. Submit schedules a request on the sender's
 * uplink and queues it by arrival; Advance takes out what is due, Process decodes it, and Handle
 * answers it or passes it to the sender's room. Answers go through Deliver into an inbox, from
 * which PopDue takes them once the clock allows. A link's room pointer, actor number, cluster key
 * and lobby flag must stay in step with the cluster maps.
 */
#include "platform/net/service_core.h"

#include <stdexcept>

#include "platform/net/lobby.h"

namespace platform::net {
namespace {
// The line break keeps the two parts apart: version "1" with region "0eu" and version "10" with
// region "eu" would otherwise share a cluster.
std::string ClusterKey(const std::string& version, const std::string& region) { return version + '\n' + region; }
}  // namespace

ServiceCore::ServiceCore(ServiceSettings settings) : settings_(std::move(settings)) {}

ServiceCore::Link* ServiceCore::Find(ClientId client) {
  auto it = links_.find(client);
  return it == links_.end() ? nullptr : it->second.get();
}

const ServiceCore::Link* ServiceCore::Find(ClientId client) const {
  auto it = links_.find(client);
  return it == links_.end() ? nullptr : it->second.get();
}

SharedBytes ServiceCore::Pack(Value message) const {
  return std::make_shared<const Bytes>(Encode(message, settings_.limits));
}

ClientId ServiceCore::Register() {
  const ClientId id = nextClient_++;
  // Adding the id gives each client of one service its own seed, while the same settings and
  // registration order repeat the same seeds. The unsigned product wraps on overflow.
  const std::uint64_t seed = settings_.seed * 0x9E3779B97F4A7C15ull + id;
  links_.emplace(id, std::make_unique<Link>(id, seed, settings_.defaultWeather));
  return id;
}

void ServiceCore::Unregister(ClientId client) {
  Link* link = Find(client);
  if (!link) return;
  LeaveRoom(*link, false, now_);
  LeaveLobby(*link);
  links_.erase(client);
}

void ServiceCore::SetWeather(ClientId client, const LinkWeather& weather) {
  Link* link = Find(client);
  if (!link) throw std::invalid_argument("SetWeather: no client " + std::to_string(client));
  link->weather = weather;
}

LinkWeather ServiceCore::Weather(ClientId client) const {
  const Link* link = Find(client);
  if (!link) throw std::invalid_argument("Weather: no client " + std::to_string(client));
  return link->weather;
}

TrafficCounters ServiceCore::Traffic(ClientId client) const {
  const Link* link = Find(client);
  return link ? link->traffic : TrafficCounters{};
}

std::vector<std::string> ServiceCore::RoomNames(const std::string& gameVersion, const std::string& region) const {
  std::vector<std::string> names;
  auto it = clusters_.find(ClusterKey(gameVersion, region));
  if (it == clusters_.end()) return names;
  for (const auto& [name, room] : it->second.rooms) names.push_back(name);
  return names;
}

void ServiceCore::DropClient(ClientId client, DisconnectCause cause) {
  Link* link = Find(client);
  if (!link || !link->connected) return;
  // Both leaves come before the inbox is emptied, so anything they might queue for this client is
  // thrown away with the rest.
  LeaveRoom(*link, false, now_);
  LeaveLobby(*link);
  link->connected = false;
  // Requests carry the epoch of their sending, so this voids the ones still under way, even if the
  // client reconnects before they arrive. A request sent at epoch 2 is skipped by Process once the
  // link is at 3.
  ++link->epoch;
  link->inbox.clear();
  link->read = link->delivered;  // what was dropped will never be read
  // The client notices the broken link on its next dispatch; weather no longer applies.
  auto bytes = Pack(MessageWriter(MessageKind::Disconnected).Add(Value::Byte(static_cast<std::uint8_t>(cause))).Build());
  // Put in the inbox directly, since Deliver refuses a link that is not connected. Counting it as
  // delivered keeps that total in step with read.
  link->inbox.push_back(Delivery{now_, MessageKind::Disconnected, bytes});
  ++link->delivered;
  Log(TrafficRecord{now_, client, true, MessageKind::Disconnected, bytes->size(), true, false, 0});
}

void ServiceCore::Submit(ClientId client, MessageKind kind, Bytes bytes, bool reliable) {
  Link* link = Find(client);
  if (!link) return;
  link->traffic.messagesSent++;
  link->traffic.bytesSent += bytes.size();
  // Requests on a broken link go nowhere; only a new connection attempt is carried.
  if (!link->connected && kind != MessageKind::Connect) return;
  // The outcome is drawn now even while submissions are held, so holding changes when a request is
  // logged and numbered, not its arrival or loss.
  const LinkSchedule::Outcome outcome = link->up.Schedule(now_, reliable, link->weather);
  link->traffic.resends += static_cast<std::uint64_t>(outcome.resends);
  const TrafficRecord record{outcome.arrival.value_or(now_), client, false, kind, bytes.size(), reliable,
                             !outcome.arrival.has_value(), outcome.resends};
  if (!outcome.arrival) link->traffic.messagesLost++;
  std::optional<Pending> request;
  // The serial stays 0 until File assigns the real one; the epoch and read count are captured here
  // because they must describe the moment of sending.
  if (outcome.arrival)
    request = Pending{*outcome.arrival, 0, client, link->epoch, now_, link->read, kind, reliable, std::move(bytes)};
  if (holding_)
    link->held.push_back(Link::Held{record, std::move(request)});
  else
    File(record, std::move(request));
}

void ServiceCore::File(const TrafficRecord& record, std::optional<Pending> request) {
  Log(record);
  if (!request) return;
  // Serials are given at filing, so requests with equal arrival times are handled in the order
  // they were filed. A lost request is logged but gets no serial.
  request->serial = nextSerial_++;
  inFlight_.push(std::move(*request));
}

// Files the held requests client by client, those in order first and the remaining links after.
// With order {2, 1}, a request of client 2 goes ahead of one of client 1 that arrives at the same
// time. Unknown ids are skipped, and a repeated one finds nothing left to release.
void ServiceCore::ReleaseSubmissions(const std::vector<ClientId>& order) {
  holding_ = false;
  auto release = [&](Link& link) {
    std::vector<Link::Held> held = std::move(link.held);
    link.held.clear();
    for (Link::Held& h : held) File(h.record, std::move(h.request));
  };
  for (ClientId id : order)
    if (Link* link = Find(id)) release(*link);
  for (auto& [id, link] : links_)
    if (!link->held.empty()) release(*link);
}

// Returns the message's number in the receiver's stream, or 0 when the link is missing or broken
// or the message is lost. PopDue raises read once per message taken, so message 7 has been read
// when read is at least 7. The given time may be earlier than now_.
std::uint64_t ServiceCore::Deliver(ClientId to, MessageKind kind, const SharedBytes& bytes, bool reliable, double time) {
  Link* link = Find(to);
  if (!link || !link->connected) return 0;
  const LinkSchedule::Outcome outcome = link->down.Schedule(time, reliable, link->weather);
  link->traffic.resends += static_cast<std::uint64_t>(outcome.resends);
  Log(TrafficRecord{outcome.arrival.value_or(time), to, true, kind, bytes->size(), reliable,
                    !outcome.arrival.has_value(), outcome.resends});
  if (!outcome.arrival) {
    link->traffic.messagesLost++;
    return 0;
  }
  link->inbox.push_back(Delivery{*outcome.arrival, kind, bytes, reliable});
  return ++link->delivered;
}

bool ServiceCore::PopDue(ClientId client, Delivery& out) {
  Link* link = Find(client);
  if (!link || link->inbox.empty() || link->inbox.front().time > now_) return false;
  out = std::move(link->inbox.front());
  link->inbox.pop_front();
  ++link->read;
  link->traffic.messagesReceived++;
  link->traffic.bytesReceived += out.bytes->size();
  return true;
}

void ServiceCore::SendTo(Link& link, MessageWriter&& writer, double time) {
  Value message = std::move(writer).Build();
  const auto kind = static_cast<MessageKind>(message.AsList().front().AsByte());
  Deliver(link.id, kind, Pack(std::move(message)), true, time);
}

void ServiceCore::Refuse(Link& link, const std::string& operation, ErrorCode code, const std::string& message,
                         double time) {
  SendTo(link,
         std::move(MessageWriter(MessageKind::OperationRefused)
                       .Add(operation)
                       .Add(static_cast<std::int32_t>(code))
                       .Add(message)
                       .Add(0)),
         time);
}

void ServiceCore::Advance(double now) {
  if (now < now_) {
    throw std::invalid_argument("NetworkService::Advance: time " + std::to_string(now) + " is before " +
                                std::to_string(now_));
  }
  // The clock jumps to the end of the step first, but each request is handled at its own arrival
  // time. In Advance(2.0), a request that arrived at 1.2 has its answer scheduled from 1.2, not
  // from 2.0.
  now_ = now;
  while (!inFlight_.empty() && inFlight_.top().arrival <= now) {
    // Only the ordering fields are read by the heap, so moving the payload out first is safe.
    Pending request = std::move(const_cast<Pending&>(inFlight_.top()));
    inFlight_.pop();
    // Rooms whose time ran out before this request must be gone before it is handled. A room empty
    // since 10 with a time to live of 5 can still be joined at 14.9 but not at 15, even if one
    // step covers both.
    ExpireEmptyRooms(request.arrival);
    Process(request);
  }
  ExpireEmptyRooms(now);
  // Runs after the last expiry, so rooms removed in this step are already in its lobby update.
  FlushLobbies(now);
}

void ServiceCore::Process(Pending& request) {
  Link* link = Find(request.client);
  if (!link || link->epoch != request.epoch) return;
  const double time = request.arrival;
  Value message;
  std::string error;
  // Refusals name the kind given to Submit, because the body may not decode at all. Handlers
  // report malformed input by throwing, and the catches below turn that into the same refusal
  // instead of ending the Advance.
  if (!TryDecode(request.bytes, message, &error, settings_.limits)) {
    Refuse(*link, ToString(request.kind), ErrorCode::InvalidRequest, error, time);
    return;
  }
  try {
    MessageReader reader(message);
    Handle(*link, reader, request);
  } catch (const ProtocolError& e) {
    Refuse(*link, ToString(request.kind), ErrorCode::InvalidRequest, e.what(), time);
  } catch (const ValueTypeError& e) {
    Refuse(*link, ToString(request.kind), ErrorCode::InvalidRequest, e.what(), time);
  } catch (const EncodeError& e) {
    Refuse(*link, ToString(request.kind), ErrorCode::InvalidRequest, e.what(), time);
  }
}

void ServiceCore::Handle(Link& link, MessageReader& msg, const Pending& request) {
  const double time = request.arrival;
  const MessageKind kind = msg.Kind();
  if (kind == MessageKind::Connect) {
    HandleConnect(link, msg, time);
    return;
  }
  if (!link.connected) return;
  switch (kind) {
    case MessageKind::Disconnect:
      LeaveRoom(link, false, time);
      LeaveLobby(link);
      // The confirmation must be sent while the link still counts as connected, or Deliver would
      // drop it. Unlike DropClient, this leaves the epoch and inbox alone, so messages already
      // queued can still be read.
      SendTo(link,
             std::move(MessageWriter(MessageKind::Disconnected)
                           .Add(Value::Byte(static_cast<std::uint8_t>(DisconnectCause::ByClientLogic)))),
             time);
      link.connected = false;
      return;
    case MessageKind::Ping: {
      const double clientTime = msg.Double();
      SendTo(link, std::move(MessageWriter(MessageKind::Pong).Add(clientTime).Add(time)), time);
      return;
    }
    case MessageKind::JoinLobby: {
      if (link.room) {
        Refuse(link, "JoinLobby", ErrorCode::InvalidRequest, "cannot join the lobby while in a room", time);
        return;
      }
      Cluster& cluster = clusters_[link.cluster];
      cluster.lobby.insert(link.id);
      link.inLobby = true;
      SendTo(link, MessageWriter(MessageKind::JoinedLobby), time);
      ValueList entries;
      // The newcomer gets a full list, marked true, of the visible rooms; later updates from
      // FlushLobbies are marked false and hold just what changed.
      for (const auto& [name, room] : cluster.rooms) {
        if (room->Options().isVisible) entries.push_back(EncodeRoomInfo(ListingOf(*room)));
      }
      SendTo(link, std::move(MessageWriter(MessageKind::RoomList).Add(true).Add(std::move(entries))), time);
      return;
    }
    case MessageKind::LeaveLobby:
      if (link.inLobby) {
        LeaveLobby(link);
        SendTo(link, MessageWriter(MessageKind::LeftLobby), time);
      }
      return;
    case MessageKind::CreateRoom: HandleCreateRoom(link, msg, time); return;
    case MessageKind::JoinRoom: HandleJoinRoom(link, msg, time); return;
    case MessageKind::JoinRandomRoom: HandleJoinRandom(link, msg, time); return;
    case MessageKind::LeaveRoom: LeaveRoom(link, true, time); return;
    case MessageKind::SetNickname:
      link.nickname = msg.String();
      if (link.room) link.room->SetNickname(link.actor, link.nickname, time);
      return;
    case MessageKind::FindFriends: HandleFindFriends(link, msg, time); return;
    default: break;
  }
  // Everything else happens in a room; requests that arrive after the sender left it are void.
  if (!link.room) return;
  ServiceRoom& room = *link.room;
  const int sender = link.actor;
  // The count is the sender's read position when it sent the request, not now, so it does not
  // claim messages the client took afterwards.
  room.Heard(sender, request.readBySender, time);
  switch (kind) {
    case MessageKind::SetProperties: room.HandleSetProperties(sender, msg, time); break;
    case MessageKind::SetRoomOptions: room.HandleSetRoomOptions(sender, msg, time); break;
    case MessageKind::Rpc: room.HandleRpc(sender, msg, request.sentTime, time); break;
    case MessageKind::RemoveRpcs: room.HandleRemoveRpcs(sender, msg, time); break;
    case MessageKind::RaiseEvent: room.HandleRaiseEvent(sender, msg, request.reliable, request.sentTime, time); break;
    case MessageKind::Instantiate: room.HandleInstantiate(sender, msg, request.sentTime, time); break;
    case MessageKind::Destroy: room.HandleDestroy(sender, msg, time); break;
    case MessageKind::Stream: room.HandleStream(sender, msg, request.bytes, request.sentTime, time); break;
    default: throw ProtocolError(std::string("a client cannot send ") + ToString(kind));
  }
}

void ServiceCore::HandleConnect(Link& link, MessageReader& msg, double time) {
  if (link.connected) {
    Refuse(link, "Connect", ErrorCode::InvalidRequest, "already connected", time);
    return;
  }
  const std::string version = msg.String();
  const std::string region = msg.String();
  link.nickname = msg.String();
  link.userId = msg.String();
  // A client that gives no id gets one from its link number: client 7 becomes "user-7".
  if (link.userId.empty()) link.userId = "user-" + std::to_string(link.id);
  link.cluster = ClusterKey(version, region);
  link.connected = true;
  SendTo(link, std::move(MessageWriter(MessageKind::ConnectedToMaster).Add(link.userId).Add(time)), time);
}

void ServiceCore::HandleCreateRoom(Link& link, MessageReader& msg, double time) {
  // The fields are read in message order before any test, so a malformed request throws before a
  // room exists.
  std::string name = msg.String();
  RoomOptions options;
  options.maxPlayers = msg.Int();
  options.isOpen = msg.Bool();
  options.isVisible = msg.Bool();
  options.customProperties = msg.TableField();
  const StringArray& lobbyKeys = msg.Strings();
  options.lobbyProperties.assign(lobbyKeys.begin(), lobbyKeys.end());
  options.emptyRoomTtl = msg.Double();
  options.cleanupCacheOnLeave = msg.Bool();
  options.publishUserId = msg.Bool();
  link.nickname = msg.String();
  Table playerProperties = msg.TableField();
  // A null at creation would mean "remove this key" from a table that has nothing yet.
  Table initial;
  for (const auto& [key, value] : options.customProperties) {
    if (!value.IsNull()) initial.Set(key, value);
  }
  options.customProperties = std::move(initial);

  auto fail = [&](ErrorCode code, const std::string& message) {
    SendTo(link,
           std::move(MessageWriter(MessageKind::CreateRoomFailed).Add(static_cast<std::int32_t>(code)).Add(message)),
           time);
  };
  if (link.room) return fail(ErrorCode::InvalidRequest, "already in room '" + link.room->Name() + "'");
  if (options.maxPlayers < 0) return fail(ErrorCode::InvalidRequest, "maximum players must not be negative");
  if (options.emptyRoomTtl < 0) return fail(ErrorCode::InvalidRequest, "an empty room's time to live must not be negative");
  // With a cap of 8, a request for 10 is refused, 4 stays 4, and 0 becomes 8.
  if (const int cap = settings_.maxPlayersPerRoom; cap > 0) {
    if (options.maxPlayers > cap) {
      return fail(ErrorCode::InvalidRequest, "this service holds at most " + std::to_string(cap) + " players in a room");
    }
    if (options.maxPlayers == 0) options.maxPlayers = cap;
  }
  if (settings_.maxRooms > 0) {
    // The limit spans clusters: with a limit of 2 and one room in each of two regions, a third is
    // refused.
    std::size_t open = 0;
    for (const auto& [id, c] : clusters_) open += c.rooms.size();
    if (open >= static_cast<std::size_t>(settings_.maxRooms)) {
      return fail(ErrorCode::NotAllowed, "this service holds its most rooms (" + std::to_string(settings_.maxRooms) + ")");
    }
  }
  Cluster& cluster = clusters_[link.cluster];
  if (name.empty()) {
    // One counter supplies both generated names and creation serials. If it stands at 5 and
    // "room-5" is free, the room takes that name and serial 6; if the name is taken, the loop
    // tries "room-6".
    do name = "room-" + std::to_string(nextRoomSerial_++);
    while (cluster.rooms.count(name));
  } else if (cluster.rooms.count(name)) {
    return fail(ErrorCode::RoomNameTaken, "a room named '" + name + "' already exists");
  }
  auto room = std::make_unique<ServiceRoom>(*this, name, std::move(options), nextRoomSerial_++);
  ServiceRoom& ref = *room;
  // The room is in the map before anyone enters, because RoomListingChanged can only find rooms
  // there. The reference stays valid, since moving the unique_ptr does not move the room.
  cluster.rooms.emplace(name, std::move(room));
  EnterRoom(link, ref, true, std::move(playerProperties), time);
}

void ServiceCore::HandleJoinRoom(Link& link, MessageReader& msg, double time) {
  const std::string name = msg.String();
  link.nickname = msg.String();
  Table playerProperties = msg.TableField();
  auto fail = [&](ErrorCode code, const std::string& message) {
    SendTo(link,
           std::move(MessageWriter(MessageKind::JoinRoomFailed).Add(static_cast<std::int32_t>(code)).Add(message)),
           time);
  };
  if (link.room) return fail(ErrorCode::InvalidRequest, "already in room '" + link.room->Name() + "'");
  Cluster& cluster = clusters_[link.cluster];
  auto it = cluster.rooms.find(name);
  if (it == cluster.rooms.end()) return fail(ErrorCode::RoomNotFound, "no room named '" + name + "'");
  ServiceRoom& room = *it->second;
  if (!room.Options().isOpen) return fail(ErrorCode::RoomClosed, "room '" + name + "' is closed");
  if (room.IsFull()) {
    return fail(ErrorCode::RoomFull, "room '" + name + "' is full (" + std::to_string(room.PlayerCount()) + " of " +
                                         std::to_string(room.Options().maxPlayers) + " players)");
  }
  EnterRoom(link, room, false, std::move(playerProperties), time);
}

void ServiceCore::HandleJoinRandom(Link& link, MessageReader& msg, double time) {
  const Table& expected = msg.TableField();
  const int expectedMaxPlayers = msg.Int();
  link.nickname = msg.String();
  Table playerProperties = msg.TableField();
  auto fail = [&](ErrorCode code, const std::string& message) {
    SendTo(link,
           std::move(MessageWriter(MessageKind::JoinRandomFailed).Add(static_cast<std::int32_t>(code)).Add(message)),
           time);
  };
  if (link.room) return fail(ErrorCode::InvalidRequest, "already in room '" + link.room->Name() + "'");
  Cluster& cluster = clusters_[link.cluster];
  // The oldest room that fits, so that rooms fill up one after the other.
  ServiceRoom* best = nullptr;
  // The lowest creation serial wins, whatever order the map is walked in: with fitting rooms of
  // serials 7 and 5, the client enters 5. Serials are not reused, so there are no ties.
  for (const auto& [name, room] : cluster.rooms) {
    if (AcceptsRandomJoin(*room, expected, expectedMaxPlayers) &&
        (!best || room->CreationSerial() < best->CreationSerial())) {
      best = room.get();
    }
  }
  if (!best) return fail(ErrorCode::NoMatchingRoom, "no open room matches the filter " + Value(expected).ToString());
  EnterRoom(link, *best, false, std::move(playerProperties), time);
}

void ServiceCore::HandleFindFriends(Link& link, MessageReader& msg, double time) {
  const StringArray& userIds = msg.Strings();
  ValueList statuses;
  // Gives one status per requested id, in the order asked; an id not connected in the same cluster
  // yields false and an empty room name.
  for (const std::string& userId : userIds) {
    const Link* found = nullptr;
    for (const auto& [id, other] : links_) {
      if (other->connected && other->cluster == link.cluster && other->userId == userId) {
        found = other.get();
        break;
      }
    }
    const std::string roomName = found && found->room ? found->room->Name() : std::string();
    statuses.push_back(Value(ValueList{userId, found != nullptr, roomName}));
  }
  SendTo(link, std::move(MessageWriter(MessageKind::FriendList).Add(std::move(statuses))), time);
}

void ServiceCore::EnterRoom(Link& link, ServiceRoom& room, bool created, Table properties, double time) {
  LeaveLobby(link);
  // The caller must have checked that the link is in no room, as the old pointer is overwritten.
  // The actor number is known only once Join returns.
  link.room = &room;
  link.actor = room.Join(JoinRequest{link.id, link.nickname, link.userId, std::move(properties)}, created, time);
}

void ServiceCore::LeaveRoom(Link& link, bool notify, double time) {
  if (!link.room) return;
  ServiceRoom& room = *link.room;
  const int actor = link.actor;
  // The link is cleared before the room is told, so it does not point at a room that may be freed
  // below. The room must not be touched after RemoveRoom.
  link.room = nullptr;
  link.actor = 0;
  room.Leave(actor, notify, time);
  if (room.IsEmpty() && room.Options().emptyRoomTtl <= 0) RemoveRoom(clusters_[link.cluster], room.Name());
}

void ServiceCore::LeaveLobby(Link& link) {
  if (!link.inLobby) return;
  link.inLobby = false;
  auto it = clusters_.find(link.cluster);
  if (it != clusters_.end()) it->second.lobby.erase(link.id);
}

void ServiceCore::RemoveRoom(Cluster& cluster, const std::string& name) {
  const std::string removed = name;  // `name` may live in the room about to be freed
  cluster.rooms.erase(removed);
  // Recorded so that the next FlushLobbies reports the name as removed, or with a normal listing
  // if a new room has taken it by then.
  cluster.changed.insert(removed);
}

void ServiceCore::ExpireEmptyRooms(double upTo) {
  for (auto& [key, cluster] : clusters_) {
    // Names are collected first because RemoveRoom erases from the map this loop walks.
    std::vector<std::string> expired;
    for (const auto& [name, room] : cluster.rooms) {
      if (room->IsEmpty() && room->EmptySince() + room->Options().emptyRoomTtl <= upTo) expired.push_back(name);
    }
    for (const auto& name : expired) RemoveRoom(cluster, name);
  }
}

void ServiceCore::RoomListingChanged(const ServiceRoom& room) {
  for (auto& [key, cluster] : clusters_) {
    auto it = cluster.rooms.find(room.Name());
    // Room names are unique only within a cluster, so the address has to match as well.
    if (it != cluster.rooms.end() && it->second.get() == &room) {
      cluster.changed.insert(room.Name());
      return;
    }
  }
}

void ServiceCore::FlushLobbies(double time) {
  for (auto& [key, cluster] : clusters_) {
    if (cluster.changed.empty()) continue;
    // With nobody in the lobby the changes are simply dropped, since a later arrival gets the full
    // list from JoinLobby.
    if (!cluster.lobby.empty()) {
      ValueList entries;
      for (const auto& name : cluster.changed) {
        auto it = cluster.rooms.find(name);
        entries.push_back(EncodeRoomInfo(it == cluster.rooms.end() ? RemovedListing(name) : ListingOf(*it->second)));
      }
      SharedBytes bytes = Pack(MessageWriter(MessageKind::RoomList).Add(false).Add(std::move(entries)).Build());
      for (ClientId id : cluster.lobby) Deliver(id, MessageKind::RoomList, bytes, true, time);
    }
    cluster.changed.clear();
  }
}

}  // namespace platform::net
