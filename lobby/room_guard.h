#pragma once
// The master client's side of private rooms (see room_password.h): a newcomer that did not prove
// the password is removed from the room at once.
namespace platform {
class Device;
}

namespace zt_RoomGuard {

void Install(platform::Device& device);
// Newcomers the guard removed on this device since it started.
int Removed();

}  // namespace zt_RoomGuard
