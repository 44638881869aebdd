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
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# qm_test(<target> DIR <folder> DEPS <targets>... [QT_PCH]): one GoogleTest program per test
# folder; QT_PCH for the programs whose files are mostly widget tests.
function(qm_test target)
  cmake_parse_arguments(ARG "QT_PCH" "DIR" "DEPS" ${ARGN})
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
  if(ARG_QT_PCH)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <fstream> ${QM_QT_PCH_HEADERS})
  else()
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <algorithm> <cstdint> <cstring> <filesystem>
      <fstream> <functional> <map> <memory> <string> <string_view> <vector>)
  endif()
  # Test files compile in batches: the headers and the GoogleTest templates they share are parsed
  # and instantiated once per batch rather than once per file.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()
