/*
 * Removes newcomers who cannot show the private room's digest. Install hooks Check to the
 * player-entered callback of the given device. Check acts only on the master client and compares
 * the digest stored in the room with the one the newcomer carries; a missing or different one
 * means a kick. The removal count is kept in per-device state, which Removed reads.
 */
#include "lobby/room_guard.h"

#include "lobby/room_password.h"
#include "match/network_callbacks.h"
#include "match/network_facade.h"
#include "platform/core/device.h"
#include "platform/replication/network_bridge.h"

namespace zt_RoomGuard {
namespace {

struct GuardState {
  int removed = 0;
};

void Check(const platform::net::Player& newcomer) {
  auto* bridge = platform::NetworkBridge::Find(platform::Device::Current());
  if (!bridge) return;
  auto& c = bridge->client();
  if (!c.InRoom() || !c.IsMasterClient() || newcomer.IsLocal()) return;
  // A room without this property has nothing to prove, so the newcomer stays.
  const platform::net::Value* digest = c.CurrentRoom().CustomProperties().Find(zt_RoomPassword::kDigestKey);
  if (!digest) return;
  const platform::net::Value* proof = newcomer.CustomProperties().Find(zt_RoomPassword::kProofKey);
  if (proof && *proof == *digest) return;
  platform::Device::Current().log().Warning("Removing " + newcomer.NickName() + " from the private room: the password was not proved.");
  ++platform::Device::Current().State<GuardState>().removed;
  zt_NetworkFacade::KickPlayer(newcomer);
}

}  // namespace

void Install(platform::Device& device) {
  device.Run([] { zt_NetworkCallbacks::Instance().onPlayerEnteredRoom.Add([](const platform::net::Player& p) { Check(p); }); });
}

int Removed() { return platform::Device::Current().State<GuardState>().removed; }

}  // namespace zt_RoomGuard
