// The shared body of the document readers' libFuzzer targets: fake fonts set up once, then any
// input must end cleanly in a valid document (a reader's check returns what is wrong, or nothing).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/font_manager.h"
#include "document/formats.h"

inline int FuzzDocumentReader(const uint8_t* data, size_t size, std::string (*readOnce)(const uint8_t*, size_t)) {
  static bool ready = [] {
    InitDocumentDefaults(0x0409);
    static TFakeFontBackend backend;
    static TFontManager manager(backend, charsets::ANSI_CHARSET);
    FontManager = &manager;
    return true;
  }();
  (void)ready;
  const std::string problem = readOnce(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "invalid document: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
