/*
 * Two settings stores share one base. TCarefullRegistry keeps "dword:" hex numbers and quoted
 * strings under normalised key sections; TCarefullIniFile keeps plain INI values. Unless it
 * rebuilds, the base reads the file into Doc_ when constructed. Each Write* updates Doc_ at once
 * and also appends to a change list. Commit replays that list over a fresh read of the file and
 * writes the result atomically, and the destructors commit whatever is pending. OpenKey sets the
 * section that every later Read* and Write* uses, so it must come first.
 */
#include "foundation/settings_storage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_system.h"
#include "platform/files.h"
#include "foundation/file_utils.h"

namespace {

int32_t Clamp(int32_t v, int32_t min, int32_t max) {
  if (v < min) return min;
  if (v > max) return max;
  return v;
}

bool HexDigit(char c, unsigned& d) {
  if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
  else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
  else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
  else return false;
  return true;
}

bool ParseHex32(const std::string& s, size_t pos, uint32_t& value) {
  // Accepts 1 to 8 hex digits running to the end of the string, so 32 bits never overflow.
  // "dword:" with nothing after it fails because pos equals the size.
  if (pos >= s.size() || s.size() - pos > 8) return false;
  value = 0;
  for (size_t i = pos; i < s.size(); ++i) {
    unsigned d;
    if (!HexDigit(s[i], d)) return false;
    value = value * 16 + d;
  }
  return true;
}

// Only the text is lowered (ASCII), so the prefix must be given in lower case.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= s.size()) return false;
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

// Registry key paths: one leading "\", none at the end, so "Software\X" and "\Software\X\" meet.
std::string NormalKeyPath(const std::string& path) {
  size_t b = path.find_first_not_of('\\');
  size_t e = path.find_last_not_of('\\');
  // An empty path or one made only of "\" becomes the root "\"; doubled separators inside the path
  // are kept.
  if (b == std::string::npos) return "\\";
  // GCC 12 sees an overflow or an overlap in the std::string code inlined here that cannot
  // happen (a false alarm of its optimiser).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
  return "\\" + path.substr(b, e - b + 1);
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
}

}  // namespace

