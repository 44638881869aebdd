// The three settings stores: careful reads, the INI and registry files, and safe replacement.
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/file_utils.h"
#include "foundation/settings_storage.h"
#include "tests/support/file_faults.h"
#include "tests/support/test_env.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::string s;
  ReadFileBytes(path, s);
  return s;
}

void WriteAll(const std::string& path, std::string_view bytes) {
  // Binary mode keeps CR LF and every other byte exactly as given, so the tests control each byte
  // the stores read.
  std::ofstream(path, std::ios::binary) << bytes;
}

// One store of each kind holding "X" under key "K" with the given integer (or nothing).
std::unique_ptr<TSettingsStorage> StoreWith(const std::string& kind, const std::string& dir, const int32_t* value) {
  const std::string file = dir + "/" + kind + ".ini";
  // The empty store holds nothing, so every read from it gives the default.
  if (kind == "empty") return std::make_unique<TEmptyStorage>();
  // The writer lives in its own scope and commits before a second store opens the file, so each
  // read goes through the file on disk and not through a writer's memory.
  if (kind == "registry") {
    {
      TCarefullRegistry w(file);
      w.OpenKey("\\K");
      if (value) w.WriteInteger("X", *value);
      EXPECT_TRUE(w.Commit());
    }
    auto r = std::make_unique<TCarefullRegistry>(file);
    r->OpenKey("\\K");
    return r;
  }
  {
    TCarefullIniFile w(file, true);
    w.OpenKey("\\K");
    if (value) w.WriteInteger("X", *value);
    EXPECT_TRUE(w.Commit());
  }
  auto r = std::make_unique<TCarefullIniFile>(file, false);
  r->OpenKey("\\K");
  return r;
}

TEST(SettingsStorage, ReadIntegerDefaultsAndClamps) {
  struct TCase {
    const char* Label;
    bool Stored;
    int32_t Value, Min, Max, Default;
    int32_t Empty, Registry, Ini;
  };
  // The last three columns are the results expected from the empty store, the registry and the INI
  // file. The empty store always gives the default, and the files clamp stored values alike; they
  // differ only on a missing value with a default outside the range, which the registry returns as
  // 99 while the INI file clamps it to 30.
  const TCase cases[] = {
      {"missing value gives the default", false, 0, 0, 30, 10, 10, 10, 10},
      {"stored above the range", true, 45, 0, 30, 10, 10, 30, 30},
      {"stored below the range", true, -3, 0, 30, 10, 10, 0, 0},
      {"stored inside the range", true, 17, 0, 30, 10, 10, 17, 17},
      {"missing with a default outside the range", false, 0, 0, 30, 99, 99, 99, 30},
      {"extremes of the full range", true, INT32_MIN, INT32_MIN, INT32_MAX, 0, 0, INT32_MIN, INT32_MIN},
  };
  for (const auto& c : cases) {
    for (const std::string kind : {"empty", "registry", "ini"}) {
      // Each case and kind writes into a fresh folder, so no value carries over between rows.
      const std::string dir = qmtest::MakeTempSubdir("clamp");
      auto store = StoreWith(kind, dir, c.Stored ? &c.Value : nullptr);
      // Picks this kind's column; "stored above the range", for example, stores 45 with range
      // 0..30 and expects 10 from the empty store and 30 from both files.
      const int32_t expected = kind == "empty" ? c.Empty : kind == "registry" ? c.Registry : c.Ini;
      EXPECT_EQ(store->ReadInteger("X", c.Min, c.Max, c.Default), expected) << c.Label << " / " << kind;
    }
  }
}

TEST(SettingsStorage, IniIntegerTextAsTheReaderAcceptsIt) {
  // The INI reader takes an optional sign with decimal digits, or hex after '$' or "0x"; trailing
  // text, blanks inside, an empty value and anything outside 32 bits give the default 7.
  // "$FFFFFFFF" fills 32 bits and reads as -1, while the nine digits of "$123456789" are refused,
  // and 2147483648, one past INT32_MAX, is refused rather than wrapped.
  const struct {
    const char* Text;
    int32_t Expected;  // with default 7 in the full range
  } cases[] = {{"12", 12},   {"-12", -12},   {"+5", 5},           {"$1F", 31},          {"0x10", 16},
               {"12abc", 7}, {"abc", 7},     {"", 7},             {"2147483647", INT32_MAX}, {"2147483648", 7},
               {"-2147483648", INT32_MIN},   {"1 2", 7},          {"$FFFFFFFF", -1},    {"$123456789", 7}};
  const std::string dir = qmtest::MakeTempSubdir("inttext");
  for (const auto& c : cases) {
    WriteAll(dir + "/i.ini", std::string("[K]\nX=") + c.Text + "\n");
    TCarefullIniFile ini(dir + "/i.ini", false);
    // "K" without a leading backslash still finds the section written as "[K]".
    ini.OpenKey("K");
    EXPECT_EQ(ini.ReadInteger("X", INT32_MIN, INT32_MAX, 7), c.Expected) << c.Text;
  }
}

