#pragma once
// A whole match over real sockets in one command: a relay of the runner's own on a loopback port,
// the devices spread over several processes of the runner that meet through it, and their summaries
// put together into one.
#include <iosfwd>

#include "tools/match_runner/runner_options.h"

namespace runner {

// Returns the exit status: 0 when every process finished its match and every device agrees on the
// result, 1 otherwise.
int RunOverOwnRelay(const RunnerOptions& options, std::ostream& out, std::ostream& err);

}  // namespace runner
