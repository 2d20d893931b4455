#pragma once
// The network identity of a scene object: a view id unique in the room, an owner, remote calls by
// method name and the state stream of its observed components.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object_ref.h"
#include "platform/net/room_view.h"
#include "platform/net/types.h"
#include "platform/replication/network_stream.h"

namespace platform {

struct RpcInfo {
  net::Player sender;    // the service says who sent it; invalid when that player has gone
  int senderActor = 0;
  double sentServerTime = 0.0;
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

  bool RPC(std::string_view method, net::RpcTarget target, const net::ValueList& args = {});
  bool RPC(std::string_view method, const net::Player& target, const net::ValueList& args = {});

  // Several components may answer one method; they are called in registration order, as long as
  // they exist.
  void RegisterRpc(Component& owner, std::string method, RpcHandler handler);
  void Receive(const net::RpcCall& call);

  void AddObserved(Component& observer);
  bool HasObserved() const { return !observed_.empty(); }
  void WriteStream(NetworkStream& stream);
  void ReadStream(const net::StreamData& data);

  void Awake() override;
  void OnDestroy() override;

 private:
  // Logs a call the client refused to send.
  bool Sent(std::string_view method, bool sent);

  struct Handler {
    Ref<Component> owner;
    std::string method;
    RpcHandler handler;
  };
  std::vector<Handler> handlers_;
  std::vector<Ref<Component>> observed_;
  int viewId_ = 0;
  net::Value instantiationData_;
};

}  // namespace platform
