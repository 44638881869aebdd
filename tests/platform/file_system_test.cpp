#include "platform/file_system.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/file_system_fake.h"
#include "platform/resources.h"
#include "tests/support/file_faults.h"
#include "tests/support/test_env.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  sysfiles::RealFileSystem().ListFolder(dir, names);
  std::sort(names.begin(), names.end());
  return names;
}

// The files a fake file system created in Dir (not the records of the private folder).
std::vector<std::string> CreatedIn(const sysfiles::TFakeFileSystem& fs, const std::string& dir) {
  std::vector<std::string> in;
  for (const std::string& c : fs.Created)
    if (c.rfind(dir + "/", 0) == 0) in.push_back(c);
  return in;
}

void Age(const std::string& path, int seconds) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = time(nullptr) - seconds;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

}  // namespace

// The folders of a path that does not exist yet (settings and palettes of a fresh account).
TEST(MakeFolders, MakesEveryMissingFolderAndRefusesAFileInTheWay) {
  const std::string dir = qmtest::MakeTempSubdir("make_folders");
  sysfiles::IFileSystem& fs = sysfiles::RealFileSystem();
  EXPECT_TRUE(sysfiles::MakeFolders(fs, dir + "/a/b/c/"));
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/a/b/c").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(sysfiles::MakeFolders(fs, dir + "/a/b"));  // there already
  std::ofstream(dir + "/file") << "x";
  EXPECT_FALSE(sysfiles::MakeFolders(fs, dir + "/file"));
  EXPECT_FALSE(sysfiles::MakeFolders(fs, dir + "/file/below"));
  // A folder that takes no new entry stops the making there, as permission bits would.
  sysfiles::TFakeFileSystem fake;
  fake.ReadOnlyFolders.insert(dir + "/a");
  EXPECT_FALSE(sysfiles::MakeFolders(fake, dir + "/a/new/deeper"));
  EXPECT_EQ(fake.FoldersMade, std::vector<std::string>{dir + "/a/new"});
  EXPECT_NE(fake.Access(dir + "/a", W_OK), 0);
  EXPECT_EQ(fake.Access(dir + "/a/b", W_OK), 0);
}

TEST(ReplaceFile, EveryWriteFailureKeepsTheOldFileAndLeavesNothingBehind) {
  for (const auto& fault : qmtest::WriteFaults()) {
    SCOPED_TRACE(fault.Name);
    const std::string dir = qmtest::MakeTempSubdir("replace_faults");
    const std::string target = dir + "/doc.rtf";
    Put(target, "old contents\n");
    sysfiles::TScopedFakeFileSystem fake;
    fault.Arm(fake.Fs);
    std::string error;
    EXPECT_FALSE(sysfiles::ReplaceFile(target, "new contents that are longer", 0644, &error));
    EXPECT_NE(error.find(target), std::string::npos) << error;
    EXPECT_EQ(Slurp(target), "old contents\n");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"doc.rtf"});
    EXPECT_EQ(fake.Fs.OpenCount(), 0);
  }
}

TEST(ReplaceFile, ShortWritesStillWriteEverything) {
  const std::string dir = qmtest::MakeTempSubdir("replace_short");
  sysfiles::TScopedFakeFileSystem fake;
  fake.Fs.ShortWrites = 3;
  const std::string bytes(1000, 'x');
  ASSERT_TRUE(sysfiles::ReplaceFile(dir + "/f", bytes, 0644, nullptr));
  EXPECT_EQ(Slurp(dir + "/f"), bytes);
}

TEST(ReplaceFile, KeepsTheOldModeAndGivesANewFileItsOwn) {
  const std::string dir = qmtest::MakeTempSubdir("replace_mode");
  Put(dir + "/old", "x");
  ::chmod((dir + "/old").c_str(), 0640);
  sysfiles::TScopedFakeFileSystem fake;
  ASSERT_TRUE(sysfiles::ReplaceFile(dir + "/old", "y", 0666, nullptr));
  ASSERT_TRUE(sysfiles::ReplaceFile(dir + "/new", "y", 0600, nullptr));
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/old").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(::stat((dir + "/new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // The temporary name is hidden, in the target's folder, and new each time.
  const std::vector<std::string> temps = CreatedIn(fake.Fs, dir);
  ASSERT_EQ(temps.size(), 2u);
  EXPECT_EQ(temps[0].rfind(sysfiles::TempNamePrefix(dir + "/old"), 0), 0u);
  EXPECT_EQ(temps[0].back(), '~');
}

