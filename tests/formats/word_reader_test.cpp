/*
 * Tests for the Word file reader. Most tests build small Word 97 files in memory through TWordFile
 * and CompoundOf, read them through the fixture's Read, and compare the document's paragraphs,
 * formats, styles, tab tables, page setup and state with what each file was given. Corpus tests
 * walk real .doc files and check that every one is either read or refused with a reason. They also
 * compare one file's formats with the RTF export of the same document, and compare extracted words
 * with antiword's output. Every read, good or failed, must leave a document that ValidateDocument
 * accepts, and Read checks this for every case.
 */
#include "formats/word_reader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/font_manager.h"
#include "foundation/services.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/styles.h"
#include "document/tabs.h"
#include "document/tags.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/document_loading.h"
#include "formats/rtf_reader.h"
#include "formats/rtf_reader_builder.h"
#include "tests/support/samples.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

using Bytes = std::vector<uint8_t>;

using samples::ReadWhole;

// Plain text of a paragraph with tabs and breaks as spaces, without its paragraph end.
std::string ParagraphText(const TParagraph& p) {
  // Walks the plain text byte by byte and stops at the first paragraph end. Optional hyphens are
  // dropped, and non-breaking hyphens, en and em dashes become '-'. Any other byte below 32
  // becomes a space, so the text can be compared across readers that code specials differently.
  std::string s;
  for (uint8_t c : p.PlainText.View()) {
    if (c == scParagraphEnd) break;
    if (c == scOptionalHyphen) continue;
    if (c < 32)
      s += c == scNoBreakHyphen || c == scEnDash || c == scEmDash ? '-' : ' ';
    else
      s += static_cast<char>(c);
  }
  return s;
}

// Fixture that gives each test a fake-backed font manager, so font names can be looked up, and a
// helper that reads bytes from memory as the reader does from a file.
class WordReaderTest : public ::testing::Test {
 protected:
  // Document defaults are set again before each test, so a test's results do not depend on what
  // earlier tests changed.
  void SetUp() override { InitDocumentDefaults(0x0409); }

  // Reads from memory into a new document, which must be valid whatever the bytes were.
  std::unique_ptr<TDocument> Read(const std::string& bytes, bool* ok = nullptr, std::string* error = nullptr) {
    // A headless document marked as a whole document, read from a memory source whose FileSize
    // equals the buffer length. ok and error are written only when the caller passes them. The
    // validity check runs whether or not the read succeeded.
    auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    doc->SetState(dsWholeDocument, true);
    TWordSource source;
    source.ReadAt = MakeMemoryReadAt(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    source.FileSize = static_cast<int64_t>(bytes.size());
    TDocOpeningOptions options;
    options.FromMemory = true;
    std::string err;
    const bool result = ReadWordFile(*doc, source, options, err);
    if (ok) *ok = result;
    if (error) *error = err;
    EXPECT_EQ(ValidateDocument(*doc), "");
    return doc;
  }

  // Members are initialised in declaration order. Manager needs Backend to exist, and
  // FontsInstalled needs Manager, so reordering these three lines would break construction.
  TFakeFontBackend Backend;
  std::unique_ptr<TFontManager> Manager = std::make_unique<TFontManager>(Backend, charsets::ANSI_CHARSET);
  TScopedOverride<TFontManager*> FontsInstalled{FontManager, Manager.get()};
};

// Every .doc of the corpus, found by walking it.
std::vector<std::string> CorpusWordFiles() {
  // Extensions are lowercased before the test, so ".DOC" files are found too. The list is sorted
  // so that runs visit files in the same order.
  std::vector<std::string> files;
  const std::string root = qmtest::CorpusDir();
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".doc") files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Each file is timed and must read in under 20 seconds. Files named in refusals must fail with the
// given words in their error. Any other file may also fail, but only with a non-empty error, and a
// successful read must leave the error empty.
TEST_F(WordReaderTest, EveryCorpusWordFileReadsIntoAValidDocumentOrIsRefusedWithAReason) {
  QM_REQUIRE_CORPUS();
  // Files that are no Word document this reader knows, and what the refusal says.
  const std::pair<const char*, const char*> refusals[] = {
      {"/poi/doc/PasswordProtected.doc", "encrypted"},
      {"/wv/doc/examples_95-password1.doc", "encrypted"},
      {"/poi/doc/hpsf__TestRobert_Flaherty.doc", "Excel workbook"},
      {"/poi/doc/word2.doc", "Word for Windows 2.0, a Word version this program does not read"},
      {"/libwps-reference/doc/works3-export-winword2-various.doc", "Word version this program does not read"},
      {"/tika/doc/testWordPerfect_42.doc", "no compound document"},
  };
  // Counts printed at the end show how much of the corpus opened; they are not checked.
  int read = 0, refused = 0;
  for (const std::string& path : CorpusWordFiles()) {
    SCOPED_TRACE(path);
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    std::string error;
    auto doc = Read(ReadWhole(path), &ok, &error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 20.0);
    // A refusal entry applies when the path ends with its suffix. Paths shorter than the suffix
    // are skipped before compare, which would otherwise start before the path.
    for (const auto& [file, says] : refusals) {
      if (path.size() < std::strlen(file) || path.compare(path.size() - std::strlen(file), std::string::npos, file) != 0)
        continue;
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(says), std::string::npos) << error;
    }
    // A file opens whole or not at all: a read that met damage is refused with the reason.
    if (!ok) {
      EXPECT_FALSE(error.empty());
      ++refused;
    } else {
      EXPECT_EQ(error, "");
      ++read;
    }
  }
  std::printf("read %d, refused %d\n", read, refused);
}

}  // namespace

namespace {

// One character of a paragraph with the format it is shown in.
struct TShownChar {
  // One entry per visible character. Equality compares the character together with its font name,
  // size, bold and italic values, so two paragraphs match only if each character looks the same.
  char Char;
  std::string Font;
  int32_t Size, Bold, Italic;
  bool operator==(const TShownChar&) const = default;
};

// Replays the paragraph's tagged text from the default character format. A non-zero byte is a
// character shown in the current format. A zero byte starts a format tag of FormatTagSize bytes:
// attribute tags change the running format, and special characters other than the paragraph end
// appear as a space. A font index outside the manager's range, or no manager, gives an empty font
// name.
std::vector<TShownChar> ShownChars(const TParagraph& p) {
  std::vector<TShownChar> out;
  TCharFormatAttrs f = DefaultCharFormat;
  const uint8_t* t = p.Text.Bytes();
  const int32_t n = p.Text.GetLength();
  auto put = [&](char c) {
    const std::string font = FontManager && f[caFont] < FontManager->GetFontCount() ? FontManager->GetFont(f[caFont]).Name : "";
    out.push_back({c, font, f[caSize], f[caBold], f[caItalic]});
  };
  for (int32_t k = 0; k < n;) {
    if (t[k] != 0) {
      put(static_cast<char>(t[k++]));
      continue;
    }
    const TFormatTag tag = TFormatTag::Read(t + k);
    if (IsAttributeTagKind(tag.Kind))
      f[tag.Kind] = tag.Value;
    else if (tag.Kind == tagSpecialChar && tag.Value != scParagraphEnd)
      put(' ');
    k += FormatTagSize;
  }
  return out;
}

// Returns the stops of the paragraph's tab table. An index below 0 or past the manager's count
// gives an empty list, so a paragraph without its own table compares equal to another without one.
std::vector<TTabStop> StopsOf(TDocument& doc, const TParagraph& p) {
  std::vector<TTabStop> stops;
  const int32_t t = p.Format[paTabTable];
  if (t >= 0 && t < doc.GetTabManager().GetCount())
    for (int32_t i = 0; i < doc.GetTabManager().GetTable(t).GetCount(); ++i) stops.push_back(doc.GetTabManager().GetTable(t).GetStop(i));
  return stops;
}

// The same document written by one word processor as Word 6.0/95 and as RTF: what the Word file
// says of each paragraph's fonts, sizes, bold and italic runs, indents and tab stops is what the RTF
// file says.
TEST_F(WordReaderTest, AWordFileKeepsTheFormatsOfTheSameDocumentInRtf) {
  // Paragraphs are paired greedily in order. Each Word paragraph is searched for in the RTF from
  // just after the last match, so a paragraph missing from the RTF is skipped without shifting
  // later pairs.
  QM_REQUIRE_CORPUS();
  const std::string dir = qmtest::CorpusDir() + "/libwps-reference/";
  bool ok = false;
  std::string error;
  auto word = Read(ReadWhole(dir + "doc/works2000-export-word6-95-various.doc"), &ok, &error);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(error, "");
  TDocument rtf(TDocumentKind::Headless);
  ASSERT_TRUE(ReadRtfFromMemory(rtf, ReadWhole(dir + "rtf/works2000-export-various.rtf")));

  int matched = 0, formatted = 0, indented = 0, tabbed = 0;
  int32_t from = 0;
  std::string mismatches;
  for (int32_t i = 0; i < word->GetParagraphCount(); ++i) {
    const TParagraph& w = *word->GetParagraph(i);
    const std::string text = ParagraphText(w);
    if (text.size() < 8) continue;  // empty lines match anything
    int32_t j = from;
    while (j < rtf.GetParagraphCount() && ParagraphText(*rtf.GetParagraph(j)) != text) ++j;
    // No match in the rest of the RTF leaves from unchanged, so the next Word paragraph searches
    // the same range again.
    if (j == rtf.GetParagraphCount()) continue;
    from = j + 1;
    ++matched;
    const TParagraph& r = *rtf.GetParagraph(j);
    const auto wc = ShownChars(w), rc = ShownChars(r);
    if (wc == rc)
      ++formatted;
    else {
      // k is the first character where the two runs differ, or the shorter length; show prints
      // that character's format on each side, or "(end)" when one side has run out.
      size_t k = 0;
      while (k < wc.size() && k < rc.size() && wc[k] == rc[k]) ++k;
      auto show = [&](const std::vector<TShownChar>& v) {
        if (k >= v.size()) return std::string("(end)");
        return v[k].Font + " " + std::to_string(v[k].Size) + " b" + std::to_string(v[k].Bold) + " i" +
               std::to_string(v[k].Italic);
      };
      mismatches += "\n  chars: " + text.substr(0, 40) + " at " + std::to_string(k) + ": " + show(wc) + " / " + show(rc);
    }
    // Indents are compared exactly, in the model's units, as each reader stored them.
    if (w.Format[paFirstIndent] == r.Format[paFirstIndent] && w.Format[paLeftIndent] == r.Format[paLeftIndent] &&
        w.Format[paRightIndent] == r.Format[paRightIndent])
      ++indented;
    else
      mismatches += "\n  indents: " + text.substr(0, 40);
    if (StopsOf(*word, w) == StopsOf(rtf, r))
      ++tabbed;
    else
      mismatches += "\n  tabs: " + text.substr(0, 40);
  }
  // Most paragraphs have text of their own: the Word file's paragraphs are found in the RTF one.
  EXPECT_GE(matched, 60);
  EXPECT_EQ(formatted, matched) << mismatches;
  EXPECT_EQ(indented, matched) << mismatches;
  EXPECT_EQ(tabbed, matched) << mismatches;
}

// Words of a text, without the ones beyond ASCII (the two sides spell those differently).
std::vector<std::string> AsciiWords(const std::string& text) {
  // Splits on whitespace and removes '|' inside words. A word that then holds only '?' is skipped,
  // and so is one that became empty, since find_first_not_of then finds nothing.
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    w.erase(std::remove(w.begin(), w.end(), '|'), w.end());
    // Characters a code page could not hold came as '?'; words beyond ASCII are spelt differently.
    if (w.find_first_not_of('?') == std::string::npos) continue;
    if (std::any_of(w.begin(), w.end(), [](unsigned char c) { return c >= 128 || c < 32; })) continue;
    words.push_back(w);
  }
  return words;
}

