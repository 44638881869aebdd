/*
 * Keeps the program's text codings and the document formats built from them, and converts and
 * detects text between codings. Coding 0 is the ANSI page with identity tables; further codings
 * come from an INI-style table file, whose tables translate each byte to and from the ANSI page
 * and may be remapped when written for another ANSI page. Every loading path rebuilds the five
 * built-in formats and the coding list, adds one format per extra coding, then calls Finish, which
 * adds an OEM coding when the file gave none and rebuilds the dialog filter strings. Format
 * numbers past the five built-ins match coding numbers from 1 up, which FilterIndexToFormat,
 * ApplyDefaultExtension and GetTemplateName rely on.
 */
#include "formats/codings.h"

#include <algorithm>
#include <cerrno>

#include "platform/codepage.h"
#include "platform/files.h"
#include "foundation/file_utils.h"
#include "foundation/ini_file.h"
#include "foundation/messages.h"

// The shared manager; it starts null, and nothing here sets it.
TCodingManager* CodingManager = nullptr;

namespace {

// The format descriptions, filters and coding names are messages 2820-2824, 2900-2904, 2860,
// 2840, 2920 and 7400.
std::string BuiltInDescription(int i) { return LoadMsg(msgRichTextFormat + i); }
// Filter i belongs to built-in format i; BuildDialogFilters joins them in that order.
std::string BuiltInFilter(int i) { return LoadMsg(msgRichTextFormatRtf + i); }
// Index i is built-in format i, as CreateBuiltInFormats numbers them.
const char* const BuiltInNames[5] = {"RTF", "MS Word", "Windows Write", "Encrypted", "ANSI text"};
const char* const BuiltInExtensions[5] = {"rtf", "doc", "wri", "cod", "txt"};

// Both LoadCodings and LoadCodingsFromText fall back to the built-in codings past this size.
constexpr size_t MaxTableFileSize = 1 << 20;

// Only ASCII letters are lowered; bytes of 128 and up pass through unchanged.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

// Reads the table file through the byte-preserving INI document: the values are raw bytes in
// the code page the file was written for, so nothing may be decoded.
class TTableFileReader {
 public:
  // The document keeps the raw bytes of the file, which the tables need unchanged.
  explicit TTableFileReader(std::string_view text) : Ini_(text) {}

  // A missing key gives the default, but a key present with an empty value gives the empty string.
  std::string ReadString(std::string_view section, std::string_view key, const std::string& def) const {
    std::string v;
    return Ini_.ReadValue(section, key, v) ? v : def;
  }

  // Decimal (optionally signed); a missing or malformed value gives the default, the result is
  // clamped to Min..Max.
  int ReadInteger(std::string_view section, std::string_view key, int def, int min, int max) const {
    // "-007" gives −7; "", "+" and "12a" give the default.
    std::string v = ReadString(section, key, "");
    size_t i = 0;
    bool neg = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) neg = v[i++] == '-';
    if (i >= v.size()) return def;
    long long n = 0;
    for (; i < v.size(); ++i) {
      if (v[i] < '0' || v[i] > '9') return def;
      // Digits beyond 2^40 no longer grow n, so a long number cannot overflow and is clamped to
      // Max instead.
      if (n < (1LL << 40)) n = n * 10 + (v[i] - '0');
    }
    if (neg) n = -n;
    return static_cast<int>(std::clamp<long long>(n, min, max));
  }

 private:
  // Each lookup walks the document's lines, which is why the file size is capped.
  TIniDocument Ini_;
};

// The byte of page To holding the character of byte B of page From; -1 when To lacks it.
int MapByte(uint8_t b, int from, int to) {
  // Bytes below 128 are taken as the same character on every page and are not looked up.
  if (from == to || b < 128) return b;
  char32_t u = codepage::ByteToUnicode(b, from);
  bool lossless = false;
  // Only a character that converts without loss to a single byte counts; anything else gives −1.
  std::string r = codepage::FromUnicode(std::u32string_view(&u, 1), to, '?', &lossless);
  return lossless && r.size() == 1 ? static_cast<uint8_t>(r[0]) : -1;
}

