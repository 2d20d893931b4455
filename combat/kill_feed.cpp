/*
 * Turns received feed events into entries that fade and destroy themselves, and shows the local
 * player's kills as notices. The handler registered in Awake checks an event and passes it to
 * OnMessageReceive, which creates an entry whose Init starts its timer. Local kills arrive
 * separately: stacked notices appear at once, while the single reusable notice works through a
 * queue. Feed reception lasts from Awake to OnDestroy, but the local kill and room subscriptions
 * last only from OnEnable to OnDisable.
 */
#include "combat/kill_feed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "match/extensions_modes.h"
#include "match/game_data.h"
#include "match/game_texts.h"
#include "match/network_callbacks.h"
#include "match/network_facade.h"
#include "match/text_case.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"
#include "platform/text/format_text.h"
#include "runtime/event_handler.h"

namespace {

// Held in the device's state rather than in a static, so each device keeps its own feed instance.
struct FeedState {
  platform::Ref<zt_KillFeed> instance;
};

// Gives six hex digits for a rich text colour tag, dropping alpha. Channels are clamped first so
// each fits two digits: 1, 0.5 and 0 give FF8000, since 127.5 rounds up to 128. The eight-byte
// buffer holds the digits and the terminator.
std::string HexRGB(const Color& c) {
  auto channel = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", channel(c.r), channel(c.g), channel(c.b));
  return text;
}

// The victim's colour is the killer's opponents' colour; without teams both share one.
Team VictimTeam(Team killerTeam, bool oneTeamMode) {
  if (oneTeamMode || killerTeam == Team::None) return killerTeam;
  return killerTeam == Team::Team1 ? Team::Team2 : Team::Team1;
}

void Show(zt_TextWidget& w, std::string text) {
  w.shown = true;
  w.text = std::move(text);
}

}  // namespace

// --- one feed entry ---

void zt_KillFeedUI::Init(const KillFeed& feed) {
  record = feed;
  // Clears what an earlier Init may have shown, since each message type below fills only some of
  // the widgets.
  KillerText = KilledText = WeaponText = zt_TextWidget{};
  weaponIconShown = headshotMarkShown = false;
  zt_GameData* data = zt_GameData::Instance();
  auto* bridge = platform::NetworkBridge::Find(device());
  const std::string local = bridge ? bridge->client().Nickname() : std::string();
  switch (feed.messageType) {
    case KillFeedMessageType::WeaponKillEvent: {
      Show(KillerText, feed.Killer);
      Show(KilledText, feed.Killed);
      const Color highlight = data ? data->highLightColor : Color(0, 1, 0, 1);
      std::string mode;
      // Outside a room mode stays empty, so the victim gets the opposing team's colour.
      if (bridge && bridge->client().InRoom()) bridge->client().CurrentRoom().CustomProperties().Get("rGm").TryGetString(mode);
      // The local player's name takes the highlight colour whatever the team, so own kills and
      // deaths stand out.
      KillerColor = feed.Killer == local ? highlight : zt_Extensions::GetTeamColor(feed.KillerTeam);
      KilledColor = feed.Killed == local ? highlight : zt_Extensions::GetTeamColor(VictimTeam(feed.KillerTeam, mode == "FFA"));
      if (data && !data->AllWeapons.empty()) {
        const zt_GunInfo& gun = data->GetWeapon(feed.GunID);
        if (data->killFeedWeaponShowMode == KillFeedWeaponShowMode::WeaponIcon) {
          weaponIconShown = true;
          weaponIcon = gun.GunIcon;
        } else {
          Show(WeaponText, gun.Name);
        }
      }
      headshotMarkShown = feed.HeadShot;
      break;
    }
    case KillFeedMessageType::TeamHighlightMessage:
      // Only the name is inside the colour tag. KillerText carries the whole line, and the other
      // two widgets stay hidden.
      Show(KillerText, platform::Format("<color=#{0}>{1}</color> {2}", HexRGB(zt_Extensions::GetTeamColor(feed.KillerTeam)), feed.Killer, feed.Message));
      break;
    case KillFeedMessageType::Message:
      Show(KillerText, feed.Message);
      break;
  }
  StartSequence(FadeOut());
}

// Alpha drops by the frame's seconds, so a full fade takes about one second and the entry lives
// about eleven in all. Destroying the object empties the feed's reference to it, which Entries()
// later removes.
platform::Sequence zt_KillFeedUI::FadeOut() {
  co_await platform::WaitSeconds{kShowSeconds};
  while (alpha > 0.0f) {
    alpha = std::max(0.0f, alpha - device().time().deltaTime);
    co_await platform::WaitFrame{};
  }
  device().scene().Destroy(gameObject());
}

// --- stacked local kill notices ---

void zt_LocalKillUI::StartStackedLife() { StartSequence(StackedLife()); }

