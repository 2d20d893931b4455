/*
 * Hands the command line to RunAccountServer, whose result becomes the exit code.
 */
#include "server/command_line.h"

int main(int argc, char** argv) { return server::RunAccountServer(argc, argv); }
