/*
 * Turns a command line into the options of one run, or throws on the first thing it cannot accept.
 * The command-line library fills many fields directly; others, such as the mode, the seed and the
 * late moves, arrive as text or local values and are converted afterwards. The checks run in an
 * order that matters: the mode can change the default player count, and that count then bounds the
 * room size, the moves, the device range and the number of processes. The rules for the relay come
 * last, because a relay also switches the run to the direct way into the room.
 */
#include "tools/match_runner/runner_options.h"

// GCC 12 cannot see that a growing vector's new block is never null and warns of a null store
// inside the reallocation, here in the command-line library's string splitting.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <thread>

namespace runner {
namespace {

// The modes that have match logic the runner can play.
constexpr GameMode kPlayable[] = {GameMode::TDM, GameMode::FFA, GameMode::GR, GameMode::ELIM, GameMode::DM, GameMode::CTF, GameMode::CP};

// Digits only, and no more than fits: a signed or too large seed would otherwise wrap silently into
// another seed's match.
std::uint64_t ParseSeed(const std::string& text) {
  const std::string bad = "--seed: \"" + text + "\" ";
  // Without this test the loop below would not run at all and an empty text would pass as seed 0.
  if (text.empty()) throw std::invalid_argument(bad + "is empty; give a whole number from 0 to 18446744073709551615");
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      throw std::invalid_argument(bad + "is not a whole number from 0 to 18446744073709551615" +
                                  (text[0] == '-' ? std::string(" (seeds are never negative)") : std::string()));
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, as the product itself would wrap. With 1844674407370955161 read so
    // far, a final 5 gives a bound of 1844674407370955161 and passes as the largest seed; a final
    // 6 lowers the bound to 1844674407370955160 and is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
      throw std::invalid_argument(bad + "is above the largest seed, 18446744073709551615");
    value = value * 10 + digit;
  }
  return value;
}

// Built from kPlayable, the same table the mode is matched against, so the help text and the error
// message name just the modes that are accepted.
std::string PlayableList() {
  std::string s;
  for (GameMode m : kPlayable) s += (s.empty() ? "" : ", ") + ToString(m);
  return s;
}

}  // namespace

