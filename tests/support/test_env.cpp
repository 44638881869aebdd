/*
 * Resolves the shared test paths from environment variables with built-in fallbacks, and keeps the
 * run's scratch folder, which SetTempDirForRun must set before TempDir or MakeTempSubdir use it.
 */
#include "tests/support/test_env.h"

#include <cstdio>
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
  return s ? s : QM_SOURCE_DIR_DEFAULT;
}

std::string CorpusDir() {
  const char* s = std::getenv("QM_CORPUS_DIR");
  const std::string dir = s ? std::string(s) : SourceDir() + "/../shared/corpus";
  std::error_code ec;
  // The error code keeps a missing or unreadable folder from throwing. Such a folder gives an
  // empty result, which QM_REQUIRE_CORPUS treats as no corpus.
  if (fs::is_directory(dir, ec)) return fs::canonical(dir, ec).string();
  return {};
}

std::string TempDir() { return g_tempDir; }

std::string MakeTempSubdir(const std::string& name) {
  fs::path p = fs::path(g_tempDir) / name;
  std::error_code ec;
  // Removing with an error code lets a first call, with no folder yet, pass; create_directories
  // has no error code, so a failure to create it throws.
  fs::remove_all(p, ec);
  fs::create_directories(p);
  return p.string();
}

std::string CommandOutput(const std::string& command) {
  std::string out;
  // The command runs through the shell. If it can't be started, the output is empty, and pclose's
  // exit status is not checked.
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}
}  // namespace qmtest
