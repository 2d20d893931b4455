/*
 * Reads the relay's options, binds its socket and serves until SIGINT or SIGTERM. The main thread
 * runs the server, while a second thread waits for the signal and sets a flag that the serving
 * loop reads between polls. A failure to bind is printed to the error stream and gives status 1.
 */
#include "server/relay/relay_command_line.h"

// GCC 12 cannot see that a growing vector's new block is never null and warns of a null store
// inside the reallocation, here in the command-line library's string handling.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop

#include <atomic>
#include <csignal>
#include <iostream>
#include <thread>

#include "server/relay/relay_server.h"

namespace relay {

int RunRelay(int argc, char** argv) {
  CLI::App app(
      "zt-relay: the realtime relay of the game over UDP. Clients connect with their game version and nickname, "
      "meet in the lobby, create and join rooms, and everything a room's players send reaches the others in the "
      "room's one order, stamped with its sender by the relay.",
      "zt-relay");
  RelayOptions options;
  app.add_option("--host", options.host, "Address to listen on")->capture_default_str();
  app.add_option("--port", options.port, "UDP port to listen on (0: any free port; the one taken is printed)")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  app.add_option("--max-rooms", options.maxRooms, "Rooms open at once (0: no limit)")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  app.add_option("--max-players-per-room", options.maxPlayersPerRoom, "Players one room may hold (0: no limit)")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  // With the 16 spare peers the server adds, 4000 clients make 4016, still under ENet's limit of
  // 4095.
  app.add_option("--max-clients", options.gate.maxClients, "Clients connected at once")
      ->capture_default_str()
      ->check(CLI::Range(1, 4000));
  app.add_option("--rate", options.gate.messagesPerSecond,
                 "Messages per second one client may send; a client above it (and its burst of twice as many) is "
                 "dropped")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--peer-timeout-ms", options.peerTimeoutMs,
                 "A client silent this long has gone: its room sees it leave")
      ->capture_default_str()
      ->check(CLI::Range(200, 60000));
  app.add_option("--time-scale", options.timeScale,
                 "The relay's clock runs this many times faster than the wall clock (for tests; clients must run "
                 "alike)")
      ->capture_default_str()
      ->check(CLI::Range(0.1, 100.0));
  // Returns from this function by itself on a bad option or after --help, so nothing below runs
  // then.
  CLI11_PARSE(app, argc, argv);
  // Derived only after parsing, so that it follows --rate: 240 messages a second give a burst of
  // 480.
  options.gate.burst = 2 * options.gate.messagesPerSecond;

  // Signals are taken by sigwait on a thread of their own, so block them before it starts.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // New threads inherit this mask. A thread that left the signals open could take one, and its
  // default action would end the process without a clean stop.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    // Binds before the waiter exists, so a failure here leaves no thread to join.
    RelayServer server(options, std::cerr);
    std::cout << "listening on " << server.Address() << std::endl;
    std::atomic<bool> stop{false};
    std::thread waiter([&] {
      int received = 0;
      sigwait(&signals, &received);
      stop = true;
    });
    server.Serve(stop);
    // Serve returns only once the waiter has set the flag, its last step, so this join does not
    // block for long.
    waiter.join();
  } catch (const std::exception& e) {
    std::cerr << "zt-relay: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace relay
