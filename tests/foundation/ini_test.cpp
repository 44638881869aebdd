// The INI document reads as the Windows profile functions do and rewrites only what changed.
#include <gtest/gtest.h>

#include "foundation/ini_file.h"

namespace {

// One table row: the document text, the section and key looked up, whether ReadValue must report
// the key found, and the string it must leave in its output, which is empty in every row that
// finds nothing.
struct TReadCase {
  const char* Label;
  std::string_view Text;
  const char* Section;
  const char* Key;
  bool Found;
  const char* Value;
};

TEST(IniDocument, ReadsAsWindowsDoes) {
  // A second [S] header is never searched, so K=2 there is not found; a line '[=first' inside a
  // section is a key named '[' rather than a header, so K=v after it still belongs to S.
  const TReadCase cases[] = {
      {"plain", "[S]\nK=v\n", "S", "K", true, "v"},
      {"blanks around key, value and section name", "  [  S  ]  \n\t K \t=  v w \t\n", "S", "K", true, "v w"},
      {"section and key ignore case", "[Sec]\nKey=1\n", "sEC", "KEY", true, "1"},
      {"first of duplicate keys wins", "[S]\nK=first\nK=second\n", "S", "K", true, "first"},
      {"only the first of duplicate sections is searched", "[S]\nA=1\n[S]\nK=2\n", "S", "K", false, ""},
      {"missing section", "[T]\nK=1\n", "S", "K", false, ""},
      {"key of another section", "[S]\n[T]\nK=1\n", "S", "K", false, ""},
      {"one pair of double quotes stripped", "[S]\nK=\"\"x\"\"\n", "S", "K", true, "\"x\""},
      {"single quotes stripped", "[S]\nK=' x '\n", "S", "K", true, " x "},
      {"unmatched quote kept", "[S]\nK=\"x\n", "S", "K", true, "\"x"},
      {"empty value", "[S]\nK=\n", "S", "K", true, ""},
      {"line without equals is no value", "[S]\nK\n", "S", "K", false, ""},
      {"value keeps later equals signs", "[S]\nK=a=b\n", "S", "K", true, "a=b"},
      {"CR LF line ends", "[S]\r\nK=v\r\nL=w\r\n", "S", "L", true, "w"},
      {"CR alone ends a line", "[S]\rK=v\rL=w", "S", "L", true, "w"},
      {"LF CR is one line end", "[S]\n\rK=v\n\r", "S", "K", true, "v"},
      {"byte-order mark before the first section", "\xEF\xBB\xBF[S]\nK=v\n", "S", "K", true, "v"},
      {"key named [ is no section header", "[S]\n[=first\nK=v\n", "S", "[", true, "first"},
      {"key named [ does not end the section", "[S]\n[=first\nK=v\n", "S", "K", true, "v"},
      {"text after a NUL byte is dropped", std::string_view("[S]\nK=ab\0cd\n", 13), "S", "K", true, "ab"},
      {"section path with backslashes", "[\\Software\\X\\General]\nK=1\n", "\\software\\x\\general", "k", true, "1"},
  };
  for (const auto& c : cases) {
    TIniDocument doc(c.Text);
    std::string value;
    // Each row parses its own document, and the label is streamed so that a failure names its
    // case.
    EXPECT_EQ(doc.ReadValue(c.Section, c.Key, value), c.Found) << c.Label;
    // The output is checked even on a miss, so a lookup that finds nothing must leave it empty.
    EXPECT_EQ(value, c.Value) << c.Label;
  }
}

// Only the value after '=' is replaced: matching 's'/'KEY' without regard to case keeps '  Key ='
// and the CR LF, drops the old value with its leading blanks, and leaves every other line byte for
// byte.
TEST(IniDocument, UnchangedBytesSurviveExactly) {
  const std::string text = "; comment\r\n[S]  \r\n  Key =  old\r\nodd line\r\n\r\n[T]\r\nX=1";
  TIniDocument doc(text);
  EXPECT_EQ(doc.Text(), text);
  doc.WriteRaw("s", "KEY", "new");
  EXPECT_EQ(doc.Text(), "; comment\r\n[S]  \r\n  Key =new\r\nodd line\r\n\r\n[T]\r\nX=1");
}

// C=3 goes after A=1 but before the blank line that ends S; T's last line has no line end, so one
// is added before D=4; the absent U is appended after a blank line.
TEST(IniDocument, NewKeysGoBeforeTheSectionsTrailingBlankLines) {
  TIniDocument doc(std::string_view("[S]\nA=1\n\n[T]\nB=2"));
  doc.WriteRaw("S", "C", "3");
  doc.WriteRaw("T", "D", "4");
  doc.WriteRaw("U", "E", "5");
  EXPECT_EQ(doc.Text(), "[S]\nA=1\nC=3\n\n[T]\nB=2\nD=4\n\n[U]\nE=5\n");
}

TEST(IniDocument, NewFileUsesLfAndExistingFileKeepsItsLineEnds) {
  TIniDocument fresh;
  fresh.WriteRaw("S", "K", "v");
  EXPECT_EQ(fresh.Text(), "[S]\nK=v\n");
  TIniDocument dos(std::string_view("[S]\r\nK=v\r\n"));
  dos.WriteRaw("T", "L", "w");
  EXPECT_EQ(dos.Text(), "[S]\r\nK=v\r\n\r\n[T]\r\nL=w\r\n");
}

// Edge blanks and quotes would be lost on reading, as the trimming and quote-stripping rows above
// show, so QuoteIfNeeded must produce text the reader turns back into the original.
TEST(IniDocument, QuotedValuesReadBackAsWritten) {
  for (const std::string v : {"plain", " lead", "trail ", "\"quoted\"", "'single'", "\"", "", "a\"b"}) {
    TIniDocument doc;
    doc.WriteRaw("S", "K", TIniDocument::QuoteIfNeeded(v));
    TIniDocument again(doc.Text());
    std::string back;
    ASSERT_TRUE(again.ReadValue("S", "K", back));
    EXPECT_EQ(back, v);
  }
}

// Random documents from the characters that matter to the parser: a written value always reads
// back, and no other value of the document changes.
TEST(IniDocument, WritingOneValueNeverDisturbsAnother) {
  const char alphabet[] = {'[', ']', '=', '\r', '\n', ' ', 'a', 'b', 'S', 'K', ';', '"', '\t'};
  const std::string sections[] = {"S", "a", "b", "SK"};
  const std::string keys[] = {"K", "a", "b", "[", "aK"};
  uint32_t seed = 12345;
  // A fixed-seed linear congruential generator in wrapping 32-bit arithmetic yields the same 3000
  // documents on every run, so a failure can be replayed.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int len = static_cast<int>(next() % 80);
    // Shifting out the low 8 bits avoids the generator's short-period low bits.
    for (int i = 0; i < len; ++i) text += alphabet[(next() >> 8) % sizeof alphabet];
    TIniDocument doc(text);
    ASSERT_EQ(doc.Text(), text);
    const std::string& ws = sections[(next() >> 8) % std::size(sections)];
    const std::string& wk = keys[(next() >> 8) % std::size(keys)];
    const std::string value = "v" + std::to_string(round);

    // Every section/key pair is read before the write, in the same nested order used afterwards,
    // so index i pairs each later lookup with its earlier result.
    std::vector<std::pair<bool, std::string>> before;
    for (const auto& s : sections)
      for (const auto& k : keys) {
        std::string v;
        const bool found = doc.ReadValue(s, k, v);
        before.emplace_back(found, v);
      }
    doc.WriteRaw(ws, wk, value);
    TIniDocument reread(doc.Text());
    std::string back;
    ASSERT_TRUE(reread.ReadValue(ws, wk, back)) << "text: " << text;
    EXPECT_EQ(back, value) << "text: " << text;
    size_t i = 0;
    for (const auto& s : sections)
      for (const auto& k : keys) {
        std::string v;
        const bool found = reread.ReadValue(s, k, v);
        // Only the written pair may change; every other pair, found or not, must keep its earlier
        // result.
        if (!(s == ws && k == wk)) {
          EXPECT_EQ(found, before[i].first) << s << "/" << k << " in: " << text;
          EXPECT_EQ(v, before[i].second) << s << "/" << k << " in: " << text;
        }
        ++i;
      }
  }
}

}  // namespace
