#pragma once
// The network identity of a scene object: a view id unique in the room, an owner, remote calls by
// method name and the state stream of its observed components.
#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object_ref.h"
#include "platform/net/message_record.h"
#include "platform/net/room_view.h"
#include "platform/net/types.h"
#include "platform/replication/network_stream.h"

namespace platform {
namespace net {
class NetworkClient;
}  // namespace net

struct RpcInfo {
  net::Player sender;    // the service says who sent it; invalid when that player has gone
  int senderActor = 0;
  double sentServerTime = 0.0;
  // Stamped by the service: the sender was the master client when the room handled the call
  // (a buffered call replayed to a newcomer keeps the stamp of its day).
  bool senderWasMaster = false;
};

class NetworkView : public Component {
 public:
  using RpcHandler = std::function<void(const net::ValueList& args, const RpcInfo& info)>;

  int viewId() const { return viewId_; }
  // Registers the view with its device's network bridge (map objects get their id from the map).
  void SetViewId(int viewId);
  int ownerActor() const;
  net::Player Owner() const;
  bool isMine() const;
  bool isSceneView() const { return viewId_ > 0 && viewId_ < net::kViewsPerActor; }
  const net::Value& instantiationData() const { return instantiationData_; }
  void SetInstantiationData(net::Value data) { instantiationData_ = std::move(data); }

  // Typed remote calls: the record names the method and its fields (see message_record.h).
  template <net::RemoteCallRecord R>
  bool RPC(const R& record, net::RpcTarget target) {
    return RPC(R::kName, target, net::EncodeArgs(record));
  }
  template <net::RemoteCallRecord R>
  bool RPC(const R& record, const net::Player& target) {
    return RPC(R::kName, target, net::EncodeArgs(record));
  }

  // The handler sees only well-formed calls from a sender the record allows; every other call is
  // refused with a log line naming the method and the sender. Several components may answer one
  // method; they are called in registration order, as long as they exist.
  template <net::RemoteCallRecord R, typename Handler>
    requires std::invocable<Handler&, const R&, const RpcInfo&>
  void RegisterRpc(Component& owner, Handler handler) {
    RegisterRpc(owner, std::string(R::kName), [this, handler = std::move(handler)](const net::ValueList& args, const RpcInfo& info) mutable {
      std::string error;
      if (!SenderAllowed(R::kSender, info, error)) return Refuse(R::kName, info, error);
      std::optional<R> record = net::DecodeArgs<R>(args, error);
      if (!record) return Refuse(R::kName, info, error);
      handler(*record, info);
    });
  }

  // Writes the warning for a call a handler turns down: "Refused <method> from actor <n> on
  // '<object>': <why>". Handlers that check more than the record can use it too.
  void Refuse(std::string_view method, const RpcInfo& info, std::string_view why) const;
  // True when the sender of the call may send under rule; otherwise why says who may.
  bool SenderAllowed(net::Sender rule, const RpcInfo& info, std::string& why) const;

  void Receive(const net::RpcCall& call);

  void AddObserved(Component& observer);
  bool HasObserved() const { return !observed_.empty(); }
  void WriteStream(NetworkStream& stream);
  void ReadStream(const net::StreamData& data);

  void Awake() override;
  void OnDestroy() override;

 private:
  // The untyped road the records travel: the method name and its arguments as they go on the wire.
  bool RPC(std::string_view method, net::RpcTarget target, const net::ValueList& args);
  bool RPC(std::string_view method, const net::Player& target, const net::ValueList& args);
  void RegisterRpc(Component& owner, std::string method, RpcHandler handler);
  // Logs a call the client refused to send.
  bool Sent(std::string_view method, bool sent);

  struct Handler {
    Ref<Component> owner;
    std::string method;
    RpcHandler handler;
  };
  std::vector<Handler> handlers_;
  struct Observed {
    Ref<Component> component;
    StreamObserver* observer;  // the component as an observer, null when it is not one
  };
  std::vector<Observed> observed_;
  int viewId_ = 0;
  net::Value instantiationData_;
  // The last answer of isMine, asked many times a frame, with what it was asked of: it holds while
  // the client counts no change of control.
  mutable const net::NetworkClient* mineClient_ = nullptr;
  mutable std::uint64_t mineAt_ = 0;
  mutable int mineViewId_ = 0;
  mutable bool mine_ = false;
};

}  // namespace platform