// The length of the longest common subsequence of two word lists. The lists mostly agree, so the
// common ends are counted first and the quadratic table covers only the middle, over word numbers.
size_t CommonWords(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Example: a = {x, y, z} and b = {x, q, z} give head 1 and tail 1, leaving {y} against {q},
  // which has no common word, so the result is 2. The tail loop stops at the head, so no word is
  // counted twice.
  size_t head = 0, tail = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  // Words are numbered once over both lists, so the same word gets the same number on each side
  // and the table compares ints instead of strings.
  std::unordered_map<std::string, int> numbers;
  auto numbered = [&](const std::vector<std::string>& words) {
    std::vector<int> n;
    for (size_t i = head; i < words.size() - tail; ++i)
      n.push_back(numbers.emplace(words[i], static_cast<int>(numbers.size())).first->second);
    return n;
  };
  // x and y hold only the middle parts, between the common head and tail.
  const std::vector<int> x = numbered(a), y = numbered(b);
  // Plain pointers: the test files compile without the optimiser, and the table is the test's time.
  std::vector<int> rows(2 * (y.size() + 1));
  // Two rows of m + 1 counts are kept: prev is the row for the words of x seen so far, and cur is
  // being filled. Entry 0 of each row is never written and stays 0.
  int* prev = rows.data();
  int* cur = prev + y.size() + 1;
  const int* yw = y.data();
  const size_t m = y.size();
  for (const int w : x) {
    for (size_t j = 1; j <= m; ++j) {
      const int left = cur[j - 1], up = prev[j];
      // The usual recurrence: one more than the diagonal on a match, otherwise the larger of left
      // and up. Every cur[j] is written before the row is read again, so stale values from two
      // rows back are never used.
      cur[j] = w == yw[j - 1] ? prev[j - 1] + 1 : (left > up ? left : up);
    }
    // After the swap prev is the row just finished. With x empty it stays all zeros, so prev[m] is
    // 0.
    std::swap(prev, cur);
  }
  // Total is the common head, plus the common tail, plus the longest common subsequence of the
  // middle.
  return head + tail + static_cast<size_t>(prev[m]);
}

// Text from antiword, when it reads the file cleanly (it exits 0 and says nothing).
bool AntiwordText(const std::string& path, std::string& text) {
  // stderr is merged into the output, so antiword's messages land in text where the check below
  // can find them.
  const std::string command = "antiword -w 0 '" + path + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  // The read counts as clean only if antiword exits with 0 and neither of the two message texts it
  // prints on trouble appears in its output.
  return pclose(pipe) == 0 && text.find("I'm afraid") == std::string::npos && text.find("antiword:") == std::string::npos;
}

