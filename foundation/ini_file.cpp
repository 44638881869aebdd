/*
 * Keeps an INI file as sections of lines, each line storing its text and its exact line end, so
 * Text rebuilds unchanged bytes by concatenation. Parse splits the bytes into a headerless leading
 * section and one section per header. IndexSection then fills the lower-cased section index and
 * each section's key index with first occurrences. Reads go through these indexes. Writes edit or
 * insert single lines and add only their own index entries, which stays consistent because edits
 * never remove lines or move an indexed one.
 */
#include "foundation/ini_file.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Names compare without regard to ASCII case: the indexes hold them lower-cased.
std::string LowerName(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

constexpr std::string_view Bom = "\xEF\xBB\xBF";

// A line "[name]" opens a section (the last "]" closes the name). A line beginning "[=" is the key
// "[" of a file list rather than a header, so such lists survive a round trip.
bool SectionName(std::string_view line, std::string_view& name) {
  line = Trim(line);
  // A line with "[" but no "]" is not a header. For "[a]b]" the name is "a]b", and "[]" gives an
  // empty name.
  if (line.empty() || line.front() != '[' || (line.size() > 1 && line[1] == '=')) return false;
  const size_t close = line.rfind(']');
  if (close == std::string_view::npos) return false;
  name = Trim(line.substr(1, close - 1));
  return true;
}

bool KeyAndValue(std::string_view line, std::string_view& key, std::string_view& value) {
  // Only the first "=" splits, so in "path=a=b" the value is "a=b". A line such as "=x" has an
  // empty key and is not a key line.
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return !key.empty();
}

}  // namespace

void TIniDocument::Parse(std::string_view bytes) {
  Sections.clear();
  SectionIndex.clear();
  // The leading section exists even for empty input and holds the lines before the first header.
  Sections.emplace_back();
  size_t pos = 0;
  bool first = true;
  while (pos < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", pos);
    TLine line;
    size_t eolLen = 0;
    if (end == std::string_view::npos) {
      line.Text = std::string(bytes.substr(pos));
      end = bytes.size();
    } else {
      line.Text = std::string(bytes.substr(pos, end - pos));
      // CR LF and LF CR are one line end; CR CR and LF LF are two.
      eolLen = 1;
      // For "a\r\nb" eolLen is 2. For "a\n\nb" it is 1, and the second "\n" ends an empty line. A
      // last line without an end keeps an empty Eol, and "a\n" yields one line with no empty line
      // after it.
      if (end + 1 < bytes.size() && (bytes[end + 1] == '\r' || bytes[end + 1] == '\n') && bytes[end + 1] != bytes[end])
        eolLen = 2;
      line.Eol = std::string(bytes.substr(end, eolLen));
    }
    std::string_view text = line.Text;
    // The BOM is skipped only to recognize a header on the first line. The stored text keeps it,
    // so Text returns it.
    if (first && text.substr(0, 3) == Bom) text.remove_prefix(3);
    std::string_view name;
    if (SectionName(text, name)) {
      Sections.emplace_back();
      Sections.back().HasHeader = true;
    }
    Sections.back().Lines.push_back(std::move(line));
    first = false;
    pos = end + eolLen;
  }
  for (size_t i = 0; i < Sections.size(); ++i) IndexSection(i);
}

void TIniDocument::IndexSection(size_t index) {
  TSection& sec = Sections[index];
  sec.Keys.clear();
  if (!sec.HasHeader) return;
  std::string_view header = sec.Lines[0].Text;
  // The header still carries the BOM only when it was the file's first line, that is section 1
  // with an empty leading section.
  if (index == 1 && Sections[0].Lines.empty() && header.substr(0, 3) == Bom) header.remove_prefix(3);
  std::string_view name;
  SectionName(header, name);
  // emplace keeps an existing entry, so a repeated section name or key resolves to its first
  // occurrence.
  SectionIndex.emplace(LowerName(Trim(name)), index);
  for (size_t i = 1; i < sec.Lines.size(); ++i) {
    std::string_view k, v;
    if (KeyAndValue(sec.Lines[i].Text, k, v)) sec.Keys.emplace(LowerName(k), i);
  }
}

std::string TIniDocument::Text() const {
  size_t size = 0;
  for (const auto& sec : Sections)
    for (const auto& l : sec.Lines) size += l.Text.size() + l.Eol.size();
  std::string out;
  out.reserve(size);
  for (const auto& sec : Sections)
    for (const auto& l : sec.Lines) {
      out += l.Text;
      out += l.Eol;
    }
  return out;
}

