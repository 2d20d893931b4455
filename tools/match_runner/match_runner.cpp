#include "tools/match_runner/match_runner.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "combat/combat_content.h"
#include "match/extensions_modes.h"
#include "match/extensions_properties.h"
#include "match/game_texts.h"
#include "runtime/event_handler.h"
#include "match/game_data.h"
#include "match/game_finish.h"
#include "match/game_manager.h"
#include "match/map_scenes.h"
#include "match/match_time_manager.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "match/score_modes.h"
#include "platform/sim/simulation.h"
#include "tools/match_runner/autopilot.h"
#include "tools/match_runner/device_setup.h"

namespace runner {
namespace {

using platform::net::Table;
using platform::net::Value;

// The settings assets: $ZT_DATA_DIR, else ./data, else the data folder of the source tree the
// program was built from.
std::filesystem::path DataDir() {
  if (const char* env = std::getenv("ZT_DATA_DIR"); env && *env) return env;
  if (std::filesystem::exists("data/GameData.json")) return "data";
  return ZT_DEFAULT_DATA_DIR;
}

// The room and map the run plays, resolved against the shipped settings.
struct MatchPlan {
  std::string sceneName;
  std::string showName;
  int goal = 0;
  bool autoTeams = false;
  bool withBots = false;
};

MatchPlan Resolve(const RunnerOptions& o, const zt_GameData& data) {
  MatchPlan plan;
  if (data.AllScenes.empty()) throw std::runtime_error("GameData.json lists no maps");
  const SceneInfo* scene = o.map.empty() ? &data.AllScenes.front() : nullptr;
  std::string valid;
  for (const SceneInfo& s : data.AllScenes) {
    valid += (valid.empty() ? "" : ", ") + s.RealSceneName;
    if (!scene && (s.RealSceneName == o.map || s.ShowName == o.map)) scene = &s;
  }
  if (!scene) throw std::invalid_argument("--map: \"" + o.map + "\" is not a map of the settings; use one of " + valid);
  plan.sceneName = scene->RealSceneName;
  plan.showName = scene->ShowName;
  const GameModesEnabled* mode = nullptr;
  for (const GameModesEnabled& m : data.gameModes)
    if (m.gameMode == o.mode) {
      mode = &m;
      break;
    }
  if (o.goal)
    plan.goal = *o.goal;
  else
    plan.goal = mode && !mode->GameGoalsOptions.empty() ? mode->GameGoalsOptions.front() : 50;
  plan.autoTeams = mode && mode->AutoTeamSelection;
  plan.withBots = o.bots && (o.mode == GameMode::TDM || o.mode == GameMode::FFA);
  return plan;
}

// The room properties the lobby writes when it creates a room, in their declared order.
platform::net::RoomOptions RoomFor(const RunnerOptions& o, const MatchPlan& plan) {
  using namespace PropertiesKeys;
  platform::net::RoomOptions room;
  room.maxPlayers = o.maxPlayers;
  room.customProperties = Table{{TimeRoomKey, Value(o.timeSeconds)},
                                {GameModeKey, Value(ToString(o.mode))},
                                {SceneNameKey, Value(plan.sceneName)},
                                {RoomRoundKey, Value(static_cast<int>(o.roundStyle))},
                                {TeamSelectionKey, Value(plan.autoTeams)},
                                {CustomSceneName, Value(plan.showName)},
                                {RoomGoal, Value(plan.goal)},
                                {RoomFriendlyFire, Value(false)},
                                {MaxPing, Value(1000)},
                                {RoomPassword, Value("")},
                                {WithBotsKey, Value(plan.withBots)}};
  for (const char* key : LobbyVisible) room.lobbyProperties.emplace_back(key);
  room.publishUserId = true;
  return room;
}

std::string Clock(double seconds) {
  const int s = std::max(0, static_cast<int>(std::ceil(seconds)));
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", s / 60, s % 60);
  return text;
}

class MatchRun {
 public:
  MatchRun(const RunnerOptions& options, std::ostream* progress)
      : o_(options),
        progress_(progress),
        sim_(platform::SimulationOptions{.seed = options.seed,
                                         .frameTime = options.frameTime,
                                         .weather = {.latency = options.latencyMs / 1000.0, .jitter = options.jitterMs / 1000.0, .loss = options.loss},
                                         .dataDir = DataDir()}) {}

  MatchResult Play();

 private:
  void AddPlayers();
  void Observe(int index);
  void EnterMatch();
  bool Finished();
  std::string Winner(int index);
  nlohmann::json DeviceSummary(int index);
  void ShowProgress(double wallSeconds);

