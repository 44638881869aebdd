// Small files of the binary formats that detection recognises, built byte by byte for the tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sample_files {

using Bytes = std::vector<uint8_t>;

// Writes little-endian: 0x1234 at AT gives 0x34 then 0x12. There is no bounds check, so AT + 1
// must be inside the buffer.
inline void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The file is zero-filled with MAGIC at byte 0, 0xAB00 at byte 4 and pnMac at byte 96, so SIZE
// must be at least 98.
inline Bytes WriteFile(size_t size, uint16_t magic, uint16_t pnMac) {
  Bytes b(size, 0);
  Put16(b, 0, magic);
  Put16(b, 4, 0xAB00);
  Put16(b, 96, pnMac);
  return b;
}

// A compound file of 512-byte sectors: sector 0 the FAT, sector 1 the directory, then the stream.
inline Bytes CompoundFile(const std::string& streamName, uint16_t ident, uint16_t nFib, uint32_t streamSize = 4096) {
  // Rounds up to whole sectors: 4096 bytes gives 8 and 4097 gives 9. Three sectors of header, FAT
  // and directory come first, so 8 stream sectors make 512 * 11 = 5632 bytes.
  uint32_t streamSectors = (streamSize + 511) / 512;
  Bytes b(512 * (3 + streamSectors), 0);
  const uint8_t magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(b.data(), magic, 8);
  Put16(b, 0x18, 0x3E);
  Put16(b, 0x1A, 3);
  Put16(b, 0x1C, 0xFFFE);
  Put16(b, 0x1E, 9);
  Put16(b, 0x20, 6);
  Put32(b, 0x2C, 1);
  Put32(b, 0x30, 1);
  Put32(b, 0x38, 4096);
  Put32(b, 0x3C, 0xFFFFFFFE);
  Put32(b, 0x44, 0xFFFFFFFE);
  for (int i = 0; i < 109; ++i) Put32(b, 0x4C + 4 * i, 0xFFFFFFFF);
  // The first slot of the FAT list in the header names sector 0, just after the header, as the
  // only FAT sector.
  Put32(b, 0x4C, 0);
  size_t fat = 512;
  for (int i = 0; i < 128; ++i) Put32(b, fat + 4 * i, 0xFFFFFFFF);
  Put32(b, fat + 0, 0xFFFFFFFD);
  Put32(b, fat + 4, 0xFFFFFFFE);
  // Chains the stream from sector 2 on. With 8 sectors, entries 2..8 hold 3..9, and entry 9 holds
  // 0xFFFFFFFE to end the chain.
  for (uint32_t s = 0; s < streamSectors; ++s) Put32(b, fat + 4 * (2 + s), s + 1 < streamSectors ? 3 + s : 0xFFFFFFFE);
  auto entry = [&](int index, const std::string& name, int type, uint32_t start, uint32_t size) {
    size_t d = 1024 + 128 * index;
    // Each name byte is widened to UTF-16. The stored length counts the closing zero in bytes, so
    // "Root Entry" gives 22.
    for (size_t i = 0; i < name.size(); ++i) Put16(b, d + 2 * i, static_cast<uint8_t>(name[i]));
    Put16(b, d + 0x40, static_cast<uint16_t>((name.size() + 1) * 2));
    b[d + 0x42] = static_cast<uint8_t>(type);
    Put32(b, d + 0x74, start);
    Put32(b, d + 0x78, size);
  };
  entry(0, "Root Entry", 5, 0xFFFFFFFE, 0);
  entry(1, streamName, 2, 2, streamSize);
  // IDENT and nFib become the stream's first two words, at sector 2, byte 1536 of the file.
  Put16(b, 1536, ident);
  Put16(b, 1538, nFib);
  return b;
}

inline std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace sample_files
