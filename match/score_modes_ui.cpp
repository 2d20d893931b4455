/*
 * Turns a decided or still open score result into the shared end panel's text; without a timer the
 * heading is the rounds one, and without an interface the call does nothing.
 */
#include "match/score_modes_ui.h"

#include "match/game_texts.h"
#include "match/match_time_manager.h"
#include "match/text_case.h"
#include "match/ui_references.h"
#include "platform/text/format_text.h"

void zt_ShowScoreModeEnd(const std::string& winnerName) {
  auto* ui = zt_UIReferences::Instance();
  if (!ui) return;
  auto* timer = zt_MatchTimeManager::Instance();
  const bool oneMatch = timer && timer->roundStyle == RoundStyle::OneMacht;
  ui->ShowEnd(std::string(oneMatch ? zt_GameTexts::FinalOneMatch : zt_GameTexts::FinalRounds),
              winnerName.empty() ? std::string() : zt_ToUpper(platform::Format("{0} {1}", winnerName, zt_GameTexts::FinalWinner)));
}