// Same pattern as the feed entry's fade with a shorter hold: seven seconds plus about one of
// fading.
platform::Sequence zt_LocalKillUI::StackedLife() {
  co_await platform::WaitSeconds{kStackedSeconds};
  while (alpha > 0.0f) {
    alpha = std::max(0.0f, alpha - device().time().deltaTime);
    co_await platform::WaitFrame{};
  }
  device().scene().Destroy(gameObject());
}

// --- the feed ---

zt_KillFeed* zt_KillFeed::Instance() {
  auto& state = platform::Device::Current().State<FeedState>();
  // Searches the scene when no live instance is stored, which covers calls made before Awake has
  // run, and keeps the result for later calls.
  if (!state.instance) state.instance = platform::Ref<zt_KillFeed>(platform::Device::Current().scene().FindObjectOfType<zt_KillFeed>(true));
  return state.instance.get();
}

void zt_KillFeed::Awake() {
  zt_NetworkHelper::Awake();
  platform::Device::Current().State<FeedState>().instance = platform::Ref<zt_KillFeed>(this);
  // The callback captures a reference instead of the raw pointer, so an event that arrives after
  // the feed is gone is dropped by the null test.
  platform::Ref<zt_KillFeed> self(this);
  received_ = zt_NetworkFacade::On<zt_KillFeedEvent>([self](const zt_KillFeedEvent& event, const zt_EventInfo& sender) {
    zt_KillFeed* feed = self.get();
    if (!feed) return;
    std::string why;
    // The sender is checked before anything is displayed. A refused event is reported with its
    // reason and creates no entry.
    if (!zt_KillFeedMessage::SenderMayPost(event, sender, why)) {
      zt_NetworkFacade::Refuse(zt_KillFeedEvent::kName, zt_KillFeedEvent::kCode, sender.senderActor, why);
      return;
    }
    feed->OnMessageReceive(zt_KillFeedMessage::ToKillFeed(event));
  });
  // Covers a feed that wakes when the room is already joined. A later join is announced by the
  // onJoinedRoom subscription in OnEnable.
  if (isRoomReady()) AnnounceJoin();
}

void zt_KillFeed::OnEnable() {
  zt_NetworkHelper::OnEnable();
  localKill_ = zt_EventHandler::onLocalKill().Add([this](const KillInfo& info) { OnLocalKill(info); });
  auto& relay = zt_NetworkCallbacks::Instance();
  left_ = relay.onPlayerLeftRoom.Add([this](const platform::net::Player& p) {
    // Posted with localOnly set, unlike the join notice, which uses the default of false.
    SendMessageEvent(platform::Format("{0} {1}", p.NickName(), zt_GameTexts::LeftOfMatch), true);
  });
  joined_ = relay.onJoinedRoom.Add([this] { AnnounceJoin(); });
}

void zt_KillFeed::OnDisable() {
  zt_NetworkHelper::OnDisable();
  // These callbacks capture this directly, so each one added in OnEnable has to be removed here.
  zt_EventHandler::onLocalKill().Remove(localKill_);
  auto& relay = zt_NetworkCallbacks::Instance();
  relay.onPlayerLeftRoom.Remove(left_);
  relay.onJoinedRoom.Remove(joined_);
}

void zt_KillFeed::OnDestroy() {
  zt_NetworkHelper::OnDestroy();
  zt_NetworkFacade::RemoveCallback(received_);
}

void zt_KillFeed::AnnounceJoin() { SendMessageEvent(platform::Format("{0} {1}", LocalName(), zt_GameTexts::JoinedInMatch)); }

void zt_KillFeed::SendKillMessageEvent(const std::string& killer, const std::string& killed, int gunID, Team killerTeam, bool byHeadshot) {
  zt_KillFeedMessage::SendKillMessageEvent(killer, killed, gunID, killerTeam, byHeadshot);
}

void zt_KillFeed::SendTeamHighlightMessage(const std::string& teamHighlightMessage, const std::string& normalMessage, Team playerTeam) {
  zt_KillFeedMessage::SendTeamHighlightMessage(teamHighlightMessage, normalMessage, playerTeam);
}

void zt_KillFeed::SendMessageEvent(const std::string& message, bool localOnly) { zt_KillFeedMessage::SendMessageEvent(message, localOnly); }

void zt_KillFeed::OnMessageReceive(const KillFeed& feed) {
  auto* ui = zt_UIReferences::Instance();
  // Without a feed panel, entries are parented to the feed's own object.
  platform::Transform* panel = ui && ui->KillFeedPanel ? &ui->KillFeedPanel->transform() : &transform();
  platform::GameObject& entry = device().scene().CreateObject("KillFeedEntry", panel);
  auto& view = entry.AddComponent<zt_KillFeedUI>();
  view.Init(feed);
  // GCC 12 cannot see that a growing vector's new block is never null and warns of a null store
  // inside the reallocation; nothing here is null.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
  entries_.insert(entries_.begin(), platform::Ref<zt_KillFeedUI>(view));
#pragma GCC diagnostic pop
}