TEST_F(WordReaderTest, TheTextAgreesWithAntiwordOnTheFilesItReadsCleanly) {
  QM_REQUIRE_CORPUS();
  // The first call fails only when no shell could be run; the second asks the shell whether an
  // antiword command exists.
  if (std::system("antiword -h >/dev/null 2>&1") == -1 || std::system("command -v antiword >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "antiword is not installed";
  int compared = 0, agreed = 0;
  std::string disagreements;
  for (const std::string& path : CorpusWordFiles()) {
    // Paths containing "fuzz" are left out of this comparison.
    if (path.find("fuzz") != std::string::npos) continue;
    std::string oracle;
    if (!AntiwordText(path, oracle)) continue;
    bool ok = false;
    auto doc = Read(ReadWhole(path), &ok);
    // Files the reader refuses are not compared; the corpus test covers them.
    if (!ok) continue;
    std::string ours;
    for (int32_t i = 0; i < doc->GetParagraphCount(); ++i) ours += ParagraphText(*doc->GetParagraph(i)) + "\n";
    // antiword marks notes and pictures in brackets ("[pic]", "[iv]"); those are not text of the file.
    std::string cleaned;
    // A '[' whose ']' lies at most six characters on, with no space or newline before it, is
    // dropped together with its contents. For example "[pic]" has its ']' four characters on and
    // goes, while "[a note]" stays because a space comes before the ']'.
    for (size_t k = 0; k < oracle.size();) {
      const size_t close = oracle[k] == '[' ? oracle.find(']', k) : std::string::npos;
      if (close != std::string::npos && close - k <= 6 && oracle.find_first_of(" \n", k) > close) {
        k = close + 1;
        continue;
      }
      cleaned += oracle[k++];
    }
    const std::vector<std::string> theirs = AsciiWords(cleaned);
    // Our text leaves out notes, headers and list numbers that antiword shows: nearly all of ours
    // is in its text in the same order, and most of its text is in ours.
    const std::vector<std::string> mine = AsciiWords(ours);
    // Precision is the share of our words found, in order, in antiword's text; recall is the share
    // of antiword's words found in ours. An empty side counts as 1.0.
    const double common = static_cast<double>(CommonWords(mine, theirs));
    const double precision = mine.empty() ? 1.0 : common / static_cast<double>(mine.size());
    const double recall = theirs.empty() ? 1.0 : common / static_cast<double>(theirs.size());
    ++compared;
    // The loose recall bound allows for notes, headers and list numbers that only antiword shows.
    if (precision >= 0.9 && recall >= 0.3)
      ++agreed;
    else
      disagreements += "\n  " + path.substr(qmtest::CorpusDir().size()) + ": " + std::to_string(precision) + " " +
                       std::to_string(recall);
  }
  std::printf("antiword: %d of %d files agree%s\n", agreed, compared, disagreements.c_str());
  EXPECT_GT(compared, 100);
  EXPECT_GE(agreed * 100, compared * 95) << disagreements;
}

}  // namespace

namespace {

// ---- Small Word files made here, one rule at a time --------------------------------------------

void Put16(Bytes& b, size_t at, uint32_t v) {
  // Writes v little-endian, low 16 bits only, and grows the buffer when the two bytes lie past its
  // end.
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Little-endian 32-bit write, built from two 16-bit writes, so it grows the buffer the same way.
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
// Little-endian bytes of the low 16 bits of v.
Bytes U16Bytes(uint32_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

// A compound file of 512-byte sectors holding Streams at its top level, each padded to 4096 bytes
// so that none lives in the mini stream.
Bytes CompoundOf(const std::vector<std::pair<std::string, Bytes>>& streams) {
  // Each body is rounded up to whole 512-byte sectors and to at least 4096 bytes. For example, 100
  // bytes become 4096 and 5000 bytes become 5120.
  std::vector<Bytes> bodies;
  for (const auto& [name, data] : streams) {
    Bytes d = data;
    d.resize(std::max<size_t>(4096, (d.size() + 511) / 512 * 512));
    bodies.push_back(d);
  }
  // Sector s of the file starts at byte 512 × (1 + s), after the 512-byte header. Sector 0 is the
  // FAT and sector 1 the directory, so the first stream starts at sector 2, which is file byte
  // 1536 = 512 × 3.
  uint32_t sectors = 2;  // FAT, directory
  for (const Bytes& d : bodies) sectors += static_cast<uint32_t>(d.size() / 512);
  // The FAT is one sector of 128 entries, so all sectors together must stay below 128. The
  // directory is one sector of four 128-byte entries, so at most three streams can be held.
  Bytes f(512 * (1 + sectors), 0);
  const uint8_t magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(magic, magic + 8, f.begin());
  // Fixed header fields of the compound format. In the slot loop below, only the first of the 109
  // header slots lists a FAT sector, sector 0.
  Put16(f, 0x1A, 3);
  Put16(f, 0x1C, 0xFFFE);
  Put16(f, 0x1E, 9);
  Put16(f, 0x20, 6);
  Put32(f, 0x2C, 1);
  Put32(f, 0x30, 1);
  Put32(f, 0x38, 4096);
  Put32(f, 0x3C, 0xFFFFFFFE);
  Put32(f, 0x44, 0xFFFFFFFE);
  for (int i = 0; i < 109; ++i) Put32(f, 0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
  const size_t fat = 512, dir = 1024;
  // Every FAT entry starts as unused. The next two lines mark sector 0 as FAT and end the
  // directory's one-sector chain.
  for (uint32_t i = 0; i < 128; ++i) Put32(f, fat + 4 * i, 0xFFFFFFFF);
  Put32(f, fat, 0xFFFFFFFD);
  Put32(f, fat + 4, 0xFFFFFFFE);
  // Writes directory entry index. The name is stored as UTF-16 from each byte, with its length
  // field counting the terminator. Then come the type, the siblings and child, the first sector
  // and the size.
  auto entry = [&](size_t index, const std::string& name, int type, uint32_t start, uint32_t size, uint32_t right,
                   uint32_t child) {
    const size_t d = dir + 128 * index;
    for (size_t i = 0; i < name.size(); ++i) Put16(f, d + 2 * i, static_cast<uint8_t>(name[i]));
    Put16(f, d + 0x40, static_cast<uint32_t>((name.size() + 1) * 2));
    f[d + 0x42] = static_cast<uint8_t>(type);
    Put32(f, d + 0x44, 0xFFFFFFFF);
    Put32(f, d + 0x48, right);
    Put32(f, d + 0x4C, child);
    Put32(f, d + 0x74, start);
    Put32(f, d + 0x78, size);
  };
  // The root has type 5, no data and entry 1 as its child. Streams are entries 1 and up, each
  // linking to the next as its right sibling, and the last has none.
  entry(0, "Root Entry", 5, 0xFFFFFFFE, 0, 0xFFFFFFFF, 1);
  uint32_t next = 2;
  for (size_t k = 0; k < bodies.size(); ++k) {
    const uint32_t count = static_cast<uint32_t>(bodies[k].size() / 512);
    // Each stream's sectors are chained in order, and the last is marked as the end of the chain.
    for (uint32_t s = 0; s < count; ++s) Put32(f, fat + 4 * (next + s), s + 1 < count ? next + s + 1 : 0xFFFFFFFE);
    std::copy(bodies[k].begin(), bodies[k].end(), f.begin() + 512 * (1 + next));
    entry(k + 1, streams[k].first, 2, next, static_cast<uint32_t>(bodies[k].size()),
          k + 1 < bodies.size() ? static_cast<uint32_t>(k + 2) : 0xFFFFFFFF, 0xFFFFFFFF);
    next += count;
  }
  return f;
}

// One property: its 16-bit code followed by the operand bytes given.
Bytes Sprm(uint16_t code, Bytes operand) {
  Bytes b = U16Bytes(code);
  Append(b, operand);
  return b;
}

// A property page: runs [Fcs[i], Fcs[i + 1]) with their property bytes (a character run's sprms, or a
// paragraph run's style number and sprms).
Bytes Fkp(bool paragraph, const std::vector<int32_t>& fcs, const std::vector<Bytes>& props) {
  // Layout of the page: the run boundaries as 32-bit positions from byte 0, then one offset entry
  // per run, then property bytes packed downward from the end. Byte 511 holds the run count. fcs
  // must hold one more position than props has runs.
  Bytes page(512, 0);
  const size_t runs = props.size();
  for (size_t i = 0; i < fcs.size(); ++i) Put32(page, 4 * i, static_cast<uint32_t>(fcs[i]));
  // A paragraph run's entry is 13 bytes, of which only the first (the offset) is written; a
  // character run's entry is that offset byte alone.
  const size_t entrySize = paragraph ? 13 : 1;
  size_t free = 511;
  for (size_t r = 0; r < runs; ++r) {
    Bytes stored;
    if (paragraph) {
      // Example: a paragraph run with style 0 and a 3-byte property has 5 bytes, so words is (5 +
      // 2) / 2 = 3. The count byte plus 5 bytes makes 6, which resize keeps as 6.
      const size_t words = (props[r].size() + 2) / 2;  // 2 x words - 1 bytes hold them
      stored.push_back(static_cast<uint8_t>(words));
      Append(stored, props[r]);
      stored.resize(2 * words);
    } else {
      stored.push_back(static_cast<uint8_t>(props[r].size()));
      Append(stored, props[r]);
    }
    // Each run's bytes go just below the previous run's, at an even offset. Entries store the
    // offset halved. Example: 6 bytes from 511 give (505 & ~1) = 504, stored as 252.
    free = (free - stored.size()) & ~size_t{1};
    std::copy(stored.begin(), stored.end(), page.begin() + static_cast<std::ptrdiff_t>(free));
    page[4 * (runs + 1) + r * entrySize] = static_cast<uint8_t>(free / 2);
  }
  page[511] = static_cast<uint8_t>(runs);
  return page;
}

// A paragraph style of the sheet.
struct TStyleDef {
  // The style's identifier, written as the first word of its entry.
  int Sti = 0;
  // The base is packed into the top 12 bits of the entry's second word, above a low bit set to 1.
  // Every test gives 4095 to its Normal style.
  int Base = 4095;
  std::string Name;
  Bytes ParSprms, CharSprms;
};

// A Word 97 document: UTF-16 text at 2048 of the main stream in one piece, character runs on page 5
// and paragraph runs on page 6, the tables in "1Table".
struct TWordFile {
  // The text must fit between byte 2048 and the character page at 2560: at most 256 UTF-16 units.
  std::u16string Text;
  std::vector<int32_t> CharRuns;  // character positions where runs start (the first is 0)
  std::vector<Bytes> CharProps;
  std::vector<int32_t> ParRuns;
  std::vector<Bytes> ParProps;  // each with its 2-byte style number first
  std::vector<TStyleDef> Styles;
  std::vector<std::string> Fonts = {"Times New Roman", "Arial"};
  int32_t CcpText = -1;  // the text's length when -1
  // Bit 0x0200 selects the stream name "1Table" instead of "0Table", and tests add 0x0100 for an
  // encrypted file.
  uint16_t Flags = 0x0200;
  // The header version number; a test sets 53 to get a file older than Word 6.0.
  uint16_t NFib = 193;
  Bytes Sepx;
  uint16_t DopZoomWord = 0;
  int32_t DxaTab = 0;
  std::vector<std::string> Assoc;
  // False leaves only the WordDocument stream, so the header points into a table stream that does
  // not exist.
  bool WithTableStream = true;
  // Pieces as (cp, fc field, prm); empty: one UTF-16 piece over the whole text.
  std::vector<std::tuple<int32_t, uint32_t, uint16_t>> Pieces;
  int32_t PiecesEnd = -1;  // the piece list's last position; the text's length when -1

  std::string Build() const {
    // main is one 4096-byte stream: the header at 0, text at 2048, the character page at 2560, the
    // paragraph page at 3072 and the section properties at 3584. table collects the tables in the
    // order they are placed.
    Bytes main(4096, 0), table;
    Put16(main, 0, 0xA5EC);
    Put16(main, 2, NFib);
    Put16(main, 0x0A, Flags);
    // The main text length, in characters; setting it shorter than Text leaves the remaining
    // characters outside the main text.
    Put32(main, 0x4C, static_cast<uint32_t>(CcpText >= 0 ? CcpText : static_cast<int32_t>(Text.size())));
    for (size_t i = 0; i < Text.size(); ++i) Put16(main, 2048 + 2 * i, Text[i]);
    // Appends a table to the table stream and writes its offset and length into the header pair
    // starting at fibAt. An empty table is not placed, so its header pair stays 0.
    auto place = [&](int fibAt, const Bytes& data) {
      if (data.empty()) return;
      Put32(main, static_cast<size_t>(fibAt), static_cast<uint32_t>(table.size()));
      Put32(main, static_cast<size_t>(fibAt) + 4, static_cast<uint32_t>(data.size()));
      Append(table, data);
    };
    // end is the byte just after the text; the last run of either page ends there.
    const int32_t end = 2048 + 2 * static_cast<int32_t>(Text.size());
    // Turns run-start characters into byte positions, two bytes per character from 2048, and
    // closes the list with end.
    auto fcsOf = [&](const std::vector<int32_t>& cps) {
      std::vector<int32_t> fcs;
      for (int32_t cp : cps) fcs.push_back(2048 + 2 * cp);
      fcs.push_back(end);
      return fcs;
    };
    if (!CharProps.empty()) {
      const Bytes page = Fkp(false, fcsOf(CharRuns), CharProps);
      std::copy(page.begin(), page.end(), main.begin() + 5 * 512);
      Bytes bte;
      // The bin table maps the whole text, from 2048 to end, to one page (5). Positions are
      // written only in their low 16 bits, which holds because all of them are below 4096.
      for (int32_t v : {2048, end}) Append(bte, {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), 0, 0});
      Append(bte, {5, 0, 0, 0});
      place(0xFA, bte);
    }
    if (!ParProps.empty()) {
      const Bytes page = Fkp(true, fcsOf(ParRuns), ParProps);
      std::copy(page.begin(), page.end(), main.begin() + 6 * 512);
      Bytes bte;
      for (int32_t v : {2048, end}) Append(bte, {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), 0, 0});
      Append(bte, {6, 0, 0, 0});
      place(0x102, bte);
    }
    {
      // The piece table is given a type byte and a 32-bit length, which is filled in once the list
      // is known.
      Bytes clx{2, 0, 0, 0, 0};
      Bytes plc;
      auto pieces = Pieces;
      // With no pieces given, one piece covers the text at 2048 with no property; its fc has the
      // 0x40000000 bit clear, so it is read as UTF-16, as AnEightBitPieceIsReadAtHalfItsOffset
      // shows by setting that bit.
      if (pieces.empty()) pieces.emplace_back(0, 2048u, 0);
      // Piece start positions are written in their low 16 bits, in the same 4-byte slots.
      for (const auto& [cp, fc, prm] : pieces) Append(plc, {static_cast<uint8_t>(cp), static_cast<uint8_t>(cp >> 8), 0, 0});
      // PiecesEnd lets a test make the pieces run past the text, or past the stream.
      const int32_t last = PiecesEnd >= 0 ? PiecesEnd : static_cast<int32_t>(Text.size());
      Bytes end4(4);
      Put32(end4, 0, static_cast<uint32_t>(last));
      Append(plc, end4);
      // Each piece descriptor is eight bytes: two zero bytes, the 32-bit fc and the 16-bit
      // property.
      for (const auto& [cp, fc, prm] : pieces) {
        Append(plc, {0, 0});
        Bytes f4(4);
        Put32(f4, 0, fc);
        Append(plc, f4);
        Append(plc, U16Bytes(prm));
      }
      Put32(clx, 1, static_cast<uint32_t>(plc.size()));
      Append(clx, plc);
      place(0x1A2, clx);
    }
    if (!Styles.empty()) {
      // The sheet opens with its header length, 18, which counts the header bytes that follow. The
      // header gives the style count and 10, the fixed size of each entry's first part, then zeros
      // up to 2 + 18 bytes.
      Bytes stsh = U16Bytes(18);
      Append(stsh, U16Bytes(static_cast<uint32_t>(Styles.size())));
      Append(stsh, U16Bytes(10));
      stsh.resize(2 + 18);
      for (const TStyleDef& st : Styles) {
        Bytes d = U16Bytes(static_cast<uint32_t>(st.Sti));
        // Each entry holds the identifier and base words, padded to 10 bytes, then the name's
        // length, the name in UTF-16 and its terminator. Then come the paragraph group (a
        // style-number word followed by ParSprms) and the character group, each with its length
        // and an even pad. The whole entry is prefixed by its byte count.
        Append(d, U16Bytes(1 | static_cast<uint32_t>(st.Base) << 4));
        Append(d, U16Bytes(0));
        d.resize(10);
        Append(d, U16Bytes(static_cast<uint32_t>(st.Name.size())));
        for (char c : st.Name) Append(d, U16Bytes(static_cast<uint8_t>(c)));
        Append(d, U16Bytes(0));
        if (d.size() % 2) d.push_back(0);
        Bytes par = U16Bytes(0);
        Append(par, st.ParSprms);
        Append(d, U16Bytes(static_cast<uint32_t>(par.size())));
        Append(d, par);
        if (d.size() % 2) d.push_back(0);
        Append(d, U16Bytes(static_cast<uint32_t>(st.CharSprms.size())));
        Append(d, st.CharSprms);
        if (d.size() % 2) d.push_back(0);
        Append(stsh, U16Bytes(static_cast<uint32_t>(d.size())));
        Append(stsh, d);
      }
      place(0xA2, stsh);
    }
    {
      // The font table opens with the font count, written in its first byte. Each entry is 40
      // fixed bytes, followed by the name in UTF-16 and a terminator. Its first byte holds the
      // entry size minus one.
      Bytes ffn = {static_cast<uint8_t>(Fonts.size()), 0, 0, 0};
      for (const std::string& name : Fonts) {
        Bytes e(40, 0);
        e[4] = 0;  // ANSI
        for (char c : name) Append(e, U16Bytes(static_cast<uint8_t>(c)));
        Append(e, U16Bytes(0));
        // Example: "Arial" gives 40 + 10 + 2 = 52 bytes, so byte 0 holds 51.
        e[0] = static_cast<uint8_t>(e.size() - 1);
        Append(ffn, e);
      }
      place(0x112, ffn);
    }
    {
      // Only two document properties are written: the default tab interval at byte 10 and the zoom
      // word at byte 82.
      Bytes dop(84, 0);
      Put16(dop, 10, static_cast<uint32_t>(DxaTab));
      Put16(dop, 82, DopZoomWord);
      place(0x192, dop);
    }
    if (!Assoc.empty()) {
      // String table of UTF-16 strings, marked by 0xFFFF. Next come the count and a zero
      // extra-data size, then each string's length and its characters. The tests put the title at
      // index 2, the subject at 3, the author at 6 and the last saver at 7.
      Bytes sttb = {0xFF, 0xFF};
      Append(sttb, U16Bytes(static_cast<uint32_t>(Assoc.size())));
      Append(sttb, U16Bytes(0));
      for (const std::string& a : Assoc) {
        Append(sttb, U16Bytes(static_cast<uint32_t>(a.size())));
        for (char c : a) Append(sttb, U16Bytes(static_cast<uint8_t>(c)));
      }
      place(0x19A, sttb);
    }
    if (!Sepx.empty()) {
      // The section properties are stored in the main stream at 3584, after a 16-bit length.
      Put16(main, 3584, static_cast<uint32_t>(Sepx.size()));
      std::copy(Sepx.begin(), Sepx.end(), main.begin() + 3586);
      // The section table holds the positions 0 and the text length, then one 12-byte descriptor
      // whose position field, two bytes in, points at 3584.
      Bytes sed(4 * 2 + 12, 0);
      Put32(sed, 4, static_cast<uint32_t>(Text.size()));
      Put32(sed, 8 + 2, 3584);
      place(0xCA, sed);
    }
    std::vector<std::pair<std::string, Bytes>> streams{{"WordDocument", main}};
    // The table stream's name follows the Flags bit the reader is told to look for, so clearing
    // 0x0200 puts the tables in "0Table".
    if (WithTableStream) streams.emplace_back((Flags & 0x0200) ? "1Table" : "0Table", table);
    const Bytes f = CompoundOf(streams);
    return std::string(f.begin(), f.end());
  }
};

// Widens each byte to a UTF-16 unit; only meant for ASCII text.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The paragraph's plain text up to its end, with tabs shown as "<tab>" and every other byte below
// 32 as its number in angle brackets. This makes the model's special codes visible in the
// expectations.
std::vector<std::string> WordTexts(const TDocument& doc) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < doc.GetParagraphCount(); ++i) {
    std::string t;
    for (uint8_t c : doc.GetParagraph(i)->PlainText.View()) {
      if (c == scParagraphEnd) break;
      if (c == scTab)
        t += "<tab>";
      else if (c < 32)
        t += "<" + std::to_string(c) + ">";
      else
        t += static_cast<char>(c);
    }
    out.push_back(t);
  }
  return out;
}

TEST_F(WordReaderTest, TextPiecesParagraphsCellsAndFieldsBecomeTheDocumentsText) {
  // Marks the characters of a run as special; the field cases put each field mark in a run of its
  // own so that it is read as a mark.
  const Bytes special = Sprm(0x0855, {1});
  struct Case {
    const char* Name;
    std::u16string Text;
    std::vector<int32_t> CharRuns;
    std::vector<Bytes> CharProps;
    int32_t CcpText;
    std::vector<std::string> Want;
  } cases[] = {
      {"paragraphs", U("One\rTwo\r"), {}, {}, -1, {"One", "Two"}},
      {"breaks and specials", U("a\vb\x0C" "c\x1E" "d\x1F" "e\t") + u"\u00A0" + U("-\r"), {}, {}, -1,
       {"a<3>b<4>c<9>d<12>e<tab><8>-"}},
      {"a piece crossing the main text's end is cut there", U("Main\rFootnote text\r"), {}, {}, 5, {"Main"}},
      {"a field shows its result only", U("Page \x13 PAGE \x14" "3\x15 of 9\r"), {0, 5, 6, 12, 13, 14}, {{}, special, {}, special, {}, special}, -1,
       {"Page 3 of 9"}},
      {"a field inside a field's code hides with it",
       U("[\x13 IF \x13 PAGE \x14" "1\x15 = 1 \x14" "yes\x15]\r"), {0, 1, 2, 6, 7, 13, 14, 15, 16, 22, 23, 26, 27},
       {{}, special, {}, special, {}, special, {}, special, {}, special, {}, special, {}}, -1, {"[yes]"}},
      {"a surrogate pair is two characters", u"x\U0001F600y\r", {}, {}, -1, {"x??y"}},
  };
  // Each case gets a fresh file with default styles and paragraph runs; only the text, character
  // runs and main text length vary.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TWordFile w;
    w.Text = c.Text;
    w.CharRuns = c.CharRuns;
    w.CharProps = c.CharProps;
    w.CcpText = c.CcpText;
    bool ok = false;
    std::string error;
    auto doc = Read(w.Build(), &ok, &error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(WordTexts(*doc), c.Want);
  }
}

TEST_F(WordReaderTest, ATableRowBecomesOneParagraphWithATabAfterEachCell) {
  TWordFile w;
  // Text positions: "Before\r" is 0 to 6, the cells "A\x07", "B\x07" and "C\x07" start at 7, 9 and
  // 11, the row end mark is at 13, and "After\r" starts at 14, matching ParRuns.
  w.Text = U("Before\rA\x07" "B\x07" "C\x07\x07" "After\r");
  const Bytes cell = {0, 0, 0x16, 0x24, 1};                    // sprmPFInTable 1
  const Bytes rowEnd = {0, 0, 0x16, 0x24, 1, 0x17, 0x24, 1};  // and sprmPFTtp 1
  // Each cell mark becomes a tab, and the row end mark ends the row's paragraph without a
  // character of its own.
  w.ParRuns = {0, 7, 9, 11, 13, 14};
  w.ParProps = {{0, 0}, cell, cell, cell, rowEnd, {0, 0}};
  auto doc = Read(w.Build());
  EXPECT_EQ(WordTexts(*doc), (std::vector<std::string>{"Before", "A<tab>B<tab>C<tab>", "After"}));
}

TEST_F(WordReaderTest, AModifierPairedWithAStyleTogglesAgainstTheStyle) {
  // 128: as the paragraph's style has it; 129: the opposite of it.
  for (auto [style, operand, want] : {std::tuple{1, 129, 0}, {1, 128, 1}, {0, 129, 1}, {0, 128, 0}}) {
    // For each case, the style gives bold or not, the first character keeps the style's value, and
    // the second gets the run's modifier against it.
    SCOPED_TRACE(std::to_string(style) + " " + std::to_string(operand));
    TWordFile w;
    w.Text = U("xy\r");
    // Style 0 carries bold only when the case sets style to 1; the test reads the first character
    // back as bold in that case.
    w.Styles = {{0, 4095, "Normal", {}, style ? Sprm(0x0835, {1}) : Bytes{}}};
    w.CharRuns = {0, 1};
    w.CharProps = {{}, Sprm(0x0835, {static_cast<uint8_t>(operand)})};
    auto doc = Read(w.Build());
    const auto chars = ShownChars(*doc->GetParagraph(0));
    ASSERT_GE(chars.size(), 2u);
    EXPECT_EQ(chars[0].Bold, style);
    EXPECT_EQ(chars[1].Bold, want);
  }
}

TEST_F(WordReaderTest, CharacterRunsGiveFontsSizesAndColoursInTheModelsRange) {
  TWordFile w;
  w.Text = U("abcde\r");
  w.CharRuns = {0, 1, 2, 3, 4};
  // One run per character: font 1, size 28, colour 17, highlight 20, and a double underline.
  w.CharProps = {Sprm(0x4A4F, U16Bytes(1)), Sprm(0x4A43, U16Bytes(28)), Sprm(0x2A42, {17}), Sprm(0x2A0C, {20}),
                 Sprm(0x2A3E, {3})};
  auto doc = Read(w.Build());
  const TParagraph& p = *doc->GetParagraph(0);
  const auto chars = ShownChars(p);
  ASSERT_EQ(chars.size(), 5u);
  EXPECT_EQ(chars[0].Font, "Arial");
  EXPECT_EQ(chars[1].Font, "Times New Roman");  // text naming no font is in the file's first font
  EXPECT_EQ(chars[1].Size, 28);
  EXPECT_EQ(chars[0].Size, 20);
  // Colour 17 and highlight 20 lie beyond the 16 standard colours; double underline is not ours.
  TCharFormatAttrs f = DefaultCharFormat;
  // -1 marks a tag not found. The checks accept -1 or 0, so an out-of-range value is either
  // dropped or reset to 0.
  int32_t color = -1, highlight = -1, underline = -1;
  for (const uint8_t* t = p.Text.Bytes(); t < p.Text.Bytes() + p.Text.GetLength();) {
    if (*t != 0) {
      ++t;
      continue;
    }
    const TFormatTag tag = TFormatTag::Read(t);
    if (tag.Kind == caColor) color = tag.Value;
    if (tag.Kind == caHighlight) highlight = tag.Value;
    if (tag.Kind == caUnderline) underline = tag.Value;
    t += FormatTagSize;
  }
  (void)f;
  EXPECT_LE(color, 0);
  EXPECT_LE(highlight, 0);
  EXPECT_LE(underline, 0);
}

TEST_F(WordReaderTest, TabStopsChangeFromTheStylesStops) {
  // The style has stops at 720 and 1440; the paragraph deletes 720 and adds 2880, right with dots.
  TWordFile w;
  // The tab between "a" and "b" is the paragraph's only use of the stops; the test checks the
  // table itself.
  w.Text = U("a\tb\r");
  Bytes styleTabs = {0x0D, 0xC6, 0, 0, 2};
  styleTabs[2] = 1 + 1 + 2 * 2 + 2;  // length: deletions, additions, positions, descriptors
  Append(styleTabs, U16Bytes(720));
  Append(styleTabs, U16Bytes(1440));
  Append(styleTabs, {0, 0});
  // The paragraph's change: one deletion (720) and one addition (2880) whose descriptor byte is 2
  // | 1 << 3.
  Bytes change = {0x0D, 0xC6, 0, 1};
  Append(change, U16Bytes(720));
  change.push_back(1);
  Append(change, U16Bytes(2880));
  change.push_back(2 | 1 << 3);
  // The length byte counts what follows it: size minus the two code bytes and itself, here 10 - 3
  // = 7.
  change[2] = static_cast<uint8_t>(change.size() - 3);
  w.Styles = {{0, 4095, "Normal", styleTabs, {}}};
  Bytes par = {0, 0};
  Append(par, change);
  w.ParRuns = {0};
  w.ParProps = {par};
  auto doc = Read(w.Build());
  const std::vector<TTabStop> stops = StopsOf(*doc, *doc->GetParagraph(0));
  EXPECT_EQ(stops, (std::vector<TTabStop>{MakeTabStop(1440, tabLeft, tldNone), MakeTabStop(2880, tabRight, tldDot)}));
  const TStyle& normal = *doc->GetStyleList().GetStyle(0);
  ASSERT_GE(normal.ParFormat[paTabTable], 0);
  // The style keeps its own two-stop table, unchanged by the paragraph's deletion.
  EXPECT_EQ(doc->GetTabManager().GetTable(normal.ParFormat[paTabTable]).GetCount(), 2);
}

TEST_F(WordReaderTest, StylesKeepTheirNamesBasesAndFormats) {
  TWordFile w;
  w.Text = U("Title\rBody\r");
  // Normal gives a left indent of 360. Style 1 is based on 0 and bold; the last is based on 0 and
  // italic. Names with a comma carry an alias after it.
  w.Styles = {{0, 4095, "Normal", Sprm(0x840F, U16Bytes(360)), {}},
              {1, 0, "heading 1,h1", {}, Sprm(0x0835, {1})},
              {4094, 0, "Quote,Q", {}, Sprm(0x0836, {1})}};
  w.ParRuns = {0, 6};
  // Each paragraph run is just its style number with no properties.
  w.ParProps = {U16Bytes(1), U16Bytes(2)};
  auto doc = Read(w.Build());
  const TStyleList& list = doc->GetStyleList();
  ASSERT_EQ(list.GetCount(), 3);
  // A style whose identifier is a standard one takes that standard style's name, not the name in
  // the file.
  EXPECT_EQ(list.GetStyle(1)->Name, StyleManager().GetStandardStyles().GetStyle(1)->Name);
  // Only the part before the comma is kept as the name.
  EXPECT_EQ(list.GetStyle(2)->Name, "Quote");
  EXPECT_EQ(list.GetStyle(2)->BasedOn, 0);
  EXPECT_EQ(doc->GetParagraph(0)->Format[paStyle], 1);
  EXPECT_EQ(doc->GetParagraph(1)->Format[paStyle], 2);
  EXPECT_EQ(doc->GetParagraph(1)->Format[paLeftIndent], 360);  // from Normal, through the base
  EXPECT_EQ(ShownChars(*doc->GetParagraph(0))[0].Bold, 1);
  EXPECT_EQ(ShownChars(*doc->GetParagraph(1))[0].Italic, 1);
}

// Other writers give indents, alignment, language and colour in the newer property codes, beside the
// older ones or alone; in a run and in a style alike.
TEST_F(WordReaderTest, TheNewerCodesOfIndentsAlignmentLanguageAndColourAreRead) {
  // Joins property byte lists in order.
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) Append(b, p);
    return b;
  };
  // The same indents and alignment given only in the newer codes. The first indent, -240, is
  // written as its 16-bit two's complement.
  const Bytes newerIndents = cat({Sprm(0x845E, U16Bytes(720)), Sprm(0x845D, U16Bytes(360)),
                                  Sprm(0x8460, U16Bytes(static_cast<uint16_t>(-240))), Sprm(0x2461, {2})});
  const Bytes both = cat({Sprm(0x840F, U16Bytes(720)), Sprm(0x845E, U16Bytes(720)), Sprm(0x8411, U16Bytes(0xFF10)),
                          Sprm(0x8460, U16Bytes(0xFF10)), Sprm(0x840E, U16Bytes(360)), Sprm(0x845D, U16Bytes(360)),
                          Sprm(0x2403, {2}), Sprm(0x2461, {2})});
  // Language and colour in the newer codes; the case's Color is the model colour the test expects
  // for each.
  const Bytes newerChar = cat({Sprm(0x4873, U16Bytes(0x0407)), Sprm(0x6870, {0, 0, 0x80, 0})});  // German, navy
  struct Case {
    const char* Name;
    Bytes StylePar, RunPar, RunChar;
    int32_t Language, Color;
  } cases[] = {
      {"newer codes alone in the run", {}, newerIndents, newerChar, 0x0407, 9},
      {"both codes in the run", {}, both, cat({Sprm(0x486D, U16Bytes(0x0407)), Sprm(0x4873, U16Bytes(0x0407)),
                                                 Sprm(0x2A42, {6}), Sprm(0x6870, {0xFF, 0, 0, 0})}), 0x0407, 6},
      {"newer codes in the style", newerIndents, {}, cat({Sprm(0x4873, U16Bytes(0x0407)), Sprm(0x6870, {0, 0, 0, 0xFF})}),
       0x0407, 0},
  };
  // Each case must end with a left indent of 720, a right indent of 360, a first-line indent of
  // -240 and alignment 2, wherever the codes came from.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TWordFile w;
    w.Text = U("x\r");
    w.Styles = {{0, 4095, "Normal", c.StylePar, {}}};
    w.ParRuns = {0};
    w.ParProps = {cat({U16Bytes(0), c.RunPar})};
    w.CharRuns = {0};
    w.CharProps = {c.RunChar};
    auto doc = Read(w.Build());
    const TParagraph& p = *doc->GetParagraph(0);
    EXPECT_EQ(p.Format[paLeftIndent], 720);
    EXPECT_EQ(p.Format[paRightIndent], 360);
    EXPECT_EQ(p.Format[paFirstIndent], -240);
    EXPECT_EQ(p.Format[paAlignment], 2);
    TCharFormatAttrs f = DefaultCharFormat;
    // Only the tags before the first character are replayed, so the language and colour are those
    // the paragraph starts in.
    for (const uint8_t* t = p.Text.Bytes(); t < p.Text.Bytes() + p.Text.GetLength() && *t == 0; t += FormatTagSize) {
      const TFormatTag tag = TFormatTag::Read(t);
      if (IsAttributeTagKind(tag.Kind)) f[tag.Kind] = tag.Value;
    }
    EXPECT_EQ(f[caLanguage], c.Language);
    EXPECT_EQ(f[caColor], c.Color);
  }
}

