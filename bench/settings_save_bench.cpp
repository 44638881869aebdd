// Saving a settings store of 5,000 keys in one section, as a program with long lists would: the
// writes, the replay over the file as it is on disk and the atomic replacement.
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "foundation/settings_storage.h"

namespace {

void BM_SaveFiveThousandKeys(benchmark::State& state) {
  char dir[] = "/tmp/qm_settings_bench_XXXXXX";
  if (!::mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string file = std::string(dir) + "/registry.ini";
  const int keys = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ::unlink(file.c_str());
    TCarefullRegistry reg(file);
    reg.OpenKey("\\Software\\Lists");
    for (int i = 0; i < keys; ++i) reg.WriteString("Item" + std::to_string(i), "/home/user/documents/file.rtf");
    if (!reg.Commit()) state.SkipWithError("commit failed");
  }
  ::unlink(file.c_str());
  ::rmdir(dir);
}
BENCHMARK(BM_SaveFiveThousandKeys)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
