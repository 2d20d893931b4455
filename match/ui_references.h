#pragma once
// The in-match interface as inspectable state: which panel shows and what it says. Widgets render
// from this; tests read what a player would see.
#include <deque>
#include <string>

#include "match/color.h"
#include "platform/core/component.h"
#include "platform/core/multicast.h"
#include "platform/core/object_ref.h"

struct zt_TextWidget {
  bool shown = false;
  std::string text;
};

// The pointer: visible for menus, hidden while playing. It is never confined.
struct zt_CursorState {
  bool visible = true;
  static zt_CursorState& Current();
};

class zt_UIReferences : public platform::Component {
 public:
  // The scene's interface (looked up once per scene and cached), or null.
  static zt_UIReferences* Instance();

  // Team choice and the menu around it.
  bool menuShown = true;
  bool joinButtonsShown = true;
  bool classPlayButtonsShown = true;
  bool autoTeamLook = false;  // the screen shown while a team is chosen for the player
  bool spectatorPanelShown = false;
  // The spectator panel's line naming the followed player; empty while nobody is followed.
  std::string spectatorTargetText;
  bool blackScreenShown = false;

  // The scoreboard's player pop-up and the player it is about (an actor number; 0 for none).
  bool scoreboardPopUpShown = false;
  int PlayerPopUp = 0;

  bool crosshairShown = false;
  bool killLimitShown = true;  // the kill-limit widget; the round modes have rounds instead
  int fadeInCount = 0;  // full-screen fade-ins started (one per spawn)
  bool hasMatchInfoBanner = true;
  bool matchInfoBannerShown = false;
  bool playerHudEnabled = false;

  zt_TextWidget waitingText;
  zt_TextWidget timeText;
  // Start countdown: the number shown and how often its tick sounded.
  zt_TextWidget countdown;
  int countdownTicks = 0;

  // End of a round or match: heading, winner line and the end countdown's number.
  struct EndPanel {
    bool shown = false;
    std::string heading;
    std::string winnerLine;
    std::string countdownText;
  } endPanel;

  // Kill-camera panel.
  struct KillCamPanel {
    bool shown = false;
    std::string gunImage;
    std::string gunName;
    std::string killerName;
    std::string spectatingText;
    std::string healthText;
  } killCam;

  // The pick-up prompt ("Press [E] for pick up ..."), its weapon icon, and which pick-up put it up
  // (only that one takes it down again).
  zt_TextWidget pickUpPrompt;
  std::string pickUpIcon;
  const void* pickUpPromptOwner = nullptr;

  // Lines the in-match chat shows, oldest first; it keeps at most maxChatLines.
  std::deque<std::string> chatLines;
  int maxChatLines = 8;

  // Panels other subsystems fill with entries of their own (kill feed, local kill notices).
  platform::Ref<platform::GameObject> KillFeedPanel;
  platform::Ref<platform::GameObject> LocalKillPanel;

  void SetWaitingText(std::string text);
  void HideWaitingText();
  void ShowCountdown(int number);
  void SetEndCountdown(int number);
  void ShowEnd(std::string heading, std::string winnerLine);
  // Back to the look of a fresh round: end panel, countdown and kill camera hidden.
  void ResetRoundDisplay();
  void AddChatLine(std::string line);

  // Leaving the match: the confirmation window and the full-screen fade.
  static constexpr double kAccountWaitSeconds = 10.0;
  bool leaveConfirmShown = false;
  bool pauseMenuShown = false;
  // Opens or closes the in-match menu; the scoreboard (a layer above) opens its board and bars
  // with it through onShowMenu.
  void ShowMenu(bool active);
  platform::Multicast<bool> onShowMenu;
  struct Fade {
    bool shown = false;
    float alpha = 0.0f;
    bool toLobby = false;
    // Seconds the fade waited for the account's requests before going anyway.
    double waitedForAccount = 0.0;
    enum class Phase { Idle, Darkening, WaitingForAccount, Delay, Lightening } phase = Phase::Idle;
    double delayLeft = 0.0;
  } fade;
  // quit false: asks to confirm. quit true: saves the match, blacks the screen out and leaves.
  void LeftRoom(bool quit);
  void CancelLeave();
  // The menu's suicide button: the room menu's suicide command, then the menu closes (its pause
  // window, the join buttons and the player pop-up) and the pointer shows.
  void Suicide();
  // The spectator toggle: the room menu spectates (or stops) and the spectator panel follows.
  void SpectatorMode(bool active);
  // fadein: to black, then (goToLobby) to the main menu once the account has no request running,
  // or after kAccountWaitSeconds. Otherwise from black back to the match after `delay`.
  void FinalFade(bool fadein, bool goToLobby, double delay);

  void Awake() override;
  void Update() override;
};