// A file of another writer that gives its indents in the newer codes only; each paragraph says
// what its indents are (in inches, which the writer stores to the nearest few twips).
TEST_F(WordReaderTest, AnotherWritersFileKeepsTheIndentsItsParagraphsDescribe) {
  QM_REQUIRE_CORPUS();
  auto doc = Read(ReadWhole(qmtest::CorpusDir() + "/poi/doc/lists-margins.doc"));
  const struct {
    const char* Starts;
    double Left, First;
  } want[] = {{"Left 0in. First +0in.", 0, 0}, {"Left 0in. First +0.25in", 0, 0.25},
              {"Left 0in. First +0.7in", 0, 0.7}, {"Left -0.7in; First -0.6in", -0.7, -0.6}};
  ASSERT_EQ(doc->GetParagraphCount(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    const TParagraph& p = *doc->GetParagraph(i);
    SCOPED_TRACE(ParagraphText(p));
    EXPECT_EQ(ParagraphText(p).rfind(want[i].Starts, 0), 0u);
    // Inches are converted at 1440 twips each, within 15 twips, which allows for the writer's
    // rounding.
    EXPECT_NEAR(p.Format[paLeftIndent], want[i].Left * 1440, 15);
    EXPECT_NEAR(p.Format[paFirstIndent], want[i].First * 1440, 15);
  }
}

TEST_F(WordReaderTest, PageSetupZoomAndSummaryComeFromTheFile) {
  struct Case {
    uint16_t ZoomWord;
    int32_t Percent;
    TZoomKind Kind;
  } cases[] = {{150 << 3, 150, zkPercent}, {5 << 3, 100, zkPercent}, {510 << 3, 100, zkPercent},
               {100 << 3 | 1 << 12, 100, zkWholePage}};
  // The percent sits above the low three bits of the zoom word: 150 << 3 is read as 150. Values of
  // 5 and 510 fall back to 100, and bit 12 gives whole-page zoom.
  for (const Case& c : cases) {
    TWordFile w;
    w.Text = U("x\r");
    w.DopZoomWord = c.ZoomWord;
    w.DxaTab = 360;
    w.Assoc = {"", "", "The title", "A subject", "", "", "An author", "Last saver"};
    // The section gives orientation 2, the paper's two sizes 15840 and 12240, and a left margin of
    // 720.
    Bytes sepx = Sprm(0x301D, {2});
    Append(sepx, Sprm(0xB01F, U16Bytes(15840)));
    Append(sepx, Sprm(0xB020, U16Bytes(12240)));
    Append(sepx, Sprm(0xB021, U16Bytes(720)));
    w.Sepx = sepx;
    auto doc = Read(w.Build());
    EXPECT_EQ(doc->GetZoomPercent(), c.Percent);
    EXPECT_EQ(doc->GetZoomKind(), c.Kind);
    EXPECT_EQ(doc->GetTabManager().GetDefaultTabInterval(), 360);
    EXPECT_EQ(doc->Title, "The title");
    EXPECT_EQ(doc->Subject, "A subject");
    EXPECT_EQ(doc->Author, "An author");
    EXPECT_EQ(doc->Operator, "Last saver");
    const TPageParams page = doc->GetPageParams();
    EXPECT_EQ(page.PaperWidth, 15840);
    EXPECT_EQ(page.PaperHeight, 12240);
    EXPECT_EQ(page.MarginLeft, 720);
    // The right margin is not in the section, and 1800 is the value the reader gives it.
    EXPECT_EQ(page.MarginRight, 1800);
    EXPECT_EQ(page.Orientation, 1);
  }
}

TEST_F(WordReaderTest, AnEightBitPieceIsReadAtHalfItsOffset) {
  TWordFile w;
  w.Text = U("ab\r");  // written as UTF-16 at 2048 but not used
  // Setting 0x40000000 makes the piece eight-bit, with its text at half the offset given: 2048 / 2
  // = 1024.
  w.Pieces = {{0, 0x40000000u | 2 * 1024, 0}};
  std::string file = w.Build();
  // The main stream starts at sector 3 of the compound file: byte 512 x 3.
  const std::string bytes = "Hi\r";
  // Main stream byte 1024 lies inside the zero-filled header area. The main text length stays 3,
  // counted from Text, which matches "Hi\r".
  std::copy(bytes.begin(), bytes.end(), file.begin() + 512 * 3 + 1024);
  auto doc = Read(file);
  EXPECT_EQ(WordTexts(*doc), std::vector<std::string>{"Hi"});
}

TEST_F(WordReaderTest, DocumentsNotReadAreRefusedWithWhatTheyAre) {
  struct Case {
    const char* Name;
    std::string File;
    const char* Says;
  };
  TWordFile encrypted;
  encrypted.Text = U("secret\r");
  // 0x0100 is the encrypted flag, kept beside the table-stream bit.
  encrypted.Flags = 0x0200 | 0x0100;
  TWordFile old;
  old.Text = U("old\r");
  old.NFib = 53;
  TWordFile noTable;
  noTable.Text = U("x\r");
  // The header still names "1Table", but only the WordDocument stream is written.
  noTable.WithTableStream = false;
  const Bytes sheet(4096, 1);
  const Bytes workbook = CompoundOf({{"Workbook", sheet}});
  // A compound file with neither stream, whose refusal lists the streams it holds.
  const Bytes other = CompoundOf({{"Contents", sheet}, {"Pictures", sheet}});
  const Case cases[] = {
      {"encrypted", encrypted.Build(), "encrypted"},
      {"before Word 6.0", old.Build(), "before Word 6.0"},
      {"no table stream", noTable.Build(), "1Table"},
      {"a workbook", std::string(workbook.begin(), workbook.end()), "Excel workbook"},
      {"another compound file", std::string(other.begin(), other.end()), "it holds: Contents, Pictures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    bool ok = true;
    std::string error;
    auto doc = Read(c.File, &ok, &error);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find(c.Says), std::string::npos) << error;
    // A refused read still leaves one empty paragraph, so the document stays valid.
    EXPECT_EQ(doc->GetParagraphCount(), 1);
    EXPECT_EQ(doc->GetParagraph(0)->PlainText.GetLength(), 0);
  }
}

// Once a structure runs past its stream, what was read may already be bytes of other structures:
// the file is refused with the reason, and nothing of it opens.
TEST_F(WordReaderTest, ADamagedFileIsRefusedWithTheReason) {
  TWordFile w;
  w.Text = U("First\rSecond\r");
  // A second piece whose text lies beyond the main stream.
  w.Pieces = {{0, 2048u, 0}, {6, 0x7FFF0000u, 0}};
  bool ok = true;
  std::string error;
  auto doc = Read(w.Build(), &ok, &error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "Error reading the main stream");
}

// A header that places the main text, its piece table or any other table beyond the file: such a
// file is refused, and no bytes of its other tables are shown as text.
TEST_F(WordReaderTest, AHeaderPointingBeyondTheFileRefusesItOrKeepsOnlyRealText) {
  // Builds a valid one-paragraph Word 97 file and lets change alter the TWordFile before building.
  auto word97 = [](auto change) {
    TWordFile w;
    w.Text = U("Real text\r");
    w.Styles = {{0, 4095, "Normal", {}, {}}};
    change(w);
    return w.Build();
  };
  // Patches the header of a made Word 97 file: its main stream starts at byte 512 x 3.
  auto patched = [](std::string file, size_t at, uint32_t v) {
    // Overwrites the 32-bit header value at main stream offset at. The offsets used, 0x1A2, 0x1A6
    // and 0xA2, are the slots Build gives to the piece table's offset, its length and the style
    // sheet's offset.
    for (int k = 0; k < 4; ++k) file[512 * 3 + at + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
    return file;
  };
  // A Word 6.0 file saved whole: text at fcMin, then its tables (here a style name and a font name).
  auto word6 = [](uint32_t fcMin, uint32_t ccpText) {
    // A single-stream file whose header sets fcMin and ccpText. The style and font names after the
    // text must never appear as text when the header is damaged.
    Bytes main(4096, 0);
    Put16(main, 0, 0xA5DC);
    Put16(main, 2, 101);
    Put32(main, 0x18, fcMin);
    Put32(main, 0x34, ccpText);
    for (const auto& [at, text] : {std::pair<size_t, std::string>{1024, "Real text\r"}, {1536, "Normal"}, {1600, "Arial"}})
      std::copy(text.begin(), text.end(), main.begin() + static_cast<std::ptrdiff_t>(at));
    const Bytes f = CompoundOf({{"WordDocument", main}});
    return std::string(f.begin(), f.end());
  };
  // A built file used as the base for the patched cases.
  const std::string fine = word97([](TWordFile&) {});
  struct Case {
    const char* Name;
    std::string File;
    bool Opens;
    const char* Error;
    std::vector<std::string> Text;
  } cases[] = {
      {"Word 6.0 text beyond the stream", word6(1 << 20, 10), false, "Error reading the main stream", {""}},
      {"Word 6.0 text running past the stream", word6(1024, 1 << 20), false, "Error reading the main stream", {""}},
      {"Word 6.0 text in the stream", word6(1024, 10), true, "", {"Real text"}},
      {"piece table beyond the table stream", patched(fine, 0x1A2, 1 << 20), false, "Error reading the table stream", {""}},
      {"piece table running past the table stream", patched(fine, 0x1A6, 1 << 20), false, "Error reading the table stream",
       {""}},
      {"the only piece beyond the stream", word97([](TWordFile& w) { w.Pieces = {{0, 1u << 20, 0}}; }), false,
       "Error reading the main stream", {""}},
      {"main text and piece running past the stream", word97([](TWordFile& w) {
         w.CcpText = 30000;
         w.PiecesEnd = 30000;
       }),
       false, "Error reading the main stream", {""}},
      {"style sheet beyond the table stream", patched(fine, 0xA2, 1 << 20), false, "Error reading the table stream",
       {""}},
      // Text placed over the file's own structures would show their bytes as letters.
      {"a piece on a property page", word97([](TWordFile& w) {
         w.CharRuns = {0};
         w.CharProps = {Sprm(0x0835, {1})};
         w.Pieces = {{0, 5 * 512u, 0}};
       }),
       false, "Error reading the main stream", {""}},
      {"a piece on the file information block", word97([](TWordFile& w) { w.Pieces = {{0, 0x100u, 0}}; }), false,
       "Error reading the main stream", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // ok starts as the opposite of the expectation, so the check proves Read wrote it.
    bool ok = !c.Opens;
    std::string error;
    auto doc = Read(c.File, &ok, &error);
    EXPECT_EQ(ok, c.Opens);
    EXPECT_EQ(error, c.Error);
    // dsDataLost may be set only on a file that opened with a message; a refused file never has
    // it.
    EXPECT_EQ(doc->HasState(dsDataLost), c.Opens && *c.Error != 0);
    EXPECT_EQ(WordTexts(*doc), c.Text);
  }
}

// Changed bytes all over a small file: whatever comes of it is a valid document, read in bounded time.
TEST_F(WordReaderTest, DamagedFilesEndInValidDocuments) {
  // A file using most of what Build can write: styles, character runs, paragraph runs, a table
  // cell, a title and a section.
  TWordFile w;
  w.Text = U("Alpha\tbeta\rGamma\x07" "delta\x07\x07" "Epsilon\r");
  w.CharRuns = {0, 3, 9};
  w.CharProps = {Sprm(0x0835, {1}), Sprm(0x4A43, U16Bytes(24)), Sprm(0x0855, {1})};
  w.ParRuns = {0, 11};
  w.ParProps = {{0, 0, 0x03, 0x24, 1}, {0, 0, 0x16, 0x24, 1}};
  w.Styles = {{0, 4095, "Normal", Sprm(0x840F, U16Bytes(360)), Sprm(0x0836, {1})}};
  w.Assoc = {"", "", "t"};
  w.Sepx = Sprm(0xB021, U16Bytes(720));
  const std::string good = w.Build();
  // A fixed seed, so every run changes the same bytes and a failure can be repeated.
  uint32_t seed = 2024;
  // Linear congruential step; values wrap modulo 2^32.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 1500; ++round) {
    std::string b = good;
    // Between 1 and 12 changed bytes per round.
    const int changes = 1 + static_cast<int>(next() % 12);
    for (int k = 0; k < changes; ++k) {
      // Mostly the streams' first sectors, where the structures are.
      const size_t at = next() % 4 == 0 ? next() % b.size() : (512 * (3 + next() % 16) + next() % 512) % b.size();
      b[at] = static_cast<char>(next() >> 16);
    }
    // One round in 16 also cuts the file to a random shorter length.
    if (next() % 16 == 0) b.resize(next() % b.size());
    // Read checks that the document is valid; the result and the error are not checked.
    Read(b);
  }
}

// Pictures of the file's picture store: PNG and JPEG keep their bytes as they came, a packed DIB
// (which has no file header) becomes a bitmap.
// A floating drawing's anchor is a special character 8; what it holds is not read, so the document
// says it lost data. A plain character 8 is no anchor.
TEST_F(WordReaderTest, AFloatingDrawingThatIsNotReadMarksTheDocumentAsHavingLostData) {
  // A run flagged this way turns character 8 into a drawing anchor.
  const Bytes special = Sprm(0x0855, {1});
  struct Case {
    const char* Name;
    std::vector<int32_t> CharRuns;
    std::vector<Bytes> CharProps;
    bool Lost;
  } cases[] = {
      {"an anchor", {0, 1, 2}, {{}, special, {}}, true},
      {"a plain character 8", {0}, {{}}, false},
  };
  // Both cases have the same text, and only the anchor case flags character 8 as special.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TWordFile w;
    w.Text = U("a\x08" "b\r");
    w.CharRuns = c.CharRuns;
    w.CharProps = c.CharProps;
    auto doc = Read(w.Build());
    // The 8 shows in neither case, whether it was an anchor or not.
    EXPECT_EQ(WordTexts(*doc), std::vector<std::string>{"ab"});
    EXPECT_EQ(doc->HasState(dsDataLost), c.Lost);
  }
}

TEST_F(WordReaderTest, CorpusFilesWithFloatingPicturesSayTheyLostDataAndThoseWithInlineOnesDoNot) {
  QM_REQUIRE_CORPUS();
  // Two files with floating pictures and one with only inline pictures.
  for (auto [file, lost] : {std::pair{"poi/doc/FloatingPictures.doc", true}, {"tika/doc/testWORD_3imgs.doc", true},
                            {"poi/doc/two_images.doc", false}}) {
    SCOPED_TRACE(file);
    bool ok = false;
    std::string error;
    auto doc = Read(ReadWhole(qmtest::CorpusDir() + "/" + file), &ok, &error);
    ASSERT_TRUE(ok);
    EXPECT_EQ(error, "");
    EXPECT_EQ(doc->HasState(dsDataLost), lost);
  }
}

TEST_F(WordReaderTest, StoredPicturesBecomePicturesOfTheDocument) {
  QM_REQUIRE_CORPUS();
  struct Case {
    const char* File;
    int Png, Jpeg;
  } cases[] = {{"poi/doc/two_images.doc", 1, 1}, {"poi/doc/Bug51890.doc", 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    bool ok = false;
    auto doc = Read(ReadWhole(qmtest::CorpusDir() + "/" + c.File), &ok);
    ASSERT_TRUE(ok);
    int png = 0, jpeg = 0;
    for (int32_t i = 0; i < doc->GetParagraphCount(); ++i) {
      const TParagraph& p = *doc->GetParagraph(i);
      // Walks the tagged text and looks up each picture tag's object; every such object must have
      // stored data of at least 8 bytes and a positive width.
      for (const uint8_t* t = p.Text.Bytes(); t < p.Text.Bytes() + p.Text.GetLength();) {
        if (*t != 0) {
          ++t;
          continue;
        }
        const TFormatTag tag = TFormatTag::Read(t);
        t += FormatTagSize;
        if (tag.Kind != tagPicture) continue;
        const TDocObject* o = doc->GetObjectManager().Find(tag.Value);
        ASSERT_NE(o, nullptr);
        const std::vector<uint8_t>& data = o->Image->StoredData;
        ASSERT_GE(data.size(), 8u);
        EXPECT_EQ(o->Image->Kind, TStoredKind::Bitmap);
        // JPEG is counted by the FF D8 start of its data.
        if (o->Image->Jpeg && data[0] == 0xFF && data[1] == 0xD8) ++jpeg;
        // PNG is counted by the letters "PNG" in bytes 1 to 3 of its data.
        if (!o->Image->Jpeg && std::string(data.begin() + 1, data.begin() + 4) == "PNG") ++png;
        EXPECT_GT(o->Width, 0);
      }
    }
    EXPECT_EQ(png, c.Png);
    EXPECT_EQ(jpeg, c.Jpeg);
  }
}

}  // namespace

namespace {

// Through the loader from a file: a Word document is detected and read; a compound file that is no
// Word document, and a damaged one, are reported with message 440 naming the file and not opened.
TEST_F(WordReaderTest, TheLoaderReadsWordFilesAndReportsWhatItCannotRead) {
  // good reads as two paragraphs; damaged has a second piece past the main stream, as in
  // ADamagedFileIsRefusedWithTheReason.
  TWordFile good;
  good.Text = U("Loaded\rfrom a file\r");
  TWordFile damaged = good;
  // The second piece starts at 7, just after "Loaded\r".
  damaged.Pieces = {{0, 2048u, 0}, {7, 0x7FFF0000u, 0}};
  const Bytes workbook = CompoundOf({{"Workbook", Bytes(4096, 1)}});
  struct Case {
    const char* Name;
    std::string File;
    bool Loads;
    const char* Says;  // in message 440, or nothing asked
    bool DataLost;
  } cases[] = {
      {"a Word document", good.Build(), true, nullptr, false},
      {"a damaged Word document", damaged.Build(), false, "Error reading the main stream", false},
      {"a workbook", std::string(workbook.begin(), workbook.end()), false, "Excel workbook", false},
  };
  // Each case overwrites the same file in a temporary folder before loading it.
  const std::string dir = qmtest::MakeTempSubdir("word-load");
  TCodingManager codings(1252, 437);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir + "/file.doc";
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << c.File; }
    // The message boxes the loader shows during this case are checked through dialogs.
    TScriptedDialogs dialogs;
    TDocLoadServices services;
    services.Codings = &codings;
    TDocument doc(TDocumentKind::Headless);
    doc.SetState(dsWholeDocument, true);
    TDocOpeningOptions options;
    options.FileName = path;
    // The format is detected from the file; the check below shows that doc.Format becomes dfWord
    // even for files that fail to load.
    options.Format = codings.DocFormatAutodetect();
    EXPECT_EQ(LoadDocument(doc, options, services), c.Loads);
    EXPECT_EQ(doc.Format, dfWord);
    // A failing case must show exactly one box, message 440, with the reason in its first argument
    // and the path in its second.
    if (c.Says) {
      ASSERT_EQ(dialogs.Numbers(), std::vector<int32_t>{440});
      EXPECT_NE(dialogs.Boxes[0].Args[0].find(c.Says), std::string::npos) << dialogs.Boxes[0].Args[0];
      EXPECT_EQ(dialogs.Boxes[0].Args[1], path);
    } else {
      EXPECT_TRUE(dialogs.Boxes.empty());
    }
    EXPECT_EQ(doc.HasState(dsDataLost), c.DataLost);
    if (c.Loads) {
      EXPECT_EQ(WordTexts(doc)[0], "Loaded");
      EXPECT_EQ(ValidateDocument(doc), "");
    }
    // Each loaded document's file is closed before the next case reuses the path.
    CloseDocumentFile(doc);
  }
  // A direct read with default options, to check the character count it reports.
  TDocument doc(TDocumentKind::Headless);
  doc.SetState(dsWholeDocument, true);
  TDocOpeningOptions options;
  std::string error;
  const std::string bytes = good.Build();
  TWordSource source;
  source.ReadAt = MakeMemoryReadAt(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
  source.FileSize = static_cast<int64_t>(bytes.size());
  ASSERT_TRUE(ReadWordFile(doc, source, options, error));
  EXPECT_EQ(WordTexts(doc), (std::vector<std::string>{"Loaded", "from a file"}));
  // 17 is "Loaded" (6) plus "from a file" (11); the paragraph ends are not counted.
  EXPECT_EQ(options.CharCount, 17);
}

}  // namespace
