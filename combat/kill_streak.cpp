/*
 * Turns the local player's kills into a growing streak count, an optional score bonus and a queue
 * of banners. While enabled, the manager listens for kills, copies the matching table entry into
 * queueNotifiers and wakes the notifier; the notifier pops one entry at a time, and the end of its
 * display sequence calls Show again until the queue is empty. A death resets the count and hides
 * the banner. Awake has to link the two components first, because the notifier reaches both the
 * queue and the settings through Manager.
 */
#include "combat/kill_streak.h"

#include <algorithm>

#include "match/extensions_properties.h"
#include "match/text_case.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"
#include "platform/text/format_text.h"
#include "runtime/event_handler.h"

namespace KillStreak {

void zt_KillNotifierData::ReadSettings(platform::SettingsReader& r, zt_KillNotifierData& data) {
  r.List("KillsStreaks", data.KillsStreaks, [](platform::SettingsReader& c, KillStreakInfo& k) {
    c.Optional("KillName", k.KillName);
    c.InRange("ExtraScore", k.ExtraScore, 0, 100000);
    c.Optional("KillIcon", k.KillIcon);
    c.Optional("KillClip", k.KillClip);
  });
  r.InRange("TimeToShow", data.TimeToShow, 0.0f, 60.0f);
  r.Optional("OverrideOnNewStreak", data.OverrideOnNewStreak);
  r.Enum("killNotifierTextType", data.killNotifierTextType,
         {{"KillName", KillNotifierTextType::KillName}, {"KillCount", KillNotifierTextType::KillCount}});
}

std::string Ordinal(int number) {
  if (number <= 0) return std::to_string(number);
  const int lastTwo = number % 100;
  const char* suffix = "th";
  // Numbers ending in 11, 12 or 13 keep th: 112 leaves 12 here and becomes 112th, while 122 leaves
  // 22 and becomes 122nd.
  if (lastTwo < 11 || lastTwo > 13) {
    switch (number % 10) {
      case 1: suffix = "st"; break;
      case 2: suffix = "nd"; break;
      case 3: suffix = "rd"; break;
      default: break;
    }
  }
  return std::to_string(number) + suffix;
}

// --- the banner ---

void zt_KillNotifier::Show() {
  // With overriding off, a running banner stays and the new entry waits in the queue. Display
  // clears isShowing before it calls Show, so its own call gets past this test.
  if (isShowing && Manager && Manager->Data && !Manager->Data->OverrideOnNewStreak) return;
  if (!Manager || Manager->queueNotifiers.empty()) {
    isShowing = false;
    return;
  }
  currentInfo = Manager->queueNotifiers.front();
  Manager->queueNotifiers.pop_front();
  isShowing = true;
  KillLogo = currentInfo.KillIcon;
  const bool byCount = !Manager->Data || Manager->Data->killNotifierTextType == KillNotifierTextType::KillCount;
  KillText.shown = true;
  KillText.text = zt_ToUpper(byCount ? platform::Format("{0} Kill", Ordinal(currentInfo.killID)) : currentInfo.KillName);
  playedClips.push_back(currentInfo.KillClip);
  // A replaced banner's sequence has to stop here, or its end would later clear isShowing and call
  // Show over the new banner.
  if (display_) StopSequence(display_);
  display_ = StartSequence(Display());
}

platform::Sequence zt_KillNotifier::Display() {
  GlobalAlpha = 1.0f;
  contentShown = false;
  std::fill(secundarysNotifiers.begin(), secundarysNotifiers.end(), false);
  contentShown = true;
  if (currentInfo.info.byHeadShot && !secundarysNotifiers.empty()) secundarysNotifiers[0] = true;
  co_await platform::WaitSeconds{Manager && Manager->Data ? Manager->Data->TimeToShow : 3.0};
  if (HideAnimation <= 0.0f) {
    float value = 1.0f;
    while (value > 0.0f) {
      // At 3 per second the fade lasts about a third of a second; a frame of 0.1 s takes 1.0 to
      // 0.7. The clamp lets the loop end at exactly 0.
      value = std::max(0.0f, value - 3.0f * device().time().deltaTime);
      GlobalAlpha = value;
      co_await platform::WaitFrame{};
    }
  } else {
    co_await platform::WaitSeconds{HideAnimation};
  }
  isShowing = false;
  // The handle is emptied first so that Show does not stop the very sequence that is calling it.
  display_ = {};
  Show();
}

void zt_KillNotifier::Hide() {
  if (display_) StopSequence(display_);
  display_ = {};
  GlobalAlpha = 0.0f;
  contentShown = false;
  std::fill(secundarysNotifiers.begin(), secundarysNotifiers.end(), false);
  isShowing = false;
}

// --- the streak count ---

void zt_KillStreakManager::Awake() {
  if (!Data) Data = device().resources().Load<zt_KillNotifierData>(zt_KillNotifierData::kResourceName);
  if (!Notifier) Notifier = platform::Ref<zt_KillNotifier>(GetComponent<zt_KillNotifier>());
  if (Notifier) Notifier->Manager = platform::Ref<zt_KillStreakManager>(this);
}

void zt_KillStreakManager::OnEnable() {
  // The handlers capture this, so OnDisable must remove them through the stored subscriptions.
  kill_ = zt_EventHandler::onLocalKill().Add([this](const KillInfo& info) { OnLocalKill(info); });
  death_ = zt_EventHandler::onLocalPlayerDeath().Add([this] { OnLocalDeath(); });
}

void zt_KillStreakManager::OnDisable() {
  zt_EventHandler::onLocalKill().Remove(kill_);
  zt_EventHandler::onLocalPlayerDeath().Remove(death_);
}

void zt_KillStreakManager::OnLocalKill(const KillInfo& info) {
  ++currentStreak;
  if (!Data || Data->KillsStreaks.empty()) return;
  // With 5 entries, streak 2 reads entry 1 and streak 8 gives min(7, 4) = 4. The empty table has
  // to be ruled out above, since size() - 1 would wrap around.
  const std::size_t index = std::min(static_cast<std::size_t>(currentStreak - 1), Data->KillsStreaks.size() - 1);
  // Each queued banner keeps its own copy: a later kill that reuses the same table entry must not
  // change what an earlier, still waiting banner says.
  KillStreakInfo streak = Data->KillsStreaks[index];
  streak.info = info;
  streak.killID = currentStreak;
  if (streak.ExtraScore >= 1)
    if (auto* bridge = platform::NetworkBridge::Find(device())) zt_Extensions::PostScore(bridge->client().LocalPlayer(), streak.ExtraScore);
  queueNotifiers.push_back(std::move(streak));
  // A banner that was hidden by a death leaves its queue behind; the next kill starts it again.
  if (Notifier && (queueNotifiers.size() == 1 || !Notifier->isShowing)) Notifier->Show();
}

void zt_KillStreakManager::OnLocalDeath() {
  currentStreak = 0;
  if (Notifier) Notifier->Hide();
}

}  // namespace KillStreak
