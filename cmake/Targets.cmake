# zt_library(<name> [DEPS <targets>...]): a static library of every .cpp in the calling folder.
function(zt_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC zt_options ${ARG_DEPS})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES ZT_FOLDER "${folder}")
  set_property(GLOBAL APPEND PROPERTY ZT_LIBRARIES ${name})
endfunction()

# The project's libraries that `target` links, directly or through others.
function(zt_linked_libraries target out)
  get_property(all GLOBAL PROPERTY ZT_LIBRARIES)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    get_target_property(links ${current} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(link IN_LIST all AND NOT link IN_LIST seen)
        list(APPEND seen ${link})
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# zt_check_layers(): the build fails when a library's folder includes a header of a folder whose
# library it does not link (an upward or sideways include that builds only by luck of what the
# programs link). Call once, after every library is defined.
function(zt_check_layers)
  get_property(all GLOBAL PROPERTY ZT_LIBRARIES)
  set(layers "")
  foreach(lib IN LISTS all)
    get_target_property(folder ${lib} ZT_FOLDER)
    zt_linked_libraries(${lib} linked)
    set(allowed ${folder})
    foreach(dep IN LISTS linked)
      get_target_property(dep_folder ${dep} ZT_FOLDER)
      list(APPEND allowed ${dep_folder})
    endforeach()
    list(JOIN allowed "," allowed)
    string(APPEND layers "${folder}=${allowed}\n")
  endforeach()
  set(file ${PROJECT_BINARY_DIR}/zt_layers.txt)
  file(WRITE ${file} "${layers}")
  add_custom_target(check_layers ALL
    COMMAND ${CMAKE_COMMAND} -DLAYERS=${file} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking that every folder includes only what its library links"
    VERBATIM)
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
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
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
