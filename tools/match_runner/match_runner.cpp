#include "tools/match_runner/match_runner.h"

#include <chrono>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "bots/ai_manager.h"
#include "bots/ai_shooter_agent.h"
#include "match/extensions_modes.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_finish.h"
#include "match/game_manager.h"
#include "match/game_texts.h"
#include "match/kill_feed_message.h"
#include "match/match_time_manager.h"
#include "match/network_facade.h"
#include "match/network_callbacks.h"
#include "match/properties_keys.h"
#include "match/score_modes.h"
#include "match/ui_references.h"
#include "platform/net/socket_link.h"
#include "platform/replication/network_bridge.h"
#include "platform/sim/simulation.h"
#include "runtime/event_handler.h"
#include "tools/match_runner/autopilot.h"
#include "tools/match_runner/device_setup.h"
#include "tools/match_runner/end_screen.h"
#include "tools/match_runner/lobby_route.h"
#include "tools/match_runner/game_scoreboard.h"
#include "tools/match_runner/match_plan.h"
#include "tools/match_runner/objective_summary.h"
#include "tools/match_runner/relay_match.h"
#include "tools/match_runner/replay_recorder.h"
#include "tools/match_runner/replay_writer.h"
#include "tools/match_runner/round_summary.h"
#include "tools/match_runner/runner_script.h"
#include "tools/match_runner/runner_summary.h"
#include "tools/match_runner/runner_shop.h"

