#include "tests/support/test_env.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace qmtest {
namespace {
std::string g_tempDir;
}

void SetTempDirForRun(const std::string& dir) { g_tempDir = dir; }

std::string SourceDir() {
  const char* s = std::getenv("QM_SOURCE_DIR");
  return s ? s : ".";
}

std::string CorpusDir() {
  const char* s = std::getenv("QM_CORPUS_DIR");
  std::error_code ec;
  if (s && fs::is_directory(s, ec)) return s;
  return {};
}

std::string TempDir() { return g_tempDir; }

std::string MakeTempSubdir(const std::string& name) {
  fs::path p = fs::path(g_tempDir) / name;
  std::error_code ec;
  fs::remove_all(p, ec);
  fs::create_directories(p);
  return p.string();
}
}  // namespace qmtest
