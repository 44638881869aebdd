// Paths that tests share: the source tree, the shared corpus and a private scratch folder.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// Environment variables set for a test and put back after it.
class TScopedEnv {
 public:
  TScopedEnv() = default;
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;
  ~TScopedEnv() {
    for (auto it = Saved_.rbegin(); it != Saved_.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }
  void Set(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    Saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) setenv(name.c_str(), value, 1);
    else unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> Saved_;
};
}  // namespace qmtest

// Skips the current test when the corpus is not beside the checkout.
#define QM_REQUIRE_CORPUS()                                       \
  do {                                                            \
    if (qmtest::CorpusDir().empty()) GTEST_SKIP() << "no corpus"; \
  } while (0)
