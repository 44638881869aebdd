/*
 * Tests the zip writer TZipFile end to end: each test creates an archive, adds source files under
 * stored names and closes it, then checks the result two ways. The system unzip and zipinfo tools
 * must accept it, and Parse walks the central directory and each local header itself and inflates
 * the data. The fixture gives each test a temporary directory named after it and puts every source
 * file in a fresh subdirectory, so equal file names can coexist. Dialogs records the message boxes
 * shown, and the failure cases check both the box and that the file at the target path keeps its
 * old bytes.
 */
#include "formats/zip_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/codepage.h"
#include "platform/fake/file_system_fake.h"
#include "tests/support/file_faults.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}
// Truncates the file and writes exactly these bytes in binary mode.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
// A command's standard output and whether it exited with 0.
bool Shell(const std::string& command, std::string* out = nullptr) {
  // Standard error is merged into the captured text, so a failing tool's message shows in the test
  // output.
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return false;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  // pclose returns the wait status, so true needs a normal exit with code 0; a nonzero code or a
  // signal gives false.
  const int status = ::pclose(p);
  if (out) *out = text;
  return status == 0;
}
// Single quotes keep paths with spaces or parentheses, such as "Letter (2).rtf", as one shell
// word.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Little-endian read, as ZIP stores integers: bytes are shifted in from at+3 down to at, so 01 02
// 03 04 gives 0x04030201.
uint32_t Get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
  return v;
}
// Little-endian 16-bit read: bytes 34 12 give 0x1234.
uint16_t Get16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

// What our own reading of an archive finds: every entry of the central directory with its local
// header's fields beside it, and the inflated data.
struct Entry {
  std::string Name;
  // Flags is the general-purpose bit field of the central directory entry, LocalFlags the same
  // field of the local header.
  uint16_t Flags = 0, LocalFlags = 0;
  // The central directory's CRC-32, compressed and uncompressed sizes, then the local header's
  // copies, which the tests require to match.
  uint32_t Crc = 0, Packed = 0, Plain = 0, LocalCrc = 0, LocalPacked = 0, LocalPlain = 0;
  uint16_t Internal = 0;
  std::string Data;
};
// Expects an archive without a trailing comment, since the end-of-central-directory record is
// taken at its fixed 22-byte size from the very end.
std::vector<Entry> Parse(const std::string& zip) {
  std::vector<Entry> entries;
  const size_t end = zip.size() - 22;
  EXPECT_EQ(Get32(zip, end), 0x06054B50u);
  // In the end record, offset 10 holds the total entry count, 12 the directory size and 16 the
  // offset where the directory starts.
  const uint16_t count = Get16(zip, end + 10);
  size_t at = Get32(zip, end + 16);
  // The directory must end exactly where the end record begins.
  EXPECT_EQ(Get32(zip, end + 12), end - at);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(Get32(zip, at), 0x02014B50u);
    Entry e;
    // Central header offsets: 8 flags, 16 CRC, 20 compressed size, 24 uncompressed size, 28 name
    // length, 36 internal attributes, 42 local header offset, 46 the name.
    e.Flags = Get16(zip, at + 8);
    e.Crc = Get32(zip, at + 16);
    e.Packed = Get32(zip, at + 20);
    e.Plain = Get32(zip, at + 24);
    const uint16_t nameLength = Get16(zip, at + 28);
    e.Internal = Get16(zip, at + 36);
    const size_t local = Get32(zip, at + 42);
    e.Name = zip.substr(at + 46, nameLength);
    // Only the name is skipped; the extra field and comment lengths are not added, so the walk
    // relies on both being empty.
    at += 46 + nameLength;
    EXPECT_EQ(Get32(zip, local), 0x04034B50u);
    // Local header offsets: 6 flags, 14 CRC, 18 and 22 sizes, 26 name length; data is taken right
    // after the name at 30, so an extra field there would be read as data.
    e.LocalFlags = Get16(zip, local + 6);
    e.LocalCrc = Get32(zip, local + 14);
    e.LocalPacked = Get32(zip, local + 18);
    e.LocalPlain = Get32(zip, local + 22);
    EXPECT_EQ(zip.substr(local + 30, Get16(zip, local + 26)), e.Name);
    z_stream z{};
    // Negative window bits select raw deflate without a zlib header, which is how ZIP stores data.
    inflateInit2(&z, -15);
    // The buffer is sized from the directory's uncompressed size, and Z_FINISH must reach the
    // stream end within it, so a wrong size fails the check.
    std::string out(e.Plain, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + local + 30 + Get16(zip, local + 26)));
    z.avail_in = e.Packed;
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << e.Name;
    inflateEnd(&z);
    e.Data = out;
    entries.push_back(e);
  }
  return entries;
}

class ZipFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = qmtest::MakeTempSubdir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // Each call uses a new numbered subdirectory, so in the first test the two Letter.rtf sources
  // land in src_0 and src_1 without overwriting each other.
  std::string Source(const std::string& name, const std::string& bytes) {
    const std::string path = Dir + "/src_" + std::to_string(Sources++);
    fs::create_directories(path);
    Write(path + "/" + name, bytes);
    return path + "/" + name;
  }
  std::string Dir;
  int Sources = 0;
  TZipServices Services;
  TScriptedDialogs Dialogs;
};

// Deterministic bytes from a fixed seed, keeping the low 8 bits of each draw; such data barely
// compresses.
std::string Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

TEST_F(ZipFileTest, DocumentsGoInUnderUniqueNamesAndUnzipReadsThemBack) {
  const std::string letter = "{\\rtf1 Dear reader,\\par}" + std::string(20000, 'x');
  const std::string big = Noise(100000, 3) + std::string(50000, 'a');
  const std::string zip = Dir + "/out.zip";
  TZipFile z(Services);
  z.OemCodePage = 437;
  ASSERT_TRUE(z.CreateArchive(zip));
  // Repeated names get numbered: the expected list shows the folder path and leading "../" dropped
  // and the clash counted without regard to case, so letter.RTF becomes "letter (3).RTF".
  ASSERT_TRUE(z.AddFile(Source("Letter.rtf", letter), "Letter.rtf"));
  ASSERT_TRUE(z.AddFile(Source("Letter.rtf", "second"), "Letter.rtf"));
  ASSERT_TRUE(z.AddFile(Source("letter.RTF", "third"), "/some/folder/letter.RTF"));
  ASSERT_TRUE(z.AddFile(Source("empty.txt", ""), "empty.txt"));
  ASSERT_TRUE(z.AddFile(Source("big.bin", big), "../../big.bin"));
  EXPECT_FALSE(fs::exists(zip));  // only once it is complete
  ASSERT_TRUE(z.CloseArchive());
  // None of the adds showed a message box.
  EXPECT_TRUE(Dialogs.Boxes.empty());
  EXPECT_EQ(z.StoredNames(),
            (std::vector<std::string>{"Letter.rtf", "Letter (2).rtf", "letter (3).RTF", "empty.txt", "big.bin"}));

  std::string out;
  // unzip -t decompresses every member and checks its CRC.
  EXPECT_TRUE(Shell("unzip -t " + Quote(zip), &out)) << out;
  EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
  EXPECT_TRUE(Shell("zipinfo " + Quote(zip), &out)) << out;
  EXPECT_NE(out.find("5 files"), std::string::npos) << out;
  // unzip -p prints the member to standard output, so out holds only its bytes.
  EXPECT_TRUE(Shell("unzip -p " + Quote(zip) + " 'Letter (2).rtf'", &out));
  EXPECT_EQ(out, "second");

  const std::vector<Entry> entries = Parse(Read(zip));
  ASSERT_EQ(entries.size(), 5u);
  const std::string contents[] = {letter, "second", "third", "", big};
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    SCOPED_TRACE(e.Name);
    EXPECT_EQ(e.Data, contents[i]);
    // The stored CRC must equal zlib's crc32 of the original bytes, seeded with 0.
    EXPECT_EQ(e.Crc, crc32(0, reinterpret_cast<const Bytef*>(contents[i].data()), static_cast<uInt>(contents[i].size())));
    EXPECT_EQ(e.LocalCrc, e.Crc);
    EXPECT_EQ(e.LocalPacked, e.Packed);
    EXPECT_EQ(e.LocalPlain, e.Plain);
    EXPECT_EQ(e.Flags, 2);  // maximum compression, OEM name
    EXPECT_EQ(e.LocalFlags, e.Flags);
    // Internal attributes 0: no member is marked as text.
    EXPECT_EQ(e.Internal, 0);
  }
  EXPECT_EQ(entries[3].Plain, 0u);
  EXPECT_GT(entries[3].Packed, 0u);  // an empty deflate stream is still a stream
}

