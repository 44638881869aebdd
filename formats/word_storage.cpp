/*
 * Opens a compound file and reads its top-level streams whole. Open checks the header, gathers the
 * allocation table's sectors (from the header, then along the DIFAT chain), reads the directory,
 * then the mini stream and its table, and collects the storage and stream entries among the root's
 * children. FindStream and ReadStream only work after Open has succeeded, since they use the
 * tables Open fills. ReadStream follows the mini table in 64-byte units for streams below the
 * cutoff, and the main table in whole sectors for all others. Every chain is followed through
 * ReadChain, which stops at a loop, at a number outside its table, or where a unit cannot be read.
 */
#include "formats/word_storage.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"

namespace {

// Fills the allocation table entries that could not be read. Because it is never below the table's
// size, a chain that reaches one of these entries ends there.
constexpr uint32_t FreeSector = 0xFFFFFFFF;
constexpr uint32_t NoStream = 0xFFFFFFFF;
constexpr uint8_t Magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Case is folded for ASCII letters only; all other bytes must match exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

}  // namespace

bool IsCompoundFileHead(const uint8_t* head, int count) {
  return head && count >= 8 && std::memcmp(head, Magic, 8) == 0;
}

bool TCompoundFile::ReadSector(uint32_t sector, uint8_t* dest) const {
  // The header takes the first sector's place, so sector n starts at (n + 1) × size. With 512-byte
  // sectors, sector 3 starts at 2048.
  const int64_t off = (static_cast<int64_t>(sector) + 1) * SectorSize_;
  if (off >= FileSize_) return false;
  // The last sector of a file cut short is read as far as it goes.
  const int64_t have = std::min<int64_t>(SectorSize_, FileSize_ - off);
  if (!ReadAt_(off, dest, static_cast<int>(have))) return false;
  if (have < SectorSize_) std::memset(dest + have, 0, static_cast<size_t>(SectorSize_ - have));
  return true;
}

template <typename ReadUnit>
bool TCompoundFile::ReadChain(const std::vector<uint32_t>& table, uint32_t start, uint64_t size, size_t unitSize,
                              ReadUnit readUnit, std::vector<uint8_t>& data) const {
  data.clear();
  // The chain can give no more than the file holds, whatever the size claims.
  data.reserve(static_cast<size_t>(std::min<uint64_t>(size, static_cast<uint64_t>(FileSize_))));
  // Each table index is read at most once, so a chain can never be longer than its table, even
  // when it loops.
  std::vector<bool> visited(table.size());
  std::vector<uint8_t> unit(unitSize);
  uint32_t s = start;
  while (data.size() < size) {
    // The end-of-chain mark and the other special numbers are all at least the table's size, so
    // they end the chain here.
    if (s >= table.size() || visited[s]) break;  // end of chain, a special value, or a loop
    visited[s] = true;
    if (!readUnit(s, unit.data())) break;
    // The last unit is cut to what the size still needs: a 1000-byte stream in 512-byte sectors
    // takes 512 bytes, then 488.
    const size_t take = static_cast<size_t>(std::min<uint64_t>(unitSize, size - data.size()));
    data.insert(data.end(), unit.begin(), unit.begin() + static_cast<std::ptrdiff_t>(take));
    s = table[s];
  }
  // True only when the whole claimed size was gathered.
  return data.size() == size;
}

