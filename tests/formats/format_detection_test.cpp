#include "formats/format_detection.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "formats/codings.h"
#include "formats/document_loading.h"
#include "tests/support/sample_files.h"
#include "tests/support/test_env.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes FromString(const std::string& s) { return Bytes(s.begin(), s.end()); }
using sample_files::CompoundFile;
using sample_files::Put32;
using sample_files::WriteFile;

struct SignatureCase {
  const char* name;
  Bytes data;
  int format;
};

TEST(FormatDetection, SignaturesDecideTheFormat) {
  TCodingManager codings;  // ANSI and DOS only: text is ANSI
  std::string tag = EncryptedFileTag;
  Bytes loop = CompoundFile("Workbook", 0xA5EC, 193);
  Put32(loop, 512 + 4 * 1, 1);  // the directory chain points at itself: the search must end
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
      {"compound-file signature on less than a sector", Bytes(loop.begin(), loop.begin() + 300), dfAnsiText},
      {"plain text", FromString("Hello, world.\r\n"), dfAnsiText},
      {"empty file", Bytes(), dfAnsiText},
  };
  for (const auto& c : cases) {
    TFormatProbe probe;
    probe.Head = c.data.data();
    probe.HeadCount = static_cast<int>(c.data.size());
    probe.DataSize = static_cast<int64_t>(c.data.size());
    probe.ReadAt = MakeMemoryReadAt(c.data.data(), probe.DataSize);
    EXPECT_EQ(DetectFormatBySignature(probe, codings), c.format) << c.name;
  }
}

TEST(FormatDetection, TheWordProbeRunsOnceAndTextFormatsAlwaysPass) {
  Bytes doc = CompoundFile("WordDocument", 0xA5EC, 193);
  int reads = 0;
  TFormatProbe probe;
  probe.Head = doc.data();
  probe.HeadCount = 512;
  probe.DataSize = static_cast<int64_t>(doc.size());
  auto inner = MakeMemoryReadAt(doc.data(), probe.DataSize);
  probe.ReadAt = [&](int64_t o, void* d, int n) {
    ++reads;
    return inner(o, d, n);
  };
  EXPECT_TRUE(CheckFormatSignature(dfWord, probe));
  int first = reads;
  EXPECT_TRUE(CheckFormatSignature(dfWord, probe));
  EXPECT_EQ(reads, first);
  EXPECT_EQ(probe.WordProbeState, 1);
  EXPECT_FALSE(CheckFormatSignature(dfRTF, probe));
  EXPECT_TRUE(CheckFormatSignature(dfAnsiText, probe));
  EXPECT_TRUE(CheckFormatSignature(dfAnsiText + 3, probe));
}

TEST(FormatDetection, TheWordProbeReadsAnOpenFile) {
  Bytes doc = CompoundFile("WordDocument", 0xA5DC, 104);
  std::string path = qmtest::MakeTempSubdir("probe") + "/a.doc";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(doc.data()), static_cast<std::streamsize>(doc.size()));
  }
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(ProbeWordStorage(MakeFileReadAt(fd), static_cast<int64_t>(doc.size())));
  EXPECT_FALSE(ProbeWordStorage(MakeFileReadAt(fd), 1000));  // told the file is shorter
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);  // the read position is the load buffer's
  ::close(fd);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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
    size_t at = cols.size() < 5 ? std::string::npos : cols[4].find("nFib=");
    if (at == std::string::npos || std::atoi(cols[4].c_str() + at + 5) <= 100) continue;
    if (cols[0].find("fuzz") != std::string::npos) continue;
    ++total;
    if (DetectFile(ReadWhole(qmtest::CorpusDir() + "/" + cols[0]), codings) == dfWord)
      ++found;
    else
      misses += " " + cols[0];
  }
  std::cout << "Word files detected: " << found << " of " << total << misses << "\n";
  ASSERT_GT(total, 100);
  EXPECT_GE(found * 100, total * 98) << misses;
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
  auto probeOf = [](const Bytes& b) {
    auto size = static_cast<int64_t>(b.size());
    return ProbeWordStorage(MakeMemoryReadAt(b.data(), size), size);
  };
  ASSERT_TRUE(probeOf(good));
  for (size_t at = 0; at < 1536; ++at) {
    for (uint8_t v : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x7F}, uint8_t{0x02}}) {
      Bytes b = good;
      b[at] = v;
      probeOf(b);
    }
  }
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 3000; ++round) {
    Bytes b = good;
    for (int k = 0; k < 8; ++k) b[next() % 1536] = static_cast<uint8_t>(next() >> 16);
    if (next() % 4 == 0) b.resize(next() % b.size());
    probeOf(b);
  }
}

}  // namespace
