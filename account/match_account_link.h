#pragma once
// Connects the match's end-of-match save and play-time calls to the signed-in account.
namespace platform {
class Device;
}

// Installs the device's account link for the match; zt_DataBase does it when it wakes.
void InstallMatchAccountLink();
