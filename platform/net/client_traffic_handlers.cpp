// NetworkClient's handlers of the room's traffic: networked objects, calls, events and streams.
#include "platform/net/client.h"

namespace platform::net {

void NetworkClient::HandleRpcCalled(const RpcCall& call) {
  Notify([&call](NetworkCallbacks& l) { l.OnRpc(call); });
}

void NetworkClient::HandleEventRaised(const EventData& event) {
  Notify([&event](NetworkCallbacks& l) { l.OnEvent(event); });
}

void NetworkClient::HandleInstantiated(const InstantiateInfo& info) {
  views_[info.viewId] = ViewRecord{info.viewId, info.ownerActor, info.creatorActor, info.templateName};
  ++controlChanges_;
  // The creator already has its own copy, so telling it again would make a second one. Its view
  // record is still written above, from the service's data.
  if (info.creatorActor != room_->localActor) Notify([&info](NetworkCallbacks& l) { l.OnInstantiate(info); });
}

void NetworkClient::HandleDestroyed(const DestroyInfo& info) {
  // Erasing an id that is not in the cache does nothing, and the listeners are told either way.
  views_.erase(info.viewId);
  ++controlChanges_;
  Notify([&info](NetworkCallbacks& l) { l.OnDestroy(info); });
}

void NetworkClient::HandleViewIdReleased(const int& viewId) {
  // Only ids from this client's own block return to its free list, and a multiple of
  // kViewsPerActor is never put back.
  if (room_ && ActorOfViewBlock(viewId) == room_->localActor && viewId % kViewsPerActor != 0) freeViewIds_.push_back(viewId);
}

void NetworkClient::HandleStreamUpdate(const StreamData& data) {
  Notify([&data](NetworkCallbacks& l) { l.OnSerialize(data); });
}

void NetworkClient::HandleOperationRefused(const OperationRefusedMessage& m) {
  // This callback may leave the room, so room_ is tested and the view looked up only after it has
  // run.
  Notify([&m](NetworkCallbacks& l) { l.OnOperationRefused(m.refusal); });
  // The creator already made its copy of a refused object: it goes again as if destroyed.
  if (m.refusal.operation == "Instantiate" && room_) {
    auto it = views_.find(m.viewId);
    if (it != views_.end() && it->second.creatorActor == room_->localActor) {
      views_.erase(it);
      ++controlChanges_;
      const DestroyInfo info{m.viewId, 0};
      Notify([&info](NetworkCallbacks& l) { l.OnDestroy(info); });
    }
  }
}

}  // namespace platform::net
