// Paths that tests share: the source tree, the shared corpus and a private scratch folder.
#pragma once
#include <string>

namespace qmtest {
// The project's source folder (from QM_SOURCE_DIR, set by ctest).
std::string SourceDir();
// The folder of files made by other programs; empty when it is absent, so corpus tests can skip.
std::string CorpusDir();
// A private folder made for this test run, removed at exit.
std::string TempDir();
// A fresh, empty subfolder of TempDir() for one test.
std::string MakeTempSubdir(const std::string& name);
// What a shell command line writes on its standard output (an outside tool used as an oracle).
std::string CommandOutput(const std::string& command);
}  // namespace qmtest

// Skips the current test when the corpus is not beside the checkout.
#define QM_REQUIRE_CORPUS()                                       \
  do {                                                            \
    if (qmtest::CorpusDir().empty()) GTEST_SKIP() << "no corpus"; \
  } while (0)
