// zt-match: plays a whole match headless and prints its scoreboard.
#include <unistd.h>

#include <exception>
#include <iostream>

#include "tools/match_runner/match_runner.h"
#include "tools/match_runner/runner_options.h"

int main(int argc, char** argv) {
  // The order of the handlers matters: std::invalid_argument derives from std::exception, so it
  // must be caught first for a bad option to exit with 2 instead of 1.
  try {
    auto options = runner::ParseCommandLine(argc, argv);
    if (!options) return 0;
    // Set here, not by an option, because it depends on whether standard output is a terminal.
    options->progressInPlace = ::isatty(STDOUT_FILENO) == 1;
    return runner::RunMatch(*options, std::cout, std::cerr);
  } catch (const std::invalid_argument& e) {
    std::cerr << "zt-match: " << e.what() << "\nRun 'zt-match --help' for the options.\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "zt-match: " << e.what() << "\n";
    return 1;
  }
}
