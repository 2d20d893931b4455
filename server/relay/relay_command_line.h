#pragma once

namespace relay {

// zt-relay's command line; returns the exit status.
int RunRelay(int argc, char** argv);

}  // namespace relay