TEST_F(ZipFileTest, NamesAreStoredInTheOemPageWhenItHoldsThemElseInUtf8) {
  struct Case {
    const char* name;
    int oem;
    std::string stored;
    bool utf8;
  };
  const std::string cyrillic = "\xd0\x9f\xd0\xb8\xd1\x81\xd1\x8c\xd0\xbc\xd0\xbe.rtf";  // "Письмо.rtf"
  // Each case gives the UTF-8 input, the page, the bytes expected in the archive and whether the
  // UTF-8 flag is set; a page that lacks the letters leaves the name in UTF-8.
  const Case cases[] = {
      {"caf\xc3\xa9.rtf", 437, "caf\x82.rtf", false},
      {cyrillic.c_str(), 437, cyrillic, true},
      {cyrillic.c_str(), 866, codepage::FromUtf8(cyrillic, 866), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.oem));
    const std::string zip = Dir + "/names.zip";
    TZipFile z(Services);
    z.OemCodePage = c.oem;
    ASSERT_TRUE(z.CreateArchive(zip));
    ASSERT_TRUE(z.AddFile(Source("doc", "words"), c.name));
    ASSERT_TRUE(z.CloseArchive());
    const std::vector<Entry> entries = Parse(Read(zip));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, c.stored);
    // Bit 11 (0x0800) is ZIP's language-encoding flag, marking the stored name as UTF-8.
    EXPECT_EQ((entries[0].Flags & 0x0800) != 0, c.utf8);
    std::string out;
    EXPECT_TRUE(Shell("unzip -t " + Quote(zip), &out)) << out;
    if (c.utf8) {
      // The Cyrillic name survives as itself: unpacked under its own name.
      const std::string into = Dir + "/unpacked";
      // The same directory is reused, so an earlier unpack is cleared first.
      fs::remove_all(into);
      EXPECT_TRUE(Shell("unzip -q " + Quote(zip) + " -d " + Quote(into), &out)) << out;
      EXPECT_EQ(Read(into + "/" + cyrillic), "words");
    }
  }
  // Two names that differ only in letters the page lacks stay two names.
  TZipFile z(Services);
  z.OemCodePage = 437;
  ASSERT_TRUE(z.CreateArchive(Dir + "/two.zip"));
  ASSERT_TRUE(z.AddFile(Source("a", "1"), "\xd0\x90.txt"));
  ASSERT_TRUE(z.AddFile(Source("b", "2"), "\xd0\x91.txt"));
  ASSERT_TRUE(z.CloseArchive());
  // Both are kept as given and unnumbered, so no clash was found between them.
  EXPECT_EQ(z.StoredNames(), (std::vector<std::string>{"\xd0\x90.txt", "\xd0\x91.txt"}));
}

