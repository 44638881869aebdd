// libFuzzer target: the PNG reader on arbitrary bytes. The reader refuses critical chunks whose
// CRC is wrong, so almost every mutation would stop at the first chunk; the target first puts the
// right CRC behind every whole chunk, letting the mutations reach the header and the image data.
#include <vector>

#include "foundation/compression.h"
#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const uint8_t* p = bytes.data() + at;
    const size_t length = (size_t(p[0]) << 24) | (size_t(p[1]) << 16) | (size_t(p[2]) << 8) | p[3];
    if (length > bytes.size() - at - 12) break;
    const uint32_t crc = Crc32(p + 4, length + 4);
    uint8_t* c = bytes.data() + at + 8 + length;
    c[0] = uint8_t(crc >> 24), c[1] = uint8_t(crc >> 16), c[2] = uint8_t(crc >> 8), c[3] = uint8_t(crc);
    at += 12 + length;
  }
  return qmfuzz::PngReader(bytes.data(), bytes.size());
}