bool TSettingsStorage::IsStorableText(const std::string& value) {
  // The length 3 is needed so that the NUL is part of the set; a value holding CR, LF or NUL would
  // break the line-based file.
  return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// Value is written only on success. Leading spaces or tabs and one sign are allowed; any other
// character, including trailing blanks, fails.
bool ParseIniInteger(const std::string& text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size()) return false;
  int64_t v = 0;
  if (text[i] == '$' || (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X'))) {
    uint32_t h;
    if (!ParseHex32(text, i + (text[i] == '$' ? 1 : 2), h)) return false;
    // Eight hex digits are taken as signed: "$FFFFFFFF" gives -1, and "-$FFFFFFFF" gives 1.
    v = static_cast<int32_t>(h);
  } else {
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      v = v * 10 + (text[i] - '0');
      // Stopping just past 2^31 keeps v*10 small, yet still lets "-2147483648" reach INT32_MIN;
      // "2147483648" without a sign fails the range check below.
      if (v > 2147483648LL) return false;
    }
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// ---- the shared file store ----

namespace {
// A settings file is a few kilobytes; anything far larger is not ours to parse or to replace.
constexpr int64_t MaxSettingsFileSize = 16 << 20;

enum class TStoreReadResult { Read, Missing, Failed };

// Only a regular file is read: anything else (a pipe, a device) could block or never end.
TStoreReadResult ReadSettingsFile(const std::string& fileName, TIniDocument& doc, std::string& why) {
  std::string bytes;
  int err = 0;
  if (ReadFileBytes(fileName, bytes, MaxSettingsFileSize, &err)) {
    doc.Parse(bytes);
    return TStoreReadResult::Read;
  }
  // A missing file or folder is not an error: the document is left as it was.
  if (err == ENOENT || err == ENOTDIR) return TStoreReadResult::Missing;
  why = fileName + (err == EFBIG ? std::string(": too large for a settings file")
                                 : ": cannot be read (" + std::string(std::strerror(err)) + "), so it is left as it is");
  return TStoreReadResult::Failed;
}
}  // namespace

TFileStoreBase::TFileStoreBase(std::string fileName, unsigned newFileMode, TStoreWriteKind writeKind)
    : FileName_(std::move(fileName)), NewFileMode_(newFileMode), WriteKind_(writeKind) {
  // A rebuilt file owes nothing to the old one.
  if (WriteKind_ == TStoreWriteKind::Rebuild) return;
  // A store that exists but could not be read holds settings we do not know: writing it would
  // replace them with defaults, so it is never written.
  ReadFailed_ = ReadSettingsFile(FileName_, Doc_, ReadFailure_) == TStoreReadResult::Failed;
}


// The section is recorded on its own, so it reaches the file even when it gets no values.
void TFileStoreBase::RecordSection(const std::string& section) {
  Doc_.EnsureSection(section);
  Changes_.push_back({section, std::string(), std::string(), true});
}

void TFileStoreBase::RecordValue(const std::string& section, const std::string& name, const std::string& valueText) {
  // Doc_ changes at once, so reads see this store's writes before they are committed.
  Doc_.WriteRaw(section, name, valueText);
  Changes_.push_back({section, name, valueText, false});
}

bool TFileStoreBase::Commit() {
  // Changes_ is cleared on every failure below, so failed changes are not retried; Doc_ still
  // shows them.
  if (Changes_.empty()) return true;
  if (!PrepareFolder()) {
    Changes_.clear();
    return false;
  }
  // Replay over the file as it is now, so values another store wrote meanwhile are kept.
  TIniDocument current;
  std::string why = ReadFailure_;
  // With Rebuild the file is not read again: current starts empty and the file ends up holding
  // only the recorded changes. With Merge, a missing file also starts empty, but a failed read,
  // now or at construction, stops the write.
  if (WriteKind_ == TStoreWriteKind::Merge &&
      (ReadFailed_ || ReadSettingsFile(FileName_, current, why) == TStoreReadResult::Failed)) {
    Changes_.clear();
    LastError_ = why;
    return false;
  }
  for (const auto& c : Changes_) {
    if (c.SectionOnly) current.EnsureSection(c.Section);
    else current.WriteRaw(c.Section, c.Name, c.ValueText);
  }
  Changes_.clear();
  // Doc_ takes the merged text only after the write succeeds.
  if (!WriteFileAtomically(FileName_, current.Text(), &why, NewFileMode_)) {
    LastError_ = why;
    return false;
  }
  Doc_ = std::move(current);
  return true;
}

// ---- registry stand-in ----

std::string TCarefullRegistry::DefaultFileName() {
  // The path lies under the user's configuration folder.
  return sysfiles::ConfigHomeFolder() + "Velmora, Inc./Quillmar.1_x/registry.ini";
}

TCarefullRegistry::TCarefullRegistry() : TCarefullRegistry(DefaultFileName()) {}

TCarefullRegistry::TCarefullRegistry(const std::string& fileName) : TFileStoreBase(fileName, 0600) {}

TCarefullRegistry::~TCarefullRegistry() {
  // The result of Commit is not checked here; a failure leaves only LastError_.
  if (HasChanges()) Commit();
}

bool TCarefullRegistry::PrepareFolder() {
  const size_t slash = FileName().rfind('/');
  // A name with no folder part, or one directly under "/", needs no folder made.
  if (slash == std::string::npos || slash == 0) return true;
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  const std::string dir = FileName().substr(0, slash);
  sysfiles::TFileInfo info;
  if (fs.Info(dir, info, true) == 0 && info.Kind == sysfiles::TFileKind::Folder) return true;
  // The folder of the settings is the user's alone.
  const size_t up = dir.rfind('/');
  // Parent folders are made first. The settings folder itself gets 0700, and EEXIST is accepted in
  // case the folder appeared meanwhile.
  if ((up != std::string::npos && up > 0 && !sysfiles::MakeFolders(fs, dir.substr(0, up))) ||
      (fs.MakeFolder(dir, 0700) != 0 && errno != EEXIST)) {
    LastError_ = dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool TCarefullRegistry::OpenKey(const std::string& path) {
  // Always true; unlike the INI store, no section is recorded here.
  Section_ = NormalKeyPath(path);
  return true;
}

int32_t TCarefullRegistry::ReadInteger(const std::string& name, int32_t min, int32_t max, int32_t defaultValue) {
  std::string raw;
  uint32_t v;
  // Needs "dword:" and 1 to 8 hex digits. "dword:ffffffff" reads as -1 and is then clamped to
  // [min, max]; anything else gives the default, unclamped.
  if (!Doc_.ReadRaw(Section_, name, raw) || !StartsWithNoCase(raw, "dword:") || !ParseHex32(raw, 6, v))
    return defaultValue;
  return Clamp(static_cast<int32_t>(v), min, max);
}

bool TCarefullRegistry::ReadBool(const std::string& name, bool defaultValue) {
  std::string raw;
  uint32_t v;
  if (!Doc_.ReadRaw(Section_, name, raw) || !StartsWithNoCase(raw, "dword:") || !ParseHex32(raw, 6, v))
    return defaultValue;
  return v != 0;
}

std::string TCarefullRegistry::ReadString(const std::string& name, const std::string& defaultValue) {
  std::string raw;
  // The outer quotes are stripped and nothing inside is unescaped.
  if (!Doc_.ReadRaw(Section_, name, raw) || raw.size() < 2 || raw.front() != '"' || raw.back() != '"')
    return defaultValue;
  return raw.substr(1, raw.size() - 2);
}

void TCarefullRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TCarefullRegistry::WriteInteger(const std::string& name, int32_t value) {
  char text[16];
  // -1 becomes "dword:ffffffff", 14 characters, which fits the buffer with its NUL.
  std::snprintf(text, sizeof text, "dword:%08x", static_cast<uint32_t>(value));
  RecordValue(Section_, name, text);
}

void TCarefullRegistry::WriteString(const std::string& name, const std::string& value) {
  // Unstorable text is dropped silently and the old value stays.
  if (!IsStorableText(value)) return;
  RecordValue(Section_, name, "\"" + value + "\"");
}

// ---- INI file ----

TCarefullIniFile::TCarefullIniFile(const std::string& fileName, TIniFileMode mode)
    : TFileStoreBase(fileName, 0644, mode == TIniFileMode::Rebuild ? TStoreWriteKind::Rebuild : TStoreWriteKind::Merge),
      WriteMode_(mode != TIniFileMode::Read) {}

TCarefullIniFile::~TCarefullIniFile() {
  if (HasChanges()) Commit();
}

bool TCarefullIniFile::OpenKey(const std::string& path) {
  // The section name is used as given, not normalised.
  Section_ = path;
  if (WriteMode_) RecordSection(path);
  return true;
}

bool TCarefullIniFile::ReadBool(const std::string& name, bool defaultValue) {
  // "0" reads false and any other integer reads true; unparsable text gives the default.
  return ReadInteger(name, INT32_MIN, INT32_MAX, defaultValue ? 1 : 0) != 0;
}

int32_t TCarefullIniFile::ReadInteger(const std::string& name, int32_t min, int32_t max, int32_t defaultValue) {
  std::string text;
  int32_t v = defaultValue;
  // A missing or unparsable value falls back to the default, and the default is clamped too.
  if (Doc_.ReadValue(Section_, name, text) && !ParseIniInteger(text, v)) v = defaultValue;
  return Clamp(v, min, max);
}

std::string TCarefullIniFile::ReadString(const std::string& name, const std::string& defaultValue) {
  std::string text;
  return Doc_.ReadValue(Section_, name, text) ? text : defaultValue;
}

void TCarefullIniFile::WriteBool(const std::string& name, bool value) { RecordValue(Section_, name, value ? "1" : "0"); }

void TCarefullIniFile::WriteInteger(const std::string& name, int32_t value) {
  RecordValue(Section_, name, std::to_string(value));
}

void TCarefullIniFile::WriteString(const std::string& name, const std::string& value) {
  if (!IsStorableText(value)) return;
  RecordValue(Section_, name, TIniDocument::QuoteIfNeeded(value));
}
