#pragma once
// An animation state machine as inspectable state: its parameters, the state each layer plays and
// for how long, the layer weights and the head look-at. Nothing moves; tests read what the game
// asked for. Without a controller asset there are no transitions, so a trigger stays set until the
// game resets it or a reader consumes it.
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

// A parameter name with a number of its own, made once (a static) where game code sets the
// parameter every frame: an animator finds it again by the number instead of comparing names.
class AnimatorParameter {
 public:
  explicit AnimatorParameter(std::string name);
  const std::string& name() const { return name_; }
  std::size_t id() const { return id_; }

 private:
  std::string name_;
  std::size_t id_;
};

struct AnimatorEvent {
  enum class Kind { Play, Trigger, ResetTrigger };
  Kind kind;
  std::string name;
  int layer = 0;
  double time = 0.0;  // device time
};

struct LookAtWeights {
  float weight = 0.f;
  float body = 0.f;
  float head = 1.f;
  float eyes = 0.f;
  float clamp = 0.5f;
};

class Animator : public Component {
 public:
  static constexpr std::size_t kHistoryCapacity = 32;

  float speed = 1.f;

  // Declares a parameter the way a controller asset lists them. Once any parameter is declared, an
  // undeclared name or a wrong type is refused with a warning naming it, which catches a misspelt
  // parameter; with none declared, the first set of a name declares it with that type.
  void AddParameter(const std::string& name, AnimatorParameterType type);
  std::optional<AnimatorParameterType> ParameterType(const std::string& name) const;

  void SetFloat(const std::string& name, float value);
  void SetInteger(const std::string& name, int value);
  void SetBool(const std::string& name, bool value);
  // The same, found by the parameter's number after the first time; the same checks and warnings.
  void SetFloat(const AnimatorParameter& parameter, float value);
  void SetInteger(const AnimatorParameter& parameter, int value);
  void SetBool(const AnimatorParameter& parameter, bool value);
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  float GetFloat(const std::string& name) const;
  int GetInteger(const std::string& name) const;
  // Also reads whether a trigger is set.
  bool GetBool(const std::string& name) const;
  // The same, found by the parameter's number once it has been set by it.
  bool GetBool(const AnimatorParameter& parameter) const;
  bool IsTriggerSet(const std::string& name) const;
  // True once per SetTrigger: what a transition taking the trigger would see.
  bool ConsumeTrigger(const std::string& name);

  // Starts `state` on `layer` at `normalizedTime` (0 start, 1 end).
  void Play(const std::string& state, int layer = 0, float normalizedTime = 0.f);
  const std::string& currentState(int layer = 0) const;
  // Progress through the current state; 0 while its length is unknown.
  float normalizedTime(int layer = 0) const;
  // Seconds spent in the current state, scaled by `speed`.
  float timeInState(int layer = 0) const;
  // Clip lengths are designer data; a state nobody described has length 0.
  void SetStateLength(const std::string& state, float seconds) { lengths_[state] = seconds; }
  float StateLength(const std::string& state) const;
  float CurrentStateLength(int layer = 0) const { return StateLength(currentState(layer)); }

  // Layer 0 weighs 1 until set; other layers 0.
  void SetLayerWeight(int layer, float weight);
  float GetLayerWeight(int layer) const;
  int layerCount() const { return static_cast<int>(layers_.size()); }

  void SetLookAtPosition(const Vec3& position) { lookAtPosition_ = position; }
  void SetLookAtWeight(float weight, float body = 0.f, float head = 1.f, float eyes = 0.f, float clamp = 0.5f) {
    lookAt_ = {weight, body, head, eyes, clamp};
  }
  Vec3 lookAtPosition() const { return lookAtPosition_; }
  const LookAtWeights& lookAtWeights() const { return lookAt_; }

  // The latest plays and triggers, oldest first, at most kHistoryCapacity.
  const std::deque<AnimatorEvent>& history() const { return history_; }

  void Update() override;

 private:
  struct Parameter {
    AnimatorParameterType type;
    float f = 0.f;
    int i = 0;
    bool b = false;
  };
  struct Layer {
    std::string state;
    float time = 0.f;
    float weight = 0.f;
  };

  Parameter* Writable(const std::string& name, AnimatorParameterType type);
  Parameter* Writable(const AnimatorParameter& parameter, AnimatorParameterType type);
  const Parameter* Readable(const std::string& name, AnimatorParameterType type) const;
  Layer* LayerAt(int layer);
  void Record(AnimatorEvent::Kind kind, const std::string& name, int layer);
  void WarnOnce(const std::string& key, const std::string& text) const;

  std::map<std::string, Parameter, std::less<>> parameters_;
  // Where each parameter number was found, indexed by the number, with the type it was set as;
  // forgotten when a declaration may change a type. Numbers are few (one per static in game code),
  // so the table stays small.
  struct Found {
    AnimatorParameterType type = AnimatorParameterType::Float;
    Parameter* parameter = nullptr;
  };
  std::vector<Found> found_;
  bool declared_ = false;
  std::vector<Layer> layers_{Layer{"", 0.f, 1.f}};
  std::map<std::string, float, std::less<>> lengths_;
  Vec3 lookAtPosition_{0.f};
  LookAtWeights lookAt_;
  std::deque<AnimatorEvent> history_;
  mutable std::set<std::string, std::less<>> warned_;
};

std::string_view ParameterTypeName(AnimatorParameterType type);

}  // namespace platform
