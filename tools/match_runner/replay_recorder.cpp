/*
 * Builds a replay as one JSON document by sampling, at a fixed rate of simulated time, what the
 * current master client's device sees. Observe decides when a sample is due; Sample finds the
 * master and runs the readers for actors, kill feed, room and scores, which append to arrays in
 * doc_. The actors come first because the kill feed looks up the positions they leave in actors_.
 * What earlier samples saw is kept between calls, so that kills, events and scores are written
 * once, when they appear or change. Finish comes last, since it moves the document out.
 */
#include "tools/match_runner/replay_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "bots/ai_manager.h"
#include "bots/ai_shooter_agent.h"
#include "bots/ai_shooter_weapon.h"
#include "combat/gun_base.h"
#include "combat/gun_manager.h"
#include "combat/kill_feed.h"
#include "combat/player_network.h"
#include "match/extensions_modes.h"
#include "match/extensions_properties.h"
#include "match/game_data.h"
#include "match/game_manager.h"
#include "match/map_data.h"
#include "match/match_time_manager.h"
#include "match/ui_references.h"
#include "platform/physics/physics_world.h"
#include "platform/replication/network_bridge.h"
#include "platform/sim/simulation.h"
#include "tools/match_runner/device_setup.h"
#include "tools/match_runner/runner_summary.h"

