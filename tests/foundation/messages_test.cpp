/*
 * Checks the message table and the formatter behind the program's texts. The table tests build raw
 * tables in memory, as records of a two-byte id followed by zero-terminated text, and check
 * lookup, damage and a global manager that can take the place of the program's own table. One test
 * holds the embedded table to its source text file. The formatter tests cover the placeholders the
 * messages use, formats that leave the text unchanged, and random formats. The last test scans the
 * source tree for calls with a literal message number and checks each number against that same
 * text file.
 */
#include "foundation/messages.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "foundation/services.h"
#include "tests/support/test_env.h"

namespace {

// Each record is written as the id's low byte then its high byte, the text, and a zero byte; 420
// starts with 0xA4, 0x01. Records stay in the order given.
std::vector<uint8_t> MsgTable(std::initializer_list<std::pair<int, std::string>> records) {
  std::vector<uint8_t> b;
  for (const auto& [id, text] : records) {
    b.push_back(static_cast<uint8_t>(id & 0xFF));
    b.push_back(static_cast<uint8_t>(id >> 8));
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
  }
  return b;
}

// The view points into the vector without copying it, so the vector must outlive every use of the
// view.
TResourceData View(const std::vector<uint8_t>& b) { return {b.data(), static_cast<uint32_t>(b.size())}; }

// ---- The table ----

TEST(MessageTable, RecordsStoredOutOfOrderAreFoundAndAbsentIdsAreEmpty) {
  // Lookup does not depend on the stored order. IndexOfId gives 0 for id 0 and 4 for 65535, their
  // places in ascending id order, and the record with empty text still counts, making five.
  const auto bytes = MsgTable({{900, "nine hundred"}, {100, "one hundred"}, {65535, "last"}, {0, ""}, {420, "Normal.rtf"}});
  const TResourceData tables[] = {View(bytes)};
  const TAnsiStrResManager m(tables);
  EXPECT_EQ(m.Count(), 5);
  EXPECT_EQ(m.GetString(100), "one hundred");
  EXPECT_EQ(m.GetString(420), "Normal.rtf");
  EXPECT_EQ(m.GetString(900), "nine hundred");
  EXPECT_EQ(m.GetString(65535), "last");
  EXPECT_EQ(m.IndexOfId(0), 0);
  EXPECT_EQ(m.IndexOfId(65535), 4);
  // An id between records, or a negative one, finds nothing and reads as an empty string.
  EXPECT_EQ(m.IndexOfId(101), -1);
  EXPECT_EQ(m.GetString(101), "");
  EXPECT_EQ(m.GetString(-1), "");
}

TEST(MessageTable, DamagedOrMissingTablesGiveWhatTheyHold) {
  auto bytes = MsgTable({{10, "whole"}, {20, "cut"}});
  bytes.pop_back();  // the last record loses its terminator
  // A null table and an empty one add no records. The cut record is dropped, leaving one.
  const TResourceData tables[] = {View(bytes), TResourceData{}, View(std::vector<uint8_t>{})};
  const TAnsiStrResManager m(tables);
  EXPECT_EQ(m.Count(), 1);
  EXPECT_EQ(m.GetString(10), "whole");
  EXPECT_EQ(m.GetString(20), "");

  // A table that is named but not found gives an empty manager rather than a failure.
  const TAnsiStrResManager missing({"NoSuchTable"});
  EXPECT_EQ(missing.Count(), 0);
  EXPECT_EQ(missing.GetString(200), "");
}

TEST(MessageTable, ProgramTableHoldsItsMessages) {
  // These are read from the program's own table. 2500 is a format with two text placeholders. An
  // absent id gives empty text, which formats to empty text too.
  EXPECT_EQ(LoadMsg(200), "Out Of Memory");
  EXPECT_EQ(LoadMsg(2500), "%s (%s)");
  EXPECT_EQ(LoadMsg(1), "");
  EXPECT_EQ(FormatMsg(1, {"x"}), "");
  EXPECT_EQ(FormatMsg(2500, {"Open", "Ctrl+O"}), "Open (Ctrl+O)");
}

// Each line that is not blank and does not start with # holds an id, a tab and UTF-8 text. The
// text is converted to Windows-1252 before comparing, and the count check catches records in the
// embedded StrMsg table that the file lacks.
TEST(MessageTable, EmbeddedTableHoldsEveryLineOfItsSourceInWindows1252) {
  std::ifstream in(qmtest::SourceDir() + "/resources/messages.txt");
  ASSERT_TRUE(in);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const int id = std::stoi(line.substr(0, tab));
    EXPECT_EQ(LoadMsg(id), codepage::FromUtf8(line.substr(tab + 1), codepage::CP_WINDOWS_1252)) << id;
    ++count;
  }
  EXPECT_EQ(TAnsiStrResManager({"StrMsg"}).Count(), count);
}

