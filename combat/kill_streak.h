#pragma once
// Kill streaks: each kill in a row without dying looks up its entry in the designer's streak table
// ("KillNotifierData") and queues a banner; the banner shows them one after another.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "match/ui_references.h"
#include "platform/core/component.h"
#include "platform/core/multicast.h"
#include "platform/core/sequence.h"
#include "platform/core/settings_reader.h"
#include "runtime/event_records.h"

namespace KillStreak {

struct KillStreakInfo {
  std::string KillName = "Kill 0";
  int ExtraScore = 0;
  std::string KillIcon;  // sprite name
  std::string KillClip;  // sound name
  int killID = 0;        // the streak count it was shown for
  KillInfo info;
};

enum class KillNotifierTextType : std::int32_t { KillName = 0, KillCount = 1 };

struct zt_KillNotifierData {
  static constexpr std::string_view kResourceType = "KillNotifierData";
  static constexpr const char* kResourceName = "KillNotifierData";

  // Entry n - 1 describes the n-th kill in a row; longer streaks reuse the last entry.
  std::vector<KillStreakInfo> KillsStreaks;
  float TimeToShow = 3.0f;
  bool OverrideOnNewStreak = true;
  KillNotifierTextType killNotifierTextType = KillNotifierTextType::KillCount;

  static void ReadSettings(platform::SettingsReader& reader, zt_KillNotifierData& data);
};

// 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st ...; 0 and below are written plain.
std::string Ordinal(int number);

class zt_KillStreakManager;

// The on-screen streak banner.
class zt_KillNotifier : public platform::Component {
 public:
  bool contentShown = false;
  std::string KillLogo;
  zt_TextWidget KillText;
  float GlobalAlpha = 0.0f;
  float HideAnimation = 0.0f;  // length of the hide clip; 0: fade out instead
  std::vector<bool> secundarysNotifiers{false};  // the first one is the head-shot badge
  bool isShowing = false;
  KillStreakInfo currentInfo;
  std::vector<std::string> playedClips;
  platform::Ref<zt_KillStreakManager> Manager;

  void Show();
  void Hide();

 private:
  platform::Sequence Display();
  platform::SequenceHandle display_;
};

class zt_KillStreakManager : public platform::Component {
 public:
  int currentStreak = 0;
  std::deque<KillStreakInfo> queueNotifiers;
  platform::Ref<zt_KillNotifier> Notifier;
  std::shared_ptr<const zt_KillNotifierData> Data;

  void OnLocalKill(const KillInfo& info);
  void OnLocalDeath();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  platform::Subscription kill_, death_;
};

}  // namespace KillStreak
