// A read-only compound file (OLE structured storage) as Word documents use it: the streams at the
// top level of the storage, found by name without regard to case and read whole into memory.
// Every sector number, chain and size comes from the file and is checked against it; a chain that
// loops or leaves the file ends where it went wrong.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/format_detection.h"

// The eight bytes every compound file starts with.
bool IsCompoundFileHead(const uint8_t* head, int count);

class TCompoundFile {
 public:
  // False with Error set when the header, the allocation table or the directory cannot be read.
  bool Open(const TReadAt& readAt, int64_t fileSize, std::string& error);

  // Index of the top-level stream Name (compared without regard to case), -1 when there is none.
  int FindStream(std::string_view name) const;
  // The names of the top-level streams and storages, in directory order (for messages).
  std::vector<std::string> TopLevelNames() const;

  // The stream's bytes. False when its chain ended before its size: Data then holds what the
  // chain gave. A stream never holds more than the file has bytes.
  bool ReadStream(int index, std::vector<uint8_t>& data) const;

 private:
  struct TEntry {
    std::string Name;  // 8-bit for matching: characters beyond 255 become '?'
    int Type = 0;      // 1 storage, 2 stream, 5 root
    uint32_t Start = 0;
    uint64_t Size = 0;
  };
  bool ReadSector(uint32_t sector, uint8_t* dest) const;
  // Follows a chain through Table, reading units of UnitSize from Read; stops at Size bytes.
  template <typename ReadUnit>
  bool ReadChain(const std::vector<uint32_t>& table, uint32_t start, uint64_t size, size_t unitSize,
                 ReadUnit readUnit, std::vector<uint8_t>& data) const;

  TReadAt ReadAt_;
  int64_t FileSize_ = 0;
  uint32_t SectorSize_ = 512;
  uint32_t SectorCount_ = 0;  // sectors that lie (at least partly) in the file
  uint32_t MiniCutoff_ = 4096;
  std::vector<uint32_t> Fat_;
  std::vector<uint32_t> MiniFat_;
  std::vector<uint8_t> MiniStream_;
  std::vector<TEntry> TopLevel_;
};
