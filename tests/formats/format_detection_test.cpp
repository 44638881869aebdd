/*
 * Tests the detection of a document's format from its leading bytes. Each test fills a
 * TFormatProbe with the head bytes, the total size and a ReadAt callback for reads past the head,
 * then calls DetectFormatBySignature, CheckFormatSignature or ProbeWordStorage. Other tests check
 * that the Word storage probe caches its result, reads an open file without moving its position,
 * and survives damaged compound files. LooksLikeBinaryData is checked separately on binary headers
 * and on text in several encodings.
 */
#include "formats/format_detection.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "formats/codings.h"
#include "formats/document_loading.h"
#include "tests/support/sample_files.h"
#include "tests/support/samples.h"
#include "tests/support/test_env.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters without a terminating zero, so "{\\rtf1" gives exactly 6 bytes.
Bytes FromString(const std::string& s) { return Bytes(s.begin(), s.end()); }
using sample_files::CompoundFile;
using sample_files::Put32;
using sample_files::WriteFile;

// The name is only printed when the case fails; format is the dfXXX value DetectFormatBySignature
// must return.
struct SignatureCase {
  const char* name;
  Bytes data;
  int format;
};

// The head of a document of the Word versions before compound files: identifier, format number,
// and a file information block of zeros.
Bytes EarlyWord(uint16_t ident) {
  // 1024 zero bytes keep the head longer than a sector; the case cut to 300 bytes must fall back
  // to text.
  Bytes b(1024, 0);
  b[0] = static_cast<uint8_t>(ident);
  b[1] = static_cast<uint8_t>(ident >> 8);
  b[2] = 0x2D;
  return b;
}

TEST(FormatDetection, SignaturesDecideTheFormat) {
  TCodingManager codings;  // ANSI and DOS only: text is ANSI
  std::string tag = EncryptedFileTag;
  Bytes loop = CompoundFile("Workbook", 0xA5EC, 193);
  Put32(loop, 512 + 4 * 1, 1);  // the directory chain points at itself: the search must end
  const Bytes word2 = EarlyWord(0xA5DB);
  // Several pairs of cases sit on a length boundary: a 5-byte RTF signature, a 58-byte encrypted
  // file, and a 129-byte Write file all fall to text, while 6 bytes, 59 bytes, and sizes of 128
  // and 256 are detected.
  const SignatureCase cases[] = {
      {"RTF of 6 bytes", FromString("{\\rtf1"), dfRTF},
      {"RTF in capitals", FromString("{\\RTF1 x}"), dfRTF},
      {"RTF signature of 5 bytes is text", FromString("{\\rtf"), dfAnsiText},
      {"brace without rtf", FromString("{\\rtx1 }"), dfAnsiText},
      {"encrypted of 59 bytes", FromString(tag + std::string(49, 'x')), dfEncrypted},
      {"encrypted of 58 bytes is text", FromString(tag + std::string(48, 'x')), dfAnsiText},
      {"Write", WriteFile(256, 0xBE31, 2), dfWrite},
      {"Write BE32", WriteFile(128, 0xBE32, 1), dfWrite},
      {"Write of 129 bytes is text", WriteFile(129, 0xBE31, 2), dfAnsiText},
      {"Write without a page count (Word for MS-DOS)", WriteFile(128, 0xBE31, 0), dfWrite},
      {"Word 97", CompoundFile("WordDocument", 0xA5EC, 193), dfWord},
      {"Word 6", CompoundFile("WordDocument", 0xA5DC, 101), dfWord},
      {"stream name in capitals", CompoundFile("WORDDOCUMENT", 0xA5EC, 193), dfWord},
      // Any other compound file goes to the Word reader too, which says what it is.
      {"nFib 100", CompoundFile("WordDocument", 0xA5EC, 100), dfWord},
      {"other ident", CompoundFile("WordDocument", 0x1234, 193), dfWord},
      {"compound file without a Word stream", CompoundFile("Workbook", 0xA5EC, 193), dfWord},
      {"stream shorter than the FIB", CompoundFile("WordDocument", 0xA5EC, 193, 400), dfWord},
      {"directory chain loops", loop, dfWord},
      {"cut compound file", Bytes(loop.begin(), loop.begin() + 700), dfWord},
      {"Word for Windows 2.0", EarlyWord(0xA5DB), dfWord},
      {"Word for Windows 1.x", EarlyWord(0xA59C), dfWord},
      {"Word 2.0 identifier on less than a sector", Bytes(word2.begin(), word2.begin() + 300), dfAnsiText},
      {"compound-file signature on less than a sector", Bytes(loop.begin(), loop.begin() + 300), dfAnsiText},
      {"plain text", FromString("Hello, world.\r\n"), dfAnsiText},
      {"empty file", Bytes(), dfAnsiText},
  };
  // A fresh probe per case, so no cached Word result leaks from one case to the next.
  for (const auto& c : cases) {
    TFormatProbe probe;
    probe.Head = c.data.data();
    probe.HeadCount = static_cast<int>(c.data.size());
    probe.DataSize = static_cast<int64_t>(c.data.size());
    // ReadAt serves the same buffer as Head, so reads past the head see the rest of the data.
    probe.ReadAt = MakeMemoryReadAt(c.data.data(), probe.DataSize);
    EXPECT_EQ(DetectFormatBySignature(probe, codings), c.format) << c.name;
  }
}

