// libFuzzer target of the Word reader: any input must end cleanly in a valid document.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/formats.h"
#include "foundation/font_manager.h"
#include "formats/word_reader.h"
#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitDocumentDefaults(0x0409);
    static TFakeFontBackend backend;
    static TFontManager manager(backend, charsets::ANSI_CHARSET);
    FontManager = &manager;
    return true;
  }();
  (void)ready;
  const std::string problem = RunWordReaderOnce(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "invalid document: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
