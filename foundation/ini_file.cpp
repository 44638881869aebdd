#include "foundation/ini_file.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// A line "[name]" opens a section (the last "]" closes the name). A line beginning "[=" is the key
// "[" of a file list rather than a header, so such lists survive a round trip.
bool SectionName(std::string_view line, std::string_view& name) {
  line = Trim(line);
  if (line.empty() || line.front() != '[' || (line.size() > 1 && line[1] == '=')) return false;
  const size_t close = line.rfind(']');
  if (close == std::string_view::npos) return false;
  name = Trim(line.substr(1, close - 1));
  return true;
}

bool KeyAndValue(std::string_view line, std::string_view& key, std::string_view& value) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return !key.empty();
}

}  // namespace

void TIniDocument::Parse(std::string_view bytes) {
  Lines.clear();
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", pos);
    TLine line;
    if (end == std::string_view::npos) {
      line.Text = std::string(bytes.substr(pos));
      Lines.push_back(std::move(line));
      break;
    }
    line.Text = std::string(bytes.substr(pos, end - pos));
    // CR LF and LF CR are one line end; CR CR and LF LF are two.
    size_t eolLen = 1;
    if (end + 1 < bytes.size() && (bytes[end + 1] == '\r' || bytes[end + 1] == '\n') && bytes[end + 1] != bytes[end])
      eolLen = 2;
    line.Eol = std::string(bytes.substr(end, eolLen));
    Lines.push_back(std::move(line));
    pos = end + eolLen;
  }
}

std::string TIniDocument::Text() const {
  std::string out;
  for (const auto& l : Lines) {
    out += l.Text;
    out += l.Eol;
  }
  return out;
}

long TIniDocument::FindSection(std::string_view section) const {
  const std::string_view wanted = Trim(section);
  for (size_t i = 0; i < Lines.size(); ++i) {
    std::string_view text = Lines[i].Text;
    if (i == 0 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::string_view name;
    if (SectionName(text, name) && SameNoCase(name, wanted)) return static_cast<long>(i);
  }
  return -1;
}

size_t TIniDocument::SectionEnd(long header) const {
  size_t i = static_cast<size_t>(header) + 1;
  std::string_view name;
  while (i < Lines.size() && !SectionName(Lines[i].Text, name)) ++i;
  return i;
}

long TIniDocument::FindKey(long header, std::string_view key) const {
  const size_t end = SectionEnd(header);
  const std::string_view wanted = Trim(key);
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
    std::string_view k, v;
    if (KeyAndValue(Lines[i].Text, k, v) && SameNoCase(k, wanted)) return static_cast<long>(i);
  }
  return -1;
}

bool TIniDocument::ReadRaw(std::string_view section, std::string_view key, std::string& value) const {
  value.clear();
  const long header = FindSection(section);
  if (header < 0) return false;
  const long at = FindKey(header, key);
  if (at < 0) return false;
  std::string_view k, v;
  KeyAndValue(Lines[static_cast<size_t>(at)].Text, k, v);
  // Text after a NUL byte cannot reach a file name or a control safely.
  const size_t nul = v.find('\0');
  if (nul != std::string_view::npos) v = Trim(v.substr(0, nul));
  value = std::string(v);
  return true;
}

bool TIniDocument::ReadValue(std::string_view section, std::string_view key, std::string& value) const {
  if (!ReadRaw(section, key, value)) return false;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return true;
}

std::string TIniDocument::QuoteIfNeeded(std::string_view value) {
  const bool outerBlank = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
  const bool outerQuotes =
      value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  if (outerBlank || outerQuotes) return "\"" + std::string(value) + "\"";
  return std::string(value);
}

std::string TIniDocument::NewLineEnd() const {
  for (const auto& l : Lines)
    if (!l.Eol.empty()) return l.Eol;
  return "\n";
}

void TIniDocument::EnsureSection(std::string_view section) {
  if (FindSection(section) >= 0) return;
  const std::string eol = NewLineEnd();
  if (!Lines.empty()) {
    if (Lines.back().Eol.empty()) Lines.back().Eol = eol;
    if (!Trim(Lines.back().Text).empty()) Lines.push_back({std::string(), eol});
  }
  Lines.push_back({"[" + std::string(section) + "]", eol});
}

void TIniDocument::WriteRaw(std::string_view section, std::string_view key, std::string_view valueText) {
  EnsureSection(section);
  const long header = FindSection(section);
  const long at = FindKey(header, key);
  if (at >= 0) {
    std::string& text = Lines[static_cast<size_t>(at)].Text;
    text = text.substr(0, text.find('=') + 1) + std::string(valueText);
    return;
  }
  // After the section's last non-empty line, so blank separators stay before the next header.
  size_t insertAt = SectionEnd(header);
  while (insertAt > static_cast<size_t>(header) + 1 && Trim(Lines[insertAt - 1].Text).empty()) --insertAt;
  const std::string eol = NewLineEnd();
  if (Lines[insertAt - 1].Eol.empty()) Lines[insertAt - 1].Eol = eol;
  Lines.insert(Lines.begin() + static_cast<long>(insertAt), TLine{std::string(key) + "=" + std::string(valueText), eol});
}
