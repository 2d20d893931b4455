/*
 * Attaches components and keeps an object's effective active state in step with its own flag and
 * its parent's. SetActive and OnParentChanged both lead to RefreshActive, which runs the scene's
 * callbacks on this object's components and then descends to the children. While
 * pendingActivation_ is set, the flags still change but no callbacks run from here.
 */
#include "platform/core/game_object.h"

#include "platform/core/component.h"
#include "platform/core/device.h"
#include "platform/core/scene.h"

namespace platform {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), device_(&scene.device()), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;


bool GameObject::IsGone(const Component& c) { return c.destroyed_; }

void GameObject::Attach(std::unique_ptr<Component> component, std::uint8_t passes) {
  Component& c = *component;
  c.owner_ = this;
  c.transform_ = &transform_;
  c.passes_ = passes;
  components_.push_back(std::move(component));
  // Kept answers, null ones included, would miss the new component; dropping them before Wake lets
  // code in Awake find it.
  ForgetFound();
  scene_->Register(&c);
  if (pendingActivation_ || !activeInHierarchy_) return;
  scene_->Wake(c);
  if (c.enabled_ && activeInHierarchy_ && !c.destroyed_) scene_->EnableCallback(c);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActive();
}

void GameObject::OnParentChanged() { RefreshActive(); }

void GameObject::RefreshActive() {
  const bool was = activeInHierarchy_;
  const Transform* parent = transform_.parent();
  activeInHierarchy_ = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
  if (was != activeInHierarchy_ && !pendingActivation_) {
    // Index loops: a callback may add components to this object.
    for (std::size_t i = 0; i < components_.size(); ++i) {
      Component& c = *components_[i];
      if (c.destroyed_) continue;
      if (activeInHierarchy_) {
        scene_->Wake(c);
        // Wake may run game code that disables the component or deactivates the object, so both
        // are read again.
        if (c.enabled_ && activeInHierarchy_) scene_->EnableCallback(c);
      } else {
        scene_->DisableCallback(c);
        device().scheduler().StopAll(&c);
      }
    }
  }
  // A copy, because callbacks run in a child may change this object's list of children.
  const std::vector<Transform*> children = transform_.children();
  for (Transform* child : children) child->gameObject().RefreshActive();
}

}  // namespace platform
