#pragma once
// The match's link to the signed-in account (zt_IAccountLink), answered by the account client's
// user-data service (zt_DataBase) of the device. A device whose service object is missing, or whose
// player is a guest, has no signed-in account: nothing is saved.
namespace platform {
class Device;
}

namespace zt_AccountBinding {

void Bind(platform::Device& device);
// The lobby's entry: a player without the user-data service (one who skipped the sign-in scene; a
// guest has the service) is sent to "Login" when the service settings force the sign-in.
void BindLobbyEntry(platform::Device& device);

}  // namespace zt_AccountBinding