const TIniDocument::TSection* TIniDocument::FindSection(std::string_view section) const {
  auto it = SectionIndex.find(LowerName(Trim(section)));
  return it == SectionIndex.end() ? nullptr : &Sections[it->second];
}

TIniDocument::TSection* TIniDocument::FindSection(std::string_view section) {
  return const_cast<TSection*>(static_cast<const TIniDocument*>(this)->FindSection(section));
}

bool TIniDocument::ReadRaw(std::string_view section, std::string_view key, std::string& value) const {
  value.clear();
  const TSection* sec = FindSection(section);
  if (!sec) return false;
  auto it = sec->Keys.find(LowerName(Trim(key)));
  if (it == sec->Keys.end()) return false;
  std::string_view k, v;
  KeyAndValue(sec->Lines[it->second].Text, k, v);
  // Text after a NUL byte cannot reach a file name or a control safely.
  const size_t nul = v.find('\0');
  if (nul != std::string_view::npos) v = Trim(v.substr(0, nul));
  value = std::string(v);
  return true;
}

bool TIniDocument::ReadValue(std::string_view section, std::string_view key, std::string& value) const {
  if (!ReadRaw(section, key, value)) return false;
  // Only a matching pair is stripped. "'a'" gives a, while "'a\"" stays as read.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return true;
}

std::string TIniDocument::QuoteIfNeeded(std::string_view value) {
  const bool outerBlank = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
  const bool outerQuotes =
      value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  // For " a" the text is "\" a\"". ReadRaw finds no outer blank to trim, and ReadValue strips the
  // quotes back to " a". Likewise "'x'" is wrapped so that its own quotes survive the strip.
  if (outerBlank || outerQuotes) return "\"" + std::string(value) + "\"";
  return std::string(value);
}

std::string TIniDocument::NewLineEnd() const {
  for (const auto& sec : Sections)
    for (const auto& l : sec.Lines)
      if (!l.Eol.empty()) return l.Eol;
  // New lines copy the document's first line end, and a document with none gets "\n".
  return "\n";
}

void TIniDocument::EnsureSection(std::string_view section) {
  if (FindSection(section)) return;
  const std::string eol = NewLineEnd();
  TSection* last = nullptr;
  for (size_t i = Sections.size(); i-- > 0;)
    if (!Sections[i].Lines.empty()) {
      last = &Sections[i];
      break;
    }
  if (last) {
    // The last line gets an end before anything follows it. A blank separator is added unless the
    // file already ends with a blank line.
    if (last->Lines.back().Eol.empty()) last->Lines.back().Eol = eol;
    if (!Trim(last->Lines.back().Text).empty()) last->Lines.push_back({std::string(), eol});
  }
  TSection sec;
  sec.HasHeader = true;
  // The header spells the name as given, while the index holds its trimmed, lower-cased form.
  sec.Lines.push_back({"[" + std::string(section) + "]", eol});
  Sections.push_back(std::move(sec));
  SectionIndex.emplace(LowerName(Trim(section)), Sections.size() - 1);
}

void TIniDocument::WriteRaw(std::string_view section, std::string_view key, std::string_view valueText) {
  EnsureSection(section);
  TSection& sec = *FindSection(section);
  const std::string lowerKey = LowerName(Trim(key));
  auto it = sec.Keys.find(lowerKey);
  if (it != sec.Keys.end()) {
    std::string& text = sec.Lines[it->second].Text;
    // Everything up to and including the first "=" is kept, so the key's spelling and spacing
    // survive and only the value text changes.
    text = text.substr(0, text.find('=') + 1) + std::string(valueText);
    return;
  }
  // After the section's last non-empty line, so blank separators stay before the next header.
  // Only blank lines follow that point, so no indexed key moves.
  size_t insertAt = sec.Lines.size();
  while (insertAt > 1 && Trim(sec.Lines[insertAt - 1].Text).empty()) --insertAt;
  const std::string eol = NewLineEnd();
  // insertAt stays at least 1, so the new line never goes before the header at position 0. The
  // line before it gets an end so the new line starts on its own.
  if (sec.Lines[insertAt - 1].Eol.empty()) sec.Lines[insertAt - 1].Eol = eol;
  sec.Lines.insert(sec.Lines.begin() + static_cast<long>(insertAt),
                   TLine{std::string(key) + "=" + std::string(valueText), eol});
  // A blank key still writes "=value" but is not indexed, matching how Parse reads such a line
  // back.
  if (!Trim(key).empty()) sec.Keys.emplace(lowerKey, insertAt);
}