namespace runner {
namespace {

using nlohmann::json;

// A shot's line ends at the first thing it meets, or this far off.
constexpr float kShotReach = 60.f;
// Where a character's eyes are above its position, as the autopilot aims.
constexpr float kEyeHeight = 0.6f;

// A float 1.23 widened to double would be written as 1.2300000190734863; rounding brings it back
// to 1.23. Positions and lengths use two decimals, times of the simulation three.
double Centi(double v) { return std::round(v * 100.0) / 100.0; }
double Milli(double v) { return std::round(v * 1000.0) / 1000.0; }

// Degrees clockwise from +z seen from above, in [0, 360).
double YawOf(const platform::Vec3& forward) {
  // x comes before z, unlike the usual atan2(y, x), so that 0 lies along +z and the angle grows
  // toward +x: a forward of (1, 0, 0) gives 90, and (-1, 0, 0) gives -90, which becomes 270.
  double yaw = glm::degrees(std::atan2(static_cast<double>(forward.x), static_cast<double>(forward.z)));
  if (yaw < 0) yaw += 360.0;
  // 359.7 would round to 360, which is outside the range, so it becomes 0.
  return std::round(yaw) >= 360.0 ? 0.0 : std::round(yaw);
}

// Turning the forward vector and measuring it keeps the map's angles in the same convention as the
// characters' facings.
double YawOf(float rotationY) { return YawOf(platform::Euler(0.f, rotationY, 0.f) * platform::kForward); }

std::string Hex(const Color& c) {
  // The clamp keeps each channel to two hex digits: 0.5 becomes 128, written 80, and anything
  // above 1 becomes ff. A larger value would need more digits than `text` has room for.
  auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  // A hash sign, six digits and the closing zero.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
  return text;
}

// The feed's texts carry colour and style tags for the phone's text widgets; the page shows plain text.
std::string StripMarkup(const std::string& text) {
  // "<b>Ann</b> won" becomes "Ann won". A '>' outside a tag is kept, while a '<' that is not
  // closed drops the rest of the text.
  std::string out;
  bool inTag = false;
  for (char c : text) {
    if (c == '<') inTag = true;
    else if (c == '>' && inTag) inTag = false;
    else if (!inTag) out += c;
  }
  return out;
}

// The footprint of a box seen from above, turned about its centre as the map's colliders are.
json Footprint(const glm::vec3& center, const glm::vec3& size, float rotationY) {
  const platform::Quat turn = platform::Euler(0.f, rotationY, 0.f);
  json corners = json::array();
  // The corners go round the box in order, so joining them one after another draws its outline. An
  // unturned box of 4 by 2 at the origin gives (-2,-1), (2,-1), (2,1), (-2,1).
  for (const auto& [sx, sz] : {std::pair(-1.f, -1.f), std::pair(1.f, -1.f), std::pair(1.f, 1.f), std::pair(-1.f, 1.f)}) {
    const platform::Vec3 p = center + turn * platform::Vec3(sx * size.x / 2.f, 0.f, sz * size.z / 2.f);
    corners.push_back({Centi(p.x), Centi(p.z)});
  }
  return corners;
}

const char* StateText(MatchState state) {
  switch (state) {
    case MatchState::Starting: return "the match is starting";
    case MatchState::Playing: return "the round is on";
    case MatchState::Waiting: return "waiting for players";
    case MatchState::Finishing: return "the round is over";
  }
  return "?";
}

// Shots the master fired or showed for this character: its own guns for the master's player, the
// third-person copies for another player, the bot's gun for a bot.
int ShotCounter(platform::GameObject& character, bool local) {
  // The result is a running total, not the shots since the last sample; ReadActors compares it
  // with the total it stored before. A character without the needed components counts 0.
  int sum = 0;
  if (const auto* bot = character.GetComponent<zt_AIShooterAgent>()) return bot->AIWeapon ? bot->AIWeapon->ShotsFired : 0;
  const auto* network = character.GetComponent<zt_PlayerNetwork>();
  if (!network) return 0;
  if (local && network->gunManager) {
    for (const auto& gun : network->gunManager->AllGuns)
      if (gun) sum += gun->ShotsFired;
  } else if (!local) {
    for (const auto& gun : network->NetworkGuns)
      if (gun) sum += gun->VisualShots;
  }
  return sum;
}

// How far the line from the eyes along the facing goes before it meets something other than the
// shooter itself.
float Reach(platform::GameObject& character, const platform::Vec3& eye, const platform::Vec3& direction) {
  // The nearest hit is searched for, so the order in which the hits come does not matter.
  // Comparing the roots leaves out every collider of the shooter's own body, not just the one on
  // its top object.
  float reach = kShotReach;
  for (const auto& hit : platform::Physics::RaycastAll(eye, direction, kShotReach, platform::kAllLayers, platform::QueryTriggerInteraction::Ignore))
    if (&hit.root().gameObject() != &character.transform().root().gameObject()) reach = std::min(reach, hit.distance);
  return reach;
}

}  // namespace

ReplayRecorder::ReplayRecorder(const RunnerOptions& options, const MatchPlan& plan)
    : options_(options), plan_(plan), arrivals_(PlaysInSides(options.mode)) {
  // The null entries are filled in later, and a null "map" is also how Sample knows that ReadMap
  // has not run yet. The arrays exist from the start, so the readers can append without a check.
  doc_ = {{"format", "zt-replay"},
          {"version", 1},
          {"rate", kSamplesPerSecond},
          {"match",
           {{"mode", ToString(options.mode)},
            {"map", plan.sceneName},
            {"show_name", plan.showName},
            {"seed", options.seed},
            {"goal", plan.goal},
            {"time", options.timeSeconds},
            {"players", options.players},
            {"bots", plan.withBots},
            {"round_style", ToString(options.roundStyle)}}},
          {"teams", nullptr},
          {"map", nullptr},
          {"actors", json::array()},
          {"frames", json::array()},
          {"shots", json::array()},
          {"kills", json::array()},
          {"events", json::array()},
          {"scores", json::array()},
          {"start", nullptr},
          {"end", nullptr}};
}

void ReplayRecorder::Observe(platform::Simulation& sim) {
  now_ = sim.now();
  // The first call sets the beginning of the sampling grid, so the first sample is due at once
  // whatever the clock shows.
  if (!started_) {
    started_ = true;
    nextSample_ = now_;
  }
  // Within a frame's rounding of the due time, so that 1/60 s frames give ten samples a second.
  if (now_ + 1e-6 < nextSample_) return;
  // The next due time moves on in whole steps from the old one, not from now, so late frames do
  // not add up to a drift. Times missed in a long frame are skipped: at ten samples a second, a
  // sample due at 1.0 but taken at 1.25 is followed by one due at 1.3.
  Sample(sim);
  while (nextSample_ <= now_ + 1e-6) nextSample_ += 1.0 / kSamplesPerSecond;
}

json ReplayRecorder::Finish(platform::Simulation& sim) {
  now_ = sim.now();
  // The last moment gets a frame of its own unless Observe has just sampled it, which would record
  // the same time twice.
  if (now_ > lastFrame_) Sample(sim);
  if (!doc_["frames"].empty()) {
    // Each frame begins with its time, so the start and end are those of the frames really
    // recorded, not of the simulation.
    doc_["start"] = doc_["frames"].front()[0];
    doc_["end"] = doc_["frames"].back()[0];
  }
  return std::move(doc_);
}

platform::Device* ReplayRecorder::Master(platform::Simulation& sim) const {
  for (std::size_t i = 0; i < sim.deviceCount(); ++i) {
    platform::Device& d = sim.device(i);
    auto* bridge = platform::NetworkBridge::Find(d);
    if (!bridge || !bridge->client().InRoom() || !bridge->client().IsMasterClient() || bridge->client().IsQueuePaused()) continue;
    // Instance() has to be asked inside the device's scope. ReadActors and ReadRoom use the game
    // manager without checking it, and rely on this test.
    if (d.Run([] { return zt_GameManager::Instance() != nullptr; })) return &d;
  }
  return nullptr;
}

void ReplayRecorder::Sample(platform::Simulation& sim) {
  platform::Device* master = Master(sim);
  // With no usable master, as during a handover, the sample is dropped and the recording has a gap
  // there.
  if (!master) return;
  if (doc_["map"].is_null()) ReadMap(*master);
  if (master != master_) {
    const std::string nickname = platform::NetworkBridge::Find(*master)->client().Nickname();
    // The first master found is not a change, so only a later one is announced.
    if (master_) {
      Event("master", nickname + " is the master client now");
      // What the new master's feed shows now, the old one showed already.
      feedSeen_.clear();
      master->Run([&] {
        if (zt_KillFeed* feed = zt_KillFeed::Instance())
          for (zt_KillFeedUI* entry : feed->Entries()) feedSeen_.emplace_back(entry);
      });
    }
    master_ = master;
  }
  // A frame is one flat array: the time, the match clock, then five values per character. The 0.0
  // holds the clock's place and stays when there is no match timer.
  json frame = {Milli(now_), 0.0};
  ReadActors(*master, frame);
  ReadKillFeed(*master);
  ReadRoom(*master);
  ReadScores(*master);
  // The frame is added only once all readers are done, and lastFrame_ then tells Finish that this
  // moment is covered.
  doc_["frames"].push_back(std::move(frame));
  lastFrame_ = now_;
}

// Runs once per recording, as both ways out leave a "map" that is no longer null.
void ReplayRecorder::ReadMap(platform::Device& device) {
  json teams = json::array();
  device.Run([&] {
    for (Team t : {Team::None, Team::Team1, Team::Team2, Team::All})
      teams.push_back({{"name", zt_Extensions::GetTeamName(t)}, {"colour", Hex(zt_Extensions::GetTeamColor(t))}});
  });
  doc_["teams"] = std::move(teams);
  const auto map = device.resources().Load<zt_MapData>(MapResourceName(plan_.sceneName));
  // All the lists are present even when the map data cannot be loaded; ReadScores reads
  // "gun_order" later in either case.
  json m = {{"bounds", nullptr}, {"boxes", json::array()}, {"spawns", json::array()}, {"flags", json::array()}, {"points", json::array()},
            {"sites", json::array()}, {"ladders", json::array()}, {"jumps", json::array()}, {"damage", json::array()}, {"kits", json::array()},
            {"cover", json::array()}, {"gun_order", json::array()}};
  if (!map) {
    doc_["map"] = std::move(m);
    return;
  }
  // The limits start inside out, so the first point sets all four. If they are still crossed after
  // the boxes and spawns, nothing was there and the bounds collapse to the origin.
  double minX = std::numeric_limits<double>::max(), minZ = minX, maxX = -minX, maxZ = -minX;
  auto extend = [&](double x, double z) {
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minZ = std::min(minZ, z);
    maxZ = std::max(maxZ, z);
  };
  for (const MapBox& b : map->Geometry) {
    json corners = Footprint(b.Center, b.Size, b.RotationY);
    // The bounds grow by the turned corners rather than by the box's size, so a rotated box fits
    // in whole. This must come before the next line moves the corners away.
    for (const auto& c : corners) extend(c[0].get<double>(), c[1].get<double>());
    // The top is the centre's height plus half the size: a box 3 high centred at 1.5 ends at 3.
    m["boxes"].push_back({{"name", b.Name}, {"top", Centi(b.Center.y + b.Size.y / 2.f)}, {"corners", std::move(corners)}});
  }
  for (const MapSpawnPoint& p : map->SpawnPoints) {
    m["spawns"].push_back({static_cast<int>(p.team), Centi(p.Position.x), Centi(p.Position.z), YawOf(p.RotationY)});
    extend(p.Position.x, p.Position.z);
  }
  if (minX > maxX) extend(0, 0);
  m["bounds"] = {Centi(minX), Centi(minZ), Centi(maxX), Centi(maxZ)};
  for (const MapFlag& f : map->Flags) m["flags"].push_back({static_cast<int>(f.team), Centi(f.Position.x), Centi(f.Position.z)});
  for (const MapControlPoint& p : map->ControlPoints) m["points"].push_back({p.Name, Centi(p.Position.x), Centi(p.Position.z), Centi(p.Radius)});
  for (const MapBombSite& s : map->BombSites) m["sites"].push_back({s.Name, Centi(s.Position.x), Centi(s.Position.z), Centi(s.Radius)});
  for (const MapLadder& l : map->Ladders) m["ladders"].push_back({Centi(l.Position.x), Centi(l.Position.z), YawOf(l.RotationY), Centi(l.Height)});
  for (const MapJumpPlatform& j : map->JumpPlatforms) m["jumps"].push_back({Centi(j.Position.x), Centi(j.Position.z), Centi(j.Radius)});
  for (const MapDamageArea& a : map->DamageAreas)
    m["damage"].push_back({{"kind", a.Kind == MapDamageKind::Fire ? "Fire" : "OutOfBounds"},
                           {"top", Centi(a.Center.y + a.Size.y / 2.f)},
                           {"corners", Footprint(a.Center, a.Size, 0.f)}});
  for (const MapKit& k : map->Kits) m["kits"].push_back({k.Type == MapKitType::Medical ? "Medical" : "Ammo", Centi(k.Position.x), Centi(k.Position.z)});
  for (const MapCoverPoint& c : map->CoverPoints) m["cover"].push_back({Centi(c.Position.x), Centi(c.Position.z)});
  // Weapon names are looked up in the device's scope. Without weapon data the id is written as
  // text, so the list holds strings either way, as ReadScores expects.
  device.Run([&] {
    const zt_GameData* data = zt_GameData::Instance();
    for (int id : map->GunOrderList) m["gun_order"].push_back(data && !data->AllWeapons.empty() ? data->GetWeapon(id).Name : std::to_string(id));
  });
  doc_["map"] = std::move(m);
}

// The id is the index in both actors_ and the document's "actors", so the two must grow together.
// Characters are known by name: one that respawns or comes back keeps its id, and the bot mark is
// the one from its first sight.
int ReplayRecorder::ActorId(const std::string& name, bool bot) {
  if (auto it = ids_.find(name); it != ids_.end()) return it->second;
  const int id = static_cast<int>(actors_.size());
  ids_[name] = id;
  actors_.push_back(Actor{.name = name, .bot = bot});
  doc_["actors"].push_back({{"name", name}, {"bot", bot}});
  return id;
}

void ReplayRecorder::Event(const std::string& kind, const std::string& text) { doc_["events"].push_back({Milli(now_), kind, text}); }

void ReplayRecorder::ReadActors(platform::Device& device, json& frame) {
  device.Run([&] {
    if (auto* timer = zt_MatchTimeManager::Instance()) frame[1] = Centi(timer->CurrentTime);
    zt_GameManager* gm = zt_GameManager::Instance();
    auto& client = platform::NetworkBridge::Current().client();
    std::map<std::string, Team> teams;
    // Teams are collected by name because the scene's actors are matched to the room's players by
    // name; a bot adds its own team below.
    for (const auto& p : client.PlayerList()) teams[p.NickName()] = zt_Extensions::GetPlayerTeam(p);
    auto add = [&](const SceneActors& a, bool local) {
      platform::GameObject& object = *a.Actor;
      // A bot's body stays in the registry until it is taken away; a bot displaced by a joining
      // player leaves the statistics table but plays on, so its team is read off the bot itself.
      if (!a.isRealPlayer)
        if (const auto* agent = object.GetComponent<zt_AIShooterAgent>()) {
          if (agent->death()) return;
          teams[a.Name] = agent->AITeam;
        }
      const platform::Vec3 position = object.transform().position();
      platform::Vec3 facing = object.transform().forward();
      // Looking up or down must not shorten the direction on the map, so the height is removed
      // before normalizing. A character left with no horizontal direction gets no shot line, by
      // the length check below.
      facing.y = 0.f;
      facing = platform::Normalized(facing);
      const bool bot = !a.isRealPlayer;
      const int id = ActorId(a.Name, bot);
      Actor& actor = actors_[static_cast<std::size_t>(id)];
      const int shots = ShotCounter(object, local);
      // A new character (a respawn, or the first sight of one) starts its count where it stands.
      if (actor.object.get() != &object) {
        // Only the reference is set here: the new body's total is stored below as the base, so
        // shots counted before this sample draw no line.
        actor.object = platform::Ref<platform::GameObject>(object);
      } else if (shots > actor.shots && glm::length(facing) > 0.f) {
        const platform::Vec3 eye = position + platform::Vec3(0.f, kEyeHeight, 0.f);
        const platform::Vec3 end = eye + facing * Reach(object, eye, facing);
        // However many shots fell since the last sample, one line is drawn, from where the
        // character stands and faces now: a total going from 12 to 15 still gives one entry.
        doc_["shots"].push_back({Milli(now_), id, Centi(position.x), Centi(position.z), Centi(end.x), Centi(end.z)});
      }
      actor.shots = shots;
      // This is not reset when the character dies, so a kill can still be placed where the victim
      // was last sampled.
      actor.seen = true;
      actor.x = position.x;
      actor.z = position.z;
      const auto team = teams.find(a.Name);
      // Five values are appended per character: id, x, z, facing and team. A name without a known
      // team is written as Team::None.
      for (json v : {json(id), json(Centi(position.x)), json(Centi(position.z)), json(YawOf(facing)),
                     json(static_cast<int>(team == teams.end() ? Team::None : team->second))})
        frame.push_back(std::move(v));
    };
    // The master's own player is read from its own guns, hence `true`. The loop below skips that
    // same object, which would otherwise be in the frame twice.
    if (gm->LocalActor.Actor && zt_GameManager::statics().isLocalAlive) add(gm->LocalActor, true);
    for (const SceneActors& a : gm->OthersActorsInScene)
      if (a.Actor && a.isAlive && a.Actor.get() != gm->LocalActor.Actor.get()) add(a, false);
  });
}

void ReplayRecorder::ReadKillFeed(platform::Device& device) {
  device.Run([&] {
    zt_KillFeed* feed = zt_KillFeed::Instance();
    if (!feed) return;
    // References whose entry is gone are dropped, so the list does not grow through the whole
    // match.
    std::erase_if(feedSeen_, [](const platform::Ref<zt_KillFeedUI>& r) { return !r; });
    const zt_GameData* data = zt_GameData::Instance();
    std::vector<zt_KillFeedUI*> entries = feed->Entries();
    std::reverse(entries.begin(), entries.end());  // oldest first
    for (zt_KillFeedUI* entry : entries) {
      // An entry stays in the feed over several samples but is recorded once. The objects are
      // compared and not their texts, so two kills that read the same both count.
      if (std::any_of(feedSeen_.begin(), feedSeen_.end(), [&](const auto& r) { return r.get() == entry; })) continue;
      feedSeen_.emplace_back(entry);
      const KillFeed& r = entry->record;
      if (r.messageType != KillFeedMessageType::WeaponKillEvent) {
        // Arrivals and departures are the room's own events of the page, said once.
        if (!IsJoinNotice(r) && !LeaverOf(r)) Event("feed", StripMarkup(entry->KillerText.text));
        continue;
      }
      // Positions come from the latest sample in which the character was added to a frame. For a
      // victim already dead that is the last one taken while it was alive; a name not seen so far
      // gives nulls.
      auto where = [&](const std::string& name) -> std::pair<json, json> {
        const auto it = ids_.find(name);
        if (it == ids_.end() || !actors_[static_cast<std::size_t>(it->second)].seen) return {nullptr, nullptr};
        const Actor& a = actors_[static_cast<std::size_t>(it->second)];
        return {Centi(a.x), Centi(a.z)};
      };
      const auto [vx, vz] = where(r.Killed);
      const auto [kx, kz] = where(r.Killer);
      const std::string weapon = data && !data->AllWeapons.empty() ? data->GetWeapon(r.GunID).Name : std::string();
      // The time is that of the sample that found the entry, so it can be a little later than the
      // kill itself.
      doc_["kills"].push_back({Milli(now_), r.Killer, r.Killed, weapon, r.HeadShot, vx, vz, kx, kz});
    }
  });
}

void ReplayRecorder::ReadRoom(platform::Device& device) {
  device.Run([&] {
    auto& client = platform::NetworkBridge::Current().client();
    std::set<std::string> now;
    for (const auto& p : client.PlayerList()) now.insert(p.NickName());
    for (const std::string& line : arrivals_.NewLines()) Event("join", line);
    // Whoever was in the room at the last sample and is missing now has left. The old set must
    // stay as it is until this loop is done.
    for (const std::string& name : players_)
      if (!now.count(name)) Event("leave", name + " left the match");
    players_ = std::move(now);
    zt_GameManager* gm = zt_GameManager::Instance();
    const int state = static_cast<int>(gm->GameMatchState);
    // The state is compared with the one of the last sample, so a change that comes and goes
    // between two samples is not recorded.
    if (matchState_ != state) Event("state", StateText(gm->GameMatchState));
    matchState_ = state;
    zt_UIReferences* ui = zt_UIReferences::Instance();
    // The end panel shows its heading at once and the winner when the master's decided result is
    // in, a moment later: the round's end is the decided result.
    const bool decided = ui && ui->endPanel.shown && !ui->endPanel.winnerLine.empty();
    // Written only when the result first appears. Once the panel is hidden or its winner line
    // empty, endShown_ falls back to false and a later round can be reported again.
    if (decided && !endShown_) Event("round_end", ui->endPanel.winnerLine);
    endShown_ = decided;
  });
}

void ReplayRecorder::ReadScores(platform::Device& device) {
  platform::net::NetworkClient& client = platform::NetworkBridge::Find(device)->client();
  const auto room = client.CurrentRoom();
  // Every field of the rows, read cheaply each frame: the rows themselves, built as the summary
  // builds them, only when one changed.
  std::string key = std::to_string(zt_Extensions::GetRoomScore(room, Team::Team1)) + ":" + std::to_string(zt_Extensions::GetRoomScore(room, Team::Team2));
  // Adds one row to the text the scores are compared by, which begins with the team scores, as in
  // "2:1", and goes on with a '|' before each player or bot.
  auto note = [&](const std::string& name, Team team, int kills, int deaths, int score) {
    key += "|" + name + "," + std::to_string(static_cast<int>(team)) + "," + std::to_string(kills) + "," + std::to_string(deaths) + "," +
           std::to_string(score);
  };
  device.Run([&] {
    for (const auto& p : client.PlayerList())
      note(p.NickName(), zt_Extensions::GetPlayerTeam(p), zt_Extensions::GetKills(p), zt_Extensions::GetDeaths(p), zt_Extensions::GetPlayerScore(p));
    if (zt_AIMananger* bots = zt_AIMananger::Instance())
      for (const BotsStats& b : bots->BotsStatistics) note(b.Name, b.Team, b.Kills, b.Deaths, b.Score);
  });
  // In most samples nothing has changed, and the method ends here without building the JSON rows.
  if (key == scoreKey_) return;
  scoreKey_ = std::move(key);
  json scores = {{"team_scores", {{"Team1", zt_Extensions::GetRoomScore(room, Team::Team1)}, {"Team2", zt_Extensions::GetRoomScore(room, Team::Team2)}}},
                 {"players", PlayerRows(client)},
                 {"bots", BotTable(device)}};
  // The text can differ while the rows come out equal, for instance when players are merely listed
  // in another order than the rows; equal scores are not written again.
  if (scores == lastScores_) return;
  if (options_.mode == GameMode::GR) {
    // Every kill in gun race moves the killer on to the next weapon of the map's list.
    const json& order = doc_["map"]["gun_order"];
    for (const auto& row : scores["players"]) {
      // A player missing from the last scores, or the first reading of all, counts from 0 kills.
      int before = 0;
      if (lastScores_.is_object())
        for (const auto& old : lastScores_["players"])
          if (old["name"] == row["name"]) before = old["kills"].get<int>();
      const int kills = row["kills"].get<int>();
      // Several kills between two samples give one message, for the weapon reached in the end.
      // With an empty list there is no weapon to name.
      if (kills <= before || order.empty()) continue;
      const int size = static_cast<int>(order.size());
      const std::string name = row["name"].get<std::string>();
      // In a list of 5, 2 kills lead to index 2, the third weapon, shown as (3/5). From 5 kills on
      // the index would be past the end, so the last weapon is named instead.
      if (kills >= size)
        Event("gun", name + " scores with the last weapon, " + order.back().get<std::string>());
      else
        Event("gun", name + " moves on to " + order[static_cast<std::size_t>(kills)].get<std::string>() + " (" + std::to_string(kills + 1) + "/" +
                         std::to_string(size) + ")");
    }
  }
  // An entry holds until the next one. lastScores_ is replaced only after the gun race loop, which
  // needs the old kill counts.
  doc_["scores"].push_back({Milli(now_), scores});
  lastScores_ = std::move(scores);
}

}  // namespace runner