// While the override is in place it replaces the program table entirely, so 200 is absent.
// FormatMsgLines turns || into CR LF and fills %d. Once the override goes out of scope, the
// program's table answers again.
TEST(MessageTable, GlobalManagerIsUsedWhenSet) {
  const auto bytes = MsgTable({{7, "first||second %d"}});
  const TResourceData tables[] = {View(bytes)};
  TAnsiStrResManager m(tables);
  {
    TScopedOverride installed(AnsiStrResManager, &m);
    EXPECT_EQ(LoadMsg(7), "first||second %d");
    EXPECT_EQ(FormatMsgLines(7, {3}), "first\r\nsecond 3");
    EXPECT_EQ(LoadMsg(200), "");
  }
  EXPECT_EQ(LoadMsg(200), "Out Of Memory");
}

// ---- The formatter ----

struct FormatCase {
  const char* format;
  std::vector<TFormatArg> args;
  const char* expected;
};

// A precision on %d counts digits without the sign, so -7 with .3 gives -007. %* takes width and
// precision from the arguments in order, so 4,1 gives three blanks and 1. %u and %x read a
// negative int as 32 bits and a long long as 64. After %1:s %0:s, a plain %s takes the argument
// after the last one used, giving "b a b".
TEST(FormatString, PlaceholdersAsTheMessageTextsUseThem) {
  int local = 0;
  const void* p = &local;
  (void)p;
  // A value that rounds to zero loses its minus sign, as -0.0004 and -0.04 do. %g switches to
  // exponent form for 1E20 and 1E-5, and when its precision is shorter than the digits. %m
  // brackets a negative amount. Upper-case D and S act as d and s, and unused arguments are
  // ignored.
  const FormatCase cases[] = {
      {"Cannot open file \"%s\"", {"a.rtf"}, "Cannot open file \"a.rtf\""},
      {"%s - <%s>", {"Quillmar 1.0", "Work"}, "Quillmar 1.0 - <Work>"},
      {"Scaling: %d%% on width", {150}, "Scaling: 150% on width"},
      {"%5d|%-5d|%.3d|%.3d", {42, 42, 7, -7}, "   42|42   |007|-007"},
      {"%*d|%-*d|%.*d", {4, 1, 3, 2, 2, 5}, "   1|2  |05"},
      {"%u %u %d", {-1, 7u, 4294967295u}, "4294967295 7 4294967295"},
      {"%x %.4x %x", {255, 10, -1}, "FF 000A FFFFFFFF"},
      {"%x", {-1LL}, "FFFFFFFFFFFFFFFF"},
      {"%d", {-9223372036854775807LL - 1}, "-9223372036854775808"},
      {"%.2s|%6s|%-6s|", {"abcdef", "ab", "ab"}, "ab|    ab|ab    |"},
      {"%1:s %0:s %s", {"a", "b"}, "b a b"},
      {"%0:s%0:s", {"x"}, "xx"},
      {"%f %.0f %.3f %f", {1.5, 2.5, -0.0004, -1.25}, "1.50 3 0.000 -1.25"},  // ties round away from zero
      {"%.1f", {-0.04}, "0.0"},
      {"%n|%.0n|%.1n", {1234567.891, 999.0, -12345.67}, "1,234,567.89|999|-12,345.7"},
      {"%e", {1234.5}, "1.23450000000000E+003"},
      {"%.3e", {-0.000123}, "-1.23E-004"},
      {"%g|%g|%g|%g|%g", {0.0, 1.5, 1e20, 0.0001, 0.00001}, "0|1.5|1E20|0.0001|1E-5"},
      {"%g|%.3g", {123456.0, 123456.0}, "123456|1.23E5"},
      {"%m|%m", {1234.5, -2.0}, "$1,234.50|($2.00)"},
      {"%f|%e", {1.0 / 0.0, -1.0 / 0.0}, "INF|-INF"},
      {"%D %S", {5, "up"}, "5 up"},
      {"100%%", {}, "100%"},
      {"no placeholders", {1, 2}, "no placeholders"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatString(c.format, std::span<const TFormatArg>(c.args)), c.expected);
  }
}

// A placeholder that cannot be filled leaves the whole format unformatted, not just that
// placeholder: "%s and %s" with one argument keeps both %s. The causes are too few arguments, a
// mismatched type, an unknown letter, a trailing %, or an index past the end.
TEST(FormatString, BadFormatLeavesTheTextAsItIs) {
  const FormatCase cases[] = {
      {"%s and %s", {"one"}, "%s and %s"},       // too few arguments
      {"%d", {"text"}, "%d"},                     // wrong type
      {"%s", {3}, "%s"},
      {"%f", {3}, "%f"},
      {"%d", {2.5}, "%d"},
      {"%p", {3}, "%p"},
      {"%k", {3}, "%k"},                          // unknown type
      {"trailing %", {}, "trailing %"},
      {"%5", {1}, "%5"},
      {"%2:s", {"a", "b"}, "%2:s"},               // index past the arguments
      {"%*d", {"w", 1}, "%*d"},                   // width from a non-integer
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatString(c.format, std::span<const TFormatArg>(c.args)), c.expected);
  }
}

