// Temporary files, drive types, paths and the opening of addresses.
#include "foundation/file_utils.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/fake/files_fake.h"
#include "foundation/message_numbers.h"
#include "tests/support/file_faults.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

// Points the temporary folder at a fresh base for one test.
class TempBase {
 public:
  // TMPDIR points at a fresh folder for the test's lifetime. The destructor restores the old
  // value, or unsets TMPDIR when there was none.
  explicit TempBase(const std::string& name) : Dir(qmtest::MakeTempSubdir(name)) {
    const char* old = std::getenv("TMPDIR");
    Had = old != nullptr;
    if (Had) Old = old;
    setenv("TMPDIR", Dir.c_str(), 1);
  }
  ~TempBase() {
    if (Had) setenv("TMPDIR", Old.c_str(), 1);
    else unsetenv("TMPDIR");
  }
  // The effective user id is part of the private folder's name, which GetTempDir returns with a
  // trailing slash.
  std::string Private() const { return Dir + "/quillmar-" + std::to_string(geteuid()) + "/"; }
  std::string Dir;

 private:
  bool Had = false;
  std::string Old;
};

TEST(TempFiles, PrivateFolderIsMadeWithMode0700) {
  TempBase base("tmpmode");
  ASSERT_EQ(GetTempDir(), base.Private());
  struct stat st {};
  ASSERT_EQ(::lstat(base.Private().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(TempFiles, PlantedFolderIsNotUsed) {
  // Each case puts something at the private name before GetTempDir runs: a world-writable folder
  // or a link to another folder. The result may be empty, but any folder it returns must have no
  // group or other permission bits.
  for (const std::string plant : {"open folder", "symlink"}) {
    TempBase base("tmpplant");
    std::string expected = base.Private();
    // The trailing slash is dropped because mkdir and the link need the bare name.
    expected.pop_back();
    if (plant == "open folder") {
      // chmod follows mkdir because the process umask may clear bits from mkdir's 0777.
      ASSERT_EQ(::mkdir(expected.c_str(), 0777), 0);
      ::chmod(expected.c_str(), 0777);
    } else {
      fs::create_directory(base.Dir + "/elsewhere");
      fs::create_directory_symlink(base.Dir + "/elsewhere", expected);
    }
    const std::string got = GetTempDir();
    EXPECT_NE(got, base.Private()) << plant;
    if (!got.empty()) {
      struct stat st {};
      ASSERT_EQ(::lstat(got.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 077, 0u) << plant;
    }
  }
}

TEST(TempFiles, NamesAndExclusiveCreation) {
  TempBase base("tmpnames");
  const std::string dir = base.Private();
  // Without creating the first, the same name comes twice.
  EXPECT_EQ(MakeTempFileNameOfKind(tfkSafeCopy), dir + "Quillm0.qad");
  EXPECT_EQ(MakeTempFileNameOfKind(tfkSafeCopy), dir + "Quillm0.qad");
  EXPECT_EQ(MakeTempFileNameOfKind(tfkHtm), dir + "Quillm0.htm");
  EXPECT_EQ(MakeTempFileName(".wav"), dir + "Quillm0.wav");

  std::string first, second;
  // Each call creates its file, so the second call finds Quillm0.tmp taken and moves on to
  // Quillm1.tmp.
  int a = CreateTempFileOfKind(tfkTmp, first);
  int b = CreateTempFileOfKind(tfkTmp, second);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(first, dir + "Quillm0.tmp");
  EXPECT_EQ(second, dir + "Quillm1.tmp");
  struct stat st {};
  ASSERT_EQ(::fstat(a, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::close(a);
  ::close(b);

  // A dangling link under the next name is skipped, never followed.
  const std::string target = base.Dir + "/victim";
  // The link at Quillm2.tmp points at a file that does not exist. Creation moves on to 3, and the
  // target is never created.
  ASSERT_EQ(::symlink(target.c_str(), (dir + "Quillm2.tmp").c_str()), 0);
  std::string third;
  int c = CreateTempFileOfKind(tfkTmp, third);
  ASSERT_GE(c, 0);
  ::close(c);
  EXPECT_EQ(third, dir + "Quillm3.tmp");
  EXPECT_FALSE(fs::exists(target));
  // Name 2 stays taken by the link and 3 by the new file, so the next free name is 4.
  EXPECT_EQ(MakeTempFileNameOfKind(tfkTmp), dir + "Quillm4.tmp");
}

TEST(TempFiles, DeleteOwnTempFilesTouchesOnlyQuillmFilesAndKeepsSafeCopies) {
  TempBase base("tmpdelete");
  const std::string dir = GetTempDir();
  // Only files whose names start with "Quillm", in that exact case, are deleted. Files ending in
  // .qad in any case are kept, as are folders and other names.
  for (const char* n : {"Quillm0.tmp", "Quillm2.rtf", "Quillm7.qad", "Quillm8.QAD", "quillm1.tmp", "Other.tmp"})
    std::ofstream(dir + n) << "x";
  fs::create_directory(dir + "QuillmFolder");
  DeleteOwnTempFiles();
  EXPECT_FALSE(fs::exists(dir + "Quillm0.tmp"));
  EXPECT_FALSE(fs::exists(dir + "Quillm2.rtf"));
  EXPECT_TRUE(fs::exists(dir + "Quillm7.qad"));
  EXPECT_TRUE(fs::exists(dir + "Quillm8.QAD"));
  EXPECT_TRUE(fs::exists(dir + "quillm1.tmp"));
  EXPECT_TRUE(fs::exists(dir + "Other.tmp"));
  EXPECT_TRUE(fs::exists(dir + "QuillmFolder"));
}

TEST(DriveTypes, FromTheMountTable) {
  const std::string sys = qmtest::MakeTempSubdir("sysfs");
  // As in sysfs: dev/block/<major:minor> links to the device's folder; a partition's folder lies
  // inside its disk's, which holds the "removable" flag.
  fs::create_directories(sys + "/devices/pci/block/sda/sda1");
  fs::create_directories(sys + "/devices/pci/block/sdb/sdb1");
  fs::create_directories(sys + "/dev/block");
  std::ofstream(sys + "/devices/pci/block/sda/removable") << "0\n";
  std::ofstream(sys + "/devices/pci/block/sdb/removable") << "1\n";
  fs::create_directory_symlink("../../devices/pci/block/sda/sda1", sys + "/dev/block/8:1");
  fs::create_directory_symlink("../../devices/pci/block/sdb/sdb1", sys + "/dev/block/8:17");
  // Lines follow the /proc/self/mountinfo layout: the device is the third field, the mount point
  // the fifth, and the type is the first field after "-". A line that does not parse is skipped.
  const std::string table =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 22 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
      "31 22 11:0 / /media/cd ro - iso9660 /dev/sr0 ro\n"
      "32 22 0:40 / /mnt/share rw - nfs4 server:/x rw\n"
      "33 22 0:41 / /tmp rw - tmpfs tmpfs rw\n"
      "34 22 8:17 / /media/my\\040stick rw - vfat /dev/sdb1 rw\n"
      "35 30 8:1 / /media/stick/inner rw - ext4 /dev/sda1 rw\n"
      "garbage line\n";
  struct {
    const char* Path;
    sysfiles::TDriveType Type;
  } cases[] = {
      {"/home/user/doc.rtf", sysfiles::TDriveType::Fixed},
      {"/media/stick/Quillmar/quillmar", sysfiles::TDriveType::Removable},
      {"/media/stickier", sysfiles::TDriveType::Fixed},
      {"/media/cd/setup", sysfiles::TDriveType::CdRom},
      {"/mnt/share/a", sysfiles::TDriveType::Remote},
      {"/tmp/x", sysfiles::TDriveType::RamDisk},
      {"/media/my stick/a", sysfiles::TDriveType::Removable},
      {"/media/stick/inner/a", sysfiles::TDriveType::Fixed},
      {"relative/path", sysfiles::TDriveType::NoRootDir},
  };
  for (const auto& c : cases) EXPECT_EQ(sysfiles::DriveTypeFromMountTable(c.Path, table, sys), c.Type) << c.Path;
  // An empty table gives Unknown, not Fixed.
  EXPECT_EQ(sysfiles::DriveTypeFromMountTable("/x", "", sys), sysfiles::TDriveType::Unknown);
}

TEST(Addresses, OnlyAllowedSchemesOpen) {
  struct TCase {
    const char* Address;
    const char* Opened;  // null when refused
    int Result;
  };
  const TCase cases[] = {
      {"mailto:someone@example.org", "mailto:someone@example.org", 0},
      {"someone@example.org", "MAILTO:someone@example.org", 0},
      {"MailTo:x@y.z", "MailTo:x@y.z", 0},
      {"http://example.org/a?b=c", "http://example.org/a?b=c", 0},
      {"HTTPS://example.org", "HTTPS://example.org", 0},
      {"ftp://files.example.org/x", "ftp://files.example.org/x", 0},
      {"www.example.org", "http://www.example.org", 0},
      {"  www.example.org  ", "http://www.example.org", 0},
      {"http://user@example.org/", "http://user@example.org/", 0},
      {"file:///etc/passwd", nullptr, msgAddressWasNotOpened},
      {"javascript:alert(1)", nullptr, msgAddressWasNotOpened},
      {"/usr/share/applications/evil.desktop", nullptr, msgAddressWasNotOpened},
      {"custom-handler:run", nullptr, msgAddressWasNotOpened},
      {"file:///x@y", nullptr, msgAddressWasNotOpened},
      {"http://a b", nullptr, msgAddressWasNotOpened},
      {"www.x.org\nrm -rf", nullptr, msgAddressWasNotOpened},
      {"", nullptr, msgAddressWasNotOpened},
      {"mailto:", nullptr, msgAddressWasNotOpened},
      // A mail address found in a document never attaches the user's files.
      {"mailto:x@example.org?attach=/home/u/.ssh/id_rsa", "mailto:x@example.org", 0},
      {"mailto:x@example.org?subject=Hi&ATTACHMENT=%2Fetc%2Fshadow&body=b", "mailto:x@example.org?subject=Hi&body=b",
       0},
      {"mailto:x@example.org?%61ttach=/etc/passwd&attach=a&cc=y@example.org",
       "mailto:x@example.org?cc=y@example.org", 0},
      {"x@example.org?attach=/etc/passwd", "MAILTO:x@example.org", 0},
      {"mailto:x@example.org?attached=keep", "mailto:x@example.org?attached=keep", 0},
      {"mailto:x@example.org?x=1?attach=/etc/passwd?cc=y@example.org", "mailto:x@example.org?x=1&cc=y@example.org", 0},
  };
  for (const auto& c : cases) {
    sysfiles::TScopedFakeUrlOpener fake;
    EXPECT_EQ(OpenWebOrMailAddress(c.Address), c.Result) << c.Address;
    if (c.Opened) EXPECT_EQ(fake.Opener.Opened, std::vector<std::string>{c.Opened}) << c.Address;
    else EXPECT_TRUE(fake.Opener.Opened.empty()) << c.Address;
  }
  sysfiles::TScopedFakeUrlOpener failing;
  failing.Opener.Succeed = false;
  // When the opener fails, a mail address and a web address give different message numbers.
  EXPECT_EQ(OpenWebOrMailAddress("x@y.z"), 920);
  EXPECT_EQ(OpenWebOrMailAddress("http://x"), 900);
}

TEST(Paths, CurrentDirectoryStackAndComparisons) {
  const std::string start = GetCurrentDirUpper();
  ASSERT_EQ(start.back(), '/');
  PopCurrentDir();  // nothing saved: nothing happens
  EXPECT_EQ(GetCurrentDirUpper(), start);

  const std::string dir = qmtest::MakeTempSubdir("cwd");
  PushCurrentDir();
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  // Both a full path inside the current folder and a bare name count as being in the current
  // folder.
  EXPECT_TRUE(IsFileInCurrentDir(dir + "/x.rtf"));
  EXPECT_TRUE(IsFileInCurrentDir("x.rtf"));
  PopCurrentDir();
  EXPECT_EQ(GetCurrentDirUpper(), start);

  // SamePathText resolves "..", ignores a trailing slash and compares case.
  EXPECT_TRUE(SamePathText("/a/b/../c/", "/a/c"));
  EXPECT_FALSE(SamePathText("/a/Doc", "/a/doc"));
  EXPECT_TRUE(IsFileInFolder("/a/b/file.rtf", "/a/b/"));
  // IsFileInFolder accepts only files directly inside the folder, not in subfolders.
  EXPECT_FALSE(IsFileInFolder("/a/b/c/file.rtf", "/a/b"));
  // Only the last name's extension is removed, so the dot in "a.b" stays.
  EXPECT_EQ(RemoveFileExt("/a.b/file.rtf"), "/a.b/file");
  EXPECT_EQ(RemoveFileExt("/a.b/file"), "/a.b/file");
  EXPECT_TRUE(CanEnterFolder(dir));
  EXPECT_FALSE(CanEnterFolder(dir + "/none"));
  EXPECT_EQ(GetFileSizeByName(dir + "/none"), -1);
  std::ofstream(dir + "/five") << "12345";
  EXPECT_EQ(GetFileSizeByName(dir + "/five"), 5);
  EXPECT_FALSE(CanEnterFolder(dir + "/five"));
  // The .lnk extension matches in any case. A name that is just "lnk", with no dot, does not
  // match.
  EXPECT_TRUE(IsShortcutFile("/x/Link.LnK"));
  EXPECT_FALSE(IsShortcutFile("/x/lnk"));
}

TEST(Paths, FitPathToWidth) {
  // In this test, width is measured in characters.
  auto width = [](const std::string& s) { return static_cast<int>(s.size()); };
  const std::string cwd = GetCurrentDirUpper();
  struct {
    std::string Path;
    bool FullPaths;
    int Max;
    std::string Expected;
  } cases[] = {
      {cwd + "here.rtf", false, 5, "here.rtf"},
      {"/home/user/docs/letters/file.rtf", true, 100, "/home/user/docs/letters/file.rtf"},
      {"/home/file.rtf", true, 3, "/home/file.rtf"},
      {"/home/user/docs/letters/file.rtf", true, 28, "/home/.../docs/letters/file.rtf"},
      {"/home/user/docs/letters/file.rtf", true, 20, "/home/.../file.rtf"},
  };
  for (const auto& c : cases) EXPECT_EQ(FitPathToWidth(c.Path, c.FullPaths, c.Max, width), c.Expected) << c.Path;
}

TEST(Files, SaveTextKeepsLinksAndReportsFailures) {
  const std::string dir = qmtest::MakeTempSubdir("savetext");
  std::ofstream(dir + "/real") << "old";
  ASSERT_EQ(::symlink((dir + "/real").c_str(), (dir + "/link").c_str()), 0);
  // Writing through the link changes the real file, and the link remains a link.
  SaveTextToFile(dir + "/link", "new");
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(dir + "/real", bytes));
  EXPECT_EQ(bytes, "new");
  EXPECT_TRUE(fs::is_symlink(dir + "/link"));
  EXPECT_THROW(SaveTextToFile(dir + "/no/such/folder/f", "x"), EFileWriteError);
  // Each injected write fault must throw EFileWriteError and leave the file's previous content in
  // place.
  for (const auto& fault : qmtest::WriteFaults()) {
    SCOPED_TRACE(fault.Name);
    sysfiles::TScopedFakeFileSystem fake;
    fault.Arm(fake.Fs);
    EXPECT_THROW(SaveTextToFile(dir + "/real", "newer"), EFileWriteError);
    ASSERT_TRUE(ReadFileBytes(dir + "/real", bytes));
    EXPECT_EQ(bytes, "new");
  }
}

TEST(Files, ReadFileBytesTellsMissingFromUnreadableAndTooLarge) {
  const std::string dir = qmtest::MakeTempSubdir("readbytes");
  std::ofstream(dir + "/five") << "12345";
  fs::create_directory(dir + "/folder");
  std::string bytes;
  int err = 0;
  // A limit equal to the file's size passes, while a limit one byte smaller fails with EFBIG.
  EXPECT_TRUE(ReadFileBytes(dir + "/five", bytes, 5, &err));
  EXPECT_EQ(bytes, "12345");
  EXPECT_FALSE(ReadFileBytes(dir + "/five", bytes, 4, &err));
  EXPECT_EQ(err, EFBIG);
  EXPECT_FALSE(ReadFileBytes(dir + "/none", bytes, 10, &err));
  EXPECT_EQ(err, ENOENT);
  EXPECT_FALSE(ReadFileBytes(dir + "/folder", bytes, 10, &err));
  EXPECT_EQ(err, EISDIR);
  sysfiles::TScopedFakeFileSystem fake;
  fake.Fs.ReadError = EIO;
  // A failed read clears bytes, even though it held "12345" from the earlier call.
  EXPECT_FALSE(ReadFileBytes(dir + "/five", bytes, 10, &err));
  EXPECT_EQ(err, EIO);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(fake.Fs.OpenCount(), 0);
}

TEST(Files, InternetShortcutUrl) {
  const std::string text = "[InternetShortcut]\r\nXURL=no\r\nURL=http://example.org/\r\nURL=second\r\n";
  // When text is given, it is used instead of the file. The first line starting exactly "URL="
  // wins, so XURL and the later URL line are ignored.
  EXPECT_EQ(GetInternetShortcutUrl("", &text), "http://example.org/");
  const std::string none = "nothing here";
  // Text with no URL line comes back whole, while a missing file gives an empty string.
  EXPECT_EQ(GetInternetShortcutUrl("", &none), "nothing here");
  const std::string file = qmtest::MakeTempSubdir("url") + "/a.url";
  std::ofstream(file) << "URL=ftp://x\n";
  EXPECT_EQ(GetInternetShortcutUrl(file, nullptr), "ftp://x");
  EXPECT_EQ(GetInternetShortcutUrl(file + "none", nullptr), "");
}

TEST(Files, ShortcutFilesPointAtALocalFileOrAnAddressAndNeverAtAProgram) {
  using K = TShortcutTarget::TKind;
  const std::string dir = qmtest::MakeTempSubdir("shortcuts") + "/";
  struct Case {
    const char* name;
    const char* body;
    K kind;
    std::string target;
    const char* reason;  // a refusal says why
  };
  // Only a Type=Link entry in the [Desktop Entry] group counts. A URL line in another group is not
  // read, and localized URL[xx] keys are skipped. Spaces around "=" and CRLF endings are accepted.
  // Application, Directory and untyped entries are refused even with a URL. In file URLs percent
  // escapes are decoded: localhost is accepted, another host or an encoded NUL is refused. The
  // .URL extension matches in any case. Any other extension gives NotShortcut, whatever the text
  // holds.
  const Case cases[] = {
      {"link.desktop", "[Desktop Entry]\nType=Link\nName=Notes\nURL=file:///home/u/My%20Notes.rtf\n", K::File,
       "/home/u/My Notes.rtf", ""},
      {"web.desktop", "[Desktop Entry]\r\nURL[de]=http://de.example.org/\r\nURL = https://example.org/a\r\nType=Link\r\n",
       K::Address, "https://example.org/a", ""},
      {"app.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c 'touch /tmp/ran'\nURL=file:///x.rtf\n",
       K::Refused, "", "starts a program"},
      {"other-group.desktop", "[Desktop Action New]\nType=Link\nURL=file:///x.rtf\n[Desktop Entry]\nType=Link\n",
       K::Refused, "", "names no address"},
      {"directory.desktop", "[Desktop Entry]\nType=Directory\nURL=file:///x.rtf\n", K::Refused, "", "of type \"Directory\""},
      {"untyped.desktop", "[Desktop Entry]\nURL=file:///x.rtf\n", K::Refused, "", "has no type"},
      {"remote.desktop", "[Desktop Entry]\nType=Link\nURL=file://server/share/x.rtf\n", K::Refused, "", "another computer"},
      {"nul.desktop", "[Desktop Entry]\nType=Link\nURL=file:///x%00.rtf\n", K::Refused, "", "not valid"},
      {"script.desktop", "[Desktop Entry]\nType=Link\nURL=javascript:alert(1)\n", K::Refused, "", "not opened"},
      {"page.URL", "[InternetShortcut]\r\nXURL=no\r\nURL=http://example.org/\r\n", K::Address, "http://example.org/", ""},
      {"local.url", "[InternetShortcut]\nURL=file://localhost/tmp/a%2Bb.txt\n", K::File, "/tmp/a+b.txt", ""},
      {"empty.url", "[InternetShortcut]\n", K::Refused, "", "names no address"},
      {"plain.rtf", "{\\rtf1 URL=http://example.org/}", K::NotShortcut, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir + c.name, std::ios::binary) << c.body;
    const TShortcutTarget t = ReadShortcutFile(dir + c.name);
    EXPECT_EQ(t.Kind, c.kind);
    EXPECT_EQ(t.Target, c.target);
    // A refusal's reason is checked by substring; any other result must have an empty reason.
    if (*c.reason)
      EXPECT_NE(t.Reason.find(c.reason), std::string::npos) << t.Reason;
    else
      EXPECT_EQ(t.Reason, "");
  }
  // A link (the ".lnk" of other systems) by its target; a shortcut too large to be one is refused.
  ASSERT_EQ(::symlink((dir + "plain.rtf").c_str(), (dir + "to-plain.lnk").c_str()), 0);
  // A .lnk symlink resolves to the path it points at.
  EXPECT_EQ(ReadShortcutFile(dir + "to-plain.lnk").Target, dir + "plain.rtf");
  std::ofstream(dir + "huge.desktop") << "[Desktop Entry]\nType=Link\nURL=file:///x\n" << std::string(70000, '#');
  // The padding makes the file too large, so it is refused before its valid entry is read.
  EXPECT_EQ(ReadShortcutFile(dir + "huge.desktop").Kind, K::Refused);
  EXPECT_EQ(ReadShortcutFile(dir + "huge.desktop").Reason, "The file is too large for a shortcut");
}

}  // namespace
