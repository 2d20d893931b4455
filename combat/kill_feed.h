#pragma once
// The kill feed: kill reports and short notices travel as raised event 106 and every client turns
// them into an entry at the top of its feed panel. The local player's own kills also show a local
// kill notice, one after another or stacked.
#include <deque>
#include <string>
#include <vector>

#include "match/kill_feed_message.h"
#include "match/network_facade.h"
#include "match/network_helper.h"
#include "match/ui_references.h"
#include "platform/core/multicast.h"
#include "platform/core/sequence.h"
#include "runtime/event_records.h"

// One entry of the feed panel. It shows for a while, fades out and removes itself.
class zt_KillFeedUI : public platform::Component {
 public:
  static constexpr double kShowSeconds = 10.0;

  KillFeed record;
  zt_TextWidget KillerText, KilledText, WeaponText;
  Color KillerColor{1.0f};
  Color KilledColor{1.0f};
  bool weaponIconShown = false;
  std::string weaponIcon;
  bool headshotMarkShown = false;
  float alpha = 1.0f;

  void Init(const KillFeed& feed);

 private:
  platform::Sequence FadeOut();
};

// A local kill notice. In the one-at-a-time display a single notice is reused; stacked notices are
// made per kill and remove themselves.
class zt_LocalKillUI : public platform::Component {
 public:
  static constexpr double kStackedSeconds = 7.0;

  zt_TextWidget NameText, ValueText, ExtraText;
  bool showFlag = false;   // the animator's "show"
  int circlePlays = 0;     // the circle animation played from the start
  float hideAnimationLength = 0.5f;  // the animator's hide state
  float alpha = 1.0f;

  void StartStackedLife();

 private:
  platform::Sequence StackedLife();
};

class zt_KillFeed : public zt_NetworkHelper {
 public:
  enum class LocalKillDisplay : std::int32_t { Individual = 0, Multiple = 1 };

  static zt_KillFeed* Instance();

  LocalKillDisplay m_LocalKillDisplay = LocalKillDisplay::Individual;
  float IndividualShowTime = 3.0f;
  // Local kills waiting for their notice, the one on screen first.
  std::deque<KillInfo> localKillsQueque;
  platform::Ref<zt_LocalKillUI> IndividualNotice;

  void SendKillMessageEvent(const std::string& killer, const std::string& killed, int gunID, Team killerTeam, bool byHeadshot);
  void SendTeamHighlightMessage(const std::string& teamHighlightMessage, const std::string& normalMessage, Team playerTeam);
  void SendMessageEvent(const std::string& message, bool localOnly = false);
  // Shows one checked entry of the feed.
  void OnMessageReceive(const KillFeed& feed);

  // The feed panel's entries, newest first (gone ones dropped).
  std::vector<zt_KillFeedUI*> Entries();
  // Stacked local kill notices, newest first.
  std::vector<zt_LocalKillUI*> StackedNotices();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnLocalKill(const KillInfo& info);
  void ShowLocalKill(const KillInfo& info);
  void LocalKillDone();
  platform::Sequence ShowIndividual(KillInfo info);
  void AnnounceJoin();

  std::vector<platform::Ref<zt_KillFeedUI>> entries_;
  std::vector<platform::Ref<zt_LocalKillUI>> stacked_;
  platform::Subscription localKill_, left_, joined_;
  zt_NetworkFacade::Handle received_;
};