TEST(SettingsStorage, BooleansAndStringsRoundTripThroughBothFiles) {
  const std::string dir = qmtest::MakeTempSubdir("roundtrip");
  // The values cover the empty string, leading and trailing blanks, quotes, a semicolon, a
  // backslash and non-ASCII UTF-8 bytes, each of which must come back unchanged.
  const std::string values[] = {"", "plain", " outer blanks ", "\"quoted\"", "semi;colon", "back\\slash", "ümlaut"};
  for (const std::string kind : {"registry", "ini"}) {
    const std::string file = dir + "/" + kind;
    {
      std::unique_ptr<TSettingsStorage> w;
      if (kind == "registry") w = std::make_unique<TCarefullRegistry>(file);
      else w = std::make_unique<TCarefullIniFile>(file, true);
      // The key path has several levels and contains a comma, blanks and dots.
      w->OpenKey("\\Software\\Velmora, Inc.\\Quillmar.1_x\\General");
      w->WriteBool("On", true);
      w->WriteBool("Off", false);
      for (size_t i = 0; i < std::size(values); ++i) w->WriteString("S" + std::to_string(i), values[i]);
      ASSERT_TRUE(w->Commit()) << w->LastError();
    }
    std::unique_ptr<TSettingsStorage> r;
    if (kind == "registry") r = std::make_unique<TCarefullRegistry>(file);
    else r = std::make_unique<TCarefullIniFile>(file, false);
    // Key paths and value names compare without regard to case.
    r->OpenKey("\\SOFTWARE\\velmora, inc.\\Quillmar.1_x\\general");
    EXPECT_TRUE(r->ReadBool("on", false)) << kind;
    EXPECT_FALSE(r->ReadBool("OFF", true)) << kind;
    for (size_t i = 0; i < std::size(values); ++i)
      EXPECT_EQ(r->ReadString("s" + std::to_string(i), "default"), values[i]) << kind << " " << i;
    // A name that was never written gives the default.
    EXPECT_EQ(r->ReadString("missing", "default"), "default");
  }
}

TEST(SettingsStorage, RegistryValueOfTheWrongTypeGivesTheDefault) {
  const std::string dir = qmtest::MakeTempSubdir("types");
  // Registry lines store integers as "dword:" followed by hex digits, so 0000002a is 42, and
  // strings in double quotes.
  WriteAll(dir + "/r", "[\\K]\nI=dword:0000002a\nS=\"text\"\nBad=dword:xyz\nLong=dword:123456789\n");
  TCarefullRegistry r(dir + "/r");
  // A trailing backslash on the key path still matches "[\K]".
  r.OpenKey("K\\");
  EXPECT_EQ(r.ReadInteger("I", 0, 100, 5), 42);
  // A string read as an integer, or an integer read as a string, gives the default rather than
  // being converted.
  EXPECT_EQ(r.ReadInteger("S", 0, 100, 5), 5);
  EXPECT_EQ(r.ReadString("I", "d"), "d");
  // Non-hex digits and more than eight hex digits are both refused.
  EXPECT_EQ(r.ReadInteger("Bad", 0, 100, 5), 5);
  EXPECT_EQ(r.ReadInteger("Long", 0, 100, 5), 5);
  // ReadBool on a damaged value gives its default, true.
  EXPECT_TRUE(r.ReadBool("Bad", true));
}

TEST(SettingsStorage, NewIniFileHasHeadersLinesAndOneBlankLineBetween) {
  const std::string file = qmtest::MakeTempSubdir("twokeys") + "/new.ini";
  {
    TCarefullIniFile ini(file, true);
    ini.OpenKey("\\A");
    ini.WriteInteger("N", -4);
    ini.WriteBool("B", true);
    ini.OpenKey("\\B");
    ini.WriteString("S", "x y");
  }
  // Commit is never called, so the values reach the file when the store is destroyed at the end of
  // the scope. The file uses LF, writes true as 1, leaves the string unquoted, and has one blank
  // line between sections and none at the end.
  EXPECT_EQ(ReadAll(file), "[\\A]\nN=-4\nB=1\n\n[\\B]\nS=x y\n");
}

