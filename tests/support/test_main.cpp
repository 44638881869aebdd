// The test programs' main: isolates every run from the user's settings, fonts and display.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>

#include <gtest/gtest.h>

namespace qmtest {
void SetTempDirForRun(const std::string& dir);
}

namespace {
// ctest runs many cases in one process: each case starts from empty settings, data and cache
// folders, as it would in a process of its own, so that no case reads what an earlier one saved.
class TFreshFolders : public ::testing::EmptyTestEventListener {
public:
  explicit TFreshFolders(std::filesystem::path root) : Root_(std::move(root)) {}
  void OnTestStart(const ::testing::TestInfo&) override {
    for (const char* sub : {"config", "data", "cache"}) {
      std::error_code ec;
      std::filesystem::remove_all(Root_ / sub, ec);
      std::filesystem::create_directories(Root_ / sub, ec);
    }
  }

private:
  std::filesystem::path Root_;
};
}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "quillmar-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 2;
  const fs::path root = pattern;
  for (const char* sub : {"runtime", "config", "data", "cache", "home", "tmp"}) fs::create_directories(root / sub);
  fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);

  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
  // The program's private temporary folder too: test programs run side by side, and one that
  // ends deletes the program's temporary files it finds there.
  setenv("TMPDIR", (root / "tmp").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  // The tests' fonts, and the user's font folder of this run by its own path.
  const fs::path fontConfig = root / "fonts.conf";
  std::ofstream(fontConfig) << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <include>" QM_TEST_FONTCONFIG "</include>\n  <dir>"
                            << (root / "data" / "fonts").string() << "</dir>\n</fontconfig>\n";
  setenv("FONTCONFIG_FILE", fontConfig.c_str(), 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  qmtest::SetTempDirForRun(root.string());

  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshFolders(root));
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  fs::remove_all(root, ec);
  return rc;
}
