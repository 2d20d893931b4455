/*
 * Applies changes to interface widgets and tells their listeners. Input fields and toggles fire
 * only when the value really changes, and they store it first, so a listener that reads the widget
 * sees the new state.
 */
#include "platform/ui/widgets.h"

#include "platform/core/game_object.h"

namespace platform::ui {
namespace {

// Byte length of the first `limit` characters of a UTF-8 text.
std::size_t PrefixOfCharacters(const std::string& text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Stops at the first byte of the character after the limit, so a multi-byte character is
      // never cut in half.
      if (characters == limit) return i;
      ++characters;
    }
  }
  return text.size();
}

}  // namespace

void InputField::SetText(std::string text) {
  if (characterLimit_ > 0) text.resize(PrefixOfCharacters(text, static_cast<std::size_t>(characterLimit_)));
  // Compared after shortening, so typing past a full field fires nothing.
  if (text == text_) return;
  text_ = std::move(text);
  onValueChanged.Fire(text_);
}

void InputField::SetCharacterLimit(int limit) {
  characterLimit_ = limit < 0 ? 0 : limit;
  // The new limit applies to the present text at once, and listeners hear of it if that shortens
  // it.
  if (characterLimit_ > 0) SetText(text_);
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  onValueChanged.Fire(isOn_);
}

bool Button::Click() {
  if (!interactable_ || !isActiveAndEnabled()) return false;
  ++clickCount_;
  onClick.Fire();
  return true;
}

void Animator::Play(const std::string& state) {
  currentState_ = state;
  played_.push_back(state);
}

float Animator::StateLength(const std::string& state) const {
  auto it = lengths_.find(state);
  return it == lengths_.end() ? 0.f : it->second;
}

void SetVisible(Component* widget, bool visible) {
  if (widget) widget->gameObject().SetActive(visible);
}

bool IsVisible(const Component* widget) { return widget && widget->gameObject().activeInHierarchy(); }

}  // namespace platform::ui
