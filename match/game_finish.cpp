/*
 * Turns the local player's match results into the end screen and the saved rewards. CollectData
 * reads kills, deaths and score from the player's properties and the rest from the game manager,
 * has Compute work out bonuses and coins, fills the text widgets and then saves. Show displays the
 * screen and starts the timer that leaves the room. CollectData and Show do not call each other,
 * so the caller must run both. The screen's instance is kept in the current Device.
 */
#include "match/game_finish.h"

#include <cmath>

#include "match/account_link.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/game_texts.h"
#include "match/match_statistics.h"
#include "match/text_case.h"
#include "platform/core/device.h"
#include "platform/text/format_text.h"

namespace {
struct SummaryState {
  platform::Ref<zt_GameFinish> instance;
};

void Put(zt_TextWidget& widget, std::string text) {
  widget.shown = true;
  widget.text = std::move(text);
}
}  // namespace

zt_MatchSummary zt_MatchSummary::Compute(int kills, int deaths, int score, int headshots, double playedSeconds, bool winner,
                                         const ScoreRewards& rewards, int coinScoreValue) {
  zt_MatchSummary s;
  s.kills = kills;
  s.deaths = deaths;
  s.score = score;
  s.headshots = headshots;
  // Whole-number ratio: 7 kills and 2 deaths give 3. With no deaths it is the kill count, and with
  // no kills the deaths count as negative, so 0 and 4 give -4; neither case divides by zero.
  s.kdr = kills < 1 ? -deaths : deaths > 0 ? kills / deaths : kills;
  // Halves go to the even neighbour.
  s.seconds = static_cast<int>(std::nearbyint(playedSeconds));
  // Paid on the rounded seconds, so it agrees with the time shown on screen.
  s.timeBonus = rewards.ScorePerTimePlayed * s.seconds;
  s.headshotBonus = rewards.ScorePerHeadShot * headshots;
  s.winBonus = winner ? rewards.ScoreForWinMatch : 0;
  // Head-shot bonuses are already in the score: each head-shot kill added its own.
  s.total = score + s.timeBonus + s.winBonus;
  // Whole coins only, and the total must exceed the price of one: at a price of 1000, a total of
  // 2500 gives 2 coins and exactly 1000 gives 0. The price test also prevents a division by zero.
  s.coins = (s.total >= 1 && coinScoreValue >= 1 && s.total > coinScoreValue) ? s.total / coinScoreValue : 0;
  return s;
}

zt_GameFinish* zt_GameFinish::Instance() {
  auto& state = platform::Device::Current().State<SummaryState>();
  if (!state.instance) state.instance = platform::Ref<zt_GameFinish>(platform::Device::Current().scene().FindObjectOfType<zt_GameFinish>(true));
  return state.instance.get();
}

void zt_GameFinish::Awake() {
  zt_NetworkHelper::Awake();
  platform::Device::Current().State<SummaryState>().instance = platform::Ref<zt_GameFinish>(this);
}

void zt_GameFinish::CollectData() {
  auto* c = client();
  zt_GameData* data = zt_GameData::Instance();
  if (!c || !data) return;
  const auto local = c->LocalPlayer();
  auto* gm = zt_GameManager::Instance();
  // Without a game manager the match counts as lost, with no head shots and no time played.
  summary = zt_MatchSummary::Compute(zt_Extensions::GetKills(local), zt_Extensions::GetDeaths(local), zt_Extensions::GetPlayerScore(local),
                                     gm ? gm->Headshots : 0, gm ? gm->PlayedTime() : 0.0, gm && gm->isLocalPlayerWinner(), data->ScoreReward,
                                     data->VirtualCoins.CoinScoreValue);
  const zt_MatchSummary& s = summary;
  Put(PlayerNameText, LocalName());
  Put(KillsText, platform::Format("{0}: <b>{1}</b>", zt_ToUpper(zt_GameTexts::Kills), s.kills));
  Put(DeathsText, platform::Format("{0}: <b>{1}</b>", zt_ToUpper(zt_GameTexts::Deaths), s.deaths));
  // The head-shot bonus has its own line, so it is taken out here: a score of 500 with a bonus of
  // 100 shows as 400 and +100.
  Put(ScoreText, platform::Format("{0}: <b>{1}</b>", zt_ToUpper(zt_GameTexts::Score), s.score - s.headshotBonus));
  Put(WinScoreText, platform::Format(zt_GameTexts::WinMatch, s.winBonus));
  Put(KDRText, platform::Format("{0}\n<size=10>KDR</size>", s.kdr));
  // Minutes are not folded into hours: 125 seconds show as 02:05 and 3725 as 62:05.
  Put(TimePlayedText, platform::Format("{0} <b>{1}</b> +{2}", zt_ToUpper(zt_GameTexts::TimePlayed),
                                       platform::Format("{0:00}:{1:00}", s.seconds / 60, s.seconds % 60), s.timeBonus));
  Put(HeadshotsText, platform::Format("{0} <b>{1}</b> +{2}", zt_ToUpper(zt_GameTexts::HeadShot), s.headshots, s.headshotBonus));
  Put(TotalScoreText, platform::Format("{0}\n<size=9>{1}</size>", s.total, zt_ToUpper(zt_GameTexts::TotalScore)));
  Put(CoinsText, platform::Format("+{0}\n<size=9>COINS</size>", s.coins));
  // The player may already have left this match another way (then it was saved then).
  if (!zt_MatchStatistics::SaveOnce({s.total, s.kills, s.deaths})) return;
  zt_IAccountLink* account = zt_AccountLink::Current();
  if (!account) return;  // without an account client nothing is saved
  if (s.coins > 0) account->SaveNewCoins(s.coins);
  account->SetClanScore(s.score);
}

void zt_GameFinish::Show() {
  contentShown = true;
  Invoke("AutoLeave", [this] { AutoLeave(); }, kAutoLeaveSeconds);
}

// Drops the pending AutoLeave first, so leaving by request is not followed by a second leave.
// Without a connection there is no room to leave, and the menu scene is loaded directly.
void zt_GameFinish::GoToLobby() {
  CancelInvoke();
  auto* c = client();
  if (c && c->IsConnected()) {
    c->LeaveRoom();
    return;
  }
  zt_GameData* data = zt_GameData::Instance();
  device().LoadScene(data ? data->MainMenuScene : std::string("MainMenu"));
}
