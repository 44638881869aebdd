// libFuzzer target: the Targa reader on arbitrary bytes.
#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return qmfuzz::TargaReader(data, size); }
