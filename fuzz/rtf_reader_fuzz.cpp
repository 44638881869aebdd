// libFuzzer target of the RTF reader: any input must end cleanly in a valid document.
#include "fuzz/document_reader_entries.h"
#include "fuzz/document_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzDocumentReader(data, size, RunRtfReaderOnce);
}
