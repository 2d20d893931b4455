/*
 * Starts the relay and returns its exit status to the system.
 */
#include "server/relay/relay_command_line.h"

int main(int argc, char** argv) { return relay::RunRelay(argc, argv); }
