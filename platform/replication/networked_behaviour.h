#pragma once
// The base of components that belong to a networked object: reaches the object's network view
// (on the object itself or the nearest parent that has one).
#include "platform/core/component.h"
#include "platform/replication/network_view.h"

namespace platform {

class NetworkedBehaviour : public Component {
 public:
  NetworkView* networkView() const {
    if (!view_) view_ = Ref<NetworkView>(gameObject().GetComponentInParent<NetworkView>());
    return view_.get();
  }

 private:
  mutable Ref<NetworkView> view_;
};

}  // namespace platform
