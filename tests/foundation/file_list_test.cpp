// Recent-files and recent-folders lists and their value names.
#include "foundation/file_list.h"

#include <fstream>

#include <gtest/gtest.h>

#include "foundation/settings_storage.h"
#include "tests/support/test_env.h"

namespace {

// Builds n distinct paths "/doc/0.rtf", "/doc/1.rtf" and so on.
std::vector<std::string> Names(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back("/doc/" + std::to_string(i) + ".rtf");
  return v;
}

TEST(FileList, TwentyEightEntriesUseLettersThenBracketAndBackslash) {
  // Value names are single characters counted from 'A', so index 26 gives the next character, '['.
  // Index 29 gives 65 + 29 = 94, '^'.
  EXPECT_EQ(TFileList::ValueName(0), "A");
  EXPECT_EQ(TFileList::ValueName(25), "Z");
  EXPECT_EQ(TFileList::ValueName(26), "[");
  EXPECT_EQ(TFileList::ValueName(27), "\\");
  EXPECT_EQ(TFileList::ValueName(29), "^");

  const std::string dir = qmtest::MakeTempSubdir("list28");
  TFileList list;
  list.Items = Names(28);
  // The same round trip runs through an ini file and a registry store, so both must accept the
  // value names '[' and '\\'.
  for (const std::string kind : {"ini", "registry"}) {
    const std::string file = dir + "/" + kind;
    {
      std::unique_ptr<TSettingsStorage> w;
      if (kind == "ini") w = std::make_unique<TCarefullIniFile>(file, true);
      else w = std::make_unique<TCarefullRegistry>(file);
      w->OpenKey("\\OpenDoc_Files");
      list.SaveToStorage(*w);
      // A later key, written after the list, shows whether the list's odd names upset the file's
      // structure when it is read back.
      w->OpenKey("\\Next");
      w->WriteInteger("After", 1);
    }
    std::unique_ptr<TSettingsStorage> r;
    if (kind == "ini") r = std::make_unique<TCarefullIniFile>(file, false);
    else r = std::make_unique<TCarefullRegistry>(file);
    r->OpenKey("\\OpenDoc_Files");
    TFileList back;
    back.LoadFromStorage(*r);
    EXPECT_EQ(back.Items, list.Items) << kind;
    // The "[" entry did not open a section of its own.
    r->OpenKey("\\Next");
    EXPECT_EQ(r->ReadInteger("After", 0, 9, 0), 1) << kind;
  }
}

TEST(FileList, LoadSkipsEmptyEntriesAndClampsTheCount) {
  const std::string file = qmtest::MakeTempSubdir("listload") + "/l.ini";
  // Count claims 99 entries but only A to C exist, and B is empty. Only the non-empty values are
  // loaded.
  std::ofstream(file) << "[L]\nCount=99\nA=/a\nB=\nC=/c\n";
  TCarefullIniFile ini(file, false);
  ini.OpenKey("L");
  TFileList list;
  list.LoadFromStorage(ini);
  EXPECT_EQ(list.Items, (std::vector<std::string>{"/a", "/c"}));
}

TEST(FileList, AddRecentRules) {
  struct TCase {
    const char* Label;
    std::vector<std::string> Before;
    std::string Name;
    int DocsToKeep;
    std::vector<std::string> After;
  };
  // A name already in the list moves to the front, or is removed when the limit is 0, and nothing
  // is cut. A new name goes to the front and the list is cut to the limit. Names compare by exact
  // text, case included.
  const TCase cases[] = {
      {"third entry moves to the top, none dropped", {"/a", "/b", "/c", "/d"}, "/c", 4, {"/c", "/a", "/b", "/d"}},
      {"new entry at a full list drops the last", {"/a", "/b", "/c"}, "/n", 3, {"/n", "/a", "/b"}},
      {"new entry below the limit", {"/a"}, "/n", 3, {"/n", "/a"}},
      {"keep 0 takes a listed name out, the others stay", {"/a", "/b"}, "/a", 0, {"/b"}},
      {"keep 0 with a new name", {"/a"}, "/n", 0, {}},
      {"keep 1, a listed name moves up without a cut", {"/a", "/b"}, "/b", 1, {"/b", "/a"}},
      {"keep 1, a new name", {"/a", "/b"}, "/n", 1, {"/n"}},
      {"paths compare exactly", {"/d/Report.rtf"}, "/d/report.rtf", 5, {"/d/report.rtf", "/d/Report.rtf"}},
      {"limit lowered below the list length", {"/a", "/b", "/c", "/d"}, "/n", 2, {"/n", "/a"}},
      {"the top entry again", {"/a", "/b"}, "/a", 30, {"/a", "/b"}},
  };
  for (const auto& c : cases) {
    TFileList list;
    list.Items = c.Before;
    list.AddRecent(c.Name, c.DocsToKeep);
    EXPECT_EQ(list.Items, c.After) << c.Label;
  }
}

TEST(FileList, SaveNeverWritesMoreThanTheNamesAllow) {
  const std::string file = qmtest::MakeTempSubdir("list31") + "/l.ini";
  TFileList list;
  list.Items = Names(31);
  {
    TCarefullIniFile w(file, true);
    w.OpenKey("L");
    list.SaveToStorage(w);
  }
  TCarefullIniFile r(file, false);
  r.OpenKey("L");
  // Only 30 entries are saved out of 31. The 31st would need the name "_", which the next check
  // shows was never written.
  EXPECT_EQ(r.ReadInteger("Count", 0, 100, 0), 30);
  EXPECT_EQ(r.ReadString("_", "none"), "none");
}

TEST(FileList, RemoveUnavailableDropsMissingFilesAndFolders) {
  const std::string dir = qmtest::MakeTempSubdir("avail");
  std::ofstream(dir + "/here.rtf") << "x";
  // The constructor's flag picks files or folders. In file mode, missing entries go. In folder
  // mode, missing entries and an existing plain file both go.
  TFileList files(false);
  files.Items = {dir + "/gone.rtf", dir + "/here.rtf", dir + "/also-gone"};
  files.RemoveUnavailable();
  EXPECT_EQ(files.Items, std::vector<std::string>{dir + "/here.rtf"});

  TFileList folders(true);
  folders.Items = {dir, dir + "/no-such-folder", dir + "/here.rtf"};
  folders.RemoveUnavailable();
  EXPECT_EQ(folders.Items, std::vector<std::string>{dir});
}

}  // namespace