namespace runner {
namespace {

using platform::net::Table;
using platform::net::Value;

constexpr const char* kRoomName = "zt-match";
// Once every device in the room shows its end, the run goes on for as long as the end countdown
// lasts, so that whatever was on its way when the round ended lands before the tables are read.
constexpr double kSettle = 10.0;
// How long the devices still in the room may lag behind the first one that showed its end, or behind
// the last one that entered. Never as long as the finish screen stays before it returns to the lobby
// by itself, so every screen is still there to be read.
constexpr double kFinishGrace = 20.0;
constexpr double kLongestWait = kSettle + zt_GameFinish::kAutoLeaveSeconds - 5.0;
// How often the tables of a finished device are read again while it still shows its end.
constexpr double kReread = 0.5;
// Over a relay every process reads its devices' tables on its own clock: once read, they stay in the
// room a moment longer, so that no other process sees them leave before it has read its own. Within
// the finish screen's time, whose end sends them back to the lobby.
constexpr double kStayOverRelay = 3.0;
static_assert(kLongestWait + kStayOverRelay < kSettle + zt_GameFinish::kAutoLeaveSeconds);

// ": " and the device's last logged error, if it logged one.
std::string LastError(platform::Device& d) {
  const auto& lines = d.log().Lines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->level == platform::LogLevel::Error) return ": " + it->text;
  return {};
}

std::string Clock(double seconds) {
  const int s = std::max(0, static_cast<int>(std::ceil(seconds)));
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", s / 60, s % 60);
  return text;
}

double Rounded(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

// Where a device stands with the room.
enum class Presence { Outside, Joining, InRoom, Left };

const char* ToText(Presence p) {
  switch (p) {
    case Presence::Outside: return "never joined";
    case Presence::Joining: return "joining";
    case Presence::InRoom: return "in room";
    case Presence::Left: return "left";
  }
  return "?";
}

struct Seat {
  Presence presence = Presence::Outside;
  nlohmann::json moves = nlohmann::json::array();  // what the script asked and what came of it
  std::string joinError;                           // set by the service's refusal of a join
  bool everIn = false;
  double enteredAt = 0.0;
  // Since it last entered the room: when its end panel first showed, whatever its match state, and
  // when it finished (in Finishing, its end shown and, in one match, the rewards reckoned).
  double endShownAt = std::numeric_limits<double>::infinity();
  bool finished = false;
  double finishedAt = 0.0;
  nlohmann::json atFinish;  // its last summary while it showed its end: a next round resets the tables
  double rereadAt = 0.0;
};

platform::SimulationOptions SimulationFor(const RunnerOptions& o) {
  platform::SimulationOptions s{.seed = o.seed,
                                .frameTime = o.frameTime,
                                .weather = {.latency = o.latencyMs / 1000.0, .jitter = o.jitterMs / 1000.0, .loss = o.loss},
                                .dataDir = DataDir()};
  if (!o.relay.empty()) {
    // Over a relay the devices keep the pace of its clock, the wall clock.
    const auto colon = o.relay.rfind(':');
    const platform::net::SocketLinkSettings link{.host = o.relay.substr(0, colon), .port = std::stoi(o.relay.substr(colon + 1))};
    s.links = [link](const std::string&) { return platform::net::ConnectSocketLink(link); };
    s.wallClockPace = 1.0;
  }
  return s;
}

nlohmann::json Where(const std::optional<platform::Vec3>& at) {
  if (!at) return nullptr;
  auto centi = [](float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; };
  return {centi(at->x), centi(at->y), centi(at->z)};
}

// A reported death as the events file holds it, read on the reporting device: who (and whether a
// bot), with what, and where each one was; the killer's place is where that device has it.
nlohmann::json DeathDetails(const zt_DeathReport& r) {
  std::vector<std::string> players;
  for (const auto& p : platform::NetworkBridge::Current().client().PlayerList()) players.push_back(p.NickName());
  auto isBot = [&](const std::string& name) { return std::find(players.begin(), players.end(), name) == players.end(); };
  nlohmann::json j = {{"victim", r.victim}, {"victim_bot", isBot(r.victim)}, {"victim_position", Where(r.victimPosition)}};
  if (r.killer.empty()) {
    j["cause"] = r.cause;
    return j;
  }
  std::optional<platform::Vec3> killerAt;
  if (const zt_GameManager* gm = zt_GameManager::Instance()) {
    if (const SceneActors* killer = gm->FindActor(r.killer); killer && killer->transform()) killerAt = killer->transform()->position();
    // A bot that fell in the same moment goes by its name with a death mark: found by the bot's own.
    for (const SceneActors& a : gm->OthersActorsInScene) {
      if (killerAt || a.isRealPlayer || !a.Actor) continue;
      if (const auto* agent = a.Actor->GetComponent<zt_AIShooterAgent>(); agent && agent->AIName() == r.killer) killerAt = a.Actor->transform().position();
    }
  }
  const zt_GameData* data = zt_GameData::Instance();
  j["killer"] = r.killer;
  j["killer_bot"] = isBot(r.killer);
  j["killer_position"] = Where(killerAt);
  j["weapon"] = data && !data->AllWeapons.empty() ? data->GetWeapon(r.gunID).Name : std::to_string(r.gunID);
  j["headshot"] = r.headshot;
  return j;
}

class MatchRun {
 public:
  MatchRun(const RunnerOptions& options, std::ostream* progress, std::ostream* events, std::ostream* log)
      : o_(options),
        progress_(progress),
        log_(log),
        sim_(SimulationFor(options)),
        roomName_(options.relay.empty() ? std::string(kRoomName) : std::string(kRoomName) + "-" + std::to_string(options.seed)),
        script_(options.moves, options.players),
        seats_(static_cast<std::size_t>(options.players)),
        feed_(PlaysInSides(options.mode)) {
    held_.resize(static_cast<std::size_t>(options.players));
    logCounts_.resize(static_cast<std::size_t>(options.players));
    result_.events.StreamTo(events);
    sim_.SetThreads(std::min(options.threads, options.players));
  }

  MatchResult Play();

 private:
  bool Local(int index) const { return o_.RunsDevice(index); }
  int FirstLocal() const { return o_.firstDevice; }
  void AddPlayers();
  void WatchLog(int index);
  void Observe(int index);
  void EnterMatch();
  void EnterThroughLobby();
  void BackToLobby(nlohmann::json& devices);
  void RunKickVote();
  void RunDueMoves();
  void Join(int index);
  void Leave(int index);
  void Note(int index, const char* move, const std::string& outcome, nlohmann::json extra = nlohmann::json::object());
  void UpdateSeats();
  bool Done() const;
  bool ShowsEnd(int index);
  bool ShowsFinish(int index);
  nlohmann::json DeviceSummary(int index);
  nlohmann::json FinalSummary(int index);
  int Watched() const;
  // The kill feed's new lines, then the progress line (a plain line only every tenth second).
  void ShowProgress(double wallSeconds, bool feedOnly);

  platform::Device& device(int i) { return *devices_.at(static_cast<std::size_t>(i)); }
  platform::net::NetworkClient& client(int i) { return sim_.client(device(i)); }
  Seat& seat(int i) { return seats_.at(static_cast<std::size_t>(i)); }
  bool Present(const Seat& s) const { return s.presence == Presence::InRoom || s.presence == Presence::Joining; }
  // What devices report while a step ticks them (perhaps on several threads) waits in each device's
  // own list until the step is over, and is then taken in device order: the order of one thread.
  void Event(int device, std::string type, nlohmann::json details = nlohmann::json::object()) {
    MatchEvent event{sim_.now(), device, std::move(type), std::move(details)};
    if (sim_.Stepping())
      held_[static_cast<std::size_t>(device)].events.push_back(std::move(event));
    else
      Record(std::move(event));
  }
  void Record(MatchEvent event) {
    // The roster's own news goes to the feed the runner prints as well.
    if (event.type == "bot_displaced") feed_.Displaced(event.details["bot"].get<std::string>(), event.details["player"].get<std::string>());
    result_.events.Add(std::move(event));
  }
  template <typename Condition>
  bool RunUntil(Condition condition, double limitSeconds) {
    const double end = sim_.now() + limitSeconds;
    while (!condition()) {
      if (sim_.now() >= end - 1e-9) return false;
      Step();
    }
    return true;
  }
  void Step() {
    sim_.Step();
    TakeHeld();
  }
  // A step with the simulated players' inputs first: each present player's pilot acts on its own
  // device, perhaps on the step's threads, and what they report is taken before the frame's news.
  void StepActing() {
    sim_.Step(
        [this](platform::Device& d) {
          for (std::size_t i = 0; i < devices_.size(); ++i)
            if (devices_[i] == &d) {
              if (Present(seats_[i])) pilots_[i]->Act();
              return;
            }
        },
        [this] { TakeHeld(); });
    TakeHeld();
  }
  void TakeHeld() {
    for (Held& h : held_) {
      for (MatchEvent& e : h.events) Record(std::move(e));
      h.events.clear();
      if (log_ && !h.log.empty()) *log_ << h.log;
      h.log.clear();
    }
  }

  RunnerOptions o_;
  std::ostream* progress_;
  std::ostream* log_;
  struct LogCounts {
    int warnings = 0;
    int errors = 0;
  };
  std::vector<LogCounts> logCounts_;
  struct Held {
    std::vector<MatchEvent> events;
    std::string log;
  };
  std::vector<Held> held_;
  platform::Simulation sim_;
  std::string roomName_;
  RunnerScript script_;
  std::vector<ScriptedMove> waiting_;  // joins due while their device was not ready to ask
  std::vector<Seat> seats_;
  std::vector<platform::Device*> devices_;
  std::vector<std::unique_ptr<Autopilot>> pilots_;
  MatchPlan plan_;
  MatchResult result_;
  KillFeedWatcher feed_;
  std::optional<ReplayRecorder> replay_;
  std::optional<LobbyRoute> route_;
  bool voteAsked_ = false;
  bool shownInPlace_ = false;  // a progress line waits to be ended
};

void MatchRun::AddPlayers() {
  for (int i = 0; i < o_.players; ++i) {
    if (!Local(i)) {
      // Played by another process; it meets this one's devices through the relay.
      devices_.push_back(nullptr);
      pilots_.push_back(nullptr);
      continue;
    }
    const std::string nickname = NicknameOf(i);
    platform::Device& d = sim_.AddDevice(nickname, [&](platform::Device& dev) {
      SetUpMatchDevice(dev, /*throughLobby=*/!o_.direct);
      InstallRecordingAccount(dev);
      if (static_cast<std::size_t>(i) < o_.devicePrefs.size())
        for (const auto& [key, value] : o_.devicePrefs[static_cast<std::size_t>(i)]) dev.prefs().SetInt(key, value);
    });
    devices_.push_back(&d);
    WatchLog(i);
    if (i == FirstLocal()) {
      const zt_GameData* data = d.Run([] { return zt_GameData::Instance(); });
      if (!data) {
        const auto& lines = d.log().Lines();
        throw std::runtime_error("cannot load the game settings from " + (DataDir() / "GameData.json").string() +
                                 (lines.empty() ? std::string() : ": " + lines.back().text));
      }
      plan_ = d.Run([&] { return Resolve(o_, *data); });
      const std::vector<std::string> problems = SettingsProblems(d, plan_.sceneName);
      if (!problems.empty()) {
        std::string text = "the game settings in " + DataDir().string() + " cannot be used:";
        for (const std::string& p : problems) text += "\n  " + p;
        throw std::runtime_error(text);
      }
    }
    Observe(i);
    pilots_.push_back(std::make_unique<Autopilot>(d, i, o_.mode));
    if (!o_.direct) {
      if (!route_) route_.emplace(sim_, o_, plan_);
      route_->Add(d);
      route_->OpenLobby(i);
      continue;
    }
    client(i).Connect({.gameVersion = d.Run([] { return zt_GameData::Instance()->GameVersion; }), .region = "eu", .nickname = nickname});
  }
}

void MatchRun::WatchLog(int index) {
  device(index).log().SetSink([this, index](const platform::LogLine& line) {
    LogCounts& counts = logCounts_[static_cast<std::size_t>(index)];
    if (line.level == platform::LogLevel::Warning) ++counts.warnings;
    if (line.level == platform::LogLevel::Error) ++counts.errors;
    if (!log_) return;
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", line.time);
    std::string text = NicknameOf(index) + '\t' + time + '\t' + std::string(platform::LevelName(line.level)) + '\t' + line.text + '\n';
    if (sim_.Stepping())
      held_[static_cast<std::size_t>(index)].log += text;
    else
      *log_ << text;
  });
}

void MatchRun::Observe(int index) {
  device(index).Run([&] {
    auto& relay = zt_NetworkCallbacks::Instance();
    relay.onPlayerEnteredRoom.Add([this, index](const platform::net::Player& p) { Event(index, "join", {{"player", p.NickName()}}); });
    relay.onPlayerLeftRoom.Add([this, index](const platform::net::Player& p) { Event(index, "leave", {{"player", p.NickName()}}); });
    relay.onMasterClientSwitched.Add(
        [this, index](const platform::net::Player& p) { Event(index, "master_change", {{"master", p.NickName()}}); });
    relay.onJoinRoomFailed.Add([this, index](platform::net::ErrorCode, const std::string& message) {
      seat(index).joinError = message.empty() ? "refused" : message;
    });
    // A player's counters as the room tells this device of them.
    relay.onPlayerPropertiesUpdate.Add([this, index](const platform::net::Player& p, const Table& changed) {
      const Value* kills = changed.Find(PropertiesKeys::KillsKey);
      const Value* deaths = changed.Find(PropertiesKeys::DeathsKey);
      if (kills && kills->IsInt() && kills->AsInt() > 0) Event(index, "tally", {{"player", p.NickName()}, {"kills", kills->AsInt()}});
      if (deaths && deaths->IsInt() && deaths->AsInt() > 0) Event(index, "tally", {{"player", p.NickName()}, {"deaths", deaths->AsInt()}});
    });
    zt_EventHandler::OnRoundEnd().Add([this, index] { Event(index, "round_end"); });
    // Every death of players and bots, once, from the device that decided it.
    zt_KillFeedMessage::OnDeathReported().Add([this, index](const zt_DeathReport& r) { Event(index, r.killer.empty() ? "death" : "kill", DeathDetails(r)); });
    zt_AIMananger::OnBotDisplaced().Add([this, index](const std::string& bot, const std::string& player) {
      Event(index, "bot_displaced", {{"bot", bot}, {"player", player}});
    });
    // Every kill of players and bots as the feed carries it to each device, with the weapon by its name.
    zt_NetworkFacade::On<zt_KillFeedEvent>([this, index](const zt_KillFeedEvent& e, const zt_EventInfo&) {
      if (e.mt != KillFeedMessageType::WeaponKillEvent || !e.killer || !e.killed) return;
      const zt_GameData* data = zt_GameData::Instance();
      const int gun = e.gunid.value_or(0);
      Event(index, "kill_feed",
            {{"killer", *e.killer},
             {"victim", *e.killed},
             {"weapon", data ? data->GetWeapon(gun).Name : std::to_string(gun)},
             {"headshot", e.headshot.value_or(false)}});
    });
  });
}

void MatchRun::EnterMatch() {
  if (route_) return EnterThroughLobby();
  if (!RunUntil([&] {
        for (int i = 0; i < o_.players; ++i)
          if (Local(i) && !client(i).IsConnectedAndReady()) return false;
        return true;
      }, 10.0))
    throw std::runtime_error("the devices could not connect to the networking service");
  const int creator = script_.Creator();
  if (Local(creator)) {
    client(creator).CreateRoom(roomName_, RoomFor(o_, plan_));
    if (!RunUntil([&] { return pilots_[static_cast<std::size_t>(creator)]->InMap(); }, 10.0))
      throw std::runtime_error("device " + std::to_string(creator) + " could not create the room and load \"" + plan_.sceneName + "\"" +
                               LastError(device(creator)));
    seat(creator).presence = Presence::InRoom;
    seat(creator).everIn = true;
  }
  for (int i = 0; i < o_.players; ++i) {
    if (i == creator || !Local(i) || !script_.StartsInRoom(i)) continue;
    // Over a relay the room is created by another process, maybe not yet: ask again a while.
    const int attempts = o_.relay.empty() ? 1 : 40;
    for (int attempt = 1;; ++attempt) {
      seat(i).joinError.clear();
      client(i).JoinRoom(roomName_);
      if (RunUntil([&] { return pilots_[static_cast<std::size_t>(i)]->InMap() || !seat(i).joinError.empty(); }, 10.0) &&
          seat(i).joinError.empty())
        break;
      if (attempt == attempts)
        throw std::runtime_error("device " + std::to_string(i) + " could not join: " +
                                 (seat(i).joinError.empty() ? client(i).LastError() : seat(i).joinError));
      RunUntil([] { return false; }, 0.5);
    }
    seat(i).joinError.clear();
    seat(i).presence = Presence::InRoom;
    seat(i).everIn = true;
  }
}

void MatchRun::Note(int index, const char* move, const std::string& outcome, nlohmann::json extra) {
  nlohmann::json entry = {{"at", Rounded(sim_.now())}, {"move", move}, {"result", outcome}};
  for (const auto& [key, value] : extra.items()) entry[key] = value;
  seat(index).moves.push_back(entry);
  entry.erase("at");
  Event(index, "script", entry);
}

void MatchRun::RunDueMoves() {
  std::vector<ScriptedMove> due = std::move(waiting_);
  waiting_.clear();
  for (const ScriptedMove& m : script_.TakeDue(sim_.now())) due.push_back(m);
  for (const ScriptedMove& m : due) {
    if (m.kind == MoveKind::Leave) {
      const Seat& s = seat(m.device);
      // A join still in flight would land after the leave: the leave waits for its answer.
      if (s.presence == Presence::Joining && !client(m.device).InRoom() && s.joinError.empty())
        waiting_.push_back(m);
      else
        Leave(m.device);
    } else if (!Present(seat(m.device)) && (!client(m.device).IsConnectedAndReady() || (route_ && !route_->InLobby(m.device)))) {
      waiting_.push_back(m);  // still on its way back from the room it left
    } else {
      Join(m.device);
    }
  }
}

void MatchRun::Join(int index) {
  Seat& s = seat(index);
  if (Present(s)) {
    Note(index, "join", "skipped: already in the room");
    return;
  }
  s.joinError.clear();
  if (route_ ? !route_->Join(index) : !client(index).JoinRoom(roomName_)) {
    Note(index, "join", route_ ? std::string("failed: the device is not in the lobby") : "failed: " + client(index).LastError());
    return;
  }
  s.presence = Presence::Joining;
  s.finished = false;
  s.endShownAt = std::numeric_limits<double>::infinity();
  s.atFinish = nullptr;
  pilots_[static_cast<std::size_t>(index)] = std::make_unique<Autopilot>(device(index), index, o_.mode);
}

void MatchRun::Leave(int index) {
  Seat& s = seat(index);
  if (!Present(s)) {
    Note(index, "leave", "skipped: not in the room");
    return;
  }
  const bool wasMaster = client(index).InRoom() && client(index).IsMasterClient();
  pilots_[static_cast<std::size_t>(index)]->LetGo();
  if (route_) {
    route_->Leave(index);
    s.presence = Presence::Left;
    Note(index, "leave", "done", {{"was_master", wasMaster}});
    return;
  }
  device(index).Run([&] {
    // What the phone does when its player leaves the match: out of the room, back to the lobby.
    auto& c = platform::NetworkBridge::Current().client();
    c.SetQueuePaused(false);
    if (c.InRoom()) c.LeaveRoom();
    zt_GameData* data = zt_GameData::Instance();
    device(index).LoadScene(data ? data->MainMenuScene : std::string("MainMenu"));
  });
  s.presence = Presence::Left;
  Note(index, "leave", "done", {{"was_master", wasMaster}});
}

bool MatchRun::ShowsEnd(int index) {
  return device(index).Run([] {
    auto* ui = zt_UIReferences::Instance();
    return ui && ui->endPanel.shown;
  });
}

bool MatchRun::ShowsFinish(int index) {
  return device(index).Run([&] {
    auto* gm = zt_GameManager::Instance();
    auto* ui = zt_UIReferences::Instance();
    if (!gm || gm->GameMatchState != MatchState::Finishing || !ui || !ui->endPanel.shown) return false;
    if (o_.roundStyle == RoundStyle::Rounds) return true;
    // One match: the finish screen has reckoned the rewards too.
    auto* finish = zt_GameFinish::Instance();
    return finish && finish->TotalScoreText.shown;
  });
}

void MatchRun::UpdateSeats() {
  for (int i = 0; i < o_.players; ++i) {
    Seat& s = seat(i);
    if (s.presence == Presence::Joining) {
      if (pilots_[static_cast<std::size_t>(i)]->InMap()) {
        s.presence = Presence::InRoom;
        s.everIn = true;
        s.enteredAt = sim_.now();
        Note(i, "join", "done");
      } else if (!s.joinError.empty()) {
        s.presence = s.everIn ? Presence::Left : Presence::Outside;
        Note(i, "join", "failed: " + s.joinError);
        s.joinError.clear();
      }
      continue;
    }
    if (s.presence != Presence::InRoom) continue;
    if (!client(i).InRoom()) {
      s.presence = Presence::Left;
      Note(i, "leave", "left by itself");
      continue;
    }
    if (s.endShownAt == std::numeric_limits<double>::infinity() && ShowsEnd(i)) s.endShownAt = sim_.now();
    if (!s.finished && ShowsFinish(i)) {
      s.finished = true;
      s.finishedAt = sim_.now();
      s.atFinish = DeviceSummary(i);
      s.rereadAt = sim_.now() + kReread;
      Event(i, "match_end", {{"winner", s.atFinish["winner"]}, {"win_bonus", s.atFinish["win_bonus"]}});
    } else if (s.finished && sim_.now() >= s.rereadAt && ShowsFinish(i)) {
      s.atFinish = DeviceSummary(i);
      s.rereadAt = sim_.now() + kReread;
    }
  }
}

bool MatchRun::Done() const {
  bool anyone = false, all = true;
  double firstEnd = std::numeric_limits<double>::infinity(), lastFinish = 0.0, lastEntry = 0.0;
  for (const Seat& s : seats_) {
    if (!Present(s)) continue;
    anyone = true;
    lastEntry = std::max(lastEntry, s.enteredAt);
    firstEnd = std::min(firstEnd, s.endShownAt);
    if (s.finished)
      lastFinish = std::max(lastFinish, s.finishedAt);
    else
      all = false;
  }
  if (!anyone) return !script_.Pending() && waiting_.empty();
  if (all) return sim_.now() >= std::min(lastFinish + kSettle, firstEnd + kLongestWait);
  return sim_.now() >= std::min(std::max(firstEnd, lastEntry) + kFinishGrace, firstEnd + kLongestWait);
}

nlohmann::json MatchRun::DeviceSummary(int index) {
  platform::net::NetworkClient& c = client(index);
  const auto room = c.CurrentRoom();
  const nlohmann::json state = device(index).Run([]() -> nlohmann::json {
    auto* gm = zt_GameManager::Instance();
    return gm ? nlohmann::json(ToString(gm->GameMatchState)) : nlohmann::json(nullptr);
  });
  nlohmann::json end = EndScreen(device(index));
  nlohmann::json bonus = end["reward"].is_null() ? nlohmann::json(nullptr) : end["reward"]["win_bonus"];
  return {{"device", index},
          {"nickname", c.Nickname()},
          {"master", c.InRoom() && c.IsMasterClient()},
          {"state", state},
          {"team_scores", {{"Team1", zt_Extensions::GetRoomScore(room, Team::Team1)}, {"Team2", zt_Extensions::GetRoomScore(room, Team::Team2)}}},
          {"winner", end["winner"]},
          {"win_bonus", bonus},
          {"end_screen", std::move(end)},
          {"players", PlayerRows(c)},
          {"rounds", RoundResults(device(index))},
          {"bots", BotTable(device(index))},
          {"carried", CarriedWeapons(device(index))},
          {"objectives", ObjectiveSummary(device(index), o_.mode)},
          {"standing", Standing(device(index), o_.mode, plan_.goal)},
          {"scoreboard", GameScoreboard(device(index))}};
}

nlohmann::json MatchRun::FinalSummary(int index) {
  Seat& s = seat(index);
  // In round play a device in the room that moved on to the next round reports the tables it
  // finished with; otherwise every device reports what it has now.
  const bool movedOn = o_.roundStyle == RoundStyle::Rounds && s.finished && s.presence == Presence::InRoom && !ShowsFinish(index);
  nlohmann::json j = movedOn ? s.atFinish : DeviceSummary(index);
  const auto traffic = client(index).Traffic();
  j["presence"] = ToText(s.presence);
  j["moves"] = s.moves;
  j["finished_at"] = s.finished ? nlohmann::json(Rounded(s.finishedAt)) : nlohmann::json(nullptr);
  j["sent"] = {{"messages", traffic.messagesSent}, {"bytes", traffic.bytesSent}};
  j["received"] = {{"messages", traffic.messagesReceived}, {"bytes", traffic.bytesReceived}};
  const LogCounts& counts = logCounts_.at(static_cast<std::size_t>(index));
  j["log"] = {{"warnings", counts.warnings}, {"errors", counts.errors}};
  return j;
}

int MatchRun::Watched() const {
  for (std::size_t i = 0; i < seats_.size(); ++i)
    if (seats_[i].presence == Presence::InRoom) return static_cast<int>(i);
  return -1;
}

void MatchRun::ShowProgress(double wallSeconds, bool feedOnly) {
  const int w = Watched();
  if (!progress_ || w < 0) return;
  std::ostream& out = *progress_;
  const char* clear = o_.progressInPlace ? "\r\033[K" : "";
  // The kill feed as the first device in the room shows it, above the progress line.
  for (const std::string& line : feed_.NewLines(device(w))) out << clear << "  " << line << '\n';
  if (feedOnly && !o_.progressInPlace) return;
  const auto room = client(w).CurrentRoom();
  // Before the round clock starts the whole round is still to come.
  const double remaining = device(w).Run([&] {
    auto* timer = zt_MatchTimeManager::Instance();
    return timer && timer->Initialized ? static_cast<double>(timer->CurrentTime) : static_cast<double>(o_.timeSeconds);
  });
  std::ostringstream line;
  line << "[" << Clock(remaining) << "] ";
  if (!PlaysInSides(o_.mode)) {
    line << StandingText(Standing(device(w), o_.mode, plan_.goal), o_.mode);
  } else {
    const auto names = device(w).Run([] { return std::pair(zt_Extensions::GetTeamName(Team::Team1), zt_Extensions::GetTeamName(Team::Team2)); });
    line << names.first << " " << zt_Extensions::GetRoomScore(room, Team::Team1) << " : " << zt_Extensions::GetRoomScore(room, Team::Team2) << " "
         << names.second;
  }
  line << "   x" << std::fixed << std::setprecision(0) << (wallSeconds > 0 ? sim_.now() / wallSeconds : 0.0) << " real time";
  // A bar of the round's time: how much of it has been played.
  constexpr int kBar = 20;
  const double played = o_.timeSeconds > 0 ? std::clamp(1.0 - remaining / o_.timeSeconds, 0.0, 1.0) : 0.0;
  const int filled = static_cast<int>(std::lround(played * kBar));
  line << "  [" << std::string(static_cast<std::size_t>(filled), '#') << std::string(static_cast<std::size_t>(kBar - filled), '.') << "]";
  if (o_.progressInPlace)
    out << clear << line.str() << std::flush;
  else
    out << line.str() << '\n';
  shownInPlace_ = o_.progressInPlace;
}

// The lobby's way in: the creator creates the room through its lobby, the others find it in their
// room lists and join, the waiting room gathers them with ready marks and the master starts.
void MatchRun::EnterThroughLobby() {
  if (!RunUntil([&] {
        route_->Observe();
        for (int i = 0; i < o_.players; ++i)
          if (!route_->InLobby(i)) return false;
        return true;
      }, 10.0))
    throw std::runtime_error("the devices could not reach the lobby");
  route_->Observe();
  const int creator = script_.Creator();
  route_->Create(creator);
  if (!RunUntil([&] { route_->Observe(); return route_->InWaitingRoom(creator); }, 10.0))
    throw std::runtime_error("device " + std::to_string(creator) + " could not create the room through the lobby");
  std::vector<int> inRoom{creator};
  for (int i = 0; i < o_.players; ++i) {
    if (i == creator || !script_.StartsInRoom(i)) continue;
    if (!RunUntil([&] { return route_->Lists(i); }, 10.0)) throw std::runtime_error("device " + std::to_string(i) + " never saw the room in its lobby");
    route_->Join(i);
    if (!RunUntil([&] { route_->Observe(); return route_->InWaitingRoom(i); }, 10.0))
      throw std::runtime_error("device " + std::to_string(i) + " could not join the room through the lobby");
    inRoom.push_back(i);
  }
  if (!RunUntil([&] { route_->Observe(); return route_->ReadyUp(inRoom); }, 10.0)) throw std::runtime_error("the waiting room never saw every player ready");
  route_->Start(creator);
  for (int i : inRoom) {
    if (!RunUntil([&] { route_->Observe(); return pilots_[static_cast<std::size_t>(i)]->InMap(); }, 15.0))
      throw std::runtime_error("device " + std::to_string(i) + " did not load \"" + plan_.sceneName + "\" after the start");
    seat(i).presence = Presence::InRoom;
    seat(i).everIn = true;
  }
}

// A third of the way into the match the first device asks to kick the last; the others vote no.
void MatchRun::RunKickVote() {
  const int requester = 0;
  const int target = o_.players - 1;
  if (!voteAsked_) {
    if (sim_.now() < o_.timeSeconds / 3.0 || seat(requester).presence != Presence::InRoom || seat(target).presence != Presence::InRoom) return;
    voteAsked_ = true;
    route_->RequestVote(requester, target);
    Event(requester, "kick_vote", {{"target", NicknameOf(target)}});
    return;
  }
  for (int i = 0; i < o_.players; ++i)
    if (i != target && seat(i).presence == Presence::InRoom && route_->VoteOpen(i)) route_->VoteNo(i);
}

// Every device still in the room takes the summary's way back to the lobby; the summary then says
// where each one went.
void MatchRun::BackToLobby(nlohmann::json& devices) {
  for (int i = 0; i < o_.players; ++i)
    if (Present(seat(i))) route_->ReturnToLobby(i);
  RunUntil([&] {
    route_->Observe();
    for (int i = 0; i < o_.players; ++i)
      if (seat(i).everIn && !route_->InLobby(i)) return false;
    return true;
  }, 30.0);
  for (int i = 0; i < o_.players; ++i) {
    devices[static_cast<std::size_t>(i)]["route"] = route_->Route(i);
    devices[static_cast<std::size_t>(i)]["back_in_lobby"] = route_->InLobby(i);
    devices[static_cast<std::size_t>(i)]["whole_way"] = route_->WentTheWholeWay(i);
  }
}

MatchResult MatchRun::Play() {
  const auto start = std::chrono::steady_clock::now();
  auto wall = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  AddPlayers();
  if (!o_.replayFile.empty()) replay_.emplace(o_, plan_);
  if (progress_) *progress_ << StartLine(o_, plan_) << '\n';
  EnterMatch();
  // Generous: the start countdown, the round and the end countdown, with room for waiting.
  const double limit = sim_.now() + MatchTimeLimit(o_, plan_.goal);
  double nextProgress = sim_.now();
  double nextFeed = sim_.now();
  for (;;) {
    RunDueMoves();
    UpdateSeats();
    if (Done() || sim_.now() >= limit) break;
    StepActing();
    if (route_) route_->Observe();
    if (o_.kickVote) RunKickVote();
    if (replay_) replay_->Observe(sim_);
    // The feed and, on a terminal, the line in place twice a simulated second; plain lines every 10 s.
    if (sim_.now() >= nextFeed) {
      const bool due = sim_.now() >= nextProgress;
      ShowProgress(wall(), !due);
      if (due) nextProgress += 10.0;
      nextFeed += 0.5;
    }
  }
  if (shownInPlace_ && progress_) *progress_ << '\n';
  bool anyone = false;
  result_.finished = true;
  for (const Seat& s : seats_)
    if (Present(s)) {
      anyone = true;
      result_.finished = result_.finished && s.finished;
    }
  result_.finished = result_.finished && anyone;
  if (replay_) result_.replay = replay_->Finish(sim_);
  nlohmann::json devices = nlohmann::json::array();
  for (int i = 0; i < o_.players; ++i)
    if (Local(i)) devices.push_back(FinalSummary(i));
  // The match's own length; the way back to the lobby comes after it.
  const double endedAt = sim_.now();
  const auto frames = sim_.frames();
  if (!o_.relay.empty()) RunUntil([] { return false; }, kStayOverRelay);
  if (route_) BackToLobby(devices);
  nlohmann::json script = nlohmann::json::array();
  for (const ScriptedMove& m : script_.Moves())
    script.push_back({{"move", m.kind == MoveKind::Join ? "join" : "leave"}, {"device", m.device}, {"at", m.seconds}});
  const auto names = device(FirstLocal()).Run([] { return std::pair(zt_Extensions::GetTeamName(Team::Team1), zt_Extensions::GetTeamName(Team::Team2)); });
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
                       {"loss", o_.loss},
                       {"through_lobby", !o_.direct},
                       {"private", !o_.password.empty()}}},
                     {"script", script},
                     {"team_names", {{"Team1", names.first}, {"Team2", names.second}}},
                     {"rounds", 1},
                     {"finished", result_.finished},
                     {"simulated_seconds", Rounded(endedAt)},
                     {"frames", frames},
                     {"wall_seconds", Rounded(wall())},
                     {"devices", devices}};
  return std::move(result_);
}

}  // namespace