// A table file section may say for which ANSI page its tables were written; on a machine with
// another ANSI page the tables are carried over through Unicode, characters that page lacks
// becoming '?'.
void RemapCodingAnsi(TCoding& c, int fileAnsi, int ansi) {
  // Nothing is remapped when either page cannot be converted; the tables are then used as written.
  if (fileAnsi == ansi || !codepage::IsSupported(fileAnsi) || !codepage::IsSupported(ansi)) return;
  std::array<int, 256> toRun{}, toFile{};
  for (int b = 0; b < 256; ++b) {
    toRun[b] = MapByte(static_cast<uint8_t>(b), fileAnsi, ansi);
    toFile[b] = MapByte(static_cast<uint8_t>(b), ansi, fileAnsi);
  }
  std::array<uint8_t, 256> toAnsi{}, fromAnsi{};
  for (int b = 0; b < 256; ++b) {
    // ToAnsi's output bytes are in the file's page and are moved to the running page.
    int a = toRun[c.ToAnsi[b]];
    toAnsi[b] = a < 0 ? '?' : static_cast<uint8_t>(a);
    // FromAnsi is indexed by a running-page byte, so that byte is first taken back to the file's
    // page, then looked up in the file's table.
    int f = toFile[b];
    fromAnsi[b] = f < 0 ? '?' : c.FromAnsi[f];
  }
  c.ToAnsi = toAnsi;
  c.FromAnsi = fromAnsi;
}

// Weights written for the bytes of one ANSI page, carried over to another.
void RemapAnsiWeights(std::array<uint8_t, 256>& w, int fileAnsi, int ansi) {
  // Same conditions as RemapCodingAnsi, so weights and tables are carried over together or not at
  // all.
  if (fileAnsi == ansi || !codepage::IsSupported(fileAnsi) || !codepage::IsSupported(ansi)) return;
  std::array<uint8_t, 256> r{};
  for (int b = 0; b < 256; ++b) {
    int a = MapByte(static_cast<uint8_t>(b), fileAnsi, ansi);
    // Two file bytes landing on one running byte keep the larger weight; bytes with no equivalent
    // lose theirs.
    if (a >= 0) r[a] = std::max(r[a], w[b]);
  }
  w = r;
}

}  // namespace

// The per-user file comes before the program's folder; LoadCodings takes the first it can read.
std::vector<std::string> CodingsFileCandidates(const std::string& programDataFolder) {
  std::vector<std::string> files;
  std::string user = sysfiles::DataHomeFolder();
  if (!user.empty()) files.push_back(user + "Quillmar/Codings.qcc");
  if (!programDataFolder.empty()) files.push_back(programDataFolder + "Codings.qcc");
  return files;
}

// The two read-only built-in formats are left out of the save filter and its index numbering.
bool IsSaveableFormat(int format) { return format != dfWord && format != dfWrite; }

// Identity tables and zero weights mean a coding with no tables changes nothing and never scores
// in DetectCoding.
TCoding::TCoding() {
  for (int i = 0; i < 256; ++i) ToAnsi[i] = FromAnsi[i] = ToPage[i] = FromPage[i] = static_cast<uint8_t>(i);
  Weights.fill(0);
}

// Translates in place through a 256-entry table, so every byte value has an entry.
void TranslateBuffer(uint8_t* buf, const std::array<uint8_t, 256>& table, int64_t count) {
  for (int64_t i = 0; i < count; ++i) buf[i] = table[buf[i]];
}

// The string fills the top of the table: n characters set entries 256 − n to 255, so 128
// characters set 128 to 255. At most 223 are used, so entries below 33 stay as they are, and
// control bytes in the string leave their entry unchanged.
void ApplyTableString(std::array<uint8_t, 256>& table, std::string_view s) {
  if (s.size() > 223) s = s.substr(0, 223);
  int first = 256 - static_cast<int>(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(s[i]);
    if (c >= 32) table[first + i] = c;
  }
}

// Earlier characters weigh more: "eta" gives e 3, t 2, a 1; a repeated character keeps its first
// weight, and absent bytes keep theirs.
void ApplyProbabilitySequence(std::array<uint8_t, 256>& weights, std::string_view s) {
  std::array<bool, 256> seen{};
  size_t len = s.size();
  for (size_t k = 0; k < len; ++k) {
    uint8_t c = static_cast<uint8_t>(s[k]);
    if (seen[c]) continue;
    seen[c] = true;
    // A sequence longer than 255 would wrap the byte and invert the ranking.
    weights[c] = static_cast<uint8_t>(std::min<size_t>(len - k, 255));
  }
}

// Starts with the built-in codings so the manager is usable before any file is loaded.
TCodingManager::TCodingManager(int ansiCodePage, int oemCodePage)
    : AnsiCodePage_(ansiCodePage), OemCodePage_(oemCodePage) {
  LoadBuiltInOnly();
}

