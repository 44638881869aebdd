/*
 * Checks the little- and big-endian load, store and append helpers against one four-byte pattern.
 * Its high bits would expose sign extension or promotion to int. Each load runs both on a raw
 * pointer and on a std::string at offset 1. The stores and appends must write back exactly the
 * bytes the loads read.
 */
#include "platform/byte_order.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Bytes with the top bit set where a promotion to int or a sign extension would show.
constexpr uint8_t HighBitBytes[] = {0x80, 0xFF, 0x01, 0xFE};

TEST(ByteOrder, LoadsGiveTheSameValueFromBytesAndFromAStringAtAnOffset) {
  // The leading "x" puts the pattern at offset 1, so the string overloads must honour their
  // offset.
  const std::string text = std::string("x") + std::string(reinterpret_cast<const char*>(HighBitBytes), 4);
  // Results are widened to int64_t so signed and unsigned values compare exactly. For example, LE
  // int16 reads 0x80 then 0xFF as 0xFF80, which as int16 is -128.
  struct TCase {
    const char* What;
    int64_t FromBytes, FromString, Expected;
  } cases[] = {
      {"LE16", byteorder::LoadLE16(HighBitBytes), byteorder::LoadLE16(text, 1), 0xFF80},
      {"LE32", byteorder::LoadLE32(HighBitBytes), byteorder::LoadLE32(text, 1), 0xFE01FF80},
      {"LE int16", byteorder::LoadLEInt16(HighBitBytes), byteorder::LoadLEInt16(text, 1), -128},
      {"LE int32", byteorder::LoadLEInt32(HighBitBytes), byteorder::LoadLEInt32(text, 1), int64_t(0xFE01FF80) - 0x100000000},
      {"BE16", byteorder::LoadBE16(HighBitBytes), byteorder::LoadBE16(text, 1), 0x80FF},
      {"BE32", byteorder::LoadBE32(HighBitBytes), byteorder::LoadBE32(text, 1), 0x80FF01FE},
      {"BE int16", byteorder::LoadBEInt16(HighBitBytes), byteorder::LoadBEInt16(text, 1), 0x80FF - 0x10000},
      {"BE int32", byteorder::LoadBEInt32(HighBitBytes), byteorder::LoadBEInt32(text, 1), int64_t(0x80FF01FE) - 0x100000000},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(c.FromBytes, c.Expected) << c.What;
    EXPECT_EQ(c.FromString, c.Expected) << c.What;
  }
}

TEST(ByteOrder, StoresAndAppendsWriteTheBytesTheLoadsRead) {
  std::vector<uint8_t> appended;
  byteorder::AppendLE16(appended, 0xFF80);
  byteorder::AppendLE32(appended, 0xFE01FF80);
  byteorder::AppendBE16(appended, 0x80FF);
  byteorder::AppendBE32(appended, 0x80FF01FE);
  std::string text;
  byteorder::AppendLE32(text, 0xFE01FF80);
  byteorder::AppendBE32(text, 0x80FF01FE);
  uint8_t stored[12] = {};
  byteorder::StoreLE16(stored, 0xFF80);
  byteorder::StoreLE32(stored + 2, 0xFE01FF80);
  byteorder::StoreBE16(stored + 6, 0x80FF);
  byteorder::StoreBE32(stored + 8, 0x80FF01FE);
  // Nine zero bytes: the writes at offsets 1 and 5 must leave byte 0 untouched and must not grow
  // the string.
  std::string overwritten(9, '\0');
  byteorder::StoreLE32(overwritten, 1, 0xFE01FF80);
  byteorder::StoreBE32(overwritten, 5, 0x80FF01FE);

  // The pattern appears twice: 80 FF and then 80 FF 01 FE, first little-endian and then
  // big-endian, with values chosen to give the same bytes.
  const std::vector<uint8_t> twice = {0x80, 0xFF, 0x80, 0xFF, 0x01, 0xFE, 0x80, 0xFF, 0x80, 0xFF, 0x01, 0xFE};
  EXPECT_EQ(appended, twice);
  EXPECT_EQ(std::vector<uint8_t>(stored, stored + 12), twice);
  EXPECT_EQ(text, std::string(reinterpret_cast<const char*>(twice.data()) + 2, 4) +
                      std::string(reinterpret_cast<const char*>(twice.data()) + 8, 4));
  EXPECT_EQ(overwritten, std::string(1, '\0') + text);
}

}  // namespace
