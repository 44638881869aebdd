// A byte-preserving INI document: reads as the Windows profile functions do and changes only the
// lines it must, keeping comments, unknown lines, order, spacing and line ends of the rest.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TIniDocument {
 public:
  TIniDocument() = default;
  explicit TIniDocument(std::string_view bytes) { Parse(bytes); }

  void Parse(std::string_view bytes);
  // The document's bytes; unchanged lines come back exactly as read.
  std::string Text() const;

  // The value of Key in the first section named Section (names compare without regard to ASCII
  // case), blanks around it trimmed. Unquoted strips one pair of surrounding quotes as the
  // Windows reader does; Raw keeps them. False when the section or key is missing.
  bool ReadRaw(std::string_view section, std::string_view key, std::string& value) const;
  bool ReadValue(std::string_view section, std::string_view key, std::string& value) const;
  // Whether a header names the section (without regard to ASCII case).
  bool HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

  // Makes sure a section exists, appending "[Section]" (after an empty line) when it does not.
  void EnsureSection(std::string_view section);
  // Sets Key's value text as given (no quoting here): replaces the text after "=" of the key's
  // first line, or adds "Key=Value" at the end of the section, or a new section at the end.
  void WriteRaw(std::string_view section, std::string_view key, std::string_view valueText);

  // The value text that reads back as Value: quoted when outer blanks or quotes would be lost.
  static std::string QuoteIfNeeded(std::string_view value);

 private:
  struct TLine {
    std::string Text;  // without the line end
    std::string Eol;   // "", "\n", "\r\n", "\r" or "\n\r" exactly as read
  };
  // A header line and the lines up to the next header; the first section holds the lines before
  // any header and has none. Keys index the first line of each key (lower-case name), so reads
  // and writes do not scan the file and a save of many keys stays linear.
  struct TSection {
    bool HasHeader = false;
    std::vector<TLine> Lines;
    std::unordered_map<std::string, size_t> Keys;
  };
  // The first section named Section, null if none.
  TSection* FindSection(std::string_view section);
  const TSection* FindSection(std::string_view section) const;
  void IndexSection(size_t index);
  std::string NewLineEnd() const;

  std::vector<TSection> Sections_;
  std::unordered_map<std::string, size_t> SectionIndex_;  // lower-case name -> first such section
};