// Built-in formats are numbered 0 to 4, before any coding's format.
void TCodingManager::CreateBuiltInFormats() {
  Formats_.clear();
  for (int i = 0; i < 5; ++i) Formats_.push_back({i, BuiltInDescription(i), BuiltInNames[i], BuiltInExtensions[i]});
}

// The new format's number is its position in Formats_, and coding i ≥ 1 becomes format 4 + i,
// since coding 0 has no format of its own.
void TCodingManager::AddCoding(std::unique_ptr<TCoding> coding, const std::string& defaultExtension) {
  Formats_.push_back({FormatCount(), coding->Name, coding->Name, defaultExtension});
  Codings_.push_back(std::move(coding));
}

// Bytes below 32 keep identity tables; a mapping that fails or lands below 32 becomes '?', so no
// control byte comes out of a printable one.
void TCodingManager::AddOemCoding() {
  auto c = std::make_unique<TCoding>();
  c->Name = LoadMsg(msgDosText);
  c->FilterName = LoadMsg(msgDosTextFilesTxt);
  c->OpenSaveFilter = "*.txt";
  c->CodePage = OemCodePage_;
  // SystemPage makes ConvertChar go through the ANSI page for this coding instead of pairing it
  // with another coding by code page.
  c->SystemPage = codepage::IsSupported(OemCodePage_);
  for (int b = 32; b < 256; ++b) {
    int a = MapByte(static_cast<uint8_t>(b), OemCodePage_, AnsiCodePage_);
    c->ToAnsi[b] = a < 32 ? '?' : static_cast<uint8_t>(a);
    int o = MapByte(static_cast<uint8_t>(b), AnsiCodePage_, OemCodePage_);
    c->FromAnsi[b] = o < 32 ? '?' : static_cast<uint8_t>(o);
  }
  AddCoding(std::move(c), "txt");
}

// CodingFileLoaded_ is false here only; LoadCodingsFromText sets it true.
void TCodingManager::LoadBuiltInOnly() {
  CreateBuiltInFormats();
  Codings_.clear();
  auto ansi = std::make_unique<TCoding>();
  ansi->Name = LoadMsg(msgWindowsAnsiCharset);
  ansi->CodePage = AnsiCodePage_;
  Codings_.push_back(std::move(ansi));
  CodingFileLoaded_ = false;
  Finish();
}

