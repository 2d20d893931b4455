/*
 * Keeps an animator's parameters, layers and recent events as plain data that game code writes and
 * reads back. Setters go through Writable and getters through Readable; both look the name up,
 * check its type and hand back a pointer or null, so a refused call changes nothing and a refused
 * read gives zero or false. Overloads taking an AnimatorParameter first try found_, a table of
 * pointers into the parameter map. Play puts a state on a layer, and Update then advances each
 * playing layer's clock.
 */
#include "platform/presentation/animator.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/core/device.h"

namespace platform {

std::string_view ParameterTypeName(AnimatorParameterType type) {
  switch (type) {
    case AnimatorParameterType::Float: return "float";
    case AnimatorParameterType::Int: return "int";
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Trigger: return "trigger";
  }
  return "?";
}

// The key, not the text, decides what counts as a repeat. Readers and writers share the same keys,
// so a misspelt name that is both set and read logs once per animator.
void Animator::WarnOnce(const std::string& key, const std::string& text) const {
  // Game code sets parameters every frame; one line per mistake keeps the log readable.
  if (warned_.insert(key).second) device().log().Warning(text);
}

namespace {
// Constant-initialized, so parameters that are statics in other source files can draw numbers
// during startup in whatever order those files initialize.
std::atomic<std::size_t> g_nextParameterId{0};
}  // namespace

// Numbers run 0, 1, 2 and so on, which lets them index found_ directly. Two objects made with the
// same name get different numbers but reach the same map entry.
AnimatorParameter::AnimatorParameter(std::string name) : name_(std::move(name)), id_(g_nextParameterId++) {}

void Animator::AddParameter(const std::string& name, AnimatorParameterType type) {
  // Declaring an existing name again may change its type, and found_ entries remember the type
  // they were checked against.
  found_.clear();
  declared_ = true;
  // Assigning over an existing entry also resets its value to zero or false; the map node stays
  // where it is.
  parameters_[name] = Parameter{type};
}

std::optional<AnimatorParameterType> Animator::ParameterType(const std::string& name) const {
  auto it = parameters_.find(name);
  if (it == parameters_.end()) return std::nullopt;
  return it->second.type;
}

// Returns null when the set must be refused. With nothing declared yet, an unknown name is created
// with the type of this first set, and later sets must match it.
Animator::Parameter* Animator::Writable(const std::string& name, AnimatorParameterType type) {
  auto it = parameters_.find(name);
  if (it == parameters_.end()) {
    if (declared_) {
      WarnOnce("missing:" + name, "Animator on '" + this->name() + "': parameter '" + name + "' does not exist.");
      return nullptr;
    }
    return &parameters_.emplace(name, Parameter{type}).first->second;
  }
  if (it->second.type != type) {
    WarnOnce("type:" + name, "Animator on '" + this->name() + "': parameter '" + name + "' is a " +
                                 std::string(ParameterTypeName(it->second.type)) + ", not a " + std::string(ParameterTypeName(type)) + ".");
    return nullptr;
  }
  return &it->second;
}

Animator::Parameter* Animator::Writable(const AnimatorParameter& parameter, AnimatorParameterType type) {
  const std::size_t id = parameter.id();
  // The stored type must match as well: a number first set as Float and now set as Int falls
  // through to the lookup by name, which refuses and warns.
  if (id < found_.size() && found_[id].parameter && found_[id].type == type) return found_[id].parameter;
  // A parameter has one type at a time, so a number set as another type fails here as by name.
  Parameter* p = Writable(parameter.name(), type);
  // Parameters are never removed, so what the map holds stays where it is.
  if (p) {
    // Slots skipped by the resize keep a null parameter, which marks them as not found yet. Failed
    // lookups are not stored.
    if (id >= found_.size()) found_.resize(id + 1);
    found_[id] = Found{type, p};
  }
  return p;
}

// Unlike Writable, this never creates a parameter: an unknown name reads as null, silently while
// nothing has been declared.
const Animator::Parameter* Animator::Readable(const std::string& name, AnimatorParameterType type) const {
  auto it = parameters_.find(name);
  if (it == parameters_.end()) {
    if (declared_) WarnOnce("missing:" + name, "Animator on '" + this->name() + "': parameter '" + name + "' does not exist.");
    return nullptr;
  }
  // One-way allowance: a Bool read accepts a trigger, but a Trigger read of a bool is still a type
  // mismatch.
  const bool boolReadsTrigger = type == AnimatorParameterType::Bool && it->second.type == AnimatorParameterType::Trigger;
  if (it->second.type != type && !boolReadsTrigger) {
    WarnOnce("type:" + name, "Animator on '" + this->name() + "': parameter '" + name + "' is a " +
                                 std::string(ParameterTypeName(it->second.type)) + ", not a " + std::string(ParameterTypeName(type)) + ".");
    return nullptr;
  }
  return &it->second;
}

void Animator::SetFloat(const std::string& name, float value) {
  if (Parameter* p = Writable(name, AnimatorParameterType::Float)) p->f = value;
}
void Animator::SetFloat(const AnimatorParameter& parameter, float value) {
  if (Parameter* p = Writable(parameter, AnimatorParameterType::Float)) p->f = value;
}
void Animator::SetInteger(const AnimatorParameter& parameter, int value) {
  if (Parameter* p = Writable(parameter, AnimatorParameterType::Int)) p->i = value;
}
void Animator::SetBool(const AnimatorParameter& parameter, bool value) {
  if (Parameter* p = Writable(parameter, AnimatorParameterType::Bool)) p->b = value;
}
void Animator::SetInteger(const std::string& name, int value) {
  if (Parameter* p = Writable(name, AnimatorParameterType::Int)) p->i = value;
}
void Animator::SetBool(const std::string& name, bool value) {
  if (Parameter* p = Writable(name, AnimatorParameterType::Bool)) p->b = value;
}
void Animator::SetTrigger(const std::string& name) {
  if (Parameter* p = Writable(name, AnimatorParameterType::Trigger)) {
    p->b = true;
    Record(AnimatorEvent::Kind::Trigger, name, 0);
  }
}
void Animator::ResetTrigger(const std::string& name) {
  if (Parameter* p = Writable(name, AnimatorParameterType::Trigger)) {
    p->b = false;
    Record(AnimatorEvent::Kind::ResetTrigger, name, 0);
  }
}

float Animator::GetFloat(const std::string& name) const {
  const Parameter* p = Readable(name, AnimatorParameterType::Float);
  return p ? p->f : 0.f;
}
int Animator::GetInteger(const std::string& name) const {
  const Parameter* p = Readable(name, AnimatorParameterType::Int);
  return p ? p->i : 0;
}
bool Animator::GetBool(const std::string& name) const {
  const Parameter* p = Readable(name, AnimatorParameterType::Bool);
  return p && p->b;
}
bool Animator::GetBool(const AnimatorParameter& parameter) const {
  const std::size_t id = parameter.id();
  if (id < found_.size()) {
    // What a set found is there with that type: nothing by name would read differently or warn.
    const Found& f = found_[id];
    // A number last set as Float or Int falls through to the read by name, so the mismatch is
    // still warned about.
    if (f.parameter && (f.type == AnimatorParameterType::Bool || f.type == AnimatorParameterType::Trigger)) return f.parameter->b;
  }
  return GetBool(parameter.name());
}
bool Animator::IsTriggerSet(const std::string& name) const {
  const Parameter* p = Readable(name, AnimatorParameterType::Trigger);
  return p && p->b;
}
// Looks in the map directly, so a missing name or another type gives false without a warning.
// Clearing the flag makes a second call return false until the next SetTrigger.
bool Animator::ConsumeTrigger(const std::string& name) {
  auto it = parameters_.find(name);
  if (it == parameters_.end() || it->second.type != AnimatorParameterType::Trigger || !it->second.b) return false;
  it->second.b = false;
  return true;
}

// Creates layers on demand: asking for layer 2 when only layer 0 exists adds 1 and 2 with weight
// 0. Growing the vector can move the layers, so a returned pointer must not be kept across another
// call.
Animator::Layer* Animator::LayerAt(int layer) {
  if (layer < 0) {
    WarnOnce("layer:" + std::to_string(layer), "Animator on '" + name() + "': layer " + std::to_string(layer) + " does not exist.");
    return nullptr;
  }
  while (static_cast<int>(layers_.size()) <= layer) layers_.push_back(Layer{});
  return &layers_[static_cast<std::size_t>(layer)];
}

void Animator::Play(const std::string& state, int layer, float normalizedTime) {
  Layer* l = LayerAt(layer);
  if (!l) return;
  l->state = state;
  // The start is turned into seconds with the length known now: 0.25 of a 2 second state starts at
  // 0.5. A state of unknown length starts at 0.
  l->time = Clamp01(normalizedTime) * StateLength(state);
  Record(AnimatorEvent::Kind::Play, state, layer);
}

const std::string& Animator::currentState(int layer) const {
  static const std::string kNone;  // immutable: the answer for a layer that never played
  if (layer < 0 || layer >= layerCount()) return kNone;
  return layers_[static_cast<std::size_t>(layer)].state;
}

float Animator::timeInState(int layer) const {
  if (layer < 0 || layer >= layerCount()) return 0.f;
  return layers_[static_cast<std::size_t>(layer)].time;
}

// Not capped at 1, since Update lets time run past the end: 3 seconds into a 2 second state gives
// 1.5.
float Animator::normalizedTime(int layer) const {
  const float length = CurrentStateLength(layer);
  return length > 0.f ? timeInState(layer) / length : 0.f;
}

float Animator::StateLength(const std::string& state) const {
  auto it = lengths_.find(state);
  return it == lengths_.end() ? 0.f : it->second;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (Layer* l = LayerAt(layer)) l->weight = Clamp01(weight);
}

float Animator::GetLayerWeight(int layer) const {
  if (layer < 0 || layer >= layerCount()) return 0.f;
  return layers_[static_cast<std::size_t>(layer)].weight;
}

void Animator::Record(AnimatorEvent::Kind kind, const std::string& what, int layer) {
  // Dropping the oldest entry before adding keeps the history within its capacity.
  if (history_.size() >= kHistoryCapacity) history_.pop_front();
  history_.push_back({kind, what, layer, device().time().time});
}

void Animator::Update() {
  const float dt = device().time().deltaTime * speed;
  for (Layer& l : layers_)
    if (!l.state.empty()) l.time = std::max(0.f, l.time + dt);  // a reversed animator stops at the start
}

}  // namespace platform
