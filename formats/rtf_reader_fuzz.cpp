#include "formats/rtf_reader_fuzz.h"

#include <string_view>

#include "document/document.h"
#include "formats/rtf_reader.h"
#include "formats/rtf_reader_builder.h"

std::string RunRtfReaderOnce(const uint8_t* data, size_t size) {
  TDocument doc(true);
  std::string error;
  ReadRtfFromMemory(doc, std::string_view(reinterpret_cast<const char*>(data), size), &error);
  return ValidateDocument(doc);
}