// Rebuilds everything from one table file; a file past the cap gives the built-in codings only.
void TCodingManager::LoadCodingsFromText(std::string_view fileBytes) {
  // The real table is a few kilobytes; a huge file is damaged, and each lookup walks its lines.
  if (fileBytes.size() > MaxTableFileSize) {
    LoadBuiltInOnly();
    return;
  }
  CreateBuiltInFormats();
  Codings_.clear();
  auto ansi = std::make_unique<TCoding>();
  ansi->Name = LoadMsg(msgWindowsAnsiCharset);
  ansi->CodePage = AnsiCodePage_;
  Codings_.push_back(std::move(ansi));
  CodingFileLoaded_ = true;

  TTableFileReader ini(fileBytes);
  // A file without a page of its own is taken as written for the running ANSI page, so no remap
  // happens.
  int fileAnsi = ini.ReadInteger("Header", "AnsiCodePage", AnsiCodePage_, 0, 65535);
  // The ANSI coding gets only weights from the file; its tables stay identity.
  ApplyProbabilitySequence(Codings_[0]->Weights, ini.ReadString("Header", "ANSI_ProbabilitySequence", ""));
  RemapAnsiWeights(Codings_[0]->Weights, fileAnsi, AnsiCodePage_);
  // Coding sections are numbered from 1 to the clamped count; missing ones are skipped.
  int count = ini.ReadInteger("Header", "CodingCount", 0, 0, MaxCodingCount);
  for (int n = 1; n <= count; ++n) {
    std::string section = "Coding" + std::to_string(n);
    std::string name = ini.ReadString(section, "CodingName", "");
    // A skipped section still uses its number, so later codings keep theirs.
    if (name.empty()) continue;
    auto c = std::make_unique<TCoding>();
    c->Name = name;
    c->FilterName = ini.ReadString(section, "OpenSaveFilterName", "");
    std::string to = ini.ReadString(section, "ToAnsi_TransformationTable", "");
    std::string from = ini.ReadString(section, "FromAnsi_TransformationTable", "");
    // Without a ToAnsi table the coding stays identity, whatever FromAnsi says.
    if (!to.empty()) {
      ApplyTableString(c->ToAnsi, to);
      if (!from.empty()) {
        ApplyTableString(c->FromAnsi, from);
      } else {
        // With no FromAnsi table it is made by inverting ToAnsi: a 128-byte string whose first
        // byte is 0xC0 sets ToAnsi[128] = 0xC0 and so FromAnsi[0xC0] = 128. Where two table bytes
        // map to one ANSI byte, the later one wins.
        std::string_view s = to;
        if (s.size() > 223) s = s.substr(0, 223);
        int first = 256 - static_cast<int>(s.size());
        for (size_t i = 0; i < s.size(); ++i) {
          uint8_t ch = static_cast<uint8_t>(s[i]);
          if (ch >= 32) c->FromAnsi[ch] = static_cast<uint8_t>(first + i);
        }
      }
    }
    // A section may name its own page, overriding the header's.
    const int sectionAnsi = ini.ReadInteger(section, "AnsiCodePage", fileAnsi, 0, 65535);
    // Tables for a page we cannot convert are taken as tables for the ANSI page, as the remap does.
    c->CodePage = codepage::IsSupported(sectionAnsi) ? sectionAnsi : AnsiCodePage_;
    // ToPage and FromPage keep the tables in the section's own page, before the remap, for
    // ConvertChar's direct path.
    c->ToPage = c->ToAnsi;
    c->FromPage = c->FromAnsi;
    RemapCodingAnsi(*c, sectionAnsi, AnsiCodePage_);
    ApplyProbabilitySequence(c->Weights, ini.ReadString(section, "ProbabilitySequence", ""));
    c->OpenSaveFilter = ini.ReadString(section, "OpenSaveFilter", "*.*");
    std::string ext = ini.ReadString(section, "DefaultExtension", "txt");
    // An empty DefaultExtension value falls back to "txt" as a missing one does.
    AddCoding(std::move(c), ext.empty() ? "txt" : ext);
  }
  Finish();
}

// Only the first file that reads is used; if it is damaged, later candidates are not tried.
void TCodingManager::LoadCodings(const std::vector<std::string>& candidateFiles) {
  for (const std::string& path : candidateFiles) {
    std::string bytes;
    int err = 0;
    if (!ReadFileBytes(path, bytes, MaxTableFileSize, &err)) {
      // Failures other than EFBIG move on to the next candidate.
      if (err != EFBIG) continue;
      // A table file too large to be ours: the built-in codings only.
      LoadBuiltInOnly();
      return;
    }
    LoadCodingsFromText(bytes);
    return;
  }
  // No candidate could be read.
  LoadBuiltInOnly();
}

// Must follow every rebuild of the coding list, because the filters list the codings.
void TCodingManager::Finish() {
  // Only the ANSI coding means the file gave none, and the OEM coding takes their place.
  if (CodingCount() == 1) AddOemCoding();
  BuildDialogFilters();
}

void TCodingManager::BuildDialogFilters() {
  std::string codingEntries;
  // Each coding adds a name and pattern pair separated by "|"; both filters list them after the
  // built-ins.
  for (int i = 1; i < CodingCount(); ++i) codingEntries += "|" + Codings_[i]->FilterName + "|" + Codings_[i]->OpenSaveFilter;
  OpenFilter_.clear();
  SaveFilter_.clear();
  for (int f = 0; f < 5; ++f) {
    // GCC 12 sees an overflow or an overlap in the std::string code inlined here that cannot
    // happen (a false alarm of its optimiser).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
    OpenFilter_ += (f ? "|" : "") + BuiltInFilter(f);
    if (IsSaveableFormat(f)) SaveFilter_ += (SaveFilter_.empty() ? "" : "|") + BuiltInFilter(f);
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  }
  // Only the open filter ends with the all-files entry.
  OpenFilter_ += codingEntries + "|" + LoadMsg(msgAllFiles);
  SaveFilter_ += codingEntries;
}

// Gives the 1-based position in the save filter: format + 1, less one for each read-only format
// below it. With two read-only formats below format 3, it gets 4 − 2 = 2.
int TCodingManager::FormatToFilterIndex(int format) const {
  int index = format + 1;
  for (int f = 0; f < format; ++f)
    if (!IsSaveableFormat(f)) --index;
  return index;
}