// The size test must come first: std::equal takes its length from a alone and would read past the
// end of a shorter b. The casts keep bytes above 127 from reaching std::tolower as negative
// values, which it does not allow.
bool SameLetters(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// hardware_concurrency may return 0 when the count is unknown, and ParseCommandLine refuses fewer
// than one thread.
int DefaultThreads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

std::optional<RunnerOptions> ParseCommandLine(int argc, const char* const* argv) {
  RunnerOptions o;
  CLI::App app{"Plays whole matches headless: simulated phones and bots in one process, on the networking stand-in.", "zt-match"};
  // Mode and seed are taken as text because they need their own conversion below. They start as
  // the text of the defaults, so an omitted option passes through the same conversion: seed 7
  // becomes "7" and then 7 again.
  std::string mode = ToString(o.mode);
  std::string seed = std::to_string(o.seed);
  // Kept apart from o.goal, which must stay empty when no goal is given so that the mode's first
  // goal option applies.
  int goal = 0;
  std::vector<std::string> joins, leaves;
  bool oneMatch = false, rounds = false, noBots = false, withBots = false;
  app.add_option("--mode", mode, "game mode, in any case: " + PlayableList())->capture_default_str();
  app.add_option("--map", o.map, "map to play, in any case (scene or shown name of the settings' maps; default: the first that carries the mode)");
  app.add_option("--players", o.players,
                 "simulated human players, one device each (modes that allow no bots, ELIM, DM, CTF and CP: 6, three a side)")
      ->capture_default_str();
  app.add_flag("--bots", withBots, "fill empty slots with bots (team death match and free for all)");
  app.add_flag("--no-bots", noBots, "play without bots");
  app.add_option("--max-players", o.maxPlayers, "room size")->capture_default_str();
  app.add_option("--goal", goal, "kill or score limit (default: the mode's first goal option)");
  app.add_option("--time", o.timeSeconds, "round duration in seconds")->capture_default_str();
  int matches = 1;
  // The value is optional, so the option itself is kept: its count tells below whether --rounds
  // was given, which the number alone cannot, as 1 is also the value without it.
  CLI::Option* roundsOption =
      app.add_option("--rounds", matches,
                     "start a new match in the same room when one ends; with N, play N matches in a row, the simulated players "
                     "buying the cheapest weapon they can afford between them and playing the next match with it")
          ->expected(0, 1)
          ->default_str("1")
          ->type_name("[N]");
  app.add_flag("--one-match", oneMatch, "one match, then the end-of-match summary (default)");
  app.add_option("--seed", seed, "seed of every random source, 0 to 18446744073709551615; the same seed gives the same match")
      ->capture_default_str();
  app.add_option("--threads", o.threads,
                 "threads that step the devices between their exchanges with the service; the result is the same for any "
                 "number (default: the processors available)")
      ->capture_default_str();
  app.add_option("--log", o.logFile, "write every device's log lines to FILE: device, simulated time, level and text")
      ->type_name("FILE");
  app.add_option("--latency", o.latencyMs, "one-way network latency in milliseconds")->capture_default_str();
  app.add_option("--jitter", o.jitterMs, "added random latency, up to this many milliseconds")->capture_default_str();
  app.add_option("--loss", o.loss, "fraction of transmissions lost (0 to 1)")->capture_default_str();
  // Each --join takes a single value. A vector option would otherwise go on collecting the
  // arguments that follow it; a second late joiner therefore needs a second --join. The same holds
  // for --leave.
  app.add_option("--join", joins,
                 "device DEVICE (index from 0, or nickname) joins the room only at SECONDS of simulated time; repeat for more; after a "
                 "--leave it joins again; a join the room refuses (it closes in a round's last 30 s) is reported in the summary")
      ->type_name("DEVICE@SECONDS")
      ->allow_extra_args(false);
  app.add_option("--leave", leaves,
                 "device DEVICE leaves the room at SECONDS of simulated time, the master client too (the room hands over); repeat for more")
      ->type_name("DEVICE@SECONDS")
      ->allow_extra_args(false);
  app.add_option("--events", o.eventsFile, "write one JSON object per line, each with its simulated time and device: every kill of players and bots "
                 "once, from the device that decided it (killer, victim, whether each is a bot, weapon, headshot and both positions), every "
                 "death that is nobody's kill (victim, cause, position), the kill feed as each device showed it, each bot displaced by a "
                 "joining player, the kill and death counts as the room reports them, round end, match end, join, leave and master change, and "
                 "what came of every --join and --leave");
  app.add_option("--summary", o.summaryFile, "write one JSON document with, for every device: whether it is still in the room, its match state, "
                 "the winner its end screen shows and the win bonus it reckoned and saved, its team scores, players and bot "
                 "statistics as it knows them, and what came of its --join and --leave moves");
  app.add_option("--replay", o.replayFile, "write a replay page of the match, one HTML file to open in a browser: the map from above with every "
                 "player and bot moving, shots, kills and the match's events, the kill feed and the scores over time, a time slider and heat "
                 "maps of deaths and of time spent; sampled from the master client ten times a second")
      ->type_name("FILE.html");
  app.add_flag("--quiet", o.quiet, "print only the final scoreboard");
  bool noScoreboard = false;
  // The empty group name keeps the option out of the help text while it still parses.
  app.add_flag("--no-scoreboard", noScoreboard, "print no final scoreboard (the device process of --relay auto whose progress is shown)")
      ->group("");
  app.add_flag("--direct", o.direct, "skip the lobby: create and join the room directly and enter the map at once (faster); by default every "
               "device goes lobby, waiting room, match and back to the lobby, and the summary says so per device");
  app.add_option("--password", o.password, "make the room private with this password; the other devices join through the lobby's password "
                 "dialog (not with --direct)")
      ->type_name("TEXT");
  app.add_flag("--kick-vote", o.kickVote, "during the match the first device asks for a vote to kick the last one and everyone votes no "
               "(needs 3 players, not with --direct)");
  std::string devices;
  app.add_option("--relay", o.relay,
                 "play over a real network through the relay at HOST:PORT (zt-relay), in real time; \"auto\" starts a relay "
                 "of the runner's own and spreads the devices over several processes of its own, one command for a whole "
                 "match over sockets")
      ->type_name("HOST:PORT|auto");
  app.add_option("--devices", devices,
                 "with --relay HOST:PORT: run only devices I to J (from 0) in this process; the others run elsewhere and meet "
                 "these through the relay")
      ->type_name("I-J");
  app.add_option("--processes", o.processes, "with --relay auto: how many processes share the devices (default: up to 4)");
  // CallForHelp derives from ParseError, so its handler has to stand first; the other way round a
  // request for help would be reported as a bad argument. Other parse errors are rethrown as
  // std::invalid_argument, leaving callers one exception type for bad input.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    throw std::invalid_argument(e.what());
  }

  o.seed = ParseSeed(seed);
  o.printScoreboard = !noScoreboard;
  if (o.threads < 1 || o.threads > 256) throw std::invalid_argument("--threads: " + std::to_string(o.threads) + " is outside 1..256");
  // Stays false unless the text matches a kPlayable entry, so a mode that exists in GameMode but
  // is not in that table is refused like a misspelt one.
  bool known = false;
  for (GameMode m : kPlayable)
    if (SameLetters(ToString(m), mode)) {
      o.mode = m;
      known = true;
    }
  if (!known) throw std::invalid_argument("--mode: \"" + mode + "\" is not a playable mode; use one of " + PlayableList());
  // Decides the round style further down, not just the number of matches: --rounds 1 plays one
  // match but still sets RoundStyle::Rounds, while leaving the option out keeps the default style.
  rounds = roundsOption->count() > 0;
  if (rounds && (matches < 1 || matches > 100)) throw std::invalid_argument("--rounds: " + std::to_string(matches) + " is outside 1..100");
  if (rounds) o.matches = matches;
  // The round and objective modes allow no bots: the simulated people alone must fill both teams.
  if (!app.count("--players") && (o.mode == GameMode::ELIM || o.mode == GameMode::DM || o.mode == GameMode::CTF || o.mode == GameMode::CP))
    o.players = 6;
  if (rounds && oneMatch) throw std::invalid_argument("--rounds and --one-match exclude each other");
  if (rounds) o.roundStyle = RoundStyle::Rounds;
  if (withBots && noBots) throw std::invalid_argument("--bots and --no-bots exclude each other");
  // Bots are on by default, so --bots changes nothing by itself; it is read only to catch the
  // contradiction with --no-bots.
  o.bots = !noBots;
  // Has to follow the mode's own default for the player count, and comes before every use of the
  // count as a bound.
  if (o.players < 1 || o.players > 32) throw std::invalid_argument("--players: " + std::to_string(o.players) + " is outside 1..32");
  // The room must hold all the simulated players. An ELIM match with --max-players 4 and no
  // --players fails here, since its player count has become 6.
  if (o.maxPlayers < o.players || o.maxPlayers > 32)
    throw std::invalid_argument("--max-players: " + std::to_string(o.maxPlayers) + " must be between --players (" + std::to_string(o.players) + ") and 32");
  // Asks whether the option was given instead of testing the value, so an explicit --goal 0 is an
  // error and not taken for "no goal".
  if (app.count("--goal")) {
    if (goal < 1) throw std::invalid_argument("--goal: " + std::to_string(goal) + " must be at least 1");
    o.goal = goal;
  }
  if (o.timeSeconds < 31 || o.timeSeconds > 3600)
    throw std::invalid_argument("--time: " + std::to_string(o.timeSeconds) + " is outside 31..3600 seconds (the room closes in a round's last 30 s)");
  if (o.latencyMs < 0 || o.latencyMs > 2000) throw std::invalid_argument("--latency: must be between 0 and 2000 ms");
  if (o.jitterMs < 0 || o.jitterMs > 2000) throw std::invalid_argument("--jitter: must be between 0 and 2000 ms");
  // Written as a negated range so that NaN, for which every comparison is false, is refused too. A
  // loss of exactly 1 is out, as nothing would ever arrive.
  if (!(o.loss >= 0.0 && o.loss < 1.0)) throw std::invalid_argument("--loss: " + std::to_string(o.loss) + " must be at least 0 and below 1");
  if (o.direct && !o.password.empty()) throw std::invalid_argument("--password: a private room is joined through the lobby, which --direct skips");
  if (o.direct && o.kickVote) throw std::invalid_argument("--kick-vote: the vote belongs to the lobby's devices, which --direct skips");
  if (o.password.size() > 64) throw std::invalid_argument("--password: longer than 64 characters");
  if (o.kickVote && o.players < 3) throw std::invalid_argument("--kick-vote: a vote needs at least 3 players, --players is " + std::to_string(o.players));
  // The player count is final by now, so ParseMove can check device numbers and nicknames against
  // it. Joins are added before leaves whatever their order on the command line; RunnerScript sorts
  // its own copy by time, and o.moves keeps this order.
  for (const std::string& text : joins) o.moves.push_back(ParseMove(MoveKind::Join, text, o.players));
  for (const std::string& text : leaves) o.moves.push_back(ParseMove(MoveKind::Leave, text, o.players));
  RunnerScript(o.moves, o.players);  // refuses moves that contradict each other
  if (!devices.empty()) {
    if (o.relay.empty() || o.relay == "auto") throw std::invalid_argument("--devices: needs --relay HOST:PORT");
    int first = -1, last = -1;
    // A fourth conversion that succeeds means trailing text. "2-5" fills three values and is
    // accepted for 6 players; "2-5x" fills four and "2-" only two, and both are refused.
    char dash = 0, rest = 0;
    if (std::sscanf(devices.c_str(), "%d%c%d%c", &first, &dash, &last, &rest) != 3 || dash != '-' || first < 0 ||
        last < first || last >= o.players) {
      throw std::invalid_argument("--devices: \"" + devices + "\" is not I-J with 0 <= I <= J < --players (" +
                                  std::to_string(o.players) + ")");
    }
    // Both ends are included, as RunsDevice expects. Without --devices they stay 0 and -1, which
    // stands for all devices.
    o.firstDevice = first;
    o.lastDevice = last;
  }
  if (!o.relay.empty() && o.relay != "auto") {
    // The last colon separates the port, so a host that has colons itself still splits in the
    // right place.
    const auto colon = o.relay.rfind(':');
    char* end = nullptr;
    const long port = colon == std::string::npos ? 0 : std::strtol(o.relay.c_str() + colon + 1, &end, 10);
    // The test for a missing colon must stay ahead of *end, because strtol has not run in that
    // case and end is still null. For "host:" strtol reads no digits and returns 0, which the port
    // range refuses; for "host:80x" it stops at the x, which the last test catches.
    if (colon == 0 || colon == std::string::npos || port < 1 || port > 65535 || *end != '\0')
      throw std::invalid_argument("--relay: \"" + o.relay + "\" is not HOST:PORT or auto");
  }
  // Checked only when given: the untouched 0 means that no count was asked for, and it would fail
  // this range.
  if (app.count("--processes") && (o.relay != "auto" || o.processes < 1 || o.processes > o.players))
    throw std::invalid_argument("--processes: needs --relay auto and a count between 1 and --players");
  if (!o.relay.empty() && !o.replayFile.empty())
    throw std::invalid_argument("--replay: needs every device in one process, not --relay");
  if (!o.relay.empty() && !o.moves.empty())
    throw std::invalid_argument("--join and --leave: not over --relay yet");
  if (!o.relay.empty()) {
    // The lobby's way drives every device from one process; over a relay the devices meet directly.
    if (!o.password.empty() || o.kickVote) throw std::invalid_argument("--password and --kick-vote: not over --relay yet");
    // Set after the earlier tests of --direct against --password and --kick-vote, which therefore
    // do not see it; that is why this block tests those two options itself.
    o.direct = true;
  }
  // Starts at 1 to leave out the program's own name.
  for (int i = 1; i < argc; ++i) o.arguments.emplace_back(argv[i]);
  return o;
}

}  // namespace runner
