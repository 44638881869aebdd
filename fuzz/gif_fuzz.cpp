// libFuzzer target: the GIF reader on arbitrary bytes.
#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return qmfuzz::GifReader(data, size); }