MatchResult PlayMatch(const RunnerOptions& options, std::ostream* progress, std::ostream* events, std::ostream* log) {
  return MatchRun(options, progress, events, log).Play();
}

namespace {

// An output file opened before the match is played, so that a path that cannot be written stops the
// run at once, with the system's reason, instead of after minutes of play.
std::ofstream OpenOutput(const std::string& path, const char* what) {
  std::ofstream file;
  if (path.empty()) return file;
  errno = 0;
  file.open(path, std::ios::out | std::ios::trunc);
  if (!file) {
    const int reason = errno;
    throw std::runtime_error("cannot write the " + std::string(what) + " file \"" + path + "\": " +
                             (reason != 0 ? std::strerror(reason) : "it cannot be opened for writing"));
  }
  return file;
}

void Finish(std::ofstream& file, const std::string& path, const char* what) {
  file.flush();
  if (!file) throw std::runtime_error("could not finish writing the " + std::string(what) + " file \"" + path + "\"");
}

}  // namespace

int RunMatch(const RunnerOptions& options, std::ostream& out, std::ostream& err) {
  if (options.relay == "auto") return RunOverOwnRelay(options, out, err);
  if (options.matches > 1) return RunMatches(options, out, err);
  std::ofstream events = OpenOutput(options.eventsFile, "events");
  std::ofstream summary = OpenOutput(options.summaryFile, "summary");
  std::ofstream log = OpenOutput(options.logFile, "log");
  if (!options.replayFile.empty()) OpenOutput(options.replayFile, "replay");
  MatchResult result = PlayMatch(options, options.quiet ? nullptr : &out, options.eventsFile.empty() ? nullptr : &events,
                                 options.logFile.empty() ? nullptr : &log);
  if (!options.eventsFile.empty()) Finish(events, options.eventsFile, "events");
  if (!options.logFile.empty()) Finish(log, options.logFile, "log");
  if (!options.summaryFile.empty()) {
    summary << result.summary.dump(2) << '\n';
    Finish(summary, options.summaryFile, "summary");
  }
  if (!options.replayFile.empty()) WriteReplay(options.replayFile, result.replay);
  if (options.printScoreboard) PrintScoreboard(result.summary, out);
  for (const auto& d : result.summary["devices"]) {
    if (!d.contains("log")) continue;
    const int errors = d["log"]["errors"].get<int>();
    if (errors > 0)
      err << "zt-match: " << d["nickname"].get<std::string>() << " logged " << errors << (errors == 1 ? " error" : " errors")
          << (options.logFile.empty() ? std::string(" (--log FILE writes them all)") : " (see " + options.logFile + ")") << '\n';
  }
  if (!result.finished) {
    err << "zt-match: the match did not end within its time\n";
    return 1;
  }
  return 0;
}

}  // namespace runner
