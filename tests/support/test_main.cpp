// The test programs' main: isolates every run from the user's settings, fonts and display.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace qmtest {
void SetTempDirForRun(const std::string& dir);
}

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
  setenv("FONTCONFIG_FILE", QM_TEST_FONTCONFIG, 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  qmtest::SetTempDirForRun(root.string());

  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  fs::remove_all(root, ec);
  return rc;
}
