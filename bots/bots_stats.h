#pragma once
// The statistics every client keeps of every bot, the text in which the master hands the whole
// table to a newcomer, and the team places ("slots") in which real players displace bots.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match/match_enums.h"

struct BotsStats {
  std::string Name;  // unique in the room; never contains ',' or '|'
  int Kills = 0;
  int Deaths = 0;
  int Score = 0;
  ::Team Team = ::Team::None;
  int ViewID = 0;  // network view of the bot's current object

  bool operator==(const BotsStats&) const = default;
};

// What a change of one line of the statistics (zt_BotStatMessage) asks for.
enum class BotStatCommand : std::uint8_t { Kill = 0, Death = 1, Remove = 2, NewView = 3 };

namespace zt_BotsStatsText {

// "Name,Kills,Deaths,Score,Team,ViewID|" per entry, in table order, nothing between records.
std::string Encode(const std::vector<BotsStats>& table);

struct Parsed {
  std::vector<BotsStats> entries;
  // One line per record that was dropped, naming the record and the field that was wrong.
  std::vector<std::string> errors;
};
// The text comes from another client: a record that is not six well-formed fields (a name without
// separators, four integers, a team number of the enumeration) is dropped and reported, the rest
// are kept. Empty pieces between bars are skipped.
Parsed Parse(std::string_view text);

// A name that can travel in the text above.
bool IsValidName(std::string_view name);

}  // namespace zt_BotsStatsText

// One place in a team, kept by the master client.
struct PlayersSlots {
  std::string Player;  // nickname of the real player holding it
  std::string Bot;     // name of the bot holding it
  bool IsFree() const { return Player.empty() && Bot.empty(); }
};

namespace zt_BotSlots {

// True when the slots already hold this bot or a fully free slot could be given to it (which it
// then holds).
bool Claim(std::vector<PlayersSlots>& slots, const std::string& botName);
bool HasSpaceForPlayer(const std::vector<PlayersSlots>& slots);
bool HasSpaceForBot(const std::vector<PlayersSlots>& slots);
bool HoldsPlayer(const std::vector<PlayersSlots>& slots, const std::string& nickname);

// A player takes the first place without a player. Returns the bot that held it (empty when the
// place was free), or nothing when the player already had a place or none is left.
std::optional<std::string> TakeForPlayer(std::vector<PlayersSlots>& slots, const std::string& nickname);

}  // namespace zt_BotSlots
