/*
 * Drives OpenStartupDocuments through a fake host that logs every call and a TScriptedDialogs that
 * records each box and hands out scripted answers in order. The table checks how safe copies and
 * damaged saves are offered, how files are opened or printed, and when a blank document is made.
 * Two further tests cover reloading in print mode and the offer to repair a file association whose
 * name was split in two. Every restore reports success, so only the scripted answers and the
 * loadable names decide the path taken.
 */
#include "shell/documents/startup_documents.h"

#include <list>
#include <map>

#include <gtest/gtest.h>

#include "tests/support/scripted_dialogs.h"

namespace {

class TFakeDocuments : public IStartupDocumentsHost {
 public:
  std::vector<std::string> Copies, Reload, Damaged;
  std::map<std::string, TOpenByNameStatus> Loadable;
  bool NewDoc = true;
  int Count = 0;
  std::vector<std::string> Log;
  // std::list keeps each name at a fixed address as more are added, so a pointer to an entry can
  // serve as the document handle.
  std::list<std::string> Names;  // one per opened document; the document is its entry

  void WriteDefaultTemplates() override { Log.push_back("templates"); }
  std::vector<std::string> SafeCopiesFound() override { return Copies; }
  void FireEvent(int e) override { Log.push_back("event " + std::to_string(e)); }
  bool RestoreSafeCopy(const std::string& f) override {
    Log.push_back("restore " + f);
    return true;
  }
  void DeleteSafeCopy(const std::string& f) override { Log.push_back("delete " + f); }
  std::vector<std::string> DamagedSavesFound() override { return Damaged; }
  bool RestoreDamagedSave(const std::string& f) override {
    Log.push_back("put back " + f);
    return true;
  }
  void DiscardDamagedSave(const std::string& f) override { Log.push_back("discard " + f); }
  std::vector<std::string> DocumentsToReload() override { return Reload; }
  void ActivateReloadTarget() override { Log.push_back("activate"); }
  TOpenByNameResult OpenByName(const std::string& f) override {
    Log.push_back("open " + f);
    const auto it = Loadable.find(f);
    const TOpenByNameStatus s = it == Loadable.end() ? TOpenByNameStatus::Failed : it->second;
    // Only Opened and AlreadyOpen yield a document and raise Count; Failed and Refused return a
    // null document.
    if (s != TOpenByNameStatus::Opened && s != TOpenByNameStatus::AlreadyOpen) return {s, nullptr};
    Names.push_back(f);
    ++Count;
    // The name's address is cast through void* into a document pointer, and PrintDocument casts it
    // back to log the file name.
    return {s, static_cast<TDocument*>(static_cast<void*>(&Names.back()))};
  }
  void PrintDocument(TDocument* d) override { Log.push_back("print " + *static_cast<std::string*>(static_cast<void*>(d))); }
  void Quit() override { Log.push_back("quit"); }
  // Count feeds DocumentCount, so once "/a" has loaded the run sees one document and skips the
  // blank one.
  int DocumentCount() override { return Count; }
  bool NewDocAtStartUp() override { return NewDoc; }
  void CreateBlankDocument() override { Log.push_back("blank"); }
};

TEST(StartupDocuments, Table) {
  struct TCase {
    const char* Name;
    TStartMode Mode;
    std::vector<std::string> Files;
    std::vector<std::string> Copies;
    std::vector<TMsgAnswer> Answers;
    std::vector<std::string> Log;
    // Defaults to empty so the earlier rows can leave it out.
    std::vector<std::string> Damaged = {};  // files a killed save left damaged
  };
  // Example: "/full" is Refused, so opening stops there and "/a" is never tried; with no document
  // loaded, a blank one is made. "/bad" only Fails, so the next name is still opened and no blank
  // document is made. Print mode prints whatever loaded and then quits.
  const std::vector<TCase> cases = {
      {"plain start makes a new document", smNoFiles, {}, {}, {}, {"templates", "blank"}},
      {"safe copies restored on Yes", smNoFiles, {}, {"/t/1.qad"}, {TMsgAnswer::Yes},
       {"templates", "event 2070", "restore /t/1.qad", "event 2075", "blank"}},
      {"safe copies deleted on No", smNoFiles, {}, {"/t/1.qad", "/t/2.qad"}, {TMsgAnswer::No},
       {"templates", "event 2070", "delete /t/1.qad", "delete /t/2.qad", "blank"}},
      {"safe copies kept when nobody answers", smNoFiles, {}, {"/t/1.qad"}, {}, {"templates", "event 2070", "blank"}},
      {"a file that fails to load does not stop the rest", smOpenFiles, {"/bad", "/a"}, {}, {},
       {"templates", "open /bad", "open /a"}},
      {"print mode offers the safe copies and prints only the files it was given", smPrintFiles, {"/bad", "/a"},
       {"/t/1.qad"}, {TMsgAnswer::Yes},
       {"templates", "event 2070", "restore /t/1.qad", "event 2075", "open /bad", "open /a", "print /a", "quit"}},
      {"opening stops when no more documents can be opened", smOpenFiles, {"/full", "/a"}, {}, {},
       {"templates", "open /full", "blank"}},
      {"a file a killed save damaged gets its old contents back on Yes", smNoFiles, {}, {}, {TMsgAnswer::Yes},
       {"templates", "put back /d/doc.rtf", "blank"}, {"/d/doc.rtf"}},
      {"its backup is removed on No", smNoFiles, {}, {}, {TMsgAnswer::No}, {"templates", "discard /d/doc.rtf", "blank"},
       {"/d/doc.rtf"}},
      {"its backup is kept when nobody answers", smNoFiles, {}, {}, {}, {"templates", "blank"}, {"/d/doc.rtf"}},
      {"each damaged file is asked about after the safe copies", smNoFiles, {}, {"/t/1.qad"},
       {TMsgAnswer::No, TMsgAnswer::Yes, TMsgAnswer::No},
       {"templates", "event 2070", "delete /t/1.qad", "put back /d/a", "discard /d/b", "blank"}, {"/d/a", "/d/b"}},
      {"print mode asks about no damaged file", smPrintFiles, {"/a"}, {}, {TMsgAnswer::Yes},
       {"templates", "open /a", "print /a", "quit"}, {"/d/doc.rtf"}},
  };
  for (const TCase& c : cases) {
    TFakeDocuments host;
    host.Copies = c.Copies;
    host.Damaged = c.Damaged;
    // Only "/a" loads and "/full" is refused; every other name is missing from the map and fails.
    host.Loadable = {{"/a", TOpenByNameStatus::Opened}, {"/full", TOpenByNameStatus::Refused}};
    TScriptedDialogs dialogs;
    dialogs.Answers.assign(c.Answers.begin(), c.Answers.end());
    OpenStartupDocuments(host, {c.Mode, c.Files, false});
    EXPECT_EQ(host.Log, c.Log) << c.Name;
    // In print mode the safe-copy question is the only box; damaged saves are not asked about.
    if (c.Mode == smPrintFiles) {
      // Nothing but the safe copies' question.
      EXPECT_EQ(dialogs.Boxes.size(), c.Copies.empty() ? 0u : 1u) << c.Name;
    }
    // The safe-copy question comes first, with message 640 and the number of copies as its one
    // argument, so two copies give "2".
    if (!c.Copies.empty()) {
      ASSERT_GE(dialogs.Numbers().size(), 1u) << c.Name;
      EXPECT_EQ(dialogs.Numbers()[0], 640) << c.Name;
      EXPECT_EQ(dialogs.Boxes[0].Args, std::vector<std::string>{std::to_string(c.Copies.size())}) << c.Name;
    }
    if (c.Mode != smPrintFiles) {
      // One question per damaged file, naming it.
      const size_t first = c.Copies.empty() ? 0 : 1;
      ASSERT_EQ(dialogs.Boxes.size(), first + c.Damaged.size()) << c.Name;
      for (size_t k = 0; k < c.Damaged.size(); ++k) {
        EXPECT_EQ(dialogs.Boxes[first + k].Message, 645) << c.Name;
        EXPECT_EQ(dialogs.Boxes[first + k].Args, std::vector<std::string>{c.Damaged[k]}) << c.Name;
      }
    }
  }
}

// With the same loadable names, print mode opens and prints only its own file and never reloads
// "/r". A plain start opens "/r" and activates the reload target, and because it then has a
// document it makes no blank one.
TEST(StartupDocuments, PrintModeReloadsNothing) {
  TFakeDocuments host;
  host.Reload = {"/r"};
  host.Loadable = {{"/a", TOpenByNameStatus::Opened}, {"/r", TOpenByNameStatus::Opened}};
  TScriptedDialogs dialogs;
  OpenStartupDocuments(host, {smPrintFiles, {"/a"}, false});
  EXPECT_EQ(host.Log, (std::vector<std::string>{"templates", "open /a", "print /a", "quit"}));
  TFakeDocuments normal;
  normal.Reload = {"/r"};
  normal.Loadable = host.Loadable;
  OpenStartupDocuments(normal, {smNoFiles, {}, true});
  EXPECT_EQ(normal.Log, (std::vector<std::string>{"templates", "open /r", "activate"}));
}

}  // namespace

