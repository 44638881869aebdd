// The settings store: a key path and a value name address each setting. Reads never fail: a
// missing or unreadable value gives the caller's default and integers are clamped to the caller's
// range. Every store file is replaced through a temporary file, so a failed write loses nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ini_file.h"

class TSettingsStorage {
 public:
  virtual ~TSettingsStorage() = default;
  virtual bool OpenKey(const std::string& path) = 0;
  virtual bool ReadBool(const std::string& name, bool defaultValue) = 0;
  virtual int32_t ReadInteger(const std::string& name, int32_t min, int32_t max, int32_t defaultValue) = 0;
  virtual std::string ReadString(const std::string& name, const std::string& defaultValue) = 0;
  virtual void WriteBool(const std::string& name, bool value) = 0;
  virtual void WriteInteger(const std::string& name, int32_t value) = 0;
  // A value holding CR, LF or NUL is refused (not written): it could not be read back as written.
  virtual void WriteString(const std::string& name, const std::string& value) = 0;
  // Stores what was written; false (with the reason in LastError) when the file could not be
  // replaced, in which case the old file is left as it was. A file that existed but could not be
  // read (or was too large) is never replaced.
  virtual bool Commit() { return true; }
  const std::string& LastError() const { return LastError_; }

  static bool IsStorableText(const std::string& value);

 protected:
  std::string LastError_;
};

// Reads give their defaults; writes do nothing.
class TEmptyStorage final : public TSettingsStorage {
 public:
  bool OpenKey(const std::string&) override { return true; }
  bool ReadBool(const std::string&, bool defaultValue) override { return defaultValue; }
  int32_t ReadInteger(const std::string&, int32_t, int32_t, int32_t defaultValue) override { return defaultValue; }
  std::string ReadString(const std::string&, const std::string& defaultValue) override { return defaultValue; }
  void WriteBool(const std::string&, bool) override {}
  void WriteInteger(const std::string&, int32_t) override {}
  void WriteString(const std::string&, const std::string&) override {}
};

// How a file store treats the file it writes.
enum class TStoreWriteKind : uint8_t {
  // The changes are replayed over the file as it is at the commit, so that two stores open on one
  // file (another run of the program, the install switch) keep each other's values.
  Merge,
  // The file is built from scratch from what was written: nothing of the old file stays.
  Rebuild,
};

// Shared by the two file stores: the document read at creation, the changes made since, and the
// commit that writes them (merged or rebuilt) and replaces the file.
class TFileStoreBase : public TSettingsStorage {
 public:
  const std::string& FileName() const { return FileName_; }
  bool Commit() override;
  bool HasChanges() const { return !Changes_.empty(); }

 protected:
  TFileStoreBase(std::string fileName, unsigned newFileMode, TStoreWriteKind writeKind = TStoreWriteKind::Merge);
  void RecordSection(const std::string& section);
  void RecordValue(const std::string& section, const std::string& name, const std::string& valueText);
  // Hook for making the store's folder before the first write.
  virtual bool PrepareFolder() { return true; }

  TIniDocument Doc_;
  std::string Section_;

 private:
  struct TChange {
    std::string Section, Name, ValueText;
    bool SectionOnly;
  };
  std::string FileName_;
  unsigned NewFileMode_;
  TStoreWriteKind WriteKind_;
  std::vector<TChange> Changes_;
  bool ReadFailed_ = false;   // the file exists but could not be read (or is too large)
  std::string ReadFailure_;   // why, for LastError when a commit is refused
};

// The per-user stand-in for the registry under the current user: a file with one section per key
// path, integers as "dword:" and eight hex digits, strings in quotes.
class TCarefullRegistry final : public TFileStoreBase {
 public:
  // The per-user registry file: $XDG_CONFIG_HOME/Velmora, Inc./Quillmar.1_x/registry.ini.
  static std::string DefaultFileName();
  TCarefullRegistry();
  explicit TCarefullRegistry(const std::string& fileName);
  // Commits what is left; a failure stays in LastError, nothing is thrown.
  ~TCarefullRegistry() override;

  bool OpenKey(const std::string& path) override;
  bool ReadBool(const std::string& name, bool defaultValue) override;
  // Default when the value is missing or not an integer; a stored value is clamped (the default
  // itself is not).
  int32_t ReadInteger(const std::string& name, int32_t min, int32_t max, int32_t defaultValue) override;
  std::string ReadString(const std::string& name, const std::string& defaultValue) override;
  void WriteBool(const std::string& name, bool value) override;
  void WriteInteger(const std::string& name, int32_t value) override;
  void WriteString(const std::string& name, const std::string& value) override;

 protected:
  bool PrepareFolder() override;
};

// How an INI store is opened.
enum class TIniFileMode : uint8_t {
  Read,     // reads the file; a write changes that value and keeps the rest of the file
  Rebuild,  // write mode: the file is made anew from the sections and values written
  Update,   // write mode over the program's own file: what is written replaces those values and
            // every other line stays, as other runs of the program write the file too
};

// An INI file read as the Windows profile functions read it. Write mode adds each opened key's
// section header; every mode stores its writes on Commit (or destruction).
class TCarefullIniFile final : public TFileStoreBase {
 public:
  TCarefullIniFile(const std::string& fileName, TIniFileMode mode);
  // Write mode rebuilds the file; otherwise the file is read.
  TCarefullIniFile(const std::string& fileName, bool writeMode)
      : TCarefullIniFile(fileName, writeMode ? TIniFileMode::Rebuild : TIniFileMode::Read) {}
  ~TCarefullIniFile() override;

  bool OpenKey(const std::string& path) override;
  bool ReadBool(const std::string& name, bool defaultValue) override;
  // Default when missing or not a number; the result, default included, is clamped.
  int32_t ReadInteger(const std::string& name, int32_t min, int32_t max, int32_t defaultValue) override;
  std::string ReadString(const std::string& name, const std::string& defaultValue) override;
  void WriteBool(const std::string& name, bool value) override;
  void WriteInteger(const std::string& name, int32_t value) override;
  void WriteString(const std::string& name, const std::string& value) override;

 private:
  bool WriteMode_;
};

// Integer text as the INI reader accepts it: optional blanks, sign, decimal digits or "$"/"0x"
// hex, nothing after; false when out of the 32-bit range.
bool ParseIniInteger(const std::string& text, int32_t& value);
