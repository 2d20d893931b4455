/*
 * Ties a component to its view id and passes calls and state between the client and the object's
 * components. Outgoing calls go through the client, and Sent logs the ones that fail; incoming
 * ones arrive from the bridge in Receive, which picks handlers by method name, and the typed
 * wrappers then check the sender with SenderAllowed. Streams run through the observed components
 * in the order they were added. The bridge is looked up on each use, so a device without one still
 * gets defined answers.
 */
#include "platform/replication/network_view.h"

#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"

namespace platform {
namespace {
NetworkBridge* BridgeOf(const Component& c) { return NetworkBridge::Find(c.gameObject().device()); }
}  // namespace

void NetworkView::SetViewId(int viewId) {
  NetworkBridge* bridge = BridgeOf(*this);
  // Must come before viewId_ changes, since Unregister finds the entry by the view's current id.
  if (bridge && viewId_ != 0) bridge->Unregister(*this);
  viewId_ = viewId;
  if (bridge) bridge->Register(*this);
}

void NetworkView::Awake() {
  // The view may already be registered under this id through SetViewId; registering the same view
  // again just refills its slot.
  if (NetworkBridge* bridge = BridgeOf(*this); bridge && viewId_ != 0) bridge->Register(*this);
}

void NetworkView::OnDestroy() {
  if (NetworkBridge* bridge = BridgeOf(*this)) bridge->Unregister(*this);
}

int NetworkView::ownerActor() const {
  NetworkBridge* bridge = BridgeOf(*this);
  return bridge ? bridge->client().OwnerOf(viewId_) : 0;
}

net::Player NetworkView::Owner() const {
  NetworkBridge* bridge = BridgeOf(*this);
  return bridge ? bridge->client().GetPlayer(ownerActor()) : net::Player();
}

bool NetworkView::isMine() const {
  NetworkBridge* bridge = BridgeOf(*this);
  // Offline, everything on the device is its own.
  if (!bridge || !bridge->client().InRoom()) return true;
  const net::NetworkClient& client = bridge->client();
  // The cached answer holds only for the same client, the same control count and the same view id;
  // a change in one of them asks the client again.
  if (mineClient_ != &client || mineAt_ != client.ControlChanges() || mineViewId_ != viewId_) {
    mine_ = client.IsMine(viewId_);
    mineClient_ = &client;
    mineAt_ = client.ControlChanges();
    mineViewId_ = viewId_;
  }
  return mine_;
}

bool NetworkView::Sent(std::string_view method, bool sent) {
  if (sent) return true;
  NetworkBridge* bridge = BridgeOf(*this);
  device().log().Error("RPC \"" + std::string(method) + "\" on '" + name() + "' was not sent: " +
                       (bridge ? bridge->client().LastError() : std::string("no network")));
  return false;
}

bool NetworkView::RPC(std::string_view method, net::RpcTarget target, const net::ValueList& args) {
  NetworkBridge* bridge = BridgeOf(*this);
  // Without a bridge the client is not called, and Sent reports the failure as "no network".
  return Sent(method, bridge && bridge->client().Rpc(viewId_, method, target, args));
}

bool NetworkView::RPC(std::string_view method, const net::Player& target, const net::ValueList& args) {
  NetworkBridge* bridge = BridgeOf(*this);
  return Sent(method, bridge && bridge->client().RpcToPlayer(viewId_, method, target.ActorNumber(), args));
}

void NetworkView::RegisterRpc(Component& owner, std::string method, RpcHandler handler) {
  handlers_.push_back(Handler{Ref<Component>(owner), std::move(method), std::move(handler)});
}

void NetworkView::Refuse(std::string_view method, const RpcInfo& info, std::string_view why) const {
  device().log().Warning("Refused " + std::string(method) + " from actor " + std::to_string(info.senderActor) + " on '" + name() +
                         "': " + std::string(why));
}

bool NetworkView::SenderAllowed(net::Sender rule, const RpcInfo& info, std::string& why) const {
  bool allowed = true;
  switch (rule) {
    case net::Sender::Anyone: break;
    case net::Sender::MasterClient: allowed = info.senderWasMaster; break;
    case net::Sender::ViewOwner: {
      // An object whose owner is not in the room (a scene object, a leaver's) belongs to the room,
      // which the master client speaks for.
      NetworkBridge* bridge = BridgeOf(*this);
      const int owner = bridge ? bridge->client().OwnerOf(viewId_) : 0;
      // A bridge is certain once owner is nonzero, so the second test may use it. If owner and
      // controller are both actor 3, only actor 3 may send; if the controller is actor 1 instead,
      // the call needs the master stamp.
      const bool ownerHere = owner != 0 && bridge->client().ControllerOf(viewId_) == owner;
      allowed = ownerHere ? info.senderActor == owner : info.senderWasMaster;
      break;
    }
  }
  if (!allowed) why = std::string(net::SenderRuleText(rule)) + " may send it";
  return allowed;
}

void NetworkView::Receive(const net::RpcCall& call) {
  NetworkBridge* bridge = BridgeOf(*this);
  RpcInfo info{bridge ? bridge->client().GetPlayer(call.senderActor) : net::Player(), call.senderActor, call.sentTime, call.senderWasMaster};
  bool handled = false;
  // A handler may register or destroy others: the ones called are those of the method when the
  // call came, each while its owner is there.
  std::vector<Handler> handlers;
  for (const Handler& h : handlers_)
    if (h.method == call.method) handlers.push_back(h);
  for (const Handler& h : handlers) {
    if (!h.owner) continue;
    // Set before the handler runs its own checks, so a refused call is not also logged as not
    // found.
    handled = true;
    h.handler(call.args, info);
  }
  if (!handled) device().log().Error("RPC method '" + call.method + "' not found on object '" + name() + "'.");
}

void NetworkView::AddObserved(Component& observer) {
  // The cast is done once here. A component that is no StreamObserver stays in the list with a
  // null observer, which the stream loops skip.
  observed_.push_back(Observed{Ref<Component>(&observer), dynamic_cast<StreamObserver*>(&observer)});
}

void NetworkView::WriteStream(NetworkStream& stream) {
  // Values carry no component name, so copies must add their observers in the same order as the
  // owner.
  for (const Observed& o : observed_)
    if (o.observer && o.component) o.observer->OnSerializeView(stream, StreamInfo{});
}

void NetworkView::ReadStream(const net::StreamData& data) {
  // The stream borrows the message's values, so data must outlive it. All observers share one read
  // position: if the first reads two values, the second starts at the third, so each has to read
  // as many as it wrote.
  NetworkStream stream(data.values);
  const StreamInfo info{data.senderActor, data.sentTime};
  for (const Observed& o : observed_)
    if (o.observer && o.component) o.observer->OnSerializeView(stream, info);
}

}  // namespace platform
