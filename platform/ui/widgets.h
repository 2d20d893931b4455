#pragma once
// Interface widgets as inspectable state. Nothing is drawn: a widget keeps what a player would
// see (its text, whether it is on, how opaque it is) and what a player can do with it (type,
// toggle, press), so tests and tools read the screen and drive it the way a person would.
// Whether a widget is shown is its object's active flag.
#include <map>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/multicast.h"

namespace platform::ui {

// A label; the text may carry rich-text markup, which is kept as written.
class Text : public Component {
 public:
  const std::string& text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }

 private:
  std::string text_;
};

// A one-line text entry. The character limit counts characters (UTF-8 code points), 0 for none.
class InputField : public Component {
 public:
  const std::string& text() const { return text_; }
  // Typing or pasting: the limit applies and listeners hear the new text when it changed.
  void SetText(std::string text);
  int characterLimit() const { return characterLimit_; }
  void SetCharacterLimit(int limit);
  bool interactable() const { return interactable_; }
  void SetInteractable(bool on) { interactable_ = on; }

  Multicast<const std::string&> onValueChanged;

 private:
  std::string text_;
  int characterLimit_ = 0;
  bool interactable_ = true;
};

class Toggle : public Component {
 public:
  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  Multicast<bool> onValueChanged;

 private:
  bool isOn_ = false;
};

class Button : public Component {
 public:
  bool interactable() const { return interactable_; }
  void SetInteractable(bool on) { interactable_ = on; }
  // A press as a player makes it: it does nothing on a hidden or non-interactable button.
  // True when the press reached the listeners.
  bool Click();
  int clickCount() const { return clickCount_; }

  Multicast<> onClick;

 private:
  bool interactable_ = true;
  int clickCount_ = 0;
};

// Opacity and input blocking of a group of widgets (full-screen fades use it).
class CanvasGroup : public Component {
 public:
  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;
};

// A filled image or a slider's value, in 0..1.
class FillImage : public Component {
 public:
  float fillAmount = 1.f;
  std::string sprite;
};

// The state machine of an interface animation: which state was asked for, in order, and how long
// each state lasts (designer data; 0 for a state nobody described).
class Animator : public Component {
 public:
  void Play(const std::string& state);
  const std::string& currentState() const { return currentState_; }
  const std::vector<std::string>& played() const { return played_; }
  void SetStateLength(const std::string& state, float seconds) { lengths_[state] = seconds; }
  float StateLength(const std::string& state) const;
  float CurrentStateLength() const { return StateLength(currentState_); }

 private:
  std::string currentState_;
  std::vector<std::string> played_;
  std::map<std::string, float> lengths_;
};

// Shows or hides a widget's object; a null widget is ignored, as a scene reference left empty is.
void SetVisible(Component* widget, bool visible);
bool IsVisible(const Component* widget);

}  // namespace platform::ui
