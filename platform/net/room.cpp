/*
 * Keeps the state of one room (members, properties, live objects, used view ids, a replay cache)
 * and turns members' requests into messages for the others. A handler reads its fields from the
 * MessageReader, refuses or throws on a bad request, changes the state, then encodes the result
 * and hands it to the host for delivery. Calls, events and creations meant for later players also
 * go into cache_, which Join replays to a newcomer. Destroying an object starts a wait:
 * DestroyObject records who has yet to read of it, and Heard and Leave shorten that list until
 * ReleaseReadTombstones frees the id. Heard therefore has to see a request before its handler
 * does.
 */
#include "platform/net/room.h"

#include <algorithm>

namespace platform::net {

// A new room has no members and no master; its creator comes in through a separate Join.
// EmptySince stays 0 until a Leave empties the room.
ServiceRoom::ServiceRoom(RoomHost& host, std::string name, RoomOptions options, std::uint64_t creationSerial)
    : host_(host), name_(std::move(name)), options_(std::move(options)), creationSerial_(creationSerial) {}

// The bytes are encoded once and shared, unchangeable, by all receivers and by the cache entry, so
// a replay to a newcomer is identical to what the members got.
SharedBytes ServiceRoom::Pack(Value message) const {
  return std::make_shared<const Bytes>(Encode(message, host_.Limits()));
}

void ServiceRoom::Send(const Member& to, MessageKind kind, const SharedBytes& bytes, bool reliable, double time) {
  host_.Deliver(to.client, kind, bytes, reliable, time);
}

// Actor numbers start at 1, so the default `except` of 0 leaves no one out.
void ServiceRoom::Broadcast(MessageKind kind, const SharedBytes& bytes, bool reliable, double time, int except) {
  for (const auto& [actor, member] : members_) {
    if (actor != except) Send(member, kind, bytes, reliable, time);
  }
}

// Tells one member that its request was not carried out; if that member is no longer in the room,
// nothing is sent. viewId is 0 when the request concerned no view.
void ServiceRoom::Refuse(int actor, const std::string& operation, ErrorCode code, const std::string& message,
                         double time, int viewId) {
  auto it = members_.find(actor);
  if (it == members_.end()) return;
  Send(it->second, MessageKind::OperationRefused,
       Pack(MessageWriter(MessageKind::OperationRefused)
                .Add(operation)
                .Add(static_cast<std::int32_t>(code))
                .Add(message)
                .Add(viewId)
                .Build()),
       true, time);
}

// Returns 0 for an actor who is not in the room.
ClientId ServiceRoom::ClientOf(int actor) const {
  auto it = members_.find(actor);
  return it == members_.end() ? 0 : it->second.client;
}

// An id without a live object still has an owner, the actor whose block it lies in. A scene object
// is stored with owner 0, which means the room itself.
int ServiceRoom::OwnerOf(int viewId) const {
  auto it = objects_.find(viewId);
  return it != objects_.end() ? it->second.owner : ActorOfViewBlock(viewId);
}

// The result is worked out on each call, so control moves without any stored change: if actor 3
// owns a view and leaves while its objects are kept, the current master controls it from then on.
// Scene objects, with owner 0, are the master's too.
int ServiceRoom::ControllerOf(int viewId) const {
  const int owner = OwnerOf(viewId);
  return (owner != 0 && HasMember(owner)) ? owner : masterActor_;
}

// The user id is blanked for other players unless the room publishes it; a player sees its own in
// either case.
Value ServiceRoom::PlayerEntry(const Member& m, bool forSelf) const {
  return Value(ValueList{m.actor, m.nickname, (options_.publishUserId || forSelf) ? m.userId : std::string(),
                         m.properties});
}

// The order of sends matters: the newcomer first gets JoinedRoom, then the cache, and only then do
// the others hear of it.
int ServiceRoom::Join(const JoinRequest& request, bool created, double time) {
  // Numbers are not reused: if actors 1 and 2 are in and 2 leaves, the next player is 3. Objects,
  // view ids and cache entries of someone who left can thus not be taken for a newcomer's.
  const int actor = nextActor_++;
  Member& self = members_[actor];
  self = Member{request.client, actor, request.nickname, request.userId, {}};
  // A null value means an absent key, as in HandleSetProperties, so it is not stored.
  for (const auto& [key, value] : request.properties) {
    if (!value.IsNull()) self.properties.Set(key, value);
  }
  // The first player in becomes master, as does the first to enter after the room was empty.
  if (masterActor_ == 0 || !HasMember(masterActor_)) masterActor_ = actor;

  // The newcomer is already in members_, so the list includes its own entry, the one made with
  // forSelf.
  ValueList players;
  for (const auto& [a, m] : members_) players.push_back(PlayerEntry(m, a == actor));
  StringArray lobbyKeys(options_.lobbyProperties.begin(), options_.lobbyProperties.end());
  Send(self, MessageKind::JoinedRoom,
       Pack(MessageWriter(MessageKind::JoinedRoom)
                .Add(created)
                .Add(name_)
                .Add(actor)
                .Add(masterActor_)
                .Add(options_.maxPlayers)
                .Add(options_.isOpen)
                .Add(options_.isVisible)
                .Add(options_.customProperties)
                .Add(std::move(lobbyKeys))
                .Add(options_.emptyRoomTtl)
                .Add(options_.cleanupCacheOnLeave)
                .Add(options_.publishUserId)
                .Add(std::move(players))
                .Build()),
       true, time);
  // The stored bytes go out as they were encoded, with the original sender, sent time and master
  // flag. othersOnly needs no check here, since a newcomer's fresh actor number cannot be the
  // sender's. Replay is reliable even for an event first raised unreliably.
  for (const CacheEntry& entry : cache_) {
    const MessageKind kind = entry.kind == CacheKind::Instantiate ? MessageKind::Instantiated
                             : entry.kind == CacheKind::Rpc      ? MessageKind::RpcCalled
                                                                 : MessageKind::EventRaised;
    Send(self, kind, entry.message, true, time);
  }
  for (const auto& [a, m] : members_) {
    if (a == actor) continue;
    Send(m, MessageKind::PlayerEntered,
         Pack(MessageWriter(MessageKind::PlayerEntered).Add(PlayerEntry(self, false)).Build()), true, time);
  }
  host_.RoomListingChanged(*this);
  return actor;
}

// Does nothing for an actor who is not a member. LeftRoom has to be sent before the erase, which
// destroys the Member it is addressed to; everything after the erase reaches only those who stay.
void ServiceRoom::Leave(int actor, bool notifyLeaver, double time) {
  auto it = members_.find(actor);
  if (it == members_.end()) return;
  if (notifyLeaver) {
    Send(it->second, MessageKind::LeftRoom, Pack(MessageWriter(MessageKind::LeftRoom).Build()), true, time);
  }
  members_.erase(it);

  if (options_.cleanupCacheOnLeave) {
    // The ids are gathered first because DestroyObject erases from objects_, which would
    // invalidate the iterator of a loop over it. Scene objects have owner 0 and so outlive their
    // creator.
    std::vector<int> owned;
    for (const auto& [viewId, object] : objects_) {
      if (object.owner == actor) owned.push_back(viewId);
    }
    // Actor 0 as the destroyer marks a destruction that no member asked for.
    for (int viewId : owned) DestroyObject(viewId, 0, time);
    // Buffered calls on the leaver's objects went with those objects; its calls on other views
    // stay in the cache. Events marked global stay as well.
    std::erase_if(cache_, [actor](const CacheEntry& e) {
      return e.kind == CacheKind::Event && e.sender == actor && !e.global;
    });
  }
  // Someone who left will send no more requests, so waiting for it would keep these ids used
  // forever. Its entries go, and tombstones that waited for it alone are released at once.
  for (Tombstone& t : tombstones_) std::erase_if(t.unread, [actor](const auto& entry) { return entry.first == actor; });
  ReleaseReadTombstones(time);
  // members_ is ordered by actor number, so mastership goes to the member who has been in longest:
  // with 2, 5 and 7 left, to 2. It is settled before the broadcast because PlayerLeft carries the
  // new master.
  if (masterActor_ == actor) masterActor_ = members_.empty() ? 0 : members_.begin()->first;
  Broadcast(MessageKind::PlayerLeft, Pack(MessageWriter(MessageKind::PlayerLeft).Add(actor).Add(masterActor_).Build()),
            true, time);
  if (members_.empty()) emptySince_ = time;
  host_.RoomListingChanged(*this);
}

void ServiceRoom::SetNickname(int actor, const std::string& nickname, double time) {
  auto it = members_.find(actor);
  if (it == members_.end()) return;
  it->second.nickname = nickname;
  Broadcast(MessageKind::NicknameChanged,
            Pack(MessageWriter(MessageKind::NicknameChanged).Add(actor).Add(nickname).Build()), true, time);
}

// Target 0 is the room's own table, any other number a member's. When expected values are given,
// the change is a compare-and-set: either all of it is applied or none.
void ServiceRoom::HandleSetProperties(int sender, MessageReader& msg, double time) {
  const int target = msg.Int();
  const Table& changes = msg.TableField();
  const Value& expectedField = msg.Any();
  if (!expectedField.IsNull() && !expectedField.IsTable()) {
    throw ProtocolError("SetProperties expected values are " + std::string(TypeName(expectedField.GetType())));
  }
  Table* stored = nullptr;
  if (target == 0) {
    stored = &options_.customProperties;
  } else if (auto it = members_.find(target); it != members_.end()) {
    stored = &it->second.properties;
  } else {
    Refuse(sender, "SetProperties", ErrorCode::InvalidRequest,
           "player #" + std::to_string(target) + " is not in room '" + name_ + "'", time);
    return;
  }

  // A null expected value demands that the key be absent. If two members both expect turn = 3 and
  // set it to 4, the first succeeds; the second finds 4, and gets PropertiesRefused with current =
  // {turn: 4}. The loop does not stop at the first difference, so `current` covers all expected
  // keys.
  if (expectedField.IsTable()) {
    const Table& expected = expectedField.AsTable();
    Table current;
    bool same = true;
    for (const auto& [key, want] : expected) {
      const Value* have = stored->Find(key);
      current.Set(key, have ? *have : Value());
      if (want.IsNull() ? have != nullptr : (have == nullptr || !(*have == want))) same = false;
    }
    if (!same) {
      auto it = members_.find(sender);
      if (it != members_.end()) {
        Send(it->second, MessageKind::PropertiesRefused,
             Pack(MessageWriter(MessageKind::PropertiesRefused)
                      .Add(target)
                      .Add(changes)
                      .Add(expected)
                      .Add(std::move(current))
                      .Add("the stored values differ from the expected ones")
                      .Build()),
             true, time);
      }
      return;
    }
  }
  // The comparison comes first, so a request without changes can still be refused; if it matches,
  // it gets no answer.
  if (changes.Empty()) return;
  bool lobbyVisible = false;
  for (const auto& [key, value] : changes) {
    if (value.IsNull()) {
      stored->Erase(key);
    } else {
      stored->Set(key, value);
    }
    // Only room properties listed for the lobby call for a new listing; a player's property with
    // the same key does not.
    if (target == 0 && std::find(options_.lobbyProperties.begin(), options_.lobbyProperties.end(), key) !=
                           options_.lobbyProperties.end()) {
      lobbyVisible = true;
    }
  }
  // The sender gets this too, as its confirmation. Nulls remain in `changes`, so the message also
  // tells which keys were removed.
  Broadcast(MessageKind::PropertiesChanged,
            Pack(MessageWriter(MessageKind::PropertiesChanged).Add(target).Add(changes).Add(sender).Build()), true,
            time);
  if (lobbyVisible) host_.RoomListingChanged(*this);
}

// A null field leaves its option as it is. A bad player limit throws before anything has changed.
void ServiceRoom::HandleSetRoomOptions(int /*sender*/, MessageReader& msg, double time) {
  const Value& maxPlayers = msg.Any();
  const Value& open = msg.Any();
  const Value& visible = msg.Any();
  if (maxPlayers.IsInt()) {
    if (maxPlayers.AsInt() < 0) throw ProtocolError("maximum players " + maxPlayers.ToString() + " is negative");
    // 0 means no limit. Lowering the limit removes no one: with 5 players and a limit of 4, IsFull
    // is simply true until two have left.
    options_.maxPlayers = maxPlayers.AsInt();
  } else if (!maxPlayers.IsNull()) {
    throw ProtocolError("maximum players is " + maxPlayers.ToString());
  }
  if (open.IsBool()) options_.isOpen = open.AsBool();
  if (visible.IsBool()) options_.isVisible = visible.AsBool();
  Broadcast(MessageKind::RoomOptionsChanged,
            Pack(MessageWriter(MessageKind::RoomOptionsChanged)
                     .Add(options_.maxPlayers)
                     .Add(options_.isOpen)
                     .Add(options_.isVisible)
                     .Build()),
            true, time);
  host_.RoomListingChanged(*this);
}

void ServiceRoom::HandleRpc(int sender, MessageReader& msg, double sentTime, double time) {
  const int viewId = msg.Int();
  const std::string& method = msg.String();
  const auto target = static_cast<RpcTarget>(msg.Byte());
  const int targetActor = msg.Int();
  const ValueList& args = msg.List();
  if (method.empty()) {
    Refuse(sender, "Rpc", ErrorCode::InvalidRequest, "a remote call needs a method name", time, viewId);
    return;
  }
  // The 6 must equal the number of Add calls below, since the encoder is told the list's length
  // before the fields come. The arguments are encoded straight from the request, without a copy.
  SharedBytes bytes = std::make_shared<const Bytes>(MessageEncoder(MessageKind::RpcCalled, 6, host_.Limits())
                                                       .Add(viewId)
                                                       .Add(method)
                                                       .Add(args)
                                                       .Add(sender)
                                                       .Add(sender == masterActor_)
                                                       .Add(sentTime)
                                                       .Finish());
  const MessageKind kind = MessageKind::RpcCalled;
  switch (target) {
    case RpcTarget::All: Broadcast(kind, bytes, true, time); break;
    case RpcTarget::Others: Broadcast(kind, bytes, true, time, sender); break;
    case RpcTarget::MasterClient:
      if (auto it = members_.find(masterActor_); it != members_.end()) Send(it->second, kind, bytes, true, time);
      break;
    case RpcTarget::AllBuffered:
    case RpcTarget::OthersBuffered: {
      const bool othersOnly = target == RpcTarget::OthersBuffered;
      // Those present get the call now; the cache entry is for players who join later.
      Broadcast(kind, bytes, true, time, othersOnly ? sender : 0);
      CacheEntry entry;
      entry.kind = CacheKind::Rpc;
      entry.sender = sender;
      entry.viewId = viewId;
      entry.method = method;
      entry.othersOnly = othersOnly;
      entry.message = bytes;
      cache_.push_back(std::move(entry));
      break;
    }
    case RpcTarget::Player:
      // A player who has just left is not an error: the call simply has no one to reach.
      if (auto it = members_.find(targetActor); it != members_.end()) Send(it->second, kind, bytes, true, time);
      break;
    // The target byte was cast unchecked, so unknown values end up here; nothing has been sent or
    // cached by then.
    default: throw ProtocolError("unknown remote call target " + std::to_string(static_cast<int>(target)));
  }
}

// An empty method name removes all buffered calls of the view. Nothing is broadcast, as this
// changes only what later players will be sent.
void ServiceRoom::HandleRemoveRpcs(int sender, MessageReader& msg, double time) {
  const int viewId = msg.Int();
  const std::string& method = msg.String();
  if (sender != masterActor_ && sender != ControllerOf(viewId)) {
    Refuse(sender, "RemoveRpcs", ErrorCode::NotAllowed,
           "only the controller of view " + std::to_string(viewId) + " or the master client may remove its calls",
           time, viewId);
    return;
  }
  std::erase_if(cache_, [&](const CacheEntry& e) {
    return e.kind == CacheKind::Rpc && e.viewId == viewId && (method.empty() || e.method == method);
  });
}

void ServiceRoom::HandleRaiseEvent(int sender, MessageReader& msg, bool reliable, double sentTime, double time) {
  const std::uint8_t code = msg.Byte();
  const Value& content = msg.Any();
  const auto receivers = static_cast<ReceiverGroup>(msg.Byte());
  IntArray targets = msg.Ints();
  const auto caching = static_cast<EventCaching>(msg.Byte());
  // Both bytes are checked before anything is sent or cached, so a malformed event leaves no
  // trace.
  if (receivers > ReceiverGroup::MasterClient) throw ProtocolError("unknown receiver group");
  if (caching > EventCaching::RemoveFromRoomCache) throw ProtocolError("unknown event caching");

  // This form raises no event. It removes the sender's own cached events with this code: of two
  // with contents 1 and 2, content 2 removes the second and null removes both.
  if (caching == EventCaching::RemoveFromRoomCache) {
    std::erase_if(cache_, [&](const CacheEntry& e) {
      return e.kind == CacheKind::Event && e.sender == sender && e.code == code &&
             (content.IsNull() || e.content == content);
    });
    return;
  }
  const bool cached = caching == EventCaching::AddToRoomCache || caching == EventCaching::AddToRoomCacheGlobal;
  // The replay in Join goes to every newcomer, so a cached event could not keep to a chosen set of
  // receivers.
  if (cached && (!targets.empty() || receivers == ReceiverGroup::MasterClient)) {
    Refuse(sender, "RaiseEvent", ErrorCode::InvalidRequest,
           "a cached event goes to all or to the others, not to chosen receivers", time);
    return;
  }
  SharedBytes bytes =
      Pack(MessageWriter(MessageKind::EventRaised)
               .Add(Value::Byte(code))
               .Add(content)
               .Add(sender)
               .Add(sender == masterActor_)
               .Add(sentTime)
               .Build());
  const MessageKind kind = MessageKind::EventRaised;
  // An explicit list takes precedence over the receiver group. Duplicates are dropped so that no
  // one gets the event twice: [4, 2, 4] becomes [2, 4]. Actors not in the room are skipped.
  if (!targets.empty()) {
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    for (int actor : targets) {
      if (auto it = members_.find(actor); it != members_.end()) Send(it->second, kind, bytes, reliable, time);
    }
  } else if (receivers == ReceiverGroup::MasterClient) {
    if (auto it = members_.find(masterActor_); it != members_.end()) Send(it->second, kind, bytes, reliable, time);
  } else {
    Broadcast(kind, bytes, reliable, time, receivers == ReceiverGroup::Others ? sender : 0);
  }
  if (cached) {
    CacheEntry entry;
    entry.kind = CacheKind::Event;
    entry.sender = sender;
    entry.code = code;
    entry.content = content;
    entry.global = caching == EventCaching::AddToRoomCacheGlobal;
    entry.othersOnly = receivers == ReceiverGroup::Others;
    entry.message = bytes;
    cache_.push_back(std::move(entry));
  }
}

void ServiceRoom::HandleInstantiate(int sender, MessageReader& msg, double sentTime, double time) {
  const int viewId = msg.Int();
  const std::string& templateName = msg.String();
  const glm::vec3 position = msg.Vec3();
  const glm::quat rotation = msg.Quat();
  const Value& data = msg.Any();
  const bool scene = msg.Bool();
  // Clients pick view ids themselves, each within its own block, so two clients cannot pick the
  // same one. Multiples of kViewsPerActor are refused as well.
  if (viewId <= 0 || ActorOfViewBlock(viewId) != sender || viewId % kViewsPerActor == 0) {
    Refuse(sender, "Instantiate", ErrorCode::InvalidRequest,
           "view id " + std::to_string(viewId) + " is not in the block of actor " + std::to_string(sender), time,
           viewId);
    return;
  }
  // usedViewIds_ is asked rather than objects_ because it also holds the ids of destroyed objects
  // that some member may not have read about yet.
  if (usedViewIds_.count(viewId)) {
    Refuse(sender, "Instantiate", ErrorCode::ViewIdInUse, "view id " + std::to_string(viewId) + " is already used",
           time, viewId);
    return;
  }
  if (scene && sender != masterActor_) {
    Refuse(sender, "Instantiate", ErrorCode::NotAllowed, "only the master client can create scene objects", time,
           viewId);
    return;
  }
  if (templateName.empty()) {
    Refuse(sender, "Instantiate", ErrorCode::InvalidRequest, "an object needs a template name", time, viewId);
    return;
  }
  // Owner 0 ties a scene object to the room: whoever is master controls it, and it stays when its
  // creator leaves. The id still comes from the creator's block.
  const int owner = scene ? 0 : sender;
  usedViewIds_.insert(viewId);
  objects_[viewId] = LiveObject{owner, sender};
  SharedBytes bytes = Pack(MessageWriter(MessageKind::Instantiated)
                               .Add(viewId)
                               .Add(templateName)
                               .Add(position)
                               .Add(rotation)
                               .Add(owner)
                               .Add(sender)
                               .Add(data)
                               .Add(sentTime)
                               .Build());
  // The cache keeps arrival order, so a newcomer is sent the creation before any buffered call
  // made on the object later.
  CacheEntry entry;
  entry.kind = CacheKind::Instantiate;
  entry.sender = sender;
  entry.viewId = viewId;
  entry.message = bytes;
  cache_.push_back(std::move(entry));
  Broadcast(MessageKind::Instantiated, bytes, true, time);
}

// Removes the object and its cache entries, so newcomers never hear of it, but leaves its id in
// usedViewIds_; only ReleaseReadTombstones frees that.
void ServiceRoom::DestroyObject(int viewId, int byActor, double time) {
  objects_.erase(viewId);
  std::erase_if(cache_, [viewId](const CacheEntry& e) {
    return (e.kind == CacheKind::Instantiate || e.kind == CacheKind::Rpc) && e.viewId == viewId;
  });
  const SharedBytes bytes = Pack(MessageWriter(MessageKind::Destroyed).Add(viewId).Add(byActor).Build());
  Tombstone tombstone{viewId, {}};
  // The owner of the id's block is not waited for: the release it needs comes after the destruction
  // in its inbox, and anything it sent before reaches the service before its new object.
  const int blockOwner = ActorOfViewBlock(viewId);
  // Deliver is called directly because the place it returns is needed. If Destroyed is message 12
  // in actor 3's inbox, (3, 12) is kept until a request from 3 reports at least 12 read. Place 0
  // means it was not delivered, so there is nothing to wait for.
  for (const auto& [actor, member] : members_) {
    const std::uint64_t place = host_.Deliver(member.client, MessageKind::Destroyed, bytes, true, time);
    if (place != 0 && actor != blockOwner) tombstone.unread.emplace_back(actor, place);
  }
  tombstones_.push_back(std::move(tombstone));
  // With no one to wait for, as when the block's owner is alone in the room, the id is free at
  // once. Calling this after the loop puts ViewIdReleased behind Destroyed in the owner's inbox.
  ReleaseReadTombstones(time);
}

void ServiceRoom::Heard(int sender, std::uint64_t readBySender, double time) {
  if (tombstones_.empty()) return;
  bool any = false;
  for (Tombstone& t : tombstones_) {
    // The |= always evaluates its right side, so each tombstone is updated; a short-circuiting ||
    // would stop erasing after the first hit.
    any |= std::erase_if(t.unread, [&](const auto& entry) { return entry.first == sender && entry.second <= readBySender; }) > 0;
  }
  if (any) ReleaseReadTombstones(time);
}

// The freeing and the notice happen inside the erase predicate, so nothing called from here may
// change tombstones_.
void ServiceRoom::ReleaseReadTombstones(double time) {
  std::erase_if(tombstones_, [&](const Tombstone& t) {
    if (!t.unread.empty()) return false;
    usedViewIds_.erase(t.viewId);
    // Only the owner of the id's block may name a new object with it.
    if (auto it = members_.find(ActorOfViewBlock(t.viewId)); it != members_.end()) {
      // If the block's owner has left, the id is freed without a notice, since its actor number
      // will not come back.
      Send(it->second, MessageKind::ViewIdReleased, Pack(MessageWriter(MessageKind::ViewIdReleased).Add(t.viewId).Build()),
           true, time);
    }
    return true;
  });
}

void ServiceRoom::HandleDestroy(int sender, MessageReader& msg, double time) {
  const int viewId = msg.Int();
  // The lookup is in objects_, not through OwnerOf, which would name an owner even for an id with
  // no object. A second request to destroy the same object therefore ends in ViewNotFound.
  auto it = objects_.find(viewId);
  if (it == objects_.end()) {
    Refuse(sender, "Destroy", ErrorCode::ViewNotFound, "no networked object has view id " + std::to_string(viewId),
           time, viewId);
    return;
  }
  const int owner = it->second.owner;
  // Scene objects, and objects whose owner has left, can be destroyed by the master only.
  if (sender != masterActor_ && !(owner != 0 && owner == sender)) {
    Refuse(sender, "Destroy", ErrorCode::NotAllowed,
           "only the owner or the master client may destroy view " + std::to_string(viewId), time, viewId);
    return;
  }
  DestroyObject(viewId, sender, time);
}

void ServiceRoom::HandleStream(int sender, MessageReader& msg, std::span<const std::uint8_t> request, double sentTime, double time) {
  const int viewId = msg.Int();
  const ValueList& values = msg.List();
  // A stream from anyone but the view's controller is dropped without a word: streams are
  // frequent, and one in flight while control changes hands is normal.
  if (ControllerOf(viewId) != sender) return;
  MessageEncoder update(MessageKind::StreamUpdate, 4, host_.Limits());
  update.Add(viewId);
  // A request of just [kind, view id, values] ends with its values as encoded, after the list's
  // head (2 bytes), the kind (2) and the view id (5): they go on as they came.
  constexpr std::size_t kValuesAt = 9;
  // Two fields after the kind make a list of 3, the count expected in the second byte, and mean
  // that nothing follows the values: a 40-byte request passes on its last 31 bytes. The size test
  // must come before request[1] is read. Any other form is encoded anew from the decoded values.
  if (msg.FieldCount() == 2 && request.size() > kValuesAt && request[1] == 3)
    update.AddEncoded(request.subspan(kValuesAt));
  else
    update.Add(values);
  // Sent unreliably, not to the sender, and not cached: a newcomer sees the view's streamed state
  // only with the next update.
  Broadcast(MessageKind::StreamUpdate, std::make_shared<const Bytes>(update.Add(sender).Add(sentTime).Finish()), false, time,
            sender);
}

}  // namespace platform::net
