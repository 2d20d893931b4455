/*
 * Copies a device's in-match board into JSON and prints that JSON as a fixed-width text table.
 * GameScoreboard works inside the device's scope, has the board update itself and then reads its
 * texts. PrintGameScoreboard needs nothing but the JSON, so it can run later and without a device.
 * The two share the field names, and a JSON null for a device that has no board.
 */
#include "tools/match_runner/game_scoreboard.h"

#include <iomanip>

#include "combat/gun_pick_up.h"
#include "combat/item_manager.h"
#include "match/game_manager.h"
#include "movement/scoreboard.h"

namespace runner {

nlohmann::json GameScoreboard(platform::Device& device) {
  return device.Run([]() -> nlohmann::json {
    zt_UIScoreboard* board = zt_UIScoreboard::Instance();
    if (!board) return nullptr;
    // Both updates come before the panels and header texts are read, or the JSON could hold what
    // the board showed earlier.
    board->GetRoomInfo();
    board->UpdateScoreboard();
    nlohmann::json panels = nlohmann::json::array();
    auto add = [&](const char* name, const std::vector<const zt_PlayerScoreboardUI*>& rows) {
      // A panel without rows is left out, so readers can't count on three entries: with only Team1
      // and Team2 filled, the array has two.
      if (rows.empty()) return;
      nlohmann::json list = nlohmann::json::array();
      for (const zt_PlayerScoreboardUI* row : rows)
        list.push_back({{"name", row->NameText},
                        {"kills", row->KillsText},
                        {"deaths", row->DeathsText},
                        {"score", row->ScoreText},
                        {"level", row->LevelIndex},
                        {"bot", row->isBot()},
                        {"kick", row->KickButton}});
      panels.push_back({{"panel", name}, {"rows", std::move(list)}});
    };
    add("All", board->TeamFFAPanel());
    add("Team1", board->Team1Panel());
    add("Team2", board->Team2Panel());
    // What the device's player took from the ground and called from the air.
    const zt_GunPickUpManager* guns = zt_GunPickUpManager::Instance();
    const zt_ItemManager* items = zt_ItemManager::Instance();
    const zt_GameManager* gm = zt_GameManager::Instance();
    const zt_ThrowKits* calls = gm && gm->LocalPlayer ? gm->LocalPlayer->GetComponent<zt_ThrowKits>() : nullptr;
    // A missing manager counts as 0 taken, but missing throw kits give a null calls_left, so a 0
    // there is a real count.
    nlohmann::json taken = {{"weapons", guns ? guns->takenByLocal : 0}, {"kits", items ? items->takenByLocal : 0},
                            {"calls_left", calls ? nlohmann::json(calls->AmountOfKits) : nlohmann::json(nullptr)}};
    return {{"panels", std::move(panels)},
            {"taken", std::move(taken)},
            {"spectators", board->spectators},
            {"room", board->RoomNameText},
            {"mode", board->GameModeText},
            {"sides", board->MaxPlayerText}};
  });
}

void PrintGameScoreboard(const nlohmann::json& board, const nlohmann::json& teamNames, std::ostream& out) {
  if (board.is_null()) {
    out << "(this device shows no scoreboard)\n";
    return;
  }
  // get<std::string>() yields the bare text; streaming the JSON value itself would print it in
  // quotes.
  out << board["room"].get<std::string>() << " - " << board["mode"].get<std::string>() << " - " << board["sides"].get<std::string>() << '\n';
  for (const auto& panel : board["panels"]) {
    const std::string key = panel["panel"].get<std::string>();
    // With {"Team1": "Delta"}, Team1 is headed Delta and All keeps its key. The contains test is
    // needed because operator[] on a const object must not be given a missing key.
    out << (teamNames.is_object() && teamNames.contains(key) ? teamNames[key].get<std::string>() : key) << '\n';
    // setw holds for one output only, so each column repeats it. The widths must match those of
    // the rows below.
    out << "  " << std::left << std::setw(24) << "name" << std::right << std::setw(7) << "kills" << std::setw(8) << "deaths" << std::setw(8) << "score"
        << std::setw(7) << "level" << '\n';
    for (const auto& row : panel["rows"]) {
      // The name column carries the role markup the game shows ("<b></b>" for no role).
      std::string name = row["name"].get<std::string>();
      for (const std::string tag : {"<b>", "</b>"})
        for (std::size_t at; (at = name.find(tag)) != std::string::npos;) name.erase(at, tag.size());
      // "<b></b> Ann" is " Ann" by now and becomes "Ann". For an empty or all-blank name the
      // search gives npos, and the erase simply empties it.
      name.erase(0, name.find_first_not_of(' '));
      if (row["bot"].get<bool>()) name += " (bot)";
      // A negative level prints as "-". setw pads but never cuts, so a name longer than 24
      // characters pushes its row's numbers to the right.
      out << "  " << std::left << std::setw(24) << name << std::right << std::setw(7) << row["kills"].get<std::string>() << std::setw(8)
          << row["deaths"].get<std::string>() << std::setw(8) << row["score"].get<std::string>() << std::setw(7) << (row["level"].get<int>() < 0 ? std::string("-") : std::to_string(row["level"].get<int>())) << '\n';
    }
  }
  out << board["spectators"].get<int>() << " spectators\n";
}

}  // namespace runner
