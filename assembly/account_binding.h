#pragma once
// The match's link to the signed-in account (zt_IAccountLink), answered by the account client's
// user-data service (zt_DataBase) of the device. A device whose service object is missing, or whose
// player is a guest, has no signed-in account: nothing is saved.
namespace platform {
class Device;
}

namespace zt_AccountBinding {

void Bind(platform::Device& device);

}  // namespace zt_AccountBinding
