// libFuzzer target of the encrypted-file reader: damaged headers, absurd lengths and random bodies
// must end cleanly, and what is accepted must be a valid document.
#include <cstdint>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/font_manager.h"
#include "document/formats.h"
#include "fuzz/encrypted_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitDocumentDefaults(0x0409);
    static TFakeFontBackend backend;
    static TFontManager manager(backend, charsets::ANSI_CHARSET);
    FontManager = &manager;
    return true;
  }();
  (void)ready;
  RunEncryptedReaderOnce(data, size);
  return 0;
}
