#pragma once
// What a device's end of match shows and what it hands to the account: the end panel's heading and
// winner line, the finish screen's rewards, and the saves of a stand-in account that only records.
#include <nlohmann/json.hpp>

#include "platform/core/device.h"

namespace runner {

// A signed-in account on the device whose saves are recorded instead of sent anywhere. Runs inside
// the device's scope, once.
void InstallRecordingAccount(platform::Device& device);

// {"shown", "heading", "winner_line", "winner", "reward", "saved"}: `winner` is the name on the
// winner line as shown (capitals), null while the panel is hidden; `reward` is the finish screen's
// reckoning once it was made (null before, and in round play, which has no finish screen); `saved`
// sums what reached the account.
nlohmann::json EndScreen(platform::Device& device);

}  // namespace runner