TEST(ReplaceFile, AFileOrLinkPlantedAtTheTemporaryNameIsNeitherUsedNorFollowed) {
  for (bool link : {false, true}) {
    SCOPED_TRACE(link ? "link" : "regular file");
    const std::string dir = qmtest::MakeTempSubdir("replace_planted");
    const std::string victim = dir + "/victim";
    Put(victim, "precious");
    Put(dir + "/doc", "old");
    sysfiles::TScopedFakeFileSystem fake;
    std::vector<std::string> planted;
    // Someone who guessed the name gets there first, every time for the first two names.
    fake.Fs.BeforeCreate = [&](const std::string& path) {
      if (planted.size() >= 2) return;
      planted.push_back(path);
      if (link) ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
      else Put(path, "planted");
    };
    ASSERT_TRUE(sysfiles::ReplaceFile(dir + "/doc", "new", 0644, nullptr));
    EXPECT_EQ(Slurp(dir + "/doc"), "new");
    EXPECT_EQ(Slurp(victim), "precious");
    ASSERT_EQ(planted.size(), 2u);
    for (const auto& p : planted) {
      struct stat st {};
      ASSERT_EQ(::lstat(p.c_str(), &st), 0);
      EXPECT_EQ(S_ISLNK(st.st_mode), link);
      if (!link) {
        EXPECT_EQ(Slurp(p), "planted");
      }
    }
    EXPECT_EQ(CreatedIn(fake.Fs, dir).size(), 3u);
  }
}

TEST(ReplaceFile, ALinkAtTheTargetIsFollowedOnlyWhenTheUserOrTheFolderOwnerMadeIt) {
  const uint32_t me = ::geteuid();
  const uint32_t other = me + 4242;
  struct TCase {
    const char* Name;
    uint32_t LinkOwner, FolderOwner;
    bool Followed;
  };
  const TCase cases[] = {
      {"the user's own link", me, me, true},
      {"a link of the folder's owner", other, other, true},
      {"another user's link in the user's folder", other, me, false},
      {"another user's link in a third user's folder", other, other + 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string dir = qmtest::MakeTempSubdir("replace_link");
    const std::string dest = dir + "/dest";
    const std::string link = dir + "/doc";
    Put(dest, "destination");
    ASSERT_EQ(::symlink(dest.c_str(), link.c_str()), 0);
    sysfiles::TScopedFakeFileSystem fake;
    fake.Fs.Owners[link] = c.LinkOwner;
    fake.Fs.Owners[dir] = c.FolderOwner;
    ASSERT_TRUE(sysfiles::ReplaceFile(link, "saved", 0644, nullptr));
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), c.Followed);
    EXPECT_EQ(Slurp(dest), c.Followed ? "saved" : "destination");
    EXPECT_EQ(Slurp(link), "saved");
  }
}

TEST(ReplaceFile, RemovesOnlyItsOwnStaleTemporaryFiles) {
  const std::string dir = qmtest::MakeTempSubdir("replace_stale");
  const std::string target = dir + "/doc";
  const std::string prefix = sysfiles::TempNamePrefix(target);
  Put(prefix + "killed~", "half");
  Age(prefix + "killed~", 3600);
  Put(prefix + "fresh~", "a save just begun");
  Put(prefix + "locked~", "a slow save still running");
  Age(prefix + "locked~", 3600);
  const int running = ::open((prefix + "locked~").c_str(), O_RDWR);
  ASSERT_GE(running, 0);
  ASSERT_EQ(sysfiles::RealFileSystem().Lock(running, true), 0);
  Put(prefix + "foreign~", "another user's");
  Age(prefix + "foreign~", 3600);
  Put(sysfiles::TempNamePrefix(dir + "/other") + "killed~", "another document's");
  Age(sysfiles::TempNamePrefix(dir + "/other") + "killed~", 3600);

  sysfiles::TScopedFakeFileSystem fake;
  fake.Fs.Owners[prefix + "foreign~"] = ::geteuid() + 1;
  ASSERT_TRUE(sysfiles::ReplaceFile(target, "new", 0644, nullptr));
  ::close(running);
  const std::string base = prefix.substr(dir.size() + 1);
  EXPECT_EQ(Names(dir), (std::vector<std::string>{base + "foreign~", base + "fresh~", base + "locked~",
                                                  ".other.qmsave-killed~", "doc"}));
}

