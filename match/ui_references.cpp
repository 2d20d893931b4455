/*
 * Holds the in-match interface's state as plain fields that other code sets and reads, and moves
 * the full-screen fade forward once per frame. FinalFade only sets the starting phase; Update then
 * carries it from darkening through the account wait to the lobby, or from the delay through
 * lightening back to the match. Leaving takes two LeftRoom calls, one that asks and one that goes,
 * with CancelLeave undoing the first. The current instance sits in per-device state, shared by
 * Instance and Awake.
 */
#include "match/ui_references.h"

#include <algorithm>

#include "match/account_link.h"
#include "match/game_data.h"
#include "match/room_menu.h"
#include "platform/core/bindings.h"
#include "platform/core/device.h"

namespace {
struct UIState {
  platform::Ref<zt_UIReferences> instance;
};
}  // namespace

zt_CursorState& zt_CursorState::Current() { return platform::Device::Current().State<zt_CursorState>(); }

zt_UIReferences* zt_UIReferences::Instance() {
  auto& state = platform::Device::Current().State<UIState>();
  // An empty Ref triggers a new scene search, so callers that come before Awake can still find the
  // interface.
  if (!state.instance) state.instance = platform::Ref<zt_UIReferences>(platform::Device::Current().scene().FindObjectOfType<zt_UIReferences>(true));
  return state.instance.get();
}

void zt_UIReferences::Awake() { platform::Device::Current().State<UIState>().instance = platform::Ref<zt_UIReferences>(this); }

void zt_UIReferences::LeftRoom(bool quit) {
  if (!quit) {
    zt_RoomMenu::LockCursor(false);
    leaveConfirmShown = true;
    return;
  }
  leaveConfirmShown = false;
  blackScreenShown = true;
  if (auto* menu = zt_RoomMenu::Instance()) menu->LeftOfRoom();
}

void zt_UIReferences::CancelLeave() {
  zt_RoomMenu::LockCursor(true);
  leaveConfirmShown = false;
}

void zt_UIReferences::ShowMenu(bool active) {
  pauseMenuShown = active;
  // Only closing touches the pop-up; opening the menu leaves it as it was. Listeners fire last and
  // so see both fields already updated.
  if (!active) scoreboardPopUpShown = false;
  onShowMenu.Fire(active);
}

void zt_UIReferences::Suicide() {
  if (auto* menu = zt_RoomMenu::Instance()) menu->Suicide();
  zt_RoomMenu::LockCursor(false);
  ShowMenu(false);
  joinButtonsShown = false;
}

void zt_UIReferences::SpectatorMode(bool active) {
  if (auto* menu = zt_RoomMenu::Instance()) menu->OnSpectator(active);
  spectatorPanelShown = active;
}

void zt_UIReferences::FinalFade(bool fadein, bool goToLobby, double delay) {
  const auto* menu = zt_RoomMenu::Instance();
  // After the match has finished, a fade that does not lead to the lobby only clears the alpha;
  // the phase stays untouched.
  if (!goToLobby && menu && menu->isFinish) {
    fade.alpha = 0.0f;
    return;
  }
  fade.shown = true;
  fade.toLobby = goToLobby;
  fade.waitedForAccount = 0.0;
  if (fadein) {
    fade.alpha = 0.0f;
    fade.phase = Fade::Phase::Darkening;
  } else {
    fade.alpha = 1.0f;
    fade.delayLeft = delay;
    fade.phase = Fade::Phase::Delay;
  }
}

void zt_UIReferences::Update() {
  const float dt = device().time().deltaTime;
  switch (fade.phase) {
    case Fade::Phase::Idle:
      return;
    case Fade::Phase::Darkening:
      // Alpha grows by the frame time, so reaching black takes one second: at 0.25 s a frame, four
      // updates.
      fade.alpha = std::min(1.0f, fade.alpha + dt);
      if (fade.alpha >= 1.0f) fade.phase = Fade::Phase::WaitingForAccount;
      return;
    case Fade::Phase::WaitingForAccount: {
      const zt_IAccountLink* account = platform::Bound<zt_IAccountLink>();
      // The statistics were just sent; the scene change would not stop them, but the lobby shows
      // the account's totals, so it waits for them a while.
      if (account && account->isRunningRequest() && fade.waitedForAccount < kAccountWaitSeconds) {
        fade.waitedForAccount += dt;
        return;
      }
      // Idle leaves shown set and alpha at 1, so the screen stays black while the lobby scene
      // loads.
      fade.phase = Fade::Phase::Idle;
      if (fade.toLobby) {
        zt_GameData* data = zt_GameData::Instance();
        device().LoadScene(data ? data->MainMenuScene : std::string("MainMenu"));
      }
      return;
    }
    case Fade::Phase::Delay:
      fade.delayLeft -= dt;
      // A delay of 0 still spends one update here; lightening starts on the next.
      if (fade.delayLeft <= 0.0) fade.phase = Fade::Phase::Lightening;
      return;
    case Fade::Phase::Lightening:
      fade.alpha = std::max(0.0f, fade.alpha - dt);
      if (fade.alpha <= 0.0f) {
        fade.shown = false;
        fade.phase = Fade::Phase::Idle;
      }
      return;
  }
}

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
    // Counting 3, 2, 1, 0 adds three ticks; the 0 adds none.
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
  // countdownTicks is a separate running count and is not reset here.
  countdown = zt_TextWidget{};
  killCam = KillCamPanel{};
}

void zt_UIReferences::AddChatLine(std::string line) {
  chatLines.push_back(std::move(line));
  while (static_cast<int>(chatLines.size()) > std::max(maxChatLines, 0)) chatLines.pop_front();
}
