#include "match/ui_references.h"

#include <algorithm>

#include "platform/core/device.h"

namespace {
struct UIState {
  platform::Ref<zt_UIReferences> instance;
};
}  // namespace

zt_CursorState& zt_CursorState::Current() { return platform::Device::Current().State<zt_CursorState>(); }

zt_UIReferences* zt_UIReferences::Instance() {
  auto& state = platform::Device::Current().State<UIState>();
  if (!state.instance) state.instance = platform::Ref<zt_UIReferences>(platform::Device::Current().scene().FindObjectOfType<zt_UIReferences>(true));
  return state.instance.get();
}

void zt_UIReferences::Awake() { platform::Device::Current().State<UIState>().instance = platform::Ref<zt_UIReferences>(this); }

void zt_UIReferences::SetWaitingText(std::string text) {
  waitingText.shown = true;
  waitingText.text = std::move(text);
}

void zt_UIReferences::HideWaitingText() {
  waitingText.shown = false;
  waitingText.text.clear();
}

void zt_UIReferences::ShowCountdown(int number) {
  // The final number hides the display.
  if (number > 0) {
    countdown.shown = true;
    countdown.text = std::to_string(number);
    ++countdownTicks;
  } else {
    countdown.shown = false;
    countdown.text.clear();
  }
}

void zt_UIReferences::SetEndCountdown(int number) { endPanel.countdownText = std::to_string(std::max(number, 0)); }

void zt_UIReferences::ShowEnd(std::string heading, std::string winnerLine) {
  endPanel.shown = true;
  endPanel.heading = std::move(heading);
  endPanel.winnerLine = std::move(winnerLine);
}

void zt_UIReferences::ResetRoundDisplay() {
  endPanel = EndPanel{};
  countdown = zt_TextWidget{};
  killCam = KillCamPanel{};
}

void zt_UIReferences::AddChatLine(std::string line) {
  chatLines.push_back(std::move(line));
  while (static_cast<int>(chatLines.size()) > std::max(maxChatLines, 0)) chatLines.pop_front();
}
