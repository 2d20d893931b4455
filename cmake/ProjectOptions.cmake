# Warnings and sanitizers shared by every target of the project.
add_library(zt_options INTERFACE)
target_compile_options(zt_options INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Wunused -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
  # Designated initialisers leave the other members at their defaults on purpose.
  -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports false positives of maybe-uninitialized for coroutine frames and std::variant moves.
  target_compile_options(zt_options INTERFACE -Wshadow=local -Wno-maybe-uninitialized -fcoroutines)
  # At -O3 (the release build) GCC 12 reports false positives of restrict inside std::string's own
  # concatenation.
  target_compile_options(zt_options INTERFACE $<$<CONFIG:RelWithDebInfo,Release>:-Wno-restrict>)
endif()
if(ZT_SANITIZE)
  target_compile_options(zt_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(zt_options INTERFACE -fsanitize=address,undefined)
endif()
