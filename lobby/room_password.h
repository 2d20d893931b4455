#pragma once
// A private room's password never travels or rests in clear text where another device can read it.
//
// The room publishes to the lobby only a per-room random salt under "rPsw" (non-empty = private),
// and keeps the salted, slow digest of the password under kDigestKey, a property that is not
// lobby-visible: only members of the room can read it. A player who knows the password computes the
// same digest from the salt and asks the service to join "a random room whose kDigestKey equals this
// digest": the service compares it on its side and answers only "joined" or "no such room", so a
// device in the lobby can only guess passwords one join request at a time. The joiner also carries
// the digest as its own property kProofKey; the master client removes any newcomer whose proof does
// not match (one that went round the check by joining the room by name).
#include <string>
#include <string_view>

namespace platform {
class Random;
}

namespace zt_RoomPassword {

// The room property holding the salted digest; members only.
inline constexpr const char* kDigestKey = "rPswH";
// The joining player's property holding the digest it computed.
inline constexpr const char* kProofKey = "pPsw";
// Longest password the lobby accepts.
inline constexpr std::size_t kMaxLength = 64;

// A fresh salt for a new private room (hex text, never empty).
std::string MakeSalt(platform::Random& random);
// The hex digest of `password` with `salt`; empty when the salt is malformed or the system cannot
// provide the memory the digest needs, and such a digest matches no room.
std::string Digest(std::string_view salt, std::string_view password);

}  // namespace zt_RoomPassword
