// The generated 8 MB RTF file that the fresh-process benchmarks read, named by QM_BENCH_RTF: made
// there when it is missing and kept for the next runs, so that every run and other readers time
// the same bytes.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "tests/support/samples.h"

// The file's path; empty, with the run skipped, when QM_BENCH_RTF names none or the file was only
// just made (making it would be timed with the first run).
inline std::string BenchRtfFile(benchmark::State& state) {
  const char* given = std::getenv("QM_BENCH_RTF");
  if (!given || !*given) {
    state.SkipWithError("QM_BENCH_RTF names no file");
    return {};
  }
  const std::string path = given;
  if (!std::filesystem::exists(path)) {
    std::ofstream(path, std::ios::binary) << samples::SampleRtf(24000);
    state.SkipWithError("the file was made; run again to time the reading");
    return {};
  }
  return path;
}