TEST_F(ZipFileTest, FailuresLeaveTheOldArchiveAsItWas) {
  const std::string zip = Dir + "/kept.zip";
  // A non-archive placeholder at the target makes it visible whether a failed run replaced it.
  Write(zip, "old archive");
  const std::string source = Source("doc.rtf", Noise(3000, 9));
  struct Case {
    const char* name;
    TZipLimits limits;
    std::string file;
    int message;
    std::string named;  // the file the box names
  };
  // The first limit bounds byte sizes and offsets, the second the entry count: 1000 bytes is below
  // the 3000 incompressible bytes of the source, and a count of 0 refuses even the first entry.
  const Case cases[] = {
      {"missing source", {}, Dir + "/none.rtf", 240, Dir + "/none.rtf"},
      {"member past the size limit", {1000, 0xFFFF}, source, MessageZipLimit, "doc.rtf"},
      {"more entries than the limit", {0xFFFFFFFFu, 0}, source, MessageZipLimit, "doc.rtf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialogs.Boxes.clear();
    TZipFile z(Services, c.limits);
    ASSERT_TRUE(z.CreateArchive(zip));
    EXPECT_FALSE(z.AddFile(c.file, "doc.rtf"));
    // Exactly one box, and it carries this message number.
    ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{c.message});
    EXPECT_EQ(Dialogs.Boxes[0].Args, std::vector<std::string>{c.named});
    EXPECT_EQ(Dialogs.Boxes[0].Kind, TMsgKind::Error);
    // After a failed add, closing also reports failure instead of producing an archive.
    EXPECT_FALSE(z.CloseArchive());
    EXPECT_EQ(Read(zip), "old archive");
  }
  // Each fault is armed on a fake file system, and any of the three steps may be the one that
  // fails.
  for (const auto& fault : qmtest::WriteFaults()) {
    SCOPED_TRACE(fault.Name);
    sysfiles::TScopedFakeFileSystem fake;
    fault.Arm(fake.Fs);
    {
      TZipFile z(Services);
      const bool ok = z.CreateArchive(zip) && z.AddFile(source, "doc.rtf") && z.CloseArchive();
      EXPECT_FALSE(ok);
    }
    EXPECT_EQ(Read(zip), "old archive");
    // No file stays open on the fake file system.
    EXPECT_EQ(fake.Fs.OpenCount(), 0);
  }
  // Sources live in subdirectories, which is_regular_file skips, so any other regular file here
  // would be an output left behind.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(Dir))
    if (e.is_regular_file()) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"kept.zip"});
}

TEST_F(ZipFileTest, NoEntryStartsAtTheLastOffsetTheFormatHolds) {
  // The limit stands in for 0xFFFFFFFF, which in an offset field means "see the zip64 record".
  // Incompressible, so that the entry is far larger than the directory that follows it.
  const std::string first = Source("a.rtf", Noise(3000, 4));
  const std::string second = Source("b.rtf", "second document");
  int64_t end = 0;
  {
    TZipFile probe(Services);
    ASSERT_TRUE(probe.CreateArchive(Dir + "/probe.zip"));
    ASSERT_TRUE(probe.AddFile(first, "a.rtf"));
    ASSERT_TRUE(probe.CloseArchive());
    const std::string zip = Read(Dir + "/probe.zip");
    // The end record's directory offset equals the end of the only entry, since the directory
    // follows it directly.
    end = Get32(zip, zip.size() - 22 + 16);  // where the first entry ends
  }
  std::vector<std::string> progress;
  // Records the text of every progress run started, one per add that begins writing.
  Services.ProgressStart = [&progress](const std::string& text, int64_t) { progress.push_back(text); };
  // The offset limit is set to exactly that end, so the second entry would have to start at the
  // limit.
  TZipFile z(Services, {static_cast<uint64_t>(end), 0xFFFF});
  ASSERT_TRUE(z.CreateArchive(Dir + "/limit.zip"));
  EXPECT_TRUE(z.AddFile(first, "a.rtf"));  // ends right at the limit: still a classic entry
  EXPECT_FALSE(z.AddFile(second, "b.rtf"));
  EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{MessageZipLimit});
  // Refused before any of it is written.
  EXPECT_EQ(progress.size(), 1u);
  EXPECT_FALSE(z.CloseArchive());
  // The failed archive never appears at its path.
  EXPECT_FALSE(fs::exists(Dir + "/limit.zip"));
}

// A DOS date sits in the high 16 bits: years since 1980 in bits 9 to 15, month in 5 to 8, day in 0
// to 4; time 0 clamps to 1980-01-01, that is fields 0, 1 and 1.
TEST(ZipDates, DosTimesAreClampedToWhatTheFormatHolds) {
  EXPECT_EQ(DosDateTime(0) >> 16, (0u << 9) | (1u << 5) | 1u);  // 1970 is before 1980
  const time_t t = 1700000000;
  tm lt{};
  // DosDateTime is compared with local time, not UTC.
  localtime_r(&t, &lt);
  const uint32_t v = DosDateTime(t);
  EXPECT_EQ(v >> 25, static_cast<uint32_t>(lt.tm_year - 80));
  EXPECT_EQ((v >> 21) & 15, static_cast<uint32_t>(lt.tm_mon + 1));
  // The seconds field holds seconds divided by two.
  EXPECT_EQ(v & 31, static_cast<uint32_t>(lt.tm_sec / 2));
}

}  // namespace