TEST(FormatDetection, TheWordProbeRunsOnceAndTextFormatsAlwaysPass) {
  Bytes doc = CompoundFile("WordDocument", 0xA5EC, 193);
  int reads = 0;
  TFormatProbe probe;
  probe.Head = doc.data();
  // Only one sector is visible as the head, so the probe has to fetch the directory and stream
  // through ReadAt.
  probe.HeadCount = 512;
  probe.DataSize = static_cast<int64_t>(doc.size());
  auto inner = MakeMemoryReadAt(doc.data(), probe.DataSize);
  // Wraps the memory reader to count the calls, which shows whether a second check reads again.
  probe.ReadAt = [&](int64_t o, void* d, int n) {
    ++reads;
    return inner(o, d, n);
  };
  EXPECT_TRUE(CheckFormatSignature(dfWord, probe));
  int first = reads;
  EXPECT_TRUE(CheckFormatSignature(dfWord, probe));
  // The second check must use the cached WordProbeState and make no new reads.
  EXPECT_EQ(reads, first);
  EXPECT_EQ(probe.WordProbeState, 1);
  EXPECT_FALSE(CheckFormatSignature(dfRTF, probe));
  EXPECT_TRUE(CheckFormatSignature(dfAnsiText, probe));
  // An id three past dfAnsiText is also expected to pass, as no signature is checked for text
  // formats.
  EXPECT_TRUE(CheckFormatSignature(dfAnsiText + 3, probe));
}

TEST(FormatDetection, TheWordProbeReadsAnOpenFile) {
  Bytes doc = CompoundFile("WordDocument", 0xA5DC, 104);
  std::string path = qmtest::MakeTempSubdir("probe") + "/a.doc";
  {
    // The inner scope closes the stream before open(), so all bytes are on disk when the probe
    // reads them.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(doc.data()), static_cast<std::streamsize>(doc.size()));
  }
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(ProbeWordStorage(MakeFileReadAt(fd), static_cast<int64_t>(doc.size())));
  // With the size given as 1000, smaller than the real file, the probe must fail.
  EXPECT_FALSE(ProbeWordStorage(MakeFileReadAt(fd), 1000));  // told the file is shorter
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);  // the read position is the load buffer's
  ::close(fd);
}

using samples::ReadWhole;

// The head is capped at 65536 bytes, but ReadAt and DataSize cover the whole file.
int DetectFile(const std::string& data, const TCodingManager& codings) {
  TFormatProbe probe;
  probe.Head = reinterpret_cast<const uint8_t*>(data.data());
  probe.HeadCount = static_cast<int>(std::min<size_t>(data.size(), 65536));
  probe.DataSize = static_cast<int64_t>(data.size());
  probe.ReadAt = MakeMemoryReadAt(probe.Head, probe.DataSize);
  return DetectFormatBySignature(probe, codings);
}

// Word files of other producers (the manifest's FIB column) are found as Word. A few have a
// stream that does not start with a Word FIB ident (an obfuscated Word 95 file) and are not.
TEST(FormatDetection, CorpusWordFilesAreWord) {
  // Skips the test when the corpus is not available.
  QM_REQUIRE_CORPUS();
  TCodingManager codings;
  std::ifstream manifest(qmtest::CorpusDir() + "/MANIFEST.tsv");
  std::string line;
  int total = 0, found = 0;
  std::string misses;
  while (std::getline(manifest, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    for (std::string c; std::getline(ss, c, '\t');) cols.push_back(c);
    // Only lines whose fifth column holds "nFib=" count; for example "nFib=193" gives 193 and is
    // tested, while "nFib=100" or a line of fewer than five columns is skipped.
    size_t at = cols.size() < 5 ? std::string::npos : cols[4].find("nFib=");
    if (at == std::string::npos || std::atoi(cols[4].c_str() + at + 5) <= 100) continue;
    // Files from the fuzz set are left out of the count.
    if (cols[0].find("fuzz") != std::string::npos) continue;
    ++total;
    if (DetectFile(ReadWhole(qmtest::CorpusDir() + "/" + cols[0]), codings) == dfWord)
      ++found;
    else
      misses += " " + cols[0];
  }
  std::cout << "Word files detected: " << found << " of " << total << misses << "\n";
  ASSERT_GT(total, 100);
  // Needs at least 98 percent: with 150 files, found must reach 147 (14700 ≥ 14700).
  EXPECT_GE(found * 100, total * 98) << misses;
  // One Write file and one RTF file from the corpus check that the other readers are still chosen.
  EXPECT_EQ(DetectFile(ReadWhole(qmtest::CorpusDir() + "/libwps-reference/wri/works3-export-write31-various.wri"),
                       codings),
            dfWrite);
  EXPECT_EQ(DetectFile(ReadWhole(qmtest::CorpusDir() + "/libwps-reference/rtf/works3-export-various.rtf"), codings),
            dfRTF);
}

}  // namespace

