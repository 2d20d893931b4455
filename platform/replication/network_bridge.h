#pragma once
// Joins a device to the networking service: owns the device's client, delivers its messages at the
// start of every frame under the device's scope, turns networked creation and destruction into scene
// objects, routes remote calls and state streams to the objects' views, and sends the streams of the
// views this device controls at the client's send rate.
#include <map>
#include <memory>
#include <string>

#include "platform/core/device.h"
#include "platform/net/callbacks.h"
#include "platform/net/client.h"
#include "platform/replication/network_view.h"

namespace platform {

class NetworkBridge final : public DeviceService, private net::NetworkCallbacks {
 public:
  NetworkBridge(Device& device, net::NetworkService& service);
  NetworkBridge(Device& device, std::unique_ptr<net::ClientLink> link);
  ~NetworkBridge() override;

  // The bridge of the running device; throws std::logic_error when it has none.
  static NetworkBridge& Current();
  static NetworkBridge* Find(Device& device) { return device.Find<NetworkBridge>(); }

  net::NetworkClient& client() { return client_; }
  Device& device() { return device_; }

  // Networked creation: the local copy is made at once, the others when the message reaches them.
  // Null when the client refused (not in a room, no such template).
  GameObject* Instantiate(const std::string& templateName, const Vec3& position, const Quat& rotation, const net::Value& data = {});
  GameObject* InstantiateSceneObject(const std::string& templateName, const Vec3& position, const Quat& rotation,
                                     const net::Value& data = {});
  // Networked destruction of an object this client owns (or, as master, a scene object).
  bool Destroy(GameObject& object);

  NetworkView* FindView(int viewId) const;
  // Ids for views placed in a map, the same on every client for the same map.
  int NextSceneViewId() { return ++sceneViewSerial_; }

  void BeforeFrame() override;
  void AfterFrame() override;

 private:
  friend class NetworkView;
  void Register(NetworkView& view);
  void Unregister(NetworkView& view);
  GameObject* Create(const std::string& templateName, const Vec3& position, const Quat& rotation, const net::Value& data, bool sceneOwned);
  GameObject* MakeCopy(const std::string& templateName, const Vec3& position, const Quat& rotation, int viewId, const net::Value& data);

  void OnInstantiate(const net::InstantiateInfo& info) override;
  void OnDestroy(const net::DestroyInfo& info) override;
  void OnRpc(const net::RpcCall& call) override;
  void OnSerialize(const net::StreamData& data) override;
  void OnLeftRoom() override;

  Device& device_;
  net::NetworkClient client_;
  std::map<int, Ref<NetworkView>> views_;
  int sceneViewSerial_ = 0;
  double nextStreamAt_ = 0.0;
};

}  // namespace platform
