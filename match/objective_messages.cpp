/*
 * Checks the objective modes' messages for contents that contradict each other, and converts cover
 * points to and from the newcomer sync text. The Check methods look at how fields fit together and
 * put the reason in error when they return false. Formatting writes one line per point, and
 * parsing is strict: one bad field rejects the whole text, so a caller gets all the points or
 * none.
 */
#include "match/objective_messages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

// insert reports false in second for a number already seen, so {4, 7, 4} fails at the last 4; an
// empty list passes.
bool UniquePositive(const platform::net::IntArray& actors) {
  std::set<std::int32_t> seen;
  for (std::int32_t a : actors)
    if (a <= 0 || !seen.insert(a).second) return false;
  return true;
}

bool Disjoint(const platform::net::IntArray& a, const platform::net::IntArray& b) {
  return std::none_of(a.begin(), a.end(), [&](std::int32_t x) { return std::find(b.begin(), b.end(), x) != b.end(); });
}

// Empty parts are kept: "3|1||" gives four parts, and an empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::string::size_type from = 0;
  for (;;) {
    const auto to = text.find(at, from);
    parts.push_back(text.substr(from, to == std::string::npos ? std::string::npos : to - from));
    if (to == std::string::npos) return parts;
    from = to + 1;
  }
}

bool ParseInt(const std::string& text, int& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be the number: "12x" stops early, and an overflowing one sets ec.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::string JoinActors(const platform::net::IntArray& actors) {
  std::string out;
  for (std::size_t i = 0; i < actors.size(); ++i) out += (i ? "," : "") + std::to_string(actors[i]);
  return out;
}

}  // namespace

bool zt_FlagSnapshotMessage::Check(std::string& error) const {
  // Both sides must agree: PickUp with carrier 0 fails, and so does Dropped with carrier 5.
  if ((state == FlagState::PickUp) != (carrier > 0)) {
    error = "a carrier goes with a taken flag, and only with one";
    return false;
  }
  if ((returnTimer >= 0.0f) && state != FlagState::Dropped) {
    error = "only a dropped flag waits to go home";
    return false;
  }
  return true;
}

bool zt_ChangePointStateMessage::Check(std::string& error) const {
  // The field's range admits 0 to 4; this narrows it to the two states a player reports.
  if (state != CovertPointStatus::Taking && state != CovertPointStatus::Eviction) {
    error = "'state' must be Taking (entered) or Eviction (left)";
    return false;
  }
  return true;
}

bool zt_PointStatusMessage::Check(std::string& error) const {
  if (!UniquePositive(team1) || !UniquePositive(team2) || !Disjoint(team1, team2)) {
    error = "the occupants must be actor numbers above 0, each listed once";
    return false;
  }
  // None is exempt, since it means that nothing advances, whether the point is owned or not.
  if (filling != Team::None && filling == owner) {
    error = "a team does not take the point it owns";
    return false;
  }
  if (taken && (owner == Team::None || status != CovertPointStatus::Taked)) {
    error = "a point is taken by a team and is then held";
    return false;
  }
  return true;
}

bool zt_SyncCoverPointMessage::Check(std::string& error) const { return zt_ParseCoverPointSync(data, error).has_value(); }

// Status 3, owner 1, team1 {4, 7}, an empty team2 and progress 1 become "3|1|4,7||1.0000" and a
// line break.
std::string zt_FormatCoverPointSync(const std::vector<zt_CoverPointSyncLine>& lines) {
  std::string out;
  for (const zt_CoverPointSyncLine& l : lines) {
    char progress[32];
    std::snprintf(progress, sizeof progress, "%.4f", static_cast<double>(l.progress));
    out += std::to_string(static_cast<int>(l.status)) + "|" + std::to_string(static_cast<int>(l.owner)) + "|" + JoinActors(l.team1) + "|" +
           JoinActors(l.team2) + "|" + progress + "\n";
  }
  return out;
}

std::optional<std::vector<zt_CoverPointSyncLine>> zt_ParseCoverPointSync(const std::string& data, std::string& why) {
  std::vector<zt_CoverPointSyncLine> out;
  std::vector<std::string> lines = Split(data, '\n');
  // The formatter ends each line with a break, which leaves one empty part at the end. Empty data
  // therefore parses to no points, while a blank line in the middle fails the field count.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() > 64) {
    why = "at most 64 points";
    return std::nullopt;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = "line " + std::to_string(i + 1) + ": ";
    const std::vector<std::string> fields = Split(lines[i], '|');
    if (fields.size() != 5) {
      why = where + "expected 5 fields (status|owner|team1|team2|progress), got " + std::to_string(fields.size());
      return std::nullopt;
    }
    zt_CoverPointSyncLine line;
    int status = 0, owner = 0;
    if (!ParseInt(fields[0], status) || status < 0 || status > 4) {
      why = where + "status '" + fields[0] + "' is not 0..4";
      return std::nullopt;
    }
    if (!ParseInt(fields[1], owner) || owner < 0 || owner > 2) {
      why = where + "owner '" + fields[1] + "' is not a team (0..2)";
      return std::nullopt;
    }
    line.status = static_cast<CovertPointStatus>(status);
    line.owner = static_cast<Team>(owner);
    for (int list = 0; list < 2; ++list) {
      const std::string& text = fields[static_cast<std::size_t>(2 + list)];
      platform::net::IntArray& actors = list == 0 ? line.team1 : line.team2;
      // An empty list is valid, but Split would yield one empty part, which ParseInt refuses.
      if (text.empty()) continue;
      for (const std::string& part : Split(text, ',')) {
        int actor = 0;
        if (!ParseInt(part, actor) || actors.size() >= 64) {
          why = where + "occupant '" + part + "' is not an actor number";
          return std::nullopt;
        }
        actors.push_back(actor);
      }
    }
    if (!UniquePositive(line.team1) || !UniquePositive(line.team2) || !Disjoint(line.team1, line.team2)) {
      why = where + "the occupants must be actor numbers above 0, each listed once";
      return std::nullopt;
    }
    char* end = nullptr;
    const double progress = std::strtod(fields[4].c_str(), &end);
    // strtod may stop early, so end must reach the last character. isfinite catches NaN, for which
    // both range comparisons are false.
    if (fields[4].empty() || end != fields[4].c_str() + fields[4].size() || !std::isfinite(progress) || progress < 0.0 || progress > 1.0) {
      why = where + "progress '" + fields[4] + "' is not within 0..1";
      return std::nullopt;
    }
    line.progress = static_cast<float>(progress);
    out.push_back(std::move(line));
  }
  return out;
}