// Two names that a broken association split in two offer to associate the extension again.
TEST(StartupDocuments, AssociationRepair) {
  // Adds the file checks that the association repair needs; no file counts as existing unless it
  // is listed in Existing.
  struct TRepairHost : TFakeDocuments {
    std::vector<std::string> Existing;
    bool FileExists(const std::string& f) override {
      return std::find(Existing.begin(), Existing.end(), f) != Existing.end();
    }
    // Only "rtf" and "cod" count as document formats here.
    bool IsFormatExtension(const std::string& e) override { return e == "rtf" || e == "cod"; }
    void ReassociateExtension(const std::string& e) override { Log.push_back("associate " + e); }
  };
  struct TCase {
    const char* Name;
    std::vector<std::string> Files;
    std::vector<std::string> Existing;
    TMsgAnswer Answer;
    bool Asked, Associated;
  };
  // The rows show when the offer appears. There must be exactly two names and neither may exist.
  // The first must have no extension in its last component; a dot in a folder name does not count.
  // The second must end in a format extension.
  const TCase cases[] = {
      {"split name, Yes", {"/home/u/My", "/home/u/Letter.rtf"}, {}, TMsgAnswer::Yes, true, true},
      {"split name, No", {"/home/u/My", "/home/u/Letter.rtf"}, {}, TMsgAnswer::No, true, false},
      {"the first has an extension", {"/home/u/My.x", "/home/u/Letter.rtf"}, {}, TMsgAnswer::Yes, false, false},
      {"not a document format", {"/home/u/My", "/home/u/Letter.png"}, {}, TMsgAnswer::Yes, false, false},
      {"one of them exists", {"/home/u/My", "/home/u/Letter.rtf"}, {"/home/u/My"}, TMsgAnswer::Yes, false, false},
      {"three names", {"/a", "/b", "/c.rtf"}, {}, TMsgAnswer::Yes, false, false},
      {"a dot in a folder only", {"/home/u.v/My", "/home/u/Letter.cod"}, {}, TMsgAnswer::Yes, true, true},
  };
  for (const TCase& c : cases) {
    TRepairHost host;
    host.Existing = c.Existing;
    TScriptedDialogs dialogs;
    dialogs.Answers = {c.Answer};
    OpenStartupDocuments(host, {smOpenFiles, c.Files, true});
    // The repair question is recognised by message 215 on the first box.
    EXPECT_EQ(!dialogs.Boxes.empty() && dialogs.Boxes[0].Message == 215, c.Asked) << c.Name;
    // rfind from position 0 matches only at the start of the string, so this finds any "associate
    // <ext>" entry.
    const bool associated = std::find_if(host.Log.begin(), host.Log.end(), [](const std::string& l) {
                              return l.rfind("associate ", 0) == 0;
                            }) != host.Log.end();
    EXPECT_EQ(associated, c.Associated) << c.Name;
  }
}
