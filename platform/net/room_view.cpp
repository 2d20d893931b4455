/*
 * Answers questions about a room and its players by reading shared records, falling back to an
 * empty value when a handle holds none. A Room hands out Player handles that share both the
 * player's record and the room's cache, so a Player can outlive the Room it came from.
 */
#include "platform/net/room_view.h"

namespace platform::net {
namespace {
// The accessors return references, so the fallback must outlive the call; a literal in the
// conditional would make a temporary and leave the reference dangling.
const std::string& EmptyString() {
  static const std::string empty;
  return empty;
}
const Table& EmptyTable() {
  static const Table empty;
  return empty;
}
const std::vector<std::string>& EmptyKeys() {
  static const std::vector<std::string> empty;
  return empty;
}
}  // namespace

const std::string& Player::NickName() const { return record_ ? record_->nickname : EmptyString(); }
const std::string& Player::UserId() const { return record_ ? record_->userId : EmptyString(); }
const Table& Player::CustomProperties() const { return record_ ? record_->properties : EmptyTable(); }

bool Player::IsMasterClient() const {
  // Without the inRoom test, a departed player whose number still equals masterActor would count
  // as master.
  return record_ && room_ && record_->inRoom && room_->masterActor == record_->actorNumber;
}

std::string Player::ToString() const {
  if (!record_) return "player(none)";
  return "player#" + std::to_string(record_->actorNumber) + " '" + record_->nickname + "'" +
         (IsLocal() ? " (local)" : "") + (IsMasterClient() ? " (master)" : "");
}

const std::string& Room::Name() const { return cache_ ? cache_->name : EmptyString(); }
const Table& Room::CustomProperties() const { return cache_ ? cache_->properties : EmptyTable(); }
const std::vector<std::string>& Room::LobbyProperties() const {
  return cache_ ? cache_->lobbyProperties : EmptyKeys();
}

std::vector<Player> Room::Players() const {
  std::vector<Player> out;
  if (!cache_) return out;
  out.reserve(cache_->players.size());
  for (const auto& [actor, record] : cache_->players) out.emplace_back(record, cache_);
  return out;
}

Player Room::GetPlayer(int actorNumber) const {
  if (!cache_) return {};
  auto it = cache_->players.find(actorNumber);
  if (it == cache_->players.end()) return {};
  return Player(it->second, cache_);
}

}  // namespace platform::net