bool TCompoundFile::Open(const TReadAt& readAt, int64_t fileSize, std::string& error) {
  ReadAt_ = readAt;
  FileSize_ = fileSize;
  uint8_t header[512];
  if (!readAt || fileSize < 512 || !readAt(0, header, 512) || std::memcmp(header, Magic, 8) != 0) {
    error = "The file is no compound document, as Word 6.0 and later documents are";
    return false;
  }
  const int shift = byteorder::LoadLE16(header + 0x1E);
  // The mini sector shift must be 6, which gives the 64-byte units that ReadStream assumes.
  if ((shift != 9 && shift != 12) || byteorder::LoadLE16(header + 0x20) != 6) {
    error = "The compound file has sectors of an unknown size";
    return false;
  }
  SectorSize_ = 1u << shift;
  const bool version4 = shift == 12;
  // This count also covers a sector that would start exactly at the end of the file; ReadSector
  // refuses that one.
  const int64_t sectors = fileSize / SectorSize_;  // the header takes the first sector's place
  SectorCount_ = static_cast<uint32_t>(std::min<int64_t>(sectors, 0xFFFFFFF0));
  MiniCutoff_ = byteorder::LoadLE32(header + 0x38);
  const uint32_t perSector = SectorSize_ / 4;

  // The allocation table's sectors: 109 in the header, the rest along the DIFAT chain.
  std::vector<uint32_t> fatSectors;
  // The claimed count is clamped to the file's sectors, so a huge number cannot make the list grow
  // past them.
  const uint32_t fatCount = std::min<uint32_t>(byteorder::LoadLE32(header + 0x2C), SectorCount_);
  for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
    fatSectors.push_back(byteorder::LoadLE32(header + 0x4C + 4 * i));
  {
    std::vector<uint8_t> buf(SectorSize_);
    std::vector<bool> seen(SectorCount_);
    uint32_t d = byteorder::LoadLE32(header + 0x44);
    while (fatSectors.size() < fatCount && d < SectorCount_ && !seen[d]) {
      seen[d] = true;
      if (!ReadSector(d, buf.data())) break;
      // The last word of each DIFAT sector links to the next one, so a 512-byte sector gives 127
      // entries.
      for (uint32_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(byteorder::LoadLE32(buf.data() + 4 * i));
      d = byteorder::LoadLE32(buf.data() + 4 * (perSector - 1));
    }
  }
  // Entries past the file's sectors could only name sectors that are not there.
  Fat_.assign(std::min<uint64_t>(static_cast<uint64_t>(fatSectors.size()) * perSector, SectorCount_), FreeSector);
  {
    std::vector<uint8_t> buf(SectorSize_);
    for (size_t k = 0; k < fatSectors.size(); ++k) {
      const size_t base = k * perSector;
      if (base >= Fat_.size()) break;
      // A table sector that is missing or cannot be read leaves its entries as FreeSector.
      if (fatSectors[k] >= SectorCount_ || !ReadSector(fatSectors[k], buf.data())) continue;
      for (uint32_t i = 0; i < perSector && base + i < Fat_.size(); ++i)
        Fat_[base + i] = byteorder::LoadLE32(buf.data() + 4 * i);
    }
  }
  auto sectorReader = [this](uint32_t s, uint8_t* dest) { return ReadSector(s, dest); };

  std::vector<uint8_t> dir;
  // The size bound is the largest the table allows, so the chain's own end decides the directory's
  // length; the return value is not needed.
  ReadChain(Fat_, byteorder::LoadLE32(header + 0x30), static_cast<uint64_t>(Fat_.size()) * SectorSize_, SectorSize_,
            sectorReader, dir);
  // A partial entry at the end is dropped.
  const size_t entryCount = dir.size() / 128;
  // Entry 0 must be the root (type 5); its data is the mini stream.
  if (entryCount == 0 || dir[0x42] != 5) {
    error = "The compound file's directory is damaged";
    return false;
  }
  auto entryAt = [&](size_t i) {
    const uint8_t* d = dir.data() + i * 128;
    TEntry e;
    // The name length is given in bytes including the terminator, capped at 64 (32 UTF-16 units).
    const int bytes = std::min<int>(byteorder::LoadLE16(d + 0x40), 64);
    for (int k = 0; k + 1 < bytes; k += 2) {
      const uint16_t c = byteorder::LoadLE16(d + k);
      if (c == 0) break;
      e.Name.push_back(c < 256 ? static_cast<char>(c) : '?');
    }
    e.Type = d[0x42];
    e.Start = byteorder::LoadLE32(d + 0x74);
    e.Size = byteorder::LoadLE32(d + 0x78);
    if (version4) e.Size |= static_cast<uint64_t>(byteorder::LoadLE32(d + 0x7C)) << 32;  // version 3 keeps only 32 bits
    return e;
  };
  const TEntry root = entryAt(0);

  // The mini stream (the root's data) and its table hold the small streams.
  ReadChain(Fat_, root.Start, root.Size, SectorSize_, sectorReader, MiniStream_);
  {
    std::vector<uint8_t> bytes;
    const uint64_t miniFatBytes = std::min<uint64_t>(byteorder::LoadLE32(header + 0x40), SectorCount_) * SectorSize_;
    ReadChain(Fat_, byteorder::LoadLE32(header + 0x3C), miniFatBytes, SectorSize_, sectorReader, bytes);
    // Mini sectors that lie past the mini stream get no entry: a 640-byte mini stream allows 10.
    const size_t limit = MiniStream_.size() / 64;  // entries for mini sectors that exist
    MiniFat_.assign(std::min(bytes.size() / 4, limit), FreeSector);
    for (size_t i = 0; i < MiniFat_.size(); ++i) MiniFat_[i] = byteorder::LoadLE32(bytes.data() + 4 * i);
  }

  // The root's children form a tree through the left and right links; walked without recursion,
  // each entry at most once.
  std::vector<bool> seen(entryCount);
  // The walk starts at the root's child link (0x4C) and then follows only the left and right links
  // (0x44, 0x48). Child links of storages are not followed, so only top-level entries are
  // collected.
  std::vector<uint32_t> stack{byteorder::LoadLE32(dir.data() + 0x4C)};
  while (!stack.empty()) {
    const uint32_t i = stack.back();
    stack.pop_back();
    if (i == NoStream || i >= entryCount || seen[i]) continue;
    seen[i] = true;
    const uint8_t* d = dir.data() + static_cast<size_t>(i) * 128;
    TEntry e = entryAt(i);
    // Indices into TopLevel_ are the stream numbers that FindStream returns and ReadStream takes.
    if (e.Type == 1 || e.Type == 2) TopLevel_.push_back(std::move(e));
    stack.push_back(byteorder::LoadLE32(d + 0x44));
    stack.push_back(byteorder::LoadLE32(d + 0x48));
  }
  if (TopLevel_.empty()) {
    // No tree to walk (its links are damaged or were never written): every entry counts.
    for (size_t i = 1; i < entryCount; ++i) {
      TEntry e = entryAt(i);
      if (e.Type == 1 || e.Type == 2) TopLevel_.push_back(std::move(e));
    }
  }
  return true;
}

int TCompoundFile::FindStream(std::string_view name) const {
  for (size_t i = 0; i < TopLevel_.size(); ++i)
    if (TopLevel_[i].Type == 2 && SameName(TopLevel_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> TCompoundFile::TopLevelNames() const {
  std::vector<std::string> names;
  for (const TEntry& e : TopLevel_) {
    std::string n;
    for (char c : e.Name)
      if (static_cast<unsigned char>(c) >= 32) n.push_back(c);
    names.push_back(n);
  }
  return names;
}

bool TCompoundFile::ReadStream(int index, std::vector<uint8_t>& data) const {
  data.clear();
  if (index < 0 || static_cast<size_t>(index) >= TopLevel_.size()) return false;
  const TEntry& e = TopLevel_[static_cast<size_t>(index)];
  // An empty stream is a complete read with no bytes.
  if (e.Size == 0) return true;
  // Streams smaller than the header's cutoff live in the mini stream and chain through the mini
  // table.
  if (e.Size < MiniCutoff_) {
    return ReadChain(MiniFat_, e.Start, e.Size, 64,
                     [this](uint32_t s, uint8_t* dest) {
                       const uint64_t off = static_cast<uint64_t>(s) * 64;
                       // A mini sector past the mini stream ends the chain, so the read returns
                       // false with the bytes gathered up to that point.
                       if (off + 64 > MiniStream_.size()) return false;
                       std::memcpy(dest, MiniStream_.data() + off, 64);
                       return true;
                     },
                     data);
  }
  return ReadChain(Fat_, e.Start, e.Size, SectorSize_,
                   [this](uint32_t s, uint8_t* dest) { return ReadSector(s, dest); }, data);
}