// Drops references to destroyed entries before collecting pointers. The caller gets raw pointers
// that an entry's fade can invalidate, so they should not be kept across frames.
std::vector<zt_KillFeedUI*> zt_KillFeed::Entries() {
  std::erase_if(entries_, [](const platform::Ref<zt_KillFeedUI>& r) { return !r; });
  std::vector<zt_KillFeedUI*> out;
  for (auto& r : entries_) out.push_back(r.get());
  return out;
}

std::vector<zt_LocalKillUI*> zt_KillFeed::StackedNotices() {
  std::erase_if(stacked_, [](const platform::Ref<zt_LocalKillUI>& r) { return !r; });
  std::vector<zt_LocalKillUI*> out;
  for (auto& r : stacked_) out.push_back(r.get());
  return out;
}

// --- local kill notices ---

void zt_KillFeed::OnLocalKill(const KillInfo& info) {
  if (m_LocalKillDisplay == LocalKillDisplay::Multiple) {
    // Stacked notices show at once and leave by themselves: nothing waits for them.
    ShowLocalKill(info);
    return;
  }
  // Must be read before the push, which makes the queue non-empty. With the default times, kills
  // A, B and C in quick succession show A at once, B after about 3.5 seconds and C after about 7.
  const bool idle = localKillsQueque.empty();
  localKillsQueque.push_back(info);
  if (idle) ShowLocalKill(info);
}

void zt_KillFeed::ShowLocalKill(const KillInfo& info) {
  zt_GameData* data = zt_GameData::Instance();
  const ScoreRewards rewards = data ? data->ScoreReward : ScoreRewards{};
  if (m_LocalKillDisplay == LocalKillDisplay::Individual) {
    StartSequence(ShowIndividual(info));
    return;
  }
  auto* ui = zt_UIReferences::Instance();
  platform::Transform* panel = ui && ui->LocalKillPanel ? &ui->LocalKillPanel->transform() : &transform();
  auto make = [&](std::string name, int value) {
    platform::GameObject& o = device().scene().CreateObject("LocalKillNotice", panel);
    auto& notice = o.AddComponent<zt_LocalKillUI>();
    Show(notice.NameText, std::move(name));
    Show(notice.ValueText, std::to_string(value));
    notice.StartStackedLife();
    // Inserting at the front keeps the newest first, so a headshot's bonus notice precedes its
    // kill notice in the list.
    stacked_.insert(stacked_.begin(), platform::Ref<zt_LocalKillUI>(notice));
  };
  make(info.Killed, rewards.ScorePerKill);
  if (info.byHeadShot) make(std::string(zt_GameTexts::HeatShotBonus), rewards.ScorePerHeadShot);
}

// Takes the kill by value so the sequence owns its copy and does not depend on the queue element
// it came from.
platform::Sequence zt_KillFeed::ShowIndividual(KillInfo info) {
  platform::Ref<zt_LocalKillUI> notice = IndividualNotice;
  if (!notice) {
    // With no notice to show, the kill still has to leave the queue. Otherwise the queue would
    // never be empty again and later kills would wait forever.
    LocalKillDone();
    co_return;
  }
  zt_GameData* data = zt_GameData::Instance();
  const ScoreRewards rewards = data ? data->ScoreReward : ScoreRewards{};
  Show(notice->NameText, info.Killed);
  Show(notice->ValueText, zt_ToUpper(info.byHeadShot ? zt_GameTexts::HeadShot : zt_GameTexts::KillingInAction));
  if (info.byHeadShot)
    Show(notice->ExtraText, platform::Format("{0} <b>+{1}</b>\n{2} +{3}", zt_ToUpper(info.KillMethod), rewards.ScorePerKill,
                                             zt_ToUpper(zt_GameTexts::HeadShot), rewards.ScorePerHeadShot));
  else
    Show(notice->ExtraText, platform::Format("{0} <b>+{1}</b>", zt_ToUpper(info.KillMethod), rewards.ScorePerKill));
  notice->gameObject().SetActive(true);
  // A counter rather than a flag, so that each kill registers as a new play of the circle.
  ++notice->circlePlays;
  notice->showFlag = true;
  co_await platform::WaitSeconds{IndividualShowTime};
  if (!notice) co_return;
  // The flag drops first and the object stays active for the length of the hide animation, because
  // deactivating it at once would cut the animation off.
  notice->showFlag = false;
  co_await platform::WaitSeconds{notice->hideAnimationLength};
  if (!notice) co_return;
  notice->gameObject().SetActive(false);
  LocalKillDone();
}

// The front is the kill just finished, so it is removed before the next is shown. The next one
// stays at the front while on screen, which makes OnLocalKill queue new kills behind it.
void zt_KillFeed::LocalKillDone() {
  if (!localKillsQueque.empty()) localKillsQueque.pop_front();
  if (!localKillsQueque.empty()) ShowLocalKill(localKillsQueque.front());
}