// The program's own file keeps what others wrote; a file written as a whole (Save Settings to
// File, a personal settings set) is made anew, so a later run reads nothing stale from it.
TEST(SettingsStorage, UpdatingKeepsTheRestOfAnIniFileAndWriteModeBuildsItAnew) {
  // The old file has a comment line, CR LF endings, a key spelled "N " with blanks around its
  // value, a foreign value and a second section.
  const std::string old = "; my notes\r\n[\\A]\r\nN = 1 \r\nForeign=keep me\r\n\r\n[Other]\r\nZ=9\r\n";
  const struct {
    TIniFileMode Mode;
    const char* Expected;
  } cases[] = {
      {TIniFileMode::Update, "; my notes\r\n[\\A]\r\nN =2\r\nForeign=keep me\r\nM=3\r\n\r\n[Other]\r\nZ=9\r\n"},
      {TIniFileMode::Rebuild, "[\\A]\nN=2\nM=3\n"},
  };
  // Update keeps everything it did not write and keeps the key text "N " before '=', but replaces
  // the value and its blanks, giving "N =2"; the new M goes after the section's last line, before
  // the blank line. Rebuild keeps nothing old and writes only the two values with LF endings.
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Mode));
    const std::string file = qmtest::MakeTempSubdir("keep") + "/old.ini";
    WriteAll(file, old);
    {
      // This constructor takes a TIniFileMode instead of a bool.
      TCarefullIniFile ini(file, c.Mode);
      ini.OpenKey("\\A");
      ini.WriteInteger("N", 2);
      ini.WriteInteger("M", 3);
    }
    EXPECT_EQ(ReadAll(file), c.Expected);
  }
}

TEST(SettingsStorage, ValuesWithLineBreaksAreRefused) {
  const std::string dir = qmtest::MakeTempSubdir("crlf");
  for (const std::string kind : {"registry", "ini"}) {
    const std::string file = dir + "/" + kind;
    // "old" is written first; each later value holds an LF, a CR followed by a section header, or
    // a NUL byte, and is committed to the same file in turn.
    for (const std::string& value : {std::string("old"), std::string("a\nb"), std::string("a\r[\\Injected]"), std::string("a\0b", 3)}) {
      std::unique_ptr<TSettingsStorage> w;
      if (kind == "registry") w = std::make_unique<TCarefullRegistry>(file);
      else w = std::make_unique<TCarefullIniFile>(file, TIniFileMode::Update);
      w->OpenKey("\\K");
      w->WriteString("S", value);
      // A refused value does not make Commit fail; the value is simply not written.
      ASSERT_TRUE(w->Commit());
    }
    // Both kinds are read back as plain INI, so a CR that had started a new line would show up as
    // an "[\Injected]" section.
    TCarefullIniFile raw(file, false);
    raw.OpenKey("\\Injected");
    EXPECT_EQ(raw.ReadString("S", "none"), "none");
    std::unique_ptr<TSettingsStorage> r;
    if (kind == "registry") r = std::make_unique<TCarefullRegistry>(file);
    else r = std::make_unique<TCarefullIniFile>(file, false);
    r->OpenKey("\\K");
    EXPECT_EQ(r->ReadString("S", ""), "old") << kind;
  }
}

TEST(SettingsStorage, FailedWriteLeavesTheOldFileWhole) {
  const std::string dir = qmtest::MakeTempSubdir("failed");
  // WriteFaults gives ways for a write to fail; each is armed on a new fake file system, once for
  // each kind of store.
  for (const auto& fault : qmtest::WriteFaults()) {
    for (const std::string kind : {"registry", "ini"}) {
      SCOPED_TRACE(kind + ": " + fault.Name);
      const std::string file = dir + "/" + kind + ".ini";
      const std::string old = "[\\K]\nS=\"old\"\nX=dword:00000001\n";
      WriteAll(file, old);
      sysfiles::TScopedFakeFileSystem fake;
      fault.Arm(fake.Fs);
      std::unique_ptr<TSettingsStorage> w;
      if (kind == "registry") w = std::make_unique<TCarefullRegistry>(file);
      else w = std::make_unique<TCarefullIniFile>(file, true);
      w->OpenKey("\\K");
      w->WriteString("S", "new");
      EXPECT_FALSE(w->Commit());
      // The error text must name the file.
      EXPECT_NE(w->LastError().find(file), std::string::npos) << w->LastError();
      // The old file must survive byte for byte, so a replacement may only take effect after a
      // complete write.
      EXPECT_EQ(ReadAll(file), old);
    }
  }
}