TEST(FormatString, PointerAndHugeWidths) {
  const void* p = reinterpret_cast<const void*>(uintptr_t{0xAB});
  // %p writes the address in upper-case hex padded to two digits per byte, so 0xAB gives fourteen
  // zeros and AB on a 64-bit build.
  EXPECT_EQ(FormatString("%p", {p}), std::string(2 * sizeof(void*) - 2, '0') + "AB");
  // A width taken from the arguments is capped, never an allocation without end.
  EXPECT_LE(FormatString("%*d", {2000000000, 1}).size(), size_t{1} << 17);
}

TEST(FormatString, RandomFormatTextsNeverReadPastTheirEnd) {
  // Formats are read from the message table; a damaged one must give a text, never a fault.
  const char alphabet[] = "%%%*-.:0123456789sdxufegnmpSD ab";
  // A fixed seed and a linear congruential step make the 20000 formats the same in every run, so a
  // failure reproduces. % appears three times in the alphabet, which makes it the likeliest
  // character.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  const TFormatArg args[] = {3, "text", 2.5, -7LL, 1};
  for (int round = 0; round < 20000; ++round) {
    std::string f(next() % 12, ' ');
    // sizeof alphabet - 1 leaves out the terminating zero so it is never picked. The step's higher
    // bits choose the character.
    for (char& c : f) c = alphabet[(next() >> 8) % (sizeof alphabet - 1)];
    const std::string out = FormatString(f, args);
    // Each format is at most 11 characters, and the output may exceed that only by 1 << 18. ASSERT
    // stops at the first bad format and prints it.
    ASSERT_LE(out.size(), f.size() + (size_t{1} << 18)) << f;
  }
}

// ---- Every message number the code uses is in the table ----

std::set<int> TableNumbers() {
  // An unreadable file gives an empty set. The test below catches this by asserting that 200 is
  // present before looking for missing numbers.
  std::set<int> ids;
  std::ifstream in(qmtest::SourceDir() + "/resources/messages.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    ids.insert(std::stoi(line.substr(0, line.find('\t'))));
  }
  return ids;
}

TEST(MessageTable, EveryMessageNumberUsedInTheCodeIsInTheTable) {
  const std::set<int> ids = TableNumbers();
  ASSERT_TRUE(ids.count(200));
  // Calls that take a message number first: LoadMsg(320), FormatMsg(210, ...), ShowWarning(2060),
  // MessageBoxMsg(7460, ...) and their kin: a name that starts with Show or ends with Msg (or is
  // FormatMsgLines), a literal number, then a comma or the closing parenthesis. Scanned by hand:
  // a regular expression over the whole tree is most of this program's run time.
  auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  // Characters are cast to unsigned char because the ctype functions accept only unsigned char
  // values or EOF.
  auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  std::vector<std::string> missing;
  // Source folders that do not exist are skipped.
  for (const char* dir : {"platform", "foundation", "document", "formats", "editor", "shell"}) {
    const std::filesystem::path root = std::filesystem::path(qmtest::SourceDir()) / dir;
    if (!std::filesystem::exists(root)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(entry.path());
      std::ostringstream text;
      text << in.rdbuf();
      const std::string s = text.str();
      // For each opening parenthesis, the name before it is found by stepping back over blanks and
      // then over word characters, so ShowWarning (2060) is caught as well.
      for (size_t open = s.find('('); open != std::string::npos; open = s.find('(', open + 1)) {
        size_t end = open;
        while (end > 0 && isSpace(s[end - 1])) --end;
        size_t start = end;
        while (start > 0 && isWord(s[start - 1])) --start;
        const std::string_view name(s.data() + start, end - start);
        // A literal must follow, after any blanks, and be followed by a comma or the closing
        // parenthesis. LoadMsg(id) has no digits and LoadMsg(100 + n) ends in +, so both are
        // skipped.
        if (!(name.starts_with("Show") || name.ends_with("Msg") || name == "FormatMsgLines")) continue;
        size_t at = open + 1;
        while (at < s.size() && isSpace(s[at])) ++at;
        const size_t digits = at;
        while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) ++at;
        if (at == digits) continue;
        const std::string number = s.substr(digits, at - digits);
        while (at < s.size() && isSpace(s[at])) ++at;
        if (at == s.size() || (s[at] != ',' && s[at] != ')')) continue;
        const int id = std::stoi(number);
        if (id < 100) continue;  // small literals are counts and flags, not message numbers
        // Each miss is reported as file: name(number.
        if (!ids.count(id)) missing.push_back(entry.path().filename().string() + ": " + std::string(name) + "(" + number);
      }
    }
  }
  // The lambda joins the misses, one per line, into the failure message.
  EXPECT_TRUE(missing.empty()) << [&] {
    std::string all;
    for (const auto& m : missing) all += m + "\n";
    return all;
  }();
}

}  // namespace
