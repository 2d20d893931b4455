# Every dependency is a Debian package; ./run installs them (see tools/debian-packages.txt).
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(glm REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(CLI11 REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
# UDP for the socket link to a relay and the relay itself.
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
# The allocator of the programs that play whole matches (zt_allocator): the devices allocate and
# free many small blocks every frame, on several threads. jemalloc's thread caches need less than
# half the C library's instructions for it, and a block freed on another thread than the one that
# allocated it costs the device ticks no more (with the C library two threads' ticks take up to a
# third longer). Results never depend on where a block lies. Sanitized builds keep their own.
add_library(zt_allocator INTERFACE)
if(NOT ZT_SANITIZE)
  pkg_check_modules(JEMALLOC REQUIRED IMPORTED_TARGET jemalloc)
  # Linked even where no code names it: its malloc and free take the place of the C library's.
  target_link_libraries(zt_allocator INTERFACE -Wl,--push-state,--no-as-needed PkgConfig::JEMALLOC -Wl,--pop-state)
endif()
if(ZT_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ZT_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
