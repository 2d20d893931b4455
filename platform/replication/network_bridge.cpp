/*
 * Runs a device's networking around its frame: BeforeFrame dispatches the client's messages into
 * the On... callbacks, and AfterFrame sends state streams. Both directions meet in views_, the map
 * from view id to view that NetworkView keeps up to date through Register and Unregister. Local
 * creation first gets an id from the client, then goes through MakeCopy, the same path a received
 * creation takes, so both copies are set up alike. A map entry can outlive its view, so lookups
 * must expect null.
 */
#include "platform/replication/network_bridge.h"

#include <stdexcept>

namespace platform {

NetworkBridge::NetworkBridge(Device& device, net::NetworkService& service)
    : NetworkBridge(device, net::MakeServiceLink(service)) {}

NetworkBridge::NetworkBridge(Device& device, std::unique_ptr<net::ClientLink> link)
    : device_(device), client_(std::move(link)) {
  client_.AddListener(this);
  // NextSceneViewId counts up from this, so the views of the next map are numbered from 1 again.
  device_.OnSceneLoaded([this](const std::string&) { sceneViewSerial_ = 0; });
}

NetworkBridge::~NetworkBridge() { client_.RemoveListener(this); }

NetworkBridge& NetworkBridge::Current() {
  NetworkBridge* bridge = Find(Device::Current());
  if (!bridge) throw std::logic_error("the running device has no network bridge");
  return *bridge;
}

void NetworkBridge::BeforeFrame() { client_.Dispatch(); }

void NetworkBridge::AfterFrame() {
  if (!client_.InRoom()) return;
  // Unscaled time keeps the send rate steady when game time is slowed or paused.
  const double now = device_.time().unscaledTime;
  if (now < nextStreamAt_) return;
  // Counted from now, not from the missed due time, so a long frame causes one send and no burst.
  // With an interval of 0.1 and a send due at 1.0, a frame at 1.03 sets the next to 1.13.
  nextStreamAt_ = now + client_.SerializationInterval();
  for (auto& [id, ref] : views_) {
    NetworkView* view = ref.get();
    if (!view || !view->HasObserved() || !client_.IsMine(id) || !view->gameObject().activeInHierarchy()) continue;
    NetworkStream stream;
    view->WriteStream(stream);
    if (stream.Count() > 0) client_.SendStream(id, stream.Values());
  }
}

void NetworkBridge::Register(NetworkView& view) {
  // Id 0 means no id has been given yet; such views stay out of the map.
  if (view.viewId() == 0) return;
  auto& slot = views_[view.viewId()];
  if (slot && slot.get() != &view)
    device_.log().Error("Network view id " + std::to_string(view.viewId()) + " is already in use by '" + slot->name() + "'.");
  slot = Ref<NetworkView>(view);
}

void NetworkBridge::Unregister(NetworkView& view) {
  auto it = views_.find(view.viewId());
  // The entry goes only if it holds this view or a dead one. A view whose id was taken over by
  // another must not remove the other's entry.
  if (it != views_.end() && (it->second.get() == &view || !it->second)) views_.erase(it);
}

NetworkView* NetworkBridge::FindView(int viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second.get();
}

GameObject* NetworkBridge::MakeCopy(const std::string& templateName, const Vec3& position, const Quat& rotation, int viewId,
                                    const net::Value& data) {
  // The view id and data are known before the template's components wake, so their Awake can
  // already ask whether the object is theirs.
  Scene& scene = device_.scene();
  scene.BeginConstruction();
  GameObject* object = scene.Instantiate(templateName, position, rotation);
  if (object) {
    NetworkView* view = object->GetComponent<NetworkView>();
    if (!view) view = &object->AddComponent<NetworkView>();
    view->SetInstantiationData(data);
    view->SetViewId(viewId);
  }
  // The reference is taken before construction ends, because components wake there and may destroy
  // the object; the result is then null instead of a dangling pointer.
  Ref<GameObject> ref(object);
  scene.EndConstruction();
  return ref.get();
}

GameObject* NetworkBridge::Create(const std::string& templateName, const Vec3& position, const Quat& rotation, const net::Value& data,
                                  bool sceneOwned) {
  // Checked before the client is asked, so a name unknown on this device uses up no view id.
  if (!device_.templates().Has(templateName)) {
    device_.log().Error("The template '" + templateName + "' does not exist.");
    return nullptr;
  }
  const int viewId = sceneOwned ? client_.InstantiateSceneObject(templateName, position, rotation, data)
                                : client_.Instantiate(templateName, position, rotation, data);
  if (viewId == 0) {
    device_.log().Error("Networked creation of '" + templateName + "' failed: " + client_.LastError());
    return nullptr;
  }
  return MakeCopy(templateName, position, rotation, viewId, data);
}

GameObject* NetworkBridge::Instantiate(const std::string& templateName, const Vec3& position, const Quat& rotation, const net::Value& data) {
  return Create(templateName, position, rotation, data, false);
}

GameObject* NetworkBridge::InstantiateSceneObject(const std::string& templateName, const Vec3& position, const Quat& rotation,
                                                  const net::Value& data) {
  return Create(templateName, position, rotation, data, true);
}

bool NetworkBridge::Destroy(GameObject& object) {
  NetworkView* view = object.GetComponent<NetworkView>();
  if (!view || view->viewId() == 0) {
    device_.log().Error("'" + object.name() + "' has no network view and cannot be destroyed over the network.");
    return false;
  }
  // Success leaves the scene object in place here; its removal is the work of OnDestroy.
  if (!client_.Destroy(view->viewId())) {
    device_.log().Error("Networked destruction of '" + object.name() + "' refused: " + client_.LastError());
    return false;
  }
  return true;
}

void NetworkBridge::OnInstantiate(const net::InstantiateInfo& info) {
  // An id that already has a live view is skipped, so a creation made locally or received twice
  // gives one object.
  if (FindView(info.viewId)) return;
  if (!MakeCopy(info.templateName, info.position, info.rotation, info.viewId, info.data))
    device_.log().Error("Received a networked object of the unknown template '" + info.templateName + "'.");
}

void NetworkBridge::OnDestroy(const net::DestroyInfo& info) {
  if (NetworkView* view = FindView(info.viewId)) {
    // Unregistering first means FindView no longer returns the view while the scene destroys it.
    // The view's own OnDestroy unregisters again, which then finds nothing to erase.
    Unregister(*view);
    device_.scene().Destroy(view->gameObject());
  }
}

void NetworkBridge::OnRpc(const net::RpcCall& call) {
  NetworkView* view = FindView(call.viewId);
  if (!view) {
    device_.log().Warning("Received RPC \"" + call.method + "\" for view " + std::to_string(call.viewId) + ", which does not exist here.");
    return;
  }
  view->Receive(call);
}

void NetworkBridge::OnSerialize(const net::StreamData& data) {
  // Stream data for an unknown view is dropped without a log line, unlike a remote call.
  if (NetworkView* view = FindView(data.viewId)) view->ReadStream(data);
}

void NetworkBridge::OnLeftRoom() {
  // Objects created over the network belong to the room just left; map objects stay with the scene.
  std::vector<Ref<NetworkView>> leaving;
  // Collected first, because Unregister erases from views_ and would invalidate this loop's
  // iterator. The second loop checks each reference again, as destroying one object may take
  // others with it.
  for (auto& [id, ref] : views_)
    if (ref && !ref->isSceneView()) leaving.push_back(ref);
  for (auto& ref : leaving)
    if (NetworkView* view = ref.get()) {
      Unregister(*view);
      device_.scene().Destroy(view->gameObject());
    }
}

}  // namespace platform
