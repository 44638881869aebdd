# The toolkit and standard headers that widget code includes almost everywhere. Parsing them is
# most of the compile time of a widget source, so a target marked QT_PCH parses them once.
set(QM_STD_PCH_HEADERS
  <algorithm> <cstdint> <cstring> <filesystem> <functional> <map> <memory> <string> <string_view> <vector>)
set(QM_QT_PCH_HEADERS ${QM_STD_PCH_HEADERS}
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QFontMetrics> <QGridLayout> <QGroupBox> <QHBoxLayout>
  <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QListWidget> <QMainWindow> <QMdiArea> <QMenu> <QMouseEvent>
  <QObject> <QPainter> <QPushButton> <QScreen> <QString> <QTimer> <QVBoxLayout> <QWidget>)

# qm_library(<target> DIR <folder> [EXCLUDE <subfolders>...] [DEPS <targets>...] [QT_PCH])
# Every .cpp below <folder> (minus the excluded subfolders) is part of the library, so adding a
# source file needs no CMake edit.
function(qm_library target)
  cmake_parse_arguments(ARG "QT_PCH" "DIR" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${ARG_DIR}/${ex}/")
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    if(ARG_QT_PCH)
      target_precompile_headers(${target} PRIVATE ${QM_QT_PCH_HEADERS})
    else()
      target_precompile_headers(${target} PRIVATE ${QM_STD_PCH_HEADERS})
    endif()
    # Library sources compile in batches too, so file-local names must not clash within a folder
    # (CONTRIBUTING.md). In the sanitizer build batches of sixteen compile the libraries in less
    # than half the time of single files and in three quarters of the time of batches of eight.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# How ctest runs a test program: in shards of a few processes each (the default), or one process per
# test case, which names every case in ctest's report but starts the program, its sanitizer runtime
# and for widget tests the toolkit, once per case: about ten times the CPU time of the cases.
option(QM_CTEST_PER_CASE "ctest runs every test case in a process of its own" OFF)

# qm_test(<target> DIR <folder> DEPS <targets>... [QT_PCH] [SHARDS <n>] [COST <seconds>]): one
# GoogleTest program per test folder; QT_PCH for the programs whose files are mostly widget tests.
# ctest runs the program as <n> shards (GoogleTest's own sharding: every case runs in exactly one),
# so that the long programs keep every core busy; COST is about how long the whole program runs
# in the sanitizer build, so that ctest starts the longest shards first.
function(qm_test target)
  cmake_parse_arguments(ARG "QT_PCH" "DIR;SHARDS;COST" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE qm_test_support ${ARG_DEPS} GTest::gtest GTest::gmock)
  # The test files themselves need no optimiser and only line tables: the libraries they test keep
  # the build's flags, and the tests compile in about half the time.
  target_compile_options(${target} PRIVATE ${QM_TEST_CXX_OPTIONS})
  # In a sanitizer build the test files keep AddressSanitizer, which catches a test reading past
  # what the code under test handed it, but not UndefinedBehaviorSanitizer, whose checks on the
  # tests' own arithmetic take two fifths of their compile time; the libraries keep both.
  if(QM_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
  # GoogleTest and the standard headers every test file pulls in, parsed once per program.
  if(ARG_QT_PCH)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <fstream> ${QM_QT_PCH_HEADERS})
  else()
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <algorithm> <cstdint> <cstring> <filesystem>
      <fstream> <functional> <map> <memory> <string> <string_view> <vector>)
  endif()
  # Test files compile in batches: the headers and the GoogleTest templates they share are parsed
  # and instantiated once per batch rather than once per file. Batches of sixteen compile in four
  # fifths of the time of batches of eight and still keep two cores busy.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  if(QM_CTEST_PER_CASE)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
    return()
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  if(NOT ARG_COST)
    set(ARG_COST 10)
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  math(EXPR cost "${ARG_COST} / ${ARG_SHARDS}")
  foreach(i RANGE ${last})
    add_test(NAME ${target}/${i} COMMAND ${target})
    set_tests_properties(${target}/${i} PROPERTIES COST ${cost}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()