  platform::Device& device(int i) { return *devices_.at(static_cast<std::size_t>(i)); }
  platform::net::NetworkClient& client(int i) { return sim_.client(device(i)); }
  void Event(int device, std::string type, nlohmann::json details = nlohmann::json::object()) {
    result_.events.Add(MatchEvent{sim_.now(), device, std::move(type), std::move(details)});
  }

  RunnerOptions o_;
  std::ostream* progress_;
  platform::Simulation sim_;
  std::vector<platform::Device*> devices_;
  std::vector<std::unique_ptr<Autopilot>> pilots_;
  MatchPlan plan_;
  MatchResult result_;
  KillFeedWatcher feed_;
};

void MatchRun::AddPlayers() {
  for (int i = 0; i < o_.players; ++i) {
    const std::string nickname = "Player" + std::to_string(i + 1);
    platform::Device& d = sim_.AddDevice(nickname, [&](platform::Device& dev) { SetUpMatchDevice(dev); });
    devices_.push_back(&d);
    if (i == 0) {
      const zt_GameData* data = d.Run([] { return zt_GameData::Instance(); });
      if (!data) {
        const auto& lines = d.log().Lines();
        throw std::runtime_error("cannot load the game settings from " + (DataDir() / "GameData.json").string() +
                                 (lines.empty() ? std::string() : ": " + lines.back().text));
      }
      plan_ = d.Run([&] { return Resolve(o_, *data); });
    }
    Observe(i);
    pilots_.push_back(std::make_unique<Autopilot>(d, i, o_.mode));
    client(i).Connect({.gameVersion = d.Run([] { return zt_GameData::Instance()->GameVersion; }), .region = "eu", .nickname = nickname});
  }
}

void MatchRun::Observe(int index) {
  device(index).Run([&] {
    auto& relay = zt_NetworkCallbacks::Instance();
    relay.onPlayerEnteredRoom.Add([this, index](const platform::net::Player& p) { Event(index, "join", {{"player", p.NickName()}}); });
    relay.onPlayerLeftRoom.Add([this, index](const platform::net::Player& p) { Event(index, "leave", {{"player", p.NickName()}}); });
    relay.onMasterClientSwitched.Add(
        [this, index](const platform::net::Player& p) { Event(index, "master_change", {{"master", p.NickName()}}); });
    relay.onPlayerPropertiesUpdate.Add([this, index](const platform::net::Player& p, const Table& changed) {
      const Value* kills = changed.Find(PropertiesKeys::KillsKey);
      const Value* deaths = changed.Find(PropertiesKeys::DeathsKey);
      if (kills && kills->IsInt() && kills->AsInt() > 0) Event(index, "kill", {{"player", p.NickName()}, {"kills", kills->AsInt()}});
      if (deaths && deaths->IsInt() && deaths->AsInt() > 0) Event(index, "death", {{"player", p.NickName()}, {"deaths", deaths->AsInt()}});
    });
    zt_EventHandler::OnRoundEnd().Add([this, index] { Event(index, "round_end", {{"winner", Winner(index)}}); });
  });
}

void MatchRun::EnterMatch() {
  if (!sim_.RunUntil([&] {
        for (int i = 0; i < o_.players; ++i)
          if (!client(i).IsConnectedAndReady()) return false;
        return true;
      }, 10.0))
    throw std::runtime_error("the devices could not connect to the networking service");
  client(0).CreateRoom("zt-match", RoomFor(o_, plan_));
  if (!sim_.RunUntil([&] { return pilots_[0]->InMap(); }, 10.0))
    throw std::runtime_error("the first device could not create the room and load \"" + plan_.sceneName + "\"");
  for (int i = 1; i < o_.players; ++i) {
    client(i).JoinRoom("zt-match");
    if (!sim_.RunUntil([&] { return pilots_[static_cast<std::size_t>(i)]->InMap(); }, 10.0))
      throw std::runtime_error("device " + std::to_string(i) + " could not join: " + client(i).LastError());
  }
}

bool MatchRun::Finished() {
  for (int i = 0; i < o_.players; ++i) {
    const bool done = device(i).Run([&] {
      auto* gm = zt_GameManager::Instance();
      if (!gm || gm->GameMatchState != MatchState::Finishing) return false;
      if (o_.roundStyle == RoundStyle::Rounds) return true;
      auto* finish = zt_GameFinish::Instance();
      return finish && finish->contentShown;
    });
    if (!done) return false;
  }
  return true;
}

std::string MatchRun::Winner(int index) {
  return device(index).Run([&]() -> std::string {
    // The mode component the match controller bound for this room (the map holds one per mode).
    auto* gm = zt_GameManager::Instance();
    IGameMode* logic = gm ? gm->GameModeLogic : nullptr;
    if (auto* tdm = dynamic_cast<zt_TeamDeathMatch*>(logic)) {
      const Team t = tdm->GetWinnerTeam();
      return t == Team::Team1 || t == Team::Team2 ? zt_Extensions::GetTeamName(t) : std::string(zt_GameTexts::NoOneWonName);
    }
    if (dynamic_cast<zt_FreeForAll*>(logic)) {
      // The mode's own ranking of the room's players, as its end screen shows it.
      const auto ranked = zt_SortByKills(platform::NetworkBridge::Current().client().PlayerList());
      return !ranked.empty() && zt_Extensions::GetKills(ranked.front()) > 0 ? ranked.front().NickName() : std::string(zt_GameTexts::NoOneWonName);
    }
    if (auto* gr = dynamic_cast<zt_GunRace*>(logic)) {
      const auto best = gr->GetWinnerPlayer();
      return best && zt_Extensions::GetKills(best) > 0 ? best.NickName() : std::string(zt_GameTexts::NoOneWonName);
    }
    return std::string(zt_GameTexts::NoOneWonName);
  });
}

nlohmann::json MatchRun::DeviceSummary(int index) {
  platform::net::NetworkClient& c = client(index);
  nlohmann::json actors = nlohmann::json::array();
  for (const platform::net::Player& p : c.PlayerList())
    actors.push_back({{"name", p.NickName()},
                      {"bot", false},
                      {"team", ToString(zt_Extensions::GetPlayerTeam(p))},
                      {"kills", zt_Extensions::GetKills(p)},
                      {"deaths", zt_Extensions::GetDeaths(p)},
                      {"score", zt_Extensions::GetPlayerScore(p)}});
  for (const nlohmann::json& bot : BotRows(device(index))) actors.push_back(bot);
  const auto room = c.CurrentRoom();
  const auto traffic = c.Traffic();
  const MatchState state = device(index).Run([] {
    auto* gm = zt_GameManager::Instance();
    return gm ? gm->GameMatchState : MatchState::Starting;
  });
  return {{"device", index},
          {"nickname", c.Nickname()},
          {"master", c.IsMasterClient()},
          {"state", ToString(state)},
          {"team_scores", {{"Team1", zt_Extensions::GetRoomScore(room, Team::Team1)}, {"Team2", zt_Extensions::GetRoomScore(room, Team::Team2)}}},
          {"winner", Winner(index)},
          {"actors", actors},
          {"sent", {{"messages", traffic.messagesSent}, {"bytes", traffic.bytesSent}}},
          {"received", {{"messages", traffic.messagesReceived}, {"bytes", traffic.bytesReceived}}}};
}

void MatchRun::ShowProgress(double wallSeconds) {
  if (!progress_) return;
  // The kill feed as device 0 shows it, then one line of clock and scores.
  for (const std::string& line : feed_.NewLines(device(0))) *progress_ << "  " << line << '\n';
  const auto room = client(0).CurrentRoom();
  const double remaining = device(0).Run([] {
    auto* timer = zt_MatchTimeManager::Instance();
    return timer ? static_cast<double>(timer->CurrentTime) : 0.0;
  });
  *progress_ << "[" << Clock(remaining) << "] ";
  if (o_.mode == GameMode::FFA) {
    *progress_ << "leader " << Winner(0);
  } else {
    const auto names = device(0).Run([] { return std::pair(zt_Extensions::GetTeamName(Team::Team1), zt_Extensions::GetTeamName(Team::Team2)); });
    *progress_ << names.first << " " << zt_Extensions::GetRoomScore(room, Team::Team1) << " : " << zt_Extensions::GetRoomScore(room, Team::Team2)
               << " " << names.second;
  }
  *progress_ << "   x" << std::fixed << std::setprecision(0) << (wallSeconds > 0 ? sim_.now() / wallSeconds : 0.0) << " real time\n";
}

MatchResult MatchRun::Play() {
  const auto start = std::chrono::steady_clock::now();
  auto wall = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  AddPlayers();
  EnterMatch();
  // Generous: the start countdown, the round and the end countdown, with room for waiting.
  const double limit = sim_.now() + o_.timeSeconds + 120.0;
  double nextProgress = sim_.now();
  while (!Finished() && sim_.now() < limit) {
    for (auto& pilot : pilots_) pilot->Act();
    sim_.Step();
    if (sim_.now() >= nextProgress) {
      ShowProgress(wall());
      nextProgress += 10.0;
    }
  }
  result_.finished = Finished();
  if (result_.finished)
    for (int i = 0; i < o_.players; ++i) Event(i, "match_end", {{"winner", Winner(i)}});
  nlohmann::json devices = nlohmann::json::array();
  for (int i = 0; i < o_.players; ++i) devices.push_back(DeviceSummary(i));
  result_.summary = {{"seed", o_.seed},
                     {"settings",
                      {{"mode", ToString(o_.mode)},
                       {"map", plan_.sceneName},
                       {"players", o_.players},
                       {"bots", plan_.withBots},
                       {"max_players", o_.maxPlayers},
                       {"goal", plan_.goal},
                       {"time", o_.timeSeconds},
                       {"round_style", ToString(o_.roundStyle)},
                       {"latency_ms", o_.latencyMs},
                       {"jitter_ms", o_.jitterMs},
                       {"loss", o_.loss}}},
                     {"rounds", 1},
                     {"finished", result_.finished},
                     {"simulated_seconds", std::round(sim_.now() * 1000.0) / 1000.0},
                     {"frames", sim_.frames()},
                     {"wall_seconds", std::round(wall() * 1000.0) / 1000.0},
                     {"devices", devices}};
  return std::move(result_);
}

void PrintScoreboard(const nlohmann::json& summary, std::ostream& out) {
  const nlohmann::json& first = summary["devices"][0];
  out << "\nScoreboard (as " << first["nickname"].get<std::string>() << " sees it)\n";
  out << std::left << std::setw(18) << "name" << std::setw(8) << "team" << std::right << std::setw(7) << "kills" << std::setw(8) << "deaths"
      << std::setw(8) << "score" << '\n';
  for (const auto& a : first["actors"])
    out << std::left << std::setw(18) << (a["name"].get<std::string>() + (a["bot"].get<bool>() ? " (bot)" : "")) << std::setw(8)
        << a["team"].get<std::string>() << std::right << std::setw(7) << a["kills"].get<int>() << std::setw(8) << a["deaths"].get<int>()
        << std::setw(8) << a["score"].get<int>() << '\n';
  if (summary["settings"]["mode"] != "FFA")
    out << "Team scores: Team1 " << first["team_scores"]["Team1"].get<int>() << ", Team2 " << first["team_scores"]["Team2"].get<int>() << '\n';
  out << "Winner: " << first["winner"].get<std::string>() << "\n";
  const double sim = summary["simulated_seconds"].get<double>();
  const double wall = summary["wall_seconds"].get<double>();
  const auto frames = summary["frames"].get<std::int64_t>();
  std::uint64_t sent = 0, received = 0;
  for (const auto& d : summary["devices"]) {
    sent += d["sent"]["bytes"].get<std::uint64_t>();
    received += d["received"]["bytes"].get<std::uint64_t>();
  }
  const auto count = summary["devices"].size();
  out << std::fixed << std::setprecision(1) << sim << " s simulated in " << std::setprecision(2) << wall << " s ("
      << std::setprecision(0) << (wall > 0 ? sim / wall : 0.0) << "x real time), " << frames << " frames, "
      << std::setprecision(1) << (frames > 0 ? wall * 1e6 / static_cast<double>(frames * static_cast<std::int64_t>(count)) : 0.0)
      << " µs per device frame; each device sent " << std::setprecision(0) << (sim > 0 ? static_cast<double>(sent) / count / sim : 0.0)
      << " B/s and received " << (sim > 0 ? static_cast<double>(received) / count / sim : 0.0) << " B/s\n";
}

}  // namespace

MatchResult PlayMatch(const RunnerOptions& options, std::ostream* progress) { return MatchRun(options, progress).Play(); }

int RunMatch(const RunnerOptions& options, std::ostream& out, std::ostream& err) {
  MatchResult result = PlayMatch(options, options.quiet ? nullptr : &out);
  if (!options.eventsFile.empty()) {
    std::ofstream file(options.eventsFile);
    if (!file) throw std::runtime_error("cannot write the events file \"" + options.eventsFile + "\"");
    result.events.WriteLines(file);
  }
  if (!options.summaryFile.empty()) {
    std::ofstream file(options.summaryFile);
    if (!file) throw std::runtime_error("cannot write the summary file \"" + options.summaryFile + "\"");
    file << result.summary.dump(2) << '\n';
  }
  PrintScoreboard(result.summary, out);
  if (!result.finished) {
    err << "zt-match: the match did not end within its time\n";
    return 1;
  }
  return 0;
}

}  // namespace runner