namespace {

// Damaged compound files: every byte of the header, the FAT and the directory changed in turn,
// and random changes all over. The probe must neither read outside the file nor hang.
TEST(FormatDetection, DamagedCompoundFilesAreProbedSafely) {
  const Bytes good = CompoundFile("WordDocument", 0xA5EC, 193);
  // The result is ignored; a damaged file only has to be probed without a crash or a hang.
  auto probeOf = [](const Bytes& b) {
    auto size = static_cast<int64_t>(b.size());
    return ProbeWordStorage(MakeMemoryReadAt(b.data(), size), size);
  };
  // The undamaged file must probe true, or the loops below would test nothing.
  ASSERT_TRUE(probeOf(good));
  // The first 1536 bytes are the region the test comment names; each byte takes each of the four
  // values in turn.
  for (size_t at = 0; at < 1536; ++at) {
    for (uint8_t v : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x7F}, uint8_t{0x02}}) {
      Bytes b = good;
      b[at] = v;
      probeOf(b);
    }
  }
  // A fixed seed for the linear congruential generator makes every run change the same bytes.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 3000; ++round) {
    Bytes b = good;
    for (int k = 0; k < 8; ++k) b[next() % 1536] = static_cast<uint8_t>(next() >> 16);
    // One round in four also truncates the file to a random shorter length, down to empty.
    if (next() % 4 == 0) b.resize(next() % b.size());
    probeOf(b);
  }
}

}  // namespace

namespace {

// Text in UTF-16 or UTF-32 of one byte order, without a mark.
std::string Wide(std::u32string_view text, int unit, bool bigEndian) {
  // Builds the bytes one code unit at a time, with no byte order mark.
  std::string out;
  for (char32_t c : text) {
    std::vector<char32_t> units;
    // In UTF-16 a code point above 0xFFFF becomes a surrogate pair: U+1F600 gives 0xF600 after
    // subtracting 0x10000, so 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
    if (unit == 2 && c > 0xFFFF)
      units = {0xD800 + ((c - 0x10000) >> 10), 0xDC00 + ((c - 0x10000) & 0x3FF)};
    else
      units = {c};
    for (char32_t u : units)
      for (int k = 0; k < unit; ++k) out += static_cast<char>(u >> (8 * (bigEndian ? unit - 1 - k : k)));
  }
  return out;
}

TEST(FormatDetection, BinaryDataIsToldFromTextInAnyPage) {
  // The cases expect NUL bytes outside a wide-text pattern to be binary. Form feed, backspace,
  // bell, escape, a final 0x1A and empty data are expected to count as text.
  const struct {
    const char* Name;
    std::string Data;
    bool Binary;
  } cases[] = {
      {"zip archive", std::string("PK\x03\x04\x14\x00\x00\x00\x08\x00\x21\x5a\x6b\x58\xa3\x1c", 16) + "word/document.xml", true},
      {"ELF program", std::string("\x7f" "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x00\x3e\x00", 20), true},
      {"DOS program", std::string("MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff\x00\x00", 16), true},
      {"PNG picture", std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16), true},
      {"NUL bytes in no pattern", std::string("ab\0\0cd\0e", 8), true},
      {"a lone surrogate in wide text", Wide(U"abc", 2, true) + "\xdc\xdc" + Wide(U"d", 2, true), true},
      {"ASCII", "Plain words\r\n", false},
      {"a Windows page", "\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0\r\n", false},
      {"UTF-8", "Gr\xc3\xbc\xc3\x9f" "e\n", false},
      {"UTF-16 LE without a mark", Wide(U"UTF-16 text\r\n", 2, false), false},
      {"UTF-16 BE without a mark", Wide(U"UTF-16 text\r\n", 2, true), false},
      {"UTF-16 cut off in a unit", Wide(U"text", 2, false) + "x", false},
      {"UTF-16 with a pair and CJK", Wide(U"\U0001F600 \u65e5\u672c\u8a9e\u4e01", 2, false), false},
      {"UTF-16 with a mark", std::string("\xff\xfe", 2) + Wide(U"text", 2, false), false},
      {"UTF-32 BE with a mark", Wide(U"\ufefftext", 4, true), false},
      {"UTF-32 LE without a mark", Wide(U"text\n", 4, false), false},
      {"ISO-2022 escapes and shifts", "\x1b$)C\x0e!!\x0f abc\r\n", false},
      {"DOS page breaks and end mark", "one\r\n\x0ctwo\r\n\x1a", false},
      {"overstrike", "N\bNA\bAM\bME\bE\n", false},
      {"a stray bell", "Ring the bell\x07 now, before the train leaves\r\n", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    // Labels any failure in the loop with the case name.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(LooksLikeBinaryData(reinterpret_cast<const uint8_t*>(c.Data.data()), static_cast<int>(c.Data.size())),
              c.Binary);
  }
}

}  // namespace