// The reverse of FormatToFilterIndex over every format, coding formats included; an index that
// matches none gives dfRTF.
int TCodingManager::FilterIndexToFormat(int filterIndex) const {
  int n = 0;
  for (int f = 0; f < FormatCount(); ++f) {
    if (!IsSaveableFormat(f)) continue;
    if (++n == filterIndex) return f;
  }
  return dfRTF;
}

// Compares without ASCII case against every format's default extension, the codings' included.
bool TCodingManager::IsFormatExtension(std::string_view ext) const {
  std::string e = Lower(ext);
  for (const auto& f : Formats_)
    if (Lower(f.DefaultExtension) == e) return true;
  return false;
}

uint8_t TCodingManager::ConvertChar(uint8_t ch, int fromCoding, int toCoding) const {
  // Two codings whose tables translate to one page meet in that page: going through an ANSI page
  // that lacks their letters would turn them all into '?'.
  const auto valid = [this](int c) { return c >= 0 && c < CodingCount(); };
  // The direct path is taken only when both codings are valid, neither is a system page, and their
  // tables share a code page.
  if (valid(fromCoding) && valid(toCoding)) {
    const TCoding& from = *Codings_[fromCoding];
    const TCoding& to = *Codings_[toCoding];
    if (!from.SystemPage && !to.SystemPage && from.CodePage == to.CodePage) return to.FromPage[from.ToPage[ch]];
  }
  // Coding 0 and out-of-range numbers add no step, so ANSI text or a bad number passes through
  // unchanged.
  if (fromCoding > 0 && fromCoding < CodingCount()) ch = Codings_[fromCoding]->ToAnsi[ch];
  if (toCoding > 0 && toCoding < CodingCount()) ch = Codings_[toCoding]->FromAnsi[ch];
  return ch;
}

// The target comes before the source here, unlike ConvertChar, and the text always goes through
// the ANSI page.
void TCodingManager::ConvertBuffer(uint8_t* buf, int64_t count, int toCoding, int fromCoding) const {
  if (fromCoding > 0 && fromCoding < CodingCount()) TranslateBuffer(buf, Codings_[fromCoding]->ToAnsi, count);
  if (toCoding > 0 && toCoding < CodingCount()) TranslateBuffer(buf, Codings_[toCoding]->FromAnsi, count);
}

// Returns 0 when no coding scores above zero, as with empty text.
int TCodingManager::DetectCoding(const uint8_t* buf, int64_t count, int preferred) const {
  // One pass to count the bytes, then each coding's score from the counts.
  std::array<uint64_t, 256> counts{};
  for (int64_t i = 0; i < count; ++i) ++counts[buf[i]];
  int best = 0;
  uint64_t bestScore = 0;
  for (int c = 0; c < CodingCount(); ++c) {
    const auto& w = Codings_[c]->Weights;
    uint64_t score = 0;
    // With weights e 3, t 2, the text "tee" scores 2 + 3 + 3 = 8.
    for (int b = 0; b < 256; ++b) score += counts[b] * w[b];
    // Coding 0 sets the starting score; on a tie the preferred coding wins, otherwise the earlier
    // one stays.
    if (c == 0 || score > bestScore || (score == bestScore && c == preferred)) {
      best = c;
      bestScore = score;
    }
  }
  return bestScore == 0 ? 0 : best;
}

// A trailing dot is removed and stops an extension being added; an existing extension after the
// last "/" is kept; otherwise the extension of the filter's format is added in lower case.
std::string TCodingManager::ApplyDefaultExtension(const std::string& fileName, int filterIndex) const {
  if (!fileName.empty() && fileName.back() == '.') return fileName.substr(0, fileName.size() - 1);
  size_t slash = fileName.rfind('/');
  size_t dot = fileName.rfind('.');
  // A dot in a folder name, as in "a.b/notes", is not taken for an extension.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return fileName;
  int format = FilterIndexToFormat(filterIndex);
  if (format < 0 || format >= FormatCount()) return fileName;
  return fileName + "." + Lower(Formats_[format].DefaultExtension);
}

// The encrypted format takes the second template; dfAnsiText and every format numbered above it
// take the third; the rest take the first.
std::string TCodingManager::GetTemplateName(int format, const std::array<std::string, 3>& defaultTemplates) {
  if (format == dfEncrypted) return defaultTemplates[1];
  if (format >= dfAnsiText) return defaultTemplates[2];
  return defaultTemplates[0];
}
