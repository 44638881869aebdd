# qm_library(<target> DIR <folder> [EXCLUDE <subfolders>...] [DEPS <targets>...])
# Every .cpp below <folder> (minus the excluded subfolders) is part of the library, so adding a
# source file needs no CMake edit.
function(qm_library target)
  cmake_parse_arguments(ARG "" "DIR" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${ARG_DIR}/${ex}/")
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# qm_test(<target> DIR <folder> DEPS <targets>...): one GoogleTest program per test folder.
function(qm_test target)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE qm_test_support ${ARG_DEPS} GTest::gtest GTest::gmock)
  # The test files themselves need no optimiser and only line tables: the libraries they test keep
  # the build's flags, and the tests compile in about half the time.
  target_compile_options(${target} PRIVATE ${QM_TEST_CXX_OPTIONS})
  # GoogleTest and the standard headers every test file pulls in, parsed once per program.
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <algorithm> <cstdint> <cstring> <filesystem>
    <fstream> <functional> <map> <memory> <string> <string_view> <vector>)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()
