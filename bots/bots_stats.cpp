/*
 * Turns the bot statistics table into text and back, and keeps the places of a team. Encode and
 * Parse mirror each other: bars end records, commas part the six fields, and IsValidName holds the
 * rule for names that makes this work. Parse judges each record by itself, so one bad record costs
 * only its own line. The slot functions share no state beyond the list the caller passes; a bot
 * needs a wholly free place, while a player may take one from a bot.
 */
#include "bots/bots_stats.h"

#include <algorithm>
#include <charconv>

namespace zt_BotsStatsText {
namespace {

// Keeps empty pieces: "a,,b" gives three, and an empty text gives one empty piece. The views point
// into the caller's text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    out.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// Plain decimal, optionally negative, nothing around it.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  if (text.empty()) return std::nullopt;
  const char* end = text.data() + text.size();
  // from_chars takes no leading space or plus sign and reports a number too large for int as an
  // error; the test of ptr refuses a tail, as in "12x".
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 60;  // a hostile record may be long; the log needs only its start
  std::string out = "'" + std::string(text.substr(0, kShown));
  if (text.size() > kShown) out += "...";
  return out + "'";
}

}  // namespace

// Names go out unescaped, so they must already satisfy IsValidName.
std::string Encode(const std::vector<BotsStats>& table) {
  std::string out;
  for (const BotsStats& s : table) {
    out += s.Name;
    out += ',' + std::to_string(s.Kills) + ',' + std::to_string(s.Deaths) + ',' + std::to_string(s.Score) + ',' +
           std::to_string(static_cast<int>(s.Team)) + ',' + std::to_string(s.ViewID) + '|';
  }
  return out;
}

Parsed Parse(std::string_view text) {
  Parsed result;
  for (std::string_view record : Split(text, '|')) {
    // The bar that ends the last record leaves an empty piece behind it.
    if (record.empty()) continue;
    const auto fields = Split(record, ',');
    if (fields.size() != 6) {
      result.errors.push_back("bot statistics record " + Quoted(record) + " has " + std::to_string(fields.size()) + " fields, 6 expected");
      continue;
    }
    if (fields[0].empty()) {
      result.errors.push_back("bot statistics record " + Quoted(record) + ": Name is empty");
      continue;
    }
    static constexpr const char* kNumberFields[] = {"Kills", "Deaths", "Score", "Team", "ViewID"};
    int numbers[5] = {};
    std::string error;
    // Stops at the first bad number, so a record yields one error at most. Number i stands in
    // field i + 1, behind the name.
    for (int i = 0; i < 5 && error.empty(); ++i) {
      const auto value = ParseInt(fields[static_cast<std::size_t>(i) + 1]);
      if (!value) error = std::string(kNumberFields[i]) + " " + Quoted(fields[static_cast<std::size_t>(i) + 1]) + " is not an integer";
      else numbers[i] = *value;
    }
    if (error.empty() && (numbers[3] < static_cast<int>(Team::None) || numbers[3] > static_cast<int>(Team::All)))
      error = "Team " + std::to_string(numbers[3]) + " is not a team";
    if (!error.empty()) {
      result.errors.push_back("bot statistics record " + Quoted(record) + ": " + error);
      continue;
    }
    BotsStats s;
    s.Name = std::string(fields[0]);
    s.Kills = numbers[0];
    s.Deaths = numbers[1];
    s.Score = numbers[2];
    s.Team = static_cast<Team>(numbers[3]);
    s.ViewID = numbers[4];
    result.entries.push_back(std::move(s));
  }
  return result;
}

bool IsValidName(std::string_view name) { return !name.empty() && name.find_first_of(",|") == std::string_view::npos; }

}  // namespace zt_BotsStatsText

namespace zt_BotSlots {

// The whole list is searched for the bot before a place is given, so a repeated claim never takes
// a second one.
bool Claim(std::vector<PlayersSlots>& slots, const std::string& botName) {
  if (std::any_of(slots.begin(), slots.end(), [&](const PlayersSlots& s) { return s.Bot == botName; })) return true;
  auto free = std::find_if(slots.begin(), slots.end(), [](const PlayersSlots& s) { return s.IsFree(); });
  if (free == slots.end()) return false;
  free->Bot = botName;
  return true;
}

// A place held by a bot counts as room here, but not in HasSpaceForBot.
bool HasSpaceForPlayer(const std::vector<PlayersSlots>& slots) {
  return std::any_of(slots.begin(), slots.end(), [](const PlayersSlots& s) { return s.Player.empty(); });
}

bool HasSpaceForBot(const std::vector<PlayersSlots>& slots) {
  return std::any_of(slots.begin(), slots.end(), [](const PlayersSlots& s) { return s.IsFree(); });
}

bool HoldsPlayer(const std::vector<PlayersSlots>& slots, const std::string& nickname) {
  return std::any_of(slots.begin(), slots.end(), [&](const PlayersSlots& s) { return s.Player == nickname; });
}

// With the places {Ann, no bot} and {no player, Rex}, a new player gets the second and "Rex" is
// returned for the caller to remove.
std::optional<std::string> TakeForPlayer(std::vector<PlayersSlots>& slots, const std::string& nickname) {
  if (HoldsPlayer(slots, nickname)) return std::nullopt;
  auto place = std::find_if(slots.begin(), slots.end(), [](const PlayersSlots& s) { return s.Player.empty(); });
  if (place == slots.end()) return std::nullopt;
  std::string displaced = std::move(place->Bot);
  place->Player = nickname;
  // A moved-from string has no guaranteed content, so the bot's name is cleared explicitly.
  place->Bot.clear();
  return displaced;
}

}  // namespace zt_BotSlots
