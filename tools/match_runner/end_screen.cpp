#include "tools/match_runner/end_screen.h"

#include <memory>
#include <optional>
#include <string>

#include "match/account_link.h"
#include "match/game_finish.h"
#include "match/game_texts.h"
#include "match/text_case.h"
#include "match/ui_references.h"

namespace runner {
namespace {

struct RecordedSaves {
  int matches = 0;  // calls of SaveData, one per match that ended
  int score = 0, kills = 0, deaths = 0, coins = 0, clanScore = 0;
  int timeSaves = 0;
};

// The winner line is "<NAME> WON THIS ROUND!" in capitals; the name is what the line starts with.
nlohmann::json WinnerOf(const std::string& line) {
  const std::string suffix = zt_ToUpper(" " + std::string(zt_GameTexts::FinalWinner));
  if (line.size() > suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
    return line.substr(0, line.size() - suffix.size());
  return line;
}

}  // namespace

// A signed-in account that only keeps what the match saves in it.
class RecordingAccount final : public zt_IAccountLink {
 public:
  explicit RecordingAccount(RecordedSaves& saves) : saves_(saves) {}
  bool isSignedIn() const override { return true; }
  void SaveData(int score, int kills, int deaths) override {
    ++saves_.matches;
    saves_.score += score;
    saves_.kills += kills;
    saves_.deaths += deaths;
  }
  void RecordTime() override {}
  void StopAndSaveTime() override { ++saves_.timeSaves; }
  void SaveNewCoins(int coins) override { saves_.coins += coins; }
  void SetClanScore(int score) override { saves_.clanScore += score; }
  int TotalScore() const override { return 0; }  // a fresh account: level and room properties as a guest's
  bool isRunningRequest() const override { return false; }
  std::optional<std::string> ClanName() const override { return std::nullopt; }

 private:
  RecordedSaves& saves_;
};

void InstallRecordingAccount(platform::Device& device) {
  device.Bind<zt_IAccountLink>(std::make_shared<RecordingAccount>(device.State<RecordedSaves>()));
}

nlohmann::json EndScreen(platform::Device& device) {
  return device.Run([&] {
    nlohmann::json j = {{"shown", false}, {"heading", ""}, {"winner_line", ""}, {"winner", nullptr}, {"reward", nullptr}};
    if (zt_UIReferences* ui = zt_UIReferences::Instance(); ui && ui->endPanel.shown) {
      j["shown"] = true;
      j["heading"] = ui->endPanel.heading;
      j["winner_line"] = ui->endPanel.winnerLine;
      j["winner"] = WinnerOf(ui->endPanel.winnerLine);
    }
    // The finish screen fills its texts when it reckons the rewards, before it is shown.
    if (zt_GameFinish* finish = zt_GameFinish::Instance(); finish && finish->TotalScoreText.shown) {
      const zt_MatchSummary& s = finish->summary;
      j["reward"] = {{"kills", s.kills},         {"deaths", s.deaths},   {"score", s.score},
                     {"headshots", s.headshots}, {"seconds", s.seconds}, {"time_bonus", s.timeBonus},
                     {"headshot_bonus", s.headshotBonus}, {"win_bonus", s.winBonus}, {"total", s.total},
                     {"coins", s.coins},         {"shown", finish->contentShown}};
    }
    const RecordedSaves& r = device.State<RecordedSaves>();
    j["saved"] = {{"matches", r.matches}, {"score", r.score}, {"kills", r.kills}, {"deaths", r.deaths}, {"coins", r.coins}, {"clan_score", r.clanScore}};
    return j;
  });
}

}  // namespace runner
