#pragma once

namespace server {

// The zt-account-server program: serves until SIGINT or SIGTERM, or runs a staff command.
int RunAccountServer(int argc, char** argv);

}  // namespace server
