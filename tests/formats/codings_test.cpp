/*
 * Checks the coding manager, which keeps five fixed document formats followed by one per coding
 * other than ANSI, converts bytes between a coding and the machine's ANSI page through each
 * coding's ToAnsi and FromAnsi tables, and picks a coding for raw bytes by summing per-byte
 * weights. A manager is built with an ANSI and a DOS page, then given a table either as candidate
 * file paths through LoadCodings or as text through LoadCodingsFromText. The tests cover the
 * fallback without a table, parsing rules and limits, table strings and weight sequences, dialog
 * filters and extensions, and the shipped table on real text and on a labelled corpus.
 */
#include "formats/codings.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "formats/format_detection.h"
#include "tests/support/samples.h"
#include "tests/support/test_env.h"

namespace {

std::string ShippedFile() { return samples::ShippedCodingsPath(); }

using samples::ReadWhole;

// Sums the coding's weight for each byte of the text; the last test compares this sum between two
// codings for the same Russian bytes.
int Score(const TCoding& c, const std::string& text) {
  int s = 0;
  for (unsigned char b : text) s += c.Weights[b];
  return s;
}

// With no table file the codings are ANSI (0) and DOS (1), so the formats are the five fixed ones
// plus "DOS Text" at 5, and autodetect is numbered one past the last format.
TEST(Codings, WithoutATableFileThereAreAnsiAndDos) {
  TCodingManager m(1252, 437);
  m.LoadCodings({"/nonexistent/Codings.qcc"});
  EXPECT_FALSE(m.CodingFileLoaded());
  ASSERT_EQ(m.FormatCount(), 6);
  EXPECT_EQ(m.GetFormat(5).Name, "DOS Text");
  EXPECT_EQ(m.GetFormat(5).DefaultExtension, "txt");
  EXPECT_EQ(m.GetCoding(0).Name, "Windows ANSI-Charset");
  EXPECT_EQ(m.DocFormatLast(), 5);
  EXPECT_EQ(m.DocFormatAutodetect(), 6);
  const TCoding& dos = m.GetCoding(1);
  // In page 437 the byte 0x82 is é, which page 1252 holds at 0xE9, so the two tables map each to
  // the other.
  EXPECT_EQ(dos.ToAnsi[0x82], 0xE9);    // é
  EXPECT_EQ(dos.FromAnsi[0xE9], 0x82);
  EXPECT_EQ(dos.ToAnsi[0xB0], '?');     // a shade block has no ANSI character
  EXPECT_EQ(dos.ToAnsi[0x0A], 0x0A);
  std::string cyr = codepage::FromUtf8("Привет, мир", 1251);
  // Without a table there are no weights for Cyrillic, so even 1251 text comes out as coding 0.
  EXPECT_EQ(m.DetectCoding(reinterpret_cast<const uint8_t*>(cyr.data()), static_cast<int64_t>(cyr.size()), 0), 0);
}

// The candidate list is taken once, before the user's copy exists; the second LoadCodings still
// finds that copy, so the user's path is in the list from the start and each load looks at the
// files again.
TEST(Codings, TheUsersCopyOfTheTableFileComesFirst) {
  std::string dataHome = qmtest::MakeTempSubdir("xdg-data");
  std::string programData = qmtest::MakeTempSubdir("program-data") + "/";
  const char* old = getenv("XDG_DATA_HOME");
  std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  std::filesystem::create_directories(dataHome + "/Quillmar");
  std::ofstream(programData + "Codings.qcc") << "[Header]\nCodingCount=1\n[Coding1]\nCodingName=Program\n";
  auto files = CodingsFileCandidates(programData);
  TCodingManager m;
  m.LoadCodings(files);
  EXPECT_EQ(m.GetCoding(1).Name, "Program");
  std::ofstream(dataHome + "/Quillmar/Codings.qcc") << "[Header]\nCodingCount=1\n[Coding1]\nCodingName=User\n";
  m.LoadCodings(files);
  EXPECT_TRUE(m.CodingFileLoaded());
  EXPECT_EQ(m.GetCoding(1).Name, "User");
  // Puts XDG_DATA_HOME back as it was, so later tests see the real environment.
  if (old)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

// Each text must leave the six built-in formats: empty text, 5000 bytes of (i*131+7)%256, a valid
// table padded past 2 MiB (2<<20 spaces), a non-numeric count, and a count of 3 whose only section
// has an empty name.
TEST(Codings, ADamagedOrEmptyTableFileLeavesAnsiAndDos) {
  std::string garbage;
  for (int i = 0; i < 5000; ++i) garbage.push_back(static_cast<char>((i * 131 + 7) % 256));
  std::string oversized = "[Header]\nCodingCount=1\n[Coding1]\nCodingName=A\n" + std::string(2 << 20, ' ');
  for (const std::string& text : {std::string(), garbage, oversized, std::string("[Header]\nCodingCount=x\n"),
                                  std::string("[Header]\nCodingCount=3\n[Coding1]\nCodingName=\n")}) {
    TCodingManager m;
    m.LoadCodingsFromText(text);
    EXPECT_EQ(m.FormatCount(), 6);
    EXPECT_EQ(m.GetFormat(5).Name, "DOS Text");
  }
}

// Coding2 has an empty name and is dropped, so Three becomes format 6 with no gap; its section and
// key are lower-case and its name has spaces around it, and neither stops it. Without
// DefaultExtension it gets "txt", and without a pattern "*.*".
TEST(Codings, SectionsWithoutANameAreSkippedAndCodesStayConsecutive) {
  TCodingManager m;
  m.LoadCodingsFromText(
      "[Header]\r\nCodingCount=3\r\n[Coding1]\r\nCodingName=One\r\nDefaultExtension=one\r\n"
      "[Coding2]\r\nCodingName=\r\n[coding3]\r\ncodingname = Three \r\nOpenSaveFilterName=Three files\r\n");
  ASSERT_EQ(m.FormatCount(), 7);
  EXPECT_EQ(m.GetFormat(5).Name, "One");
  EXPECT_EQ(m.GetFormat(5).DefaultExtension, "one");
  EXPECT_EQ(m.GetFormat(6).Name, "Three");
  EXPECT_EQ(m.GetFormat(6).Index, 6);
  EXPECT_EQ(m.GetFormat(6).DefaultExtension, "txt");
  EXPECT_EQ(m.GetCoding(2).OpenSaveFilter, "*.*");
  // One has no OpenSaveFilterName, so its entry has an empty label before "*.*"; the save filter
  // lacks Word, Write and "All Files".
  EXPECT_EQ(m.OpenDialogFilter(),
            "Rich Text Format (*.rtf)|*.rtf|MS Word (*.doc)|*.doc|Windows Write (*.wri)|*.wri|"
            "Encrypted Documents (*.cod)|*.cod|Text Files (*.txt)|*.txt||*.*|Three files|*.*|All Files (*.*)|*.*");
  EXPECT_EQ(m.SaveDialogFilter(),
            "Rich Text Format (*.rtf)|*.rtf|Encrypted Documents (*.cod)|*.cod|Text Files (*.txt)|*.txt||*.*|"
            "Three files|*.*");
}

// A count of 2147483647 with one named section must neither take seconds nor keep empty codings:
// only ANSI and A remain.
TEST(Codings, AHugeCodingCountIsCapped) {
  TCodingManager m;
  auto t0 = std::chrono::steady_clock::now();
  m.LoadCodingsFromText("[Header]\nCodingCount=2147483647\n[Coding1]\nCodingName=A\n");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_EQ(m.CodingCount(), 2);
}

// A table string fills the top of the table: length 128 starts at code 128, length 1 writes only
// 255, and any longer than 223 starts at 33 and uses only its first 223 characters. For length
// 300, t[255] gets character 222, 'A' + 222 % 26 = 'O'.
TEST(Codings, TableStringsFillTheUpperCodes) {
  struct Case {
    size_t length;
    int firstCode;
  } cases[] = {{128, 128}, {300, 33}, {223, 33}, {1, 255}};
  for (const auto& c : cases) {
    std::array<uint8_t, 256> t;
    for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
    std::string s;
    // Character 5 is byte 7, below 32, which must leave its entry as the identity value.
    for (size_t i = 0; i < c.length; ++i) s.push_back(static_cast<char>(i == 5 ? 7 : 'A' + i % 26));
    ApplyTableString(t, s);
    EXPECT_EQ(t[c.firstCode - 1], c.firstCode - 1) << c.length;
    EXPECT_EQ(t[c.firstCode], 'A') << c.length;
    if (c.length > 5) {
      EXPECT_EQ(t[c.firstCode + 5], c.firstCode + 5) << "a code below 32 leaves the entry";
    }
    EXPECT_EQ(t[255], 'A' + (std::min<size_t>(c.length, 223) - 1) % 26) << c.length;
  }
}

TEST(Codings, AnEmptyFromAnsiTableIsTheInverseOfToAnsi) {
  std::string to;
  // Entry i of the string is the ANSI byte for code 128 + i, so 0x80 maps to 0xFF and back; codes
  // below 128 keep themselves.
  for (int i = 0; i < 128; ++i) to.push_back(static_cast<char>(255 - i));  // reverses the upper half
  TCodingManager m;
  m.LoadCodingsFromText("[Header]\nCodingCount=1\n[Coding1]\nCodingName=R\nToAnsi_TransformationTable=\"" + to +
                        "\"\n");
  const TCoding& r = m.GetCoding(1);
  for (int b = 0; b < 256; ++b) {
    // No FromAnsi table was given, so the manager derives it by inverting ToAnsi; ConvertChar from
    // coding 1 to 0 must then give ToAnsi.
    EXPECT_EQ(r.FromAnsi[r.ToAnsi[b]], b);
    EXPECT_EQ(m.ConvertChar(static_cast<uint8_t>(b), 1, 0), r.ToAnsi[b]);
  }
  uint8_t buf[3] = {0x80, 0xFF, 'a'};
  m.ConvertBuffer(buf, 3, 0, 1);
  EXPECT_EQ(buf[0], 0xFF);
  EXPECT_EQ(buf[1], 0x80);
  EXPECT_EQ(buf[2], 'a');
}

// Earlier characters weigh more: in "eta", e gets 3, t 2, a 1. In "abab" only the first a and b
// count (4 and 3), and 300 x's stop at 255 instead of wrapping.
TEST(Codings, SequencesGiveWeightsAndTheBestScoreWins) {
  std::array<uint8_t, 256> w{};
  ApplyProbabilitySequence(w, "eta");
  EXPECT_EQ(w['t'] + w['e'] + w['a'], 6);
  EXPECT_EQ(w['e'], 3);
  std::array<uint8_t, 256> dup{};
  ApplyProbabilitySequence(dup, "abab");
  EXPECT_EQ(dup['a'], 4);
  EXPECT_EQ(dup['b'], 3);
  std::array<uint8_t, 256> longSeq{};
  ApplyProbabilitySequence(longSeq, std::string(300, 'x') + "y");
  EXPECT_EQ(longSeq['x'], 255) << "a long sequence must not wrap the weight";

  TCodingManager m;
  m.LoadCodingsFromText(
      "[Header]\nCodingCount=3\nANSI_ProbabilitySequence=q\n[Coding1]\nCodingName=A\nProbabilitySequence=xy\n"
      "[Coding2]\nCodingName=B\nProbabilitySequence=yx\n[Coding3]\nCodingName=C\nProbabilitySequence=z\n");
  auto detect = [&](const std::string& s, int preferred) {
    return m.DetectCoding(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int64_t>(s.size()), preferred);
  };
  // A weighs x 2 and y 1, B the reverse: "xxy" scores 5 against 4 for A, "xyy" 4 against 5 for B.
  EXPECT_EQ(detect("xxy", 0), 1);
  EXPECT_EQ(detect("xyy", 0), 2);
  EXPECT_EQ(detect("xy", 0), 1);  // a tie goes to the lower index
  EXPECT_EQ(detect("xy", 2), 2);  // unless the other one is preferred
  // Bytes with no weight in any coding, and empty input even with a preference, give coding 0.
  EXPECT_EQ(detect("...", 0), 0);
  EXPECT_EQ(detect("", 3), 0);
}

TEST(Codings, FormatsFiltersExtensionsAndTemplates) {
  TCodingManager m;
  EXPECT_FALSE(IsSaveableFormat(dfWord));
  EXPECT_FALSE(IsSaveableFormat(dfWrite));
  EXPECT_TRUE(IsSaveableFormat(dfEncrypted));
  // Filter indices count from 1 over the save filter, which skips Word and Write: RTF 1, Encrypted
  // 2, Text 3, DOS Text (format 5) 4.
  EXPECT_EQ(m.FormatToFilterIndex(dfRTF), 1);
  EXPECT_EQ(m.FormatToFilterIndex(dfEncrypted), 2);
  EXPECT_EQ(m.FormatToFilterIndex(5), 4);
  for (int f : {0, 3, 4, 5}) EXPECT_EQ(m.FilterIndexToFormat(m.FormatToFilterIndex(f)), f);
  EXPECT_TRUE(m.IsFormatExtension("RTF"));
  EXPECT_TRUE(m.IsFormatExtension("wri"));
  EXPECT_FALSE(m.IsFormatExtension("odt"));
  // The second argument follows the same save filter order, 1 .rtf, 2 .cod, 3 .txt; a trailing dot
  // is dropped with nothing added, an existing extension is kept, and a dot in a folder name is
  // not taken as one.
  EXPECT_EQ(m.ApplyDefaultExtension("/tmp/a.", 1), "/tmp/a");
  EXPECT_EQ(m.ApplyDefaultExtension("/tmp/a", 1), "/tmp/a.rtf");
  EXPECT_EQ(m.ApplyDefaultExtension("/tmp/a", 2), "/tmp/a.cod");
  EXPECT_EQ(m.ApplyDefaultExtension("/tmp/a.x", 3), "/tmp/a.x");
  EXPECT_EQ(m.ApplyDefaultExtension("/tmp/d.d/a", 3), "/tmp/d.d/a.txt");
  std::array<std::string, 3> t = {"t0", "t1", "t2"};
  // RTF and Write share template 0, Encrypted uses 1, and format 6 uses 2.
  EXPECT_EQ(TCodingManager::GetTemplateName(dfRTF, t), "t0");
  EXPECT_EQ(TCodingManager::GetTemplateName(dfWrite, t), "t0");
  EXPECT_EQ(TCodingManager::GetTemplateName(dfEncrypted, t), "t1");
  EXPECT_EQ(TCodingManager::GetTemplateName(6, t), "t2");
}

// Finds a coding by its exact name, or -1 if none has it.
int CodingNamed(const TCodingManager& m, const std::string& name) {
  for (int i = 0; i < m.CodingCount(); ++i)
    if (m.GetCoding(i).Name == name) return i;
  return -1;
}

// Each case sets the machine's ANSI page; page 0 marks a coding with no platform page to encode
// the sample, so only the ANSI round trip is checked for it.
TEST(Codings, TheShippedFileConvertsThroughTheMachinesAnsiPage) {
  std::string file = ReadWhole(ShippedFile());
  ASSERT_FALSE(file.empty());
  struct Case {
    int ansi;
    const char* coding;
    int page;
    const char* text;
  } cases[] = {
      {1251, "KOI8-R", codepage::CP_KOI8_R, "Съешь же ещё этих мягких булок"},
      {1251, "DOS Cyrillic (866)", 866, "Широкая электрификация"},
      {1251, "KOI8-U", codepage::CP_KOI8_U, "Ґанок, їжак, єнот, і все"},
      {1251, "ISO-8859-5 Cyrillic", 0, "Щука"},
      {1250, "Windows Central European (1250)", 1250, "Zażółć gęślą jaźń, příliš žluťoučký kůň"},
      {1250, "DOS Central European (852)", 0, "Zażółć"},
      {1253, "Windows Greek (1253)", 1253, "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία"},
      {1257, "Windows Baltic (1257)", 1257, "Įlinkdama fechtuotojo špaga"},
      {1252, "Windows Central European (1250)", 1250, "Müller, Dvořák"},
  };
  for (const auto& c : cases) {
    TCodingManager m(c.ansi, 437);
    m.LoadCodingsFromText(file);
    EXPECT_EQ(m.CodingCount(), 14);
    int k = CodingNamed(m, c.coding);
    // Index 0 is ANSI itself, so a coding taken from the file must be above it.
    ASSERT_GT(k, 0) << c.coding;
    bool ansiHoldsText = false;
    std::string ansiText = codepage::FromUtf8(c.text, c.ansi, '?', &ansiHoldsText);
    if (c.page) {
      std::string coded = codepage::FromUtf8(c.text, c.page);
      std::string conv = coded;
      // Passing 0 then k turns coding-k bytes into ANSI; the result must match the same text
      // encoded straight into the ANSI page.
      m.ConvertBuffer(reinterpret_cast<uint8_t*>(conv.data()), static_cast<int64_t>(conv.size()), 0, k);
      EXPECT_EQ(conv, ansiText) << c.coding << " under ANSI " << c.ansi;
      m.ConvertBuffer(reinterpret_cast<uint8_t*>(conv.data()), static_cast<int64_t>(conv.size()), k, 0);
      // The way back is checked only when the ANSI page holds every letter: on a 1252 machine the
      // ř of "Dvořák" became '?' and cannot return.
      if (ansiHoldsText) {
        EXPECT_EQ(conv, coded) << c.coding;
      }
    }
    // ANSI text out to the coding and back is unchanged.
    std::string round = ansiText;
    m.ConvertBuffer(reinterpret_cast<uint8_t*>(round.data()), static_cast<int64_t>(round.size()), k, 0);
    m.ConvertBuffer(reinterpret_cast<uint8_t*>(round.data()), static_cast<int64_t>(round.size()), 0, k);
    EXPECT_EQ(round, ansiText) << c.coding;
  }
  // A machine whose ANSI page lacks the letters gets '?', never other letters.
  TCodingManager western(1252, 437);
  western.LoadCodingsFromText(file);
  std::string koi = codepage::FromUtf8("мир", codepage::CP_KOI8_R);
  western.ConvertBuffer(reinterpret_cast<uint8_t*>(koi.data()), 3, 0, CodingNamed(western, "KOI8-R"));
  EXPECT_EQ(koi, "???");
}

// The corpus samples are labelled by their code page; none of them was used to make the weights.
TEST(Codings, TheShippedFileDetectsLabelledCorpusSamples) {
  QM_REQUIRE_CORPUS();
  TCodingManager m(1252, 437);
  m.LoadCodings({ShippedFile()});
  ASSERT_TRUE(m.CodingFileLoaded());
  // Labels from the corpus map to coding names; the Latin-1 family and ASCII all count as the ANSI
  // coding.
  const std::map<std::string, std::string> labels = {
      {"windows-1251", "Windows Cyrillic (1251)"}, {"cp1251", "Windows Cyrillic (1251)"},
      {"koi8-r", "KOI8-R"},                        {"koi8-u", "KOI8-U"},
      {"ibm866", "DOS Cyrillic (866)"},            {"cp866", "DOS Cyrillic (866)"},
      {"cp866-crlf", "DOS Cyrillic (866)"},        {"iso-8859-5", "ISO-8859-5 Cyrillic"},
      {"mac-cyrillic", "Mac Cyrillic"},            {"maccyrillic", "Mac Cyrillic"},
      {"ibm855", "DOS Cyrillic (855)"},            {"cp855", "DOS Cyrillic (855)"},
      {"windows-1250", "Windows Central European (1250)"}, {"iso-8859-2", "ISO-8859-2 Central European"},
      {"ibm852", "DOS Central European (852)"},    {"windows-1253", "Windows Greek (1253)"},
      {"iso-8859-7", "ISO-8859-7 Greek"},          {"windows-1257", "Windows Baltic (1257)"},
      {"windows-1252", "Windows ANSI-Charset"},    {"iso-8859-1", "Windows ANSI-Charset"},
      {"iso-8859-15", "Windows ANSI-Charset"},     {"ascii", "Windows ANSI-Charset"},
  };
  auto group = [](const std::string& coding) -> std::string {
    if (coding.find("Cyrillic") != std::string::npos || coding.rfind("KOI8", 0) == 0) return "Cyrillic";
    if (coding.find("Central") != std::string::npos) return "Central European";
    if (coding.find("Greek") != std::string::npos) return "Greek";
    if (coding.find("Baltic") != std::string::npos) return "Baltic";
    return "Western";
  };
  std::map<std::string, std::pair<int, int>> rate;  // group -> (matched, total)
  std::string misses;
  namespace fs = std::filesystem;
  samples::ForEachLabelledText(
      qmtest::CorpusDir(), {"text-cyrillic-derived", "text-uchardet"}, labels,
      [&](const fs::path& path, const std::string&, const std::string& coding) {
        std::string data = ReadWhole(path.string());
        TFormatProbe probe;
        probe.Head = reinterpret_cast<const uint8_t*>(data.data());
        probe.HeadCount = static_cast<int>(data.size());
        probe.DataSize = static_cast<int64_t>(data.size());
        // Detection goes through the format probe and back to a coding, as opening a file would,
        // rather than calling DetectCoding directly.
        int detected = TCodingManager::FormatToCoding(DetectFormatBySignature(probe, m));
        // A detected format that has no coding counts as a miss under "?".
        std::string got = detected >= 0 ? m.GetCoding(detected).Name : "?";
        auto& r = rate[group(coding)];
        ++r.second;
        if (got == coding)
          ++r.first;
        else
          misses += "\n  " + fs::relative(path, qmtest::CorpusDir()).string() + " -> " + got;
      });
  for (const auto& [g, r] : rate) std::cout << g << ": " << r.first << " of " << r.second << " detected\n";
  std::cout << "misses:" << misses << "\n";
  // The misses allowed are texts whose bytes are the same in two pages (KOI8-R and KOI8-U for a
  // text without Ukrainian letters) or nearly so.
  ASSERT_GT(rate["Cyrillic"].second, 40);
  // At most three Cyrillic and two Central European samples may be missed, and at least one Greek
  // sample must be found.
  EXPECT_GE(rate["Cyrillic"].first, rate["Cyrillic"].second - 3) << misses;
  ASSERT_GT(rate["Central European"].second, 15);
  EXPECT_GE(rate["Central European"].first, rate["Central European"].second - 2) << misses;
  EXPECT_GE(rate["Greek"].first, 1) << misses;
}

TEST(Codings, TheShippedFileScoresGreekAndCyrillicTextInTheirOwnPages) {
  TCodingManager m(1252, 437);
  m.LoadCodingsFromText(ReadWhole(ShippedFile()));
  std::string greek = codepage::FromUtf8("Η γρήγορη καφέ αλεπού πηδάει πάνω από τον τεμπέλη σκύλο", 1253);
  std::string russian = codepage::FromUtf8("Быстрая коричневая лиса прыгает через ленивую собаку", codepage::CP_KOI8_R);
  auto detect = [&](const std::string& s) {
    return m.GetCoding(m.DetectCoding(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int64_t>(s.size()), 0))
        .Name;
  };
  EXPECT_EQ(detect(greek), "Windows Greek (1253)");
  EXPECT_EQ(detect(russian), "KOI8-R");
  EXPECT_EQ(detect("Plain English text."), "Windows ANSI-Charset");
  // The KOI8-R weights must score the KOI8-R Russian bytes higher than the 1251 weights do, so the
  // detection above is not won by a tie.
  EXPECT_GT(Score(m.GetCoding(CodingNamed(m, "KOI8-R")), russian),
            Score(m.GetCoding(CodingNamed(m, "Windows Cyrillic (1251)")), russian));
}

}  // namespace
