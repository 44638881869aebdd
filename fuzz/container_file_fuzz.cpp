// libFuzzer target: data-plugin container files as a sound scheme. The kind tag is set right so
// that mutations reach the elements; every nested list is walked and every wave unpacked.
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "foundation/container_file.h"
#include "foundation/sounds.h"

namespace {

void Walk(const TDPElementList& list, int depth) {
  for (const TDPElement& e : list) {
    (void)e.AsInteger();
    if (e.GetDataSize() <= 4096) (void)e.AsString();
    if (depth >= 6) continue;
    TDPElementList inner;
    if (inner.Read(e)) Walk(inner, depth + 1);
  }
}

// One scratch file for the whole run, removed at exit.
struct TScratchFile {
  std::string Name = "/tmp/qm-container-fuzz-XXXXXX";
  TScratchFile() {
    const int fd = mkstemp(Name.data());
    if (fd >= 0) close(fd);
  }
  ~TScratchFile() { unlink(Name.c_str()); }
};

const std::string& ScratchFile() {
  static TScratchFile file;
  return file.Name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes = "\x04\x4c\xe5\xaf";
  if (size > 4) bytes.append(reinterpret_cast<const char*>(data) + 4, size - 4);
  const std::string file = ScratchFile();
  const int fd = open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return 0;
  const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  if (!written) return 0;

  TDataPlugin plugin;
  if (plugin.Open(file, dpkSoundScheme)) {
    Walk(plugin.Elements(), 0);
    (void)plugin.GetAuthorInfo();
  }
  TSoundScheme scheme(file);
  for (int32_t i = 0; i < scheme.SampleCount(); ++i) scheme.Sample(i).GetWaveFileName();
  return 0;
}
