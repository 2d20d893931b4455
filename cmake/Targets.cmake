# zt_library(<name> [PUBLIC <targets>...] [PRIVATE <targets>...]): a static library of every .cpp in
# the calling folder. Its users see this folder's headers, and a header of another folder only when
# they link the library that folder builds: each library gets an include root of its own in the
# build tree holding just a link to its folder, rather than the project folder, which would let any
# file include any header. A dependency that this folder's headers include is PUBLIC; one that only
# its .cpp files include is PRIVATE. DEPS is the older spelling of PUBLIC.
function(zt_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE;DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  cmake_path(GET folder PARENT_PATH parent)
  file(MAKE_DIRECTORY ${root}/${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} ${ARG_DEPS} PRIVATE zt_options ${ARG_PRIVATE})
endfunction()

# zt_test_program(<name> [DEPS <targets>...]): one GoogleTest program of every .cpp in the folder.
function(zt_test_program name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()  # a test folder that has no tests yet
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE zt_options ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE ZT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # A parameter's printed value is no part of a test's name: a record without a printer prints its
  # bytes, which differ between builds. Cases are named by the suite's name generator or index.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES ENVIRONMENT "ZT_DATA_DIR=${PROJECT_SOURCE_DIR}/data")
endfunction()

# zt_benchmark(<name> SOURCES <files>... [DEPS <targets>...]): a Google Benchmark program in bench/.
function(zt_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE zt_options ${ARG_DEPS} benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE ZT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()