TEST(ReplaceFile, KeptOpenTheNewFileHoldsTheLock) {
  const std::string dir = qmtest::MakeTempSubdir("replace_keep");
  Put(dir + "/doc", "old");
  int fd = -1;
  ASSERT_TRUE(sysfiles::ReplaceFile(dir + "/doc", "new", 0644, nullptr, &fd));
  ASSERT_GE(fd, 0);
  struct stat a {}, b {};
  ASSERT_EQ(::fstat(fd, &a), 0);
  ASSERT_EQ(::stat((dir + "/doc").c_str(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino);
  const int other = ::open((dir + "/doc").c_str(), O_RDONLY);
  EXPECT_NE(sysfiles::RealFileSystem().Lock(other, false), 0);
  ::close(other);
  ::close(fd);
}

// Backups of in-place writes of Target still in the private temporary folder.
// Records: Records, else backups; AllFiles: both.
enum class TInPlaceFiles { Backups, Records, AllFiles };
std::vector<std::string> InPlaceBackups(const std::string& target, TInPlaceFiles which = TInPlaceFiles::Backups) {
  std::vector<std::string> found;
  const std::string prefix = sysfiles::InPlaceBackupPrefix(target);
  const size_t slash = prefix.rfind('/');
  const std::string suffix = sysfiles::InPlaceRecordSuffix;
  for (const std::string& name : Names(prefix.substr(0, slash))) {
    if (name.rfind(prefix.substr(slash + 1), 0) != 0) continue;
    const bool record = name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
    if (which == TInPlaceFiles::AllFiles || record == (which == TInPlaceFiles::Records))
      found.push_back(prefix.substr(0, slash + 1) + name);
  }
  return found;
}

TEST(ReplaceFile, AFileWithTwoNamesOrInAFolderClosedToNewFilesIsWrittenInPlace) {
  struct Case {
    const char* name;
    bool secondName;      // the file has another hard link
    bool folderReadOnly;  // no new file may be made beside it
  } cases[] = {{"a second hard link", true, false}, {"a folder closed to new files", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = qmtest::MakeTempSubdir("replace_in_place");
    const std::string target = dir + "/doc.rtf", other = dir + "/other name.rtf";
    Put(target, "old contents that are longer than the new\n");
    ::chmod(target.c_str(), 0640);
    if (c.secondName) {
      ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    sysfiles::TScopedFakeFileSystem fake;
    if (c.folderReadOnly) fake.Fs.ReadOnlyFolders.insert(dir);
    int fd = -1;
    std::string error;
    ASSERT_TRUE(sysfiles::ReplaceFile(target, "new contents", 0644, &error, &fd)) << error;
    EXPECT_EQ(Slurp(target), "new contents");
    if (c.secondName) {
      EXPECT_EQ(Slurp(other), "new contents");
    }
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // The kept descriptor is the file's, and the backup went once the new contents were flushed.
    ASSERT_GE(fd, 0);
    struct stat held {};
    ASSERT_EQ(::fstat(fd, &held), 0);
    EXPECT_EQ(held.st_ino, before.st_ino);
    fake.Fs.Close(fd);
    EXPECT_TRUE(InPlaceBackups(target, TInPlaceFiles::AllFiles).empty());
    // A backup was made, outside the target's folder.
    ASSERT_FALSE(fake.Fs.Created.empty());
    EXPECT_EQ(fake.Fs.Created.back().rfind(sysfiles::InPlaceBackupPrefix(target), 0), 0u);
    EXPECT_EQ(Names(dir), c.secondName ? (std::vector<std::string>{"doc.rtf", "other name.rtf"})
                                       : std::vector<std::string>{"doc.rtf"});
    EXPECT_EQ(fake.Fs.OpenCount(), 0);
  }
}

TEST(ReplaceFile, AnInPlaceWriteThatFailsPutsTheOldContentsBackOrKeepsTheBackup) {
  const std::string oldBytes = "old contents\n";
  const std::string newBytes = "much longer new contents that do not fit";
  // The arm gets the size of the record written after the backup.
  struct Case {
    const char* name;
    std::function<void(sysfiles::TFakeFileSystem&, int64_t record)> arm;
    bool backupKept;  // the old contents could not be written back
  } cases[] = {
      // Four bytes a write: writes 1-4 make the backup, the next ones the record, then one puts the
      // first new bytes in and the one after fails.
      {"the new contents fail halfway",
       [](sysfiles::TFakeFileSystem& f, int64_t record) {
         f.ShortWrites = 4;
         f.FailingWrite = int(4 + (record + 3) / 4 + 2);
       },
       false},
      {"the disk stays full",
       [&](sysfiles::TFakeFileSystem& f, int64_t record) { f.NoSpaceAfter = int64_t(oldBytes.size()) + record; }, true},
      {"no backup can be made", [](sysfiles::TFakeFileSystem& f, int64_t) { f.FailingWrite = 1; }, false},
      {"no record can be made",
       [](sysfiles::TFakeFileSystem& f, int64_t) {
         f.ShortWrites = 4;
         f.FailingWrite = 5;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = qmtest::MakeTempSubdir("replace_in_place_fails");
    const std::string target = dir + "/doc.rtf";
    Put(target, oldBytes);
    ASSERT_EQ(::link(target.c_str(), (dir + "/second").c_str()), 0);
    std::string error;
    {
      sysfiles::TScopedFakeFileSystem fake;
      c.arm(fake.Fs, int64_t(sysfiles::InPlaceBackupRecord(target, oldBytes, newBytes).size()));
      EXPECT_FALSE(sysfiles::ReplaceFile(target, newBytes, 0644, &error));
      EXPECT_EQ(fake.Fs.OpenCount(), 0);
    }
    EXPECT_NE(error.find(target), std::string::npos) << error;
    const std::vector<std::string> backups = InPlaceBackups(target);
    if (c.backupKept) {
      // The error says where the old contents are.
      ASSERT_EQ(backups.size(), 1u);
      EXPECT_EQ(Slurp(backups[0]), oldBytes);
      EXPECT_NE(error.find(backups[0]), std::string::npos) << error;
      struct stat st {};
      ASSERT_EQ(::stat(backups[0].c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      // Its record names the file, for the next start.
      EXPECT_EQ(Slurp(backups[0] + sysfiles::InPlaceRecordSuffix), sysfiles::InPlaceBackupRecord(target, oldBytes, newBytes));
      ::unlink(backups[0].c_str());
      ::unlink((backups[0] + sysfiles::InPlaceRecordSuffix).c_str());
    } else {
      EXPECT_EQ(Slurp(target), oldBytes);
      EXPECT_TRUE(InPlaceBackups(target, TInPlaceFiles::AllFiles).empty());
    }
  }
}

TEST(ReplaceFile, TwoProcessesSavingOneFileAlwaysLeaveAWholeFile) {
  const std::string dir = qmtest::MakeTempSubdir("replace_race");
  const std::string target = dir + "/registry.ini";
  const std::string a(40000, 'a'), b(30000, 'b');
  Put(target, a);
  std::vector<pid_t> children;
  for (const std::string* bytes : {&a, &b}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (;;) sysfiles::ReplaceFile(target, *bytes, 0600, nullptr);
    }
    children.push_back(pid);
  }
  int reads = 0, bad = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < end) {
    const std::string seen = Slurp(target);
    ++reads;
    if (seen != a && seen != b) ++bad;
  }
  // A save killed at any point leaves the old file or the new one, never a part.
  for (pid_t pid : children) ::kill(pid, SIGKILL);
  for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(bad, 0) << "of " << reads << " reads";
  const std::string last = Slurp(target);
  EXPECT_TRUE(last == a || last == b);
  // What the killed saves left behind is removed by the next save, once it is stale.
  for (const std::string& name : Names(dir))
    if (name != "registry.ini") Age(dir + "/" + name, 3600);
  ASSERT_TRUE(sysfiles::ReplaceFile(target, "x", 0600, nullptr));
  EXPECT_EQ(Names(dir), std::vector<std::string>{"registry.ini"});
}

namespace {

// The records of saves of Target in the private temporary folder.
std::vector<std::string> SaveRecordsOf(const std::string& target) {
  const std::string prefix = sysfiles::SaveRecordPrefix(target);
  const std::string folder = prefix.substr(0, prefix.rfind('/') + 1);
  std::vector<std::string> records;
  for (const std::string& name : Names(folder))
    if ((folder + name).rfind(prefix, 0) == 0) records.push_back(folder + name);
  return records;
}

}  // namespace

// A save killed while it flushes its temporary file leaves a hidden copy beside the file; the next
// start finds it through the record the save kept and removes it, once no live save can own it.
TEST(KilledSaves, TheNextStartRemovesTheCopyAKilledSaveLeftBesideItsFile) {
  const std::string dir = qmtest::MakeTempSubdir("killed_save_copy");
  const std::string target = dir + "/doc.rtf";
  Put(target, "old contents");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    sysfiles::TScopedFakeFileSystem fake;
    fake.Fs.BeforeSync = [](int) { ::_exit(0); };
    sysfiles::ReplaceFile(target, "new contents", 0644, nullptr);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(Names(dir).size(), 2u);  // the file and the killed save's copy
  EXPECT_EQ(Slurp(target), "old contents");
  const std::vector<std::string> records = SaveRecordsOf(target);
  ASSERT_EQ(records.size(), 1u);

  // Too new to be told from a save that is still running: both stay for a later start.
  sysfiles::RemoveKilledSaveCopies();
  EXPECT_EQ(Names(dir).size(), 2u);
  EXPECT_EQ(SaveRecordsOf(target), records);
  for (const std::string& name : Names(dir)) Age(dir + "/" + name, 3600);
  Age(records[0], 3600);
  // A save that holds its record is alive.
  const int held = ::open(records[0].c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(sysfiles::RealFileSystem().Lock(held, true), 0);
  sysfiles::RemoveKilledSaveCopies();
  ::close(held);
  EXPECT_EQ(Names(dir).size(), 2u);

  sysfiles::RemoveKilledSaveCopies();
  EXPECT_EQ(Names(dir), std::vector<std::string>{"doc.rtf"});
  EXPECT_TRUE(SaveRecordsOf(target).empty());
  EXPECT_EQ(Slurp(target), "old contents");
  // A save that runs to its end leaves no record behind.
  ASSERT_TRUE(sysfiles::ReplaceFile(target, "saved", 0644, nullptr));
  EXPECT_TRUE(SaveRecordsOf(target).empty());
}

TEST(ReplaceFile, SavedResourcesGoTheSameWay) {
  for (const auto& fault : qmtest::WriteFaults()) {
    SCOPED_TRACE(fault.Name);
    const std::string dir = qmtest::MakeTempSubdir("resource_faults");
    Put(dir + "/table", "old");
    sysfiles::TScopedFakeFileSystem fake;
    fault.Arm(fake.Fs);
    EXPECT_FALSE(SaveResourceToFile("StrMsg", "ANSISTRINGTABLE", dir + "/table"));
    EXPECT_EQ(Slurp(dir + "/table"), "old");
  }
  const std::string dir = qmtest::MakeTempSubdir("resource_saved");
  ASSERT_TRUE(SaveResourceToFile("StrMsg", "ANSISTRINGTABLE", dir + "/table"));
  const TResourceData r = LoadNamedResource("StrMsg", "ANSISTRINGTABLE");
  EXPECT_EQ(Slurp(dir + "/table"), std::string(reinterpret_cast<const char*>(r.Data), r.Size));
}

namespace {

// What an in-place save killed midway leaves behind: the backup of the old contents, and its
// record once the backup was whole. Both dated back past the time a live save could still be
// between making and locking them.
struct TLeftover {
  std::string Target, Backup, Record;
};
TLeftover LeaveInterruptedSave(const std::string& target, const std::string& oldBytes, const std::string& newBytes,
                               bool withRecord, bool cutRecord, bool young) {
  TLeftover l;
  l.Target = target;
  l.Backup = sysfiles::InPlaceBackupPrefix(target) + "killedsave~";
  l.Record = l.Backup + sysfiles::InPlaceRecordSuffix;
  Put(l.Backup, oldBytes);
  std::string record = sysfiles::InPlaceBackupRecord(target, oldBytes, newBytes);
  if (cutRecord) record.resize(20);
  if (withRecord) Put(l.Record, record);
  if (!young) {
    const struct timeval past[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ::utimes(l.Backup.c_str(), past);
    if (withRecord) ::utimes(l.Record.c_str(), past);
  }
  return l;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// At the next start: a file that holds neither its old nor its new contents is offered its backup;
// every other backup goes, unless a live save holds it.
TEST(InterruptedSaves, ADamagedFileIsOfferedItsBackupAndEveryOtherBackupIsRemoved) {
  const std::string oldBytes = "old contents of the file\n";
  const std::string newBytes = "the new contents, longer than the old ones\n";
  const std::string part = newBytes.substr(0, 10) + oldBytes.substr(10);
  struct Case {
    const char* name;
    std::string now;  // what the file holds; empty: it is gone
    bool record, cutRecord, young, held;
    bool offered, kept;
  } cases[] = {
      {"cut off while it was rewritten", part, true, false, false, false, true, true},
      {"killed before it was rewritten", oldBytes, true, false, false, false, false, false},
      {"killed after it was rewritten", newBytes, true, false, false, false, false, false},
      {"killed while the backup was made", part, false, false, false, false, false, false},
      {"killed while the record was written", part, true, true, false, false, false, false},
      {"the file is gone", "", true, false, false, false, false, false},
      {"a save that runs now holds it", part, true, false, false, true, false, true},
      {"too new to be a killed save's", part, true, false, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = qmtest::MakeTempSubdir("interrupted_saves");
    const std::string target = dir + "/report.rtf";
    if (!c.now.empty()) Put(target, c.now);
    const TLeftover l = LeaveInterruptedSave(target, oldBytes, newBytes, c.record, c.cutRecord, c.young);
    int held = -1;
    if (c.held) {
      held = ::open(l.Backup.c_str(), O_RDWR);
      ASSERT_EQ(sysfiles::RealFileSystem().Lock(held, true), 0);
    }
    const std::vector<sysfiles::TInterruptedSave> found = sysfiles::FindInterruptedSaves();
    if (held >= 0) ::close(held);
    std::vector<std::string> targets;
    for (const auto& f : found) targets.push_back(f.Target);
    EXPECT_EQ(targets, c.offered ? std::vector<std::string>{target} : std::vector<std::string>{});
    EXPECT_EQ(Exists(l.Backup), c.kept);
    EXPECT_EQ(Exists(l.Record), c.kept && c.record);
    if (c.offered) {
      // Restored: the old contents are back, and the backup is gone.
      std::string error;
      ASSERT_TRUE(sysfiles::RestoreInterruptedSave(found[0], &error)) << error;
      EXPECT_EQ(Slurp(target), oldBytes);
      EXPECT_FALSE(Exists(l.Backup));
      EXPECT_FALSE(Exists(l.Record));
    }
    if (c.now.empty()) {
      EXPECT_FALSE(Exists(target));
    }
    ::unlink(l.Backup.c_str());
    ::unlink(l.Record.c_str());
  }
  // A damaged file whose backup the user does not want back: only the backup goes.
  const std::string dir = qmtest::MakeTempSubdir("interrupted_saves_discard");
  Put(dir + "/report.rtf", part);
  const TLeftover l = LeaveInterruptedSave(dir + "/report.rtf", oldBytes, newBytes, true, false, false);
  const std::vector<sysfiles::TInterruptedSave> found = sysfiles::FindInterruptedSaves();
  ASSERT_EQ(found.size(), 1u);
  sysfiles::DiscardInterruptedSave(found[0]);
  EXPECT_FALSE(Exists(l.Backup));
  EXPECT_FALSE(Exists(l.Record));
  EXPECT_EQ(Slurp(dir + "/report.rtf"), part);
}