TEST(SettingsStorage, AStoreThatCouldNotBeReadIsNeverWritten) {
  const std::string old = "[\\K]\nX=dword:00000001\n";
  struct TCase {
    const char* Name;
    std::function<void(const std::string& file, sysfiles::TFakeFileSystem&)> Arm;
  };
  // Three ways for the first read to fail: the path denied, every read failing with EIO, and a
  // folder put in the file's place on the real disk.
  const TCase cases[] = {
      {"permission denied", [](const std::string& file, sysfiles::TFakeFileSystem& f) { f.DeniedPaths.insert(file); }},
      {"read error", [](const std::string&, sysfiles::TFakeFileSystem& f) { f.ReadError = EIO; }},
      {"a folder at its path",
       [](const std::string& file, sysfiles::TFakeFileSystem&) {
         std::filesystem::remove(file);
         std::filesystem::create_directory(file);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = qmtest::MakeTempSubdir("unreadable") + "/registry.ini";
    WriteAll(file, old);
    {
      sysfiles::TScopedFakeFileSystem fake;
      c.Arm(file, fake.Fs);
      TCarefullRegistry reg(file);
      reg.OpenKey("\\K");
      // The stored 1 is not seen; the read gives the default 5.
      EXPECT_EQ(reg.ReadInteger("X", 0, 9, 5), 5);
      reg.WriteInteger("X", 2);
      // Even once the file can be read again, what this store holds are defaults.
      fake.Fs.DeniedPaths.clear();
      fake.Fs.ReadError = 0;
      // Commit still fails after the faults are cleared, since writing would put the defaults this
      // store holds in place of the file's real contents.
      EXPECT_FALSE(reg.Commit());
      EXPECT_NE(reg.LastError().find(file), std::string::npos) << reg.LastError();
    }
    // A folder at the path cannot be compared as a file, so only the first two cases check the old
    // contents.
    if (std::filesystem::is_directory(file)) continue;
    EXPECT_EQ(ReadAll(file), old);
  }
}

TEST(SettingsStorage, TwoStoresOnOneFileKeepEachOthersValues) {
  const std::string file = qmtest::MakeTempSubdir("two") + "/r";
  // Both stores open the file before either commits, so b starts from a file without X.
  TCarefullRegistry a(file), b(file);
  a.OpenKey("\\Options");
  a.WriteInteger("X", 1);
  b.OpenKey("\\Tool");
  b.WriteInteger("Y", 2);
  ASSERT_TRUE(a.Commit());
  // After both commits the file holds X and Y, so b's commit does not just write back what b read
  // when it was built.
  ASSERT_TRUE(b.Commit());
  TCarefullRegistry r(file);
  r.OpenKey("\\Options");
  EXPECT_EQ(r.ReadInteger("X", 0, 9, 0), 1);
  r.OpenKey("\\Tool");
  EXPECT_EQ(r.ReadInteger("Y", 0, 9, 0), 2);
}

TEST(SettingsStorage, RegistryFileIsPrivateToTheUser) {
  // The folders above the file do not exist yet and must be created.
  const std::string file = qmtest::MakeTempSubdir("private") + "/deep/folder/registry.ini";
  {
    TCarefullRegistry r(file);
    r.OpenKey("\\K");
    r.WriteString("S", "secret path");
  }
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The file must be readable and writable by its owner only (0600), and the innermost folder open
  // to its owner only (0700); the outer folders are not checked.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((file.substr(0, file.rfind('/'))).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The default file name must lie under the program's own two-level folder.
  EXPECT_NE(TCarefullRegistry::DefaultFileName().find("/Velmora, Inc./Quillmar.1_x/"), std::string::npos);
}

TEST(SettingsStorage, DamagedOrBinaryFilesGiveDefaults) {
  const std::string dir = qmtest::MakeTempSubdir("damaged");
  std::string binary;
  // The multiplier is odd, so every 256 consecutive values of i give all 256 byte values.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xff);
  // The inputs are binary bytes, a header without ']', a name whose '=' starts the next line, a
  // header without '[', 100000 '[' characters on one line, and a 70000-character value name.
  const std::string inputs[] = {binary, "[\\K\nX=5\n", "[\\K]\nX\n=5\n", "\\K]\nX=5", std::string(100000, '['),
                                "[\\K]\n" + std::string(70000, 'X') + "=1\n"};
  for (const auto& bytes : inputs) {
    WriteAll(dir + "/f", bytes);
    TCarefullIniFile ini(dir + "/f", false);
    TCarefullRegistry reg(dir + "/f");
    // The same file is read through both stores.
    for (TSettingsStorage* s : {static_cast<TSettingsStorage*>(&ini), static_cast<TSettingsStorage*>(&reg)}) {
      s->OpenKey("\\K");
      EXPECT_EQ(s->ReadInteger("X", 0, 10, 3), 3);
      EXPECT_EQ(s->ReadString("Y", "d"), "d");
      EXPECT_TRUE(s->ReadBool("Z", true));
    }
  }
}

TEST(SettingsStorage, SettingsPathThatIsAPipeGivesDefaultsAtOnce) {
  // Reading a named pipe where the settings file should be would wait for a writer for ever.
  const std::string fifo = qmtest::MakeTempSubdir("fifo") + "/Quillmar.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The flag lives in a shared_ptr captured by value, so it stays valid if the detached thread
  // outlives this test.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread([fifo, done] {
    TCarefullIniFile ini(fifo, true);
    ini.OpenKey("\\K");
    const bool defaults = ini.ReadInteger("X", 0, 10, 3) == 3;
    ini.WriteInteger("X", 4);
    // The flag is set only when the read gave the default and the commit failed, so a store that
    // blocks on the pipe never sets it.
    if (defaults && !ini.Commit()) done->store(true);
  }).detach();
  auto wait = [&] {
    // Polls every 10 ms for up to 3 seconds.
    for (int i = 0; i < 300 && !*done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done->load();
  };
  const bool inTime = wait();
  // Otherwise let the blocked reader go, so that the test program can end.
  for (int i = 0; i < 4 && !*done; ++i) {
    // Opening the pipe for writing without blocking and closing it again lets a blocked reader see
    // end of file; with no reader the open fails, hence the check.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    wait();
  }
  EXPECT_TRUE(inTime);
}

TEST(SettingsStorage, OversizedFileIsNeitherReadNorReplaced) {
  const std::string file = qmtest::MakeTempSubdir("huge") + "/f.ini";
  // 17 << 20 is 17 MiB of ';' after a valid section, so X=5 sits at the very start of the file.
  const std::string bytes = "[\\K]\nX=5\n" + std::string(17 << 20, ';');
  WriteAll(file, bytes);
  TCarefullIniFile ini(file, TIniFileMode::Update);
  ini.OpenKey("\\K");
  // The file is refused as a whole, so X reads as the default 3 and not 5.
  EXPECT_EQ(ini.ReadInteger("X", 0, 10, 3), 3);
  ini.WriteInteger("X", 6);
  EXPECT_FALSE(ini.Commit());
  // Commit fails and the file keeps its size.
  EXPECT_EQ(GetFileSizeByName(file), static_cast<int64_t>(bytes.size()));
}

TEST(SettingsStorage, FilesOfOtherProgramsReadAsSettingsGiveDefaults) {
  QM_REQUIRE_CORPUS();
  int seen = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(qmtest::CorpusDir())) {
    // Only regular files of at most 1 MiB are used, and no more than 60 of them.
    if (!e.is_regular_file() || e.file_size() > (1 << 20)) continue;
    if (++seen > 60) break;
    TCarefullIniFile ini(e.path().string(), false);
    TCarefullRegistry reg(e.path().string());
    for (TSettingsStorage* s : {static_cast<TSettingsStorage*>(&ini), static_cast<TSettingsStorage*>(&reg)}) {
      s->OpenKey("\\Software\\Velmora, Inc.\\Quillmar.1_x\\General");
      // Each file is read as both an INI and a registry file at the key the program uses, and must
      // give the defaults.
      EXPECT_EQ(s->ReadInteger("DocsToKeep", 0, 30, 10), 10) << e.path();
      EXPECT_EQ(s->ReadString("InitDir", "d"), "d") << e.path();
    }
  }
}

}  // namespace
