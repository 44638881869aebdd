// The document dispatcher over a host that keeps its documents in a list instead of windows.
#include "shell/documents/doc_dispatcher.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "platform/file_system.h"
#include "foundation/file_utils.h"
#include "foundation/font_manager.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/styles.h"
#include "formats/codings.h"
#include "formats/document_save.h"
#include "shell/documents/mailer.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

// Writes the bytes as given and replaces any earlier file; the temporary stream closes at the end
// of the statement, so the file is complete before the next line reads it.
void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
// True when the path names anything at all, a folder or a pipe included.
bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }
// Text of the first paragraph without its closing scParagraphEnd character, so it compares equal
// to the words a test wrote; the empty check keeps back() off an empty string.
std::string FirstText(const TDocument& doc) {
  std::string s(doc.GetParagraph(0)->PlainText.View());
  if (!s.empty() && static_cast<uint8_t>(s.back()) == scParagraphEnd) s.pop_back();
  return s;
}

// Stands in for the window side. Showing takes ownership and makes the document active. Releasing
// drops it, counts it in Released and clears Active when that document was active, so
// ActiveDocument never returns a freed document.
class TListHost : public IDocDispatcherHost {
 public:
  std::vector<std::unique_ptr<TDocument>> Windows;
  TDocument* Active = nullptr;
  int Released = 0;
  void ShowDocumentWindow(std::unique_ptr<TDocument> doc, const TDocOpeningOptions&) override {
    Active = doc.get();
    Windows.push_back(std::move(doc));
  }
  void ActivateDocumentWindow(TDocument& doc) override { Active = &doc; }
  void ReleaseDocumentWindow(TDocument& doc) override {
    for (auto it = Windows.begin(); it != Windows.end(); ++it)
      if (it->get() == &doc) {
        if (Active == &doc) Active = nullptr;
        Windows.erase(it);
        ++Released;
        return;
      }
  }
  TDocument* ActiveDocument() override { return Active; }
};

// Records each list it is asked to send and checks that every file exists at that moment, since
// the mail program reads them afterwards; it always reports success.
class TRecordingMailer : public IMailer {
 public:
  std::vector<std::vector<std::string>> Sent;
  bool SendFiles(const std::vector<std::string>& files) override {
    Sent.push_back(files);
    for (const std::string& f : files) EXPECT_TRUE(Exists(f)) << f;
    return true;
  }
};

class DocDispatcherTest : public ::testing::Test {
 protected:
  // Each test gets a fresh folder named after it, with the templates and safe copies under it; the
  // safe-copy folder is made before the dispatcher is built.
  void SetUp() override {
    Codings.LoadBuiltInOnly();
    Dir = qmtest::MakeTempSubdir(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/";
    Load.Codings = &Codings;
    // No path counts as removable in these tests.
    Load.IsRemovable = [](const std::string&) { return false; };
    Settings.TemplatesFolder = Dir + "Templates/";
    Settings.SafeCopyFolder = Dir + "private/";
    ::mkdir(Settings.SafeCopyFolder.c_str(), 0700);
    Dispatcher = std::make_unique<TDocDispatcher>(Host, Settings, &Mailer, &Load);
  }
  // The dispatcher goes first, while the host, mailer, overrides and recorded dialogs it uses
  // still exist; its end also deletes the temporary mail copies, as the mail test checks.
  void TearDown() override { Dispatcher.reset(); }

  // A minimal RTF file whose one paragraph holds the given words; returns its full path.
  std::string File(const std::string& name, const std::string& words) {
    Put(Dir + name, "{\\rtf1\\ansi " + words + "\\par}");
    return Dir + name;
  }

  std::string Dir;
  TFakeFontBackend Backend;
  TFontManager Fonts{Backend, charsets::ANSI_CHARSET};
  TOptionsHolder OptionsValues;
  TCodingManager Codings;
  TDocLoadServices Load;
  TListHost Host;
  TRecordingMailer Mailer;
  TDispatcherSettings Settings;
  // Each TScopedOverride puts its value into the global for the fixture's lifetime and puts the
  // old one back afterwards, so the dispatcher and the documents it loads use these fonts, options
  // and codings.
  TScopedOverride<TWriterEnvironment> Environment{WriterEnvironment(), TWriterEnvironment()};
  TScopedOverride<TFontManager*> FontsInstalled{FontManager, &Fonts};
  TScopedOverride<TOptionsHolder*> OptionsInstalled{OptionsHolder, &OptionsValues};
  TScopedOverride<TCodingManager*> CodingsInstalled{CodingManager, &Codings};
  TScopedOverride<TDocSaveServices> SaveInstalled{DocSaveServices(), TDocSaveServices()};
  // Collects the message boxes shown during a test, with their numbers and arguments, and answers
  // them from its Answers list.
  TScriptedDialogs Dialogs;
  // Declared last, so it is destroyed before every member it refers to.
  std::unique_ptr<TDocDispatcher> Dispatcher;
};

TEST_F(DocDispatcherTest, TheSecondOpenOfAFileShowsTheFirstAndNamesAreComparedExactly) {
  const std::string a = File("Doc.rtf", "upper"), b = File("doc.rtf", "lower"), c = File("other.rtf", "other");
  ASSERT_EQ(Dispatcher->OpenDocument(a, Codings.DocFormatAutodetect(), 0), orOpened);
  TDocument* first = Dispatcher->GetDocument(0);
  // Another name that differs only in case is another file.
  ASSERT_EQ(Dispatcher->OpenDocument(b, Codings.DocFormatAutodetect(), 0), orOpened);
  ASSERT_EQ(Dispatcher->OpenDocument(c, Codings.DocFormatAutodetect(), 0), orOpened);
  // Opening in the order a, b, c leaves the recent list newest first.
  EXPECT_EQ(Dispatcher->RecentDocuments(), (std::vector<std::string>{c, b, a}));
  EXPECT_TRUE(Dialogs.Boxes.empty());
  // The same file again, by a name with a detour: the first window comes forward, 290 says why.
  EXPECT_EQ(Dispatcher->OpenDocument(Dir + "./sub/../Doc.rtf", Codings.DocFormatAutodetect(), 0), orFailed);
  EXPECT_EQ(Dispatcher->GetDocumentCount(), 3);
  EXPECT_EQ(Host.Active, first);
  ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{290});
  // The box names the file by the path it was first opened with, not by the detour.
  EXPECT_EQ(Dialogs.Boxes[0].Args, std::vector<std::string>{a});
  // The repeat still counts as use: a moves back to the front of the recent list, ahead of c.
  EXPECT_EQ(Dispatcher->RecentDocuments().front(), a);
  // Looking up the lowercase name finds the lowercase file and not a.
  EXPECT_EQ(FirstText(*Dispatcher->FindDocument(b, true)), "lower");
}

TEST_F(DocDispatcherTest, OnlyRegularFilesAreOpenedFromOutside) {
  ::mkdir((Dir + "folder").c_str(), 0700);
  // The test depends on the pipe existing, so its creation is asserted.
  ASSERT_EQ(::mkfifo((Dir + "pipe").c_str(), 0600), 0);
  // A folder, a pipe and a missing file each fail the same way: box 210 with the full path as its
  // argument, and no document.
  for (const char* name : {"folder", "pipe", "missing.rtf"}) {
    SCOPED_TRACE(name);
    Dialogs.Boxes.clear();
    EXPECT_EQ(Dispatcher->OpenByName(Dir + name).Status, TOpenByNameStatus::Failed);
    ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{210});
    EXPECT_EQ(Dialogs.Boxes[0].Args, std::vector<std::string>{Dir + name});
  }
  EXPECT_EQ(Dispatcher->GetDocumentCount(), 0);
  EXPECT_EQ(Dispatcher->OpenByName(File("real.rtf", "x")).Status, TOpenByNameStatus::Opened);
}

TEST_F(DocDispatcherTest, AFileOpenedRightAfterStartUpReplacesTheUntouchedNewDocument) {
  // An empty template name with dfRTF makes a document flagged dsNewDocument, as after start-up.
  ASSERT_TRUE(Dispatcher->NewDocument(std::string(), dfRTF, 0));
  ASSERT_EQ(Dispatcher->GetDocumentCount(), 1);
  EXPECT_TRUE(Dispatcher->GetDocument(0)->HasState(dsNewDocument));
  ASSERT_EQ(Dispatcher->OpenDocument(File("a.rtf", "a"), Codings.DocFormatAutodetect(), 0), orOpened);
  // The untouched new document was replaced: still one document, and the host released one window.
  EXPECT_EQ(Dispatcher->GetDocumentCount(), 1);
  EXPECT_EQ(Host.Released, 1);
  ASSERT_EQ(Dispatcher->OpenDocument(File("b.rtf", "b"), Codings.DocFormatAutodetect(), 0), orOpened);
  // The a.rtf document is not new, so b.rtf is added beside it.
  EXPECT_EQ(Dispatcher->GetDocumentCount(), 2);
  // A new document that was typed into stays.
  TDocDispatcher other(Host, Settings, nullptr, &Load);
  ASSERT_TRUE(other.NewDocument(std::string(), dfRTF, 0));
  // Once marked as modified, the new document counts as typed into and is kept, so the count
  // becomes 2; this dispatcher has no mailer.
  other.GetDocument(0)->SetModified(true);
  ASSERT_EQ(other.OpenDocument(File("c.rtf", "c"), Codings.DocFormatAutodetect(), 0), orOpened);
  EXPECT_EQ(other.GetDocumentCount(), 2);
}

TEST_F(DocDispatcherTest, NewDocumentsComeFromTheTemplates) {
  // Writes the built-in Normal.rtf and Plain.rtf into the templates folder.
  Dispatcher->WriteDefaultTemplates();
  EXPECT_TRUE(Exists(Settings.TemplatesFolder + "Normal.rtf"));
  EXPECT_TRUE(Exists(Settings.TemplatesFolder + "Plain.rtf"));
  Put(Settings.TemplatesFolder + "Memo.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Verdana;}}\\f0 Memo text\\par}");
  // Names come without the folder and in name order, the hand-written Memo.rtf among them.
  EXPECT_EQ(Dispatcher->ListTemplateNames(), (std::vector<std::string>{"Memo.rtf", "Normal.rtf", "Plain.rtf"}));
  ASSERT_TRUE(Dispatcher->NewDocument("Memo.rtf", dfRTF, 1));
  TDocument& memo = *Dispatcher->GetDocument(0);
  EXPECT_EQ(FirstText(memo), "Memo text");
  EXPECT_TRUE(memo.HasState(dsNewDocument));
  EXPECT_EQ(memo.FileName.substr(memo.FileName.size() - 4), ".rtf");
  EXPECT_TRUE(Dialogs.Boxes.empty());
  // A template that is gone: 210, and the built-in Normal template serves.
  ASSERT_TRUE(Dispatcher->NewDocument("Gone.rtf", dfRTF, 1));
  ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{210});
  EXPECT_EQ(Dialogs.Boxes[0].Args, std::vector<std::string>{Settings.TemplatesFolder + "Gone.rtf"});
  TDocument& normal = *Dispatcher->GetDocument(1);
  EXPECT_GE(normal.GetStyleList().GetCount(), 4);
  // Built-in templates load from the program even when their files are missing.
  ::unlink((Settings.TemplatesFolder + "Plain.rtf").c_str());
  Dialogs.Boxes.clear();
  // With Plain.rtf deleted, an empty name and dfAnsiText still give a document in that format and
  // show no box.
  ASSERT_TRUE(Dispatcher->NewDocument(std::string(), dfAnsiText, 0));
  EXPECT_TRUE(Dialogs.Boxes.empty());
  EXPECT_EQ(Dispatcher->GetDocument(2)->Format, dfAnsiText);
}

// Styles and templates come from the templates folder and from every open document with a file,
// each once.
TEST_F(DocDispatcherTest, TemplateFilesAreTheTemplatesThenTheOpenDocuments) {
  Dispatcher->WriteDefaultTemplates();
  const std::string& folder = Settings.TemplatesFolder;
  Put(folder + "Memo.rtf", "{\\rtf1\\ansi Memo\\par}");
  const std::string own = File("a.rtf", "a");
  ASSERT_EQ(Dispatcher->OpenDocument(own, Codings.DocFormatAutodetect(), 0), orOpened);
  // Memo.rtf is open as a template and also lies in the folder, yet it is listed once.
  ASSERT_EQ(Dispatcher->OpenDocument(folder + "Memo.rtf", Codings.DocFormatAutodetect(), odfTemplate), orOpened);
  // This new document has no file, so it adds nothing to the list.
  ASSERT_TRUE(Dispatcher->NewDocument(std::string(), dfRTF, 0));
  // Folder files come first in name order, then the open documents' files: Memo, Normal, Plain,
  // own.
  EXPECT_EQ(Dispatcher->ListTemplateFiles(),
            (std::vector<std::string>{folder + "Memo.rtf", folder + "Normal.rtf", folder + "Plain.rtf", own}));
}

TEST_F(DocDispatcherTest, TheRecentListKeepsItsLengthAndCanBeOff) {
  // The limit is read on each add, as the change to 0 further down shows.
  OptionsValues.Options.General.DocsToKeep = 2;
  TDocDispatcher d(Host, Settings, nullptr, &Load);
  // Trace: a gives [a]; b gives [b, a]; A is another name, giving [A, b]; b again moves to the
  // front instead of being added twice, giving [b, A].
  for (const char* n : {"/x/a.rtf", "/x/b.rtf", "/x/A.rtf", "/x/b.rtf"}) d.AddRecentDocument(n);
  EXPECT_EQ(d.RecentDocuments(), (std::vector<std::string>{"/x/b.rtf", "/x/A.rtf"}));
  // The caption function's own "&" comes out doubled, so ampersands are doubled after the function
  // runs: "/x/b.rtf" plus "&" becomes "/x/b.rtf&&".
  EXPECT_EQ(d.RecentMenuCaptions([](const std::string& s) { return s + "&"; }),
            (std::vector<std::string>{"/x/b.rtf&&", "/x/A.rtf&&"}));
  // Neither /x file exists, so both entries go.
  d.RemoveMissingRecentDocuments();
  EXPECT_TRUE(d.RecentDocuments().empty());
  OptionsValues.Options.General.DocsToKeep = 0;
  d.AddRecentDocument("/x/c.rtf");
  // With DocsToKeep at 0 nothing is added at all.
  EXPECT_TRUE(d.RecentDocuments().empty());
}

TEST_F(DocDispatcherTest, TheLimitOfOpenDocumentsAndTheWindowMenu) {
  // Two places are left below MaxOpenDocuments; the "&" in each name tests the window menu's
  // escaping.
  for (int i = 0; i < MaxOpenDocuments - 2; ++i)
    ASSERT_EQ(Dispatcher->OpenDocument(File("d" + std::to_string(i) + "&.rtf", "x"), Codings.DocFormatAutodetect(),
                                       0),
              orOpened);
  // Of three dropped files only two fit; the return value is the number opened.
  EXPECT_EQ(Dispatcher->DropFilesAsDocuments({File("drop1.rtf", "x"), File("drop2.rtf", "x"), File("drop3.rtf", "x")}),
            2);
  ASSERT_EQ(Dispatcher->GetDocumentCount(), MaxOpenDocuments);
  EXPECT_FALSE(Dispatcher->NewDocument(std::string(), dfRTF, 0));

  EXPECT_EQ(Dispatcher->OpenByName(File("more.rtf", "x")).Status, TOpenByNameStatus::Refused);
  // Three requests were turned down so far (the third dropped file, the new document and
  // more.rtf), and exactly two 355 boxes were shown.
  EXPECT_EQ(Dialogs.Numbers(), (std::vector<int32_t>{355, 355}));
  // Restoring a safe copy is not held back by the limit.
  EXPECT_EQ(Dispatcher->OpenDocument(File("copy.qad", "saved"), Codings.DocFormatAutodetect(), odfSafeCopy), orOpened);
  // Only nine entries, though more documents are open. Each caption is "&" with its number, a
  // space and the file name without its folder, with the name's "&" doubled, as in "&1 d0&&.rtf".
  const std::vector<std::string> menu = Dispatcher->WindowMenuCaptions(nullptr);
  ASSERT_EQ(menu.size(), 9u);
  EXPECT_EQ(menu[0], "&1 d0&&.rtf");
  EXPECT_EQ(menu[8], "&9 d8&&.rtf");
}

TEST_F(DocDispatcherTest, SafeCopiesAreOfferedRestoredOrDeletedAlsoInAPrintRun) {
  const std::string folder = Settings.SafeCopyFolder;
  auto make = [&] {
    // Copy 1 records letter.rtf as its \autosavedorigname; copy 2 is empty; copy 3 belongs to
    // another running instance.
    Put(folder + "Quillm1.qad", "{\\rtf1\\ansi{\\info{\\autosavedorigname " + Dir +
                                    "letter.rtf}}Edits not saved\\par}");
    Put(folder + "Quillm2.qad", "");
    Put(folder + "Quillm3.qad", "{\\rtf1\\ansi Another instance's\\par}");
  };
  make();
  // The third is held by a program that is still running.
  sysfiles::IFileSystem& fs = sysfiles::RealFileSystem();
  // Opening and locking copy 3 holds it as a running program would; the test closes it only at its
  // end.
  const int held = fs.OpenRegular(folder + "Quillm3.qad", true);
  ASSERT_EQ(fs.Lock(held, true), 0);

  TStartupDocumentsRequest print;
  print.Mode = smPrintFiles;
  Dispatcher->OpenStartupDocuments(print);
  // A print run offers them as any start does; unanswered, the copy stays.
  ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{640});
  // The box gets "1" as its argument, though three files lie in the folder.
  EXPECT_EQ(Dialogs.Boxes[0].Args, std::vector<std::string>{"1"});
  EXPECT_TRUE(Exists(folder + "Quillm1.qad"));
  Dialogs.Boxes.clear();
  make();

  TStartupDocumentsRequest normal;
  normal.Mode = smNoFiles;
  // No new document is made at start, so the restored copy is the only document.
  OptionsValues.Options.General.NewDocAtStartUp = false;
  {
    TDocDispatcher d(Host, Settings, nullptr, &Load);
    // Yes restores copy 1 and deletes the empty copy 2.
    Dialogs.Answers = {TMsgAnswer::Yes};
    d.OpenStartupDocuments(normal);
    ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{640});
    EXPECT_EQ(Dialogs.Boxes[0].Args, std::vector<std::string>{"1"});
    EXPECT_FALSE(Exists(folder + "Quillm2.qad"));  // empty: nothing to restore
    ASSERT_EQ(d.GetDocumentCount(), 1);
    TDocument& restored = *d.GetDocument(0);
    EXPECT_EQ(FirstText(restored), "Edits not saved");
    EXPECT_TRUE(restored.HasState(dsRestoredFromSafeCopy));
    EXPECT_TRUE(restored.IsModified());
    // The restored document takes the file name kept in \autosavedorigname, is modified and is
    // flagged dsRestoredFromSafeCopy.
    EXPECT_EQ(restored.FileName, Dir + "letter.rtf");
  }
  // Closing the restored document let its copy go.
  EXPECT_FALSE(Exists(folder + "Quillm1.qad"));
  make();
  {
    TDocDispatcher d(Host, Settings, nullptr, &Load);
    Dialogs.Boxes.clear();
    // No deletes copy 1 without opening anything.
    Dialogs.Answers = {TMsgAnswer::No};
    d.OpenStartupDocuments(normal);
    EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{640});
    EXPECT_EQ(d.GetDocumentCount(), 0);
    EXPECT_FALSE(Exists(folder + "Quillm1.qad"));
  }
  // The locked copy 3 outlived every run.
  EXPECT_TRUE(Exists(folder + "Quillm3.qad"));
  fs.Close(held);
}

TEST_F(DocDispatcherTest, ZipAndMailCopyOnlyWhatHasNoUpToDateFileOfItsOwn) {
  ASSERT_EQ(Dispatcher->OpenDocument(File("saved.rtf", "as on disk"), Codings.DocFormatAutodetect(), 0), orOpened);
  ASSERT_EQ(Dispatcher->OpenDocument(File("edited.rtf", "edited"), Codings.DocFormatAutodetect(), 0), orOpened);
  // Only the second document now differs from its file.
  Dispatcher->GetDocument(1)->SetModified(true);
  // For the zip the modified document is copied to the temporary folder, and the copy is removed
  // once the zip is written.
  ASSERT_TRUE(Dispatcher->SaveAllAsZip(Dir + "all.zip"));
  EXPECT_TRUE(Exists(Dir + "all.zip"));
  EXPECT_FALSE(Exists(GetTempDir() + "edited.rtf"));  // the copy went again

  ASSERT_TRUE(Dispatcher->SendAllByMail());
  ASSERT_EQ(Mailer.Sent.size(), 1u);
  // Two files: the unmodified document's own file first, then a temporary copy for the modified
  // one.
  ASSERT_EQ(Mailer.Sent[0].size(), 2u);
  EXPECT_EQ(Mailer.Sent[0][0], Dir + "saved.rtf");
  const std::string copy = Mailer.Sent[0][1];
  // rfind at position 0 checks that the copy's path starts with the temporary folder.
  EXPECT_EQ(copy.rfind(GetTempDir(), 0), 0u);
  // The mail program reads the copy later: it stays until the program ends.
  EXPECT_TRUE(Exists(copy));
  // Destroying the dispatcher deletes the mail copy.
  Dispatcher.reset();
  EXPECT_FALSE(Exists(copy));
}

// A live picture with fixed answers: 10 by 10, a live size of 400, nothing drawn, and four 'p'
// bytes when stored.
class TLiveStandIn : public TLivePicture {
 public:
  int32_t Width() const override { return 10; }
  int32_t Height() const override { return 10; }
  int64_t LiveSize() const override { return 400; }
  void Draw(ICanvas&, const TRect&, bool) const override {}
  std::vector<uint8_t> MakeStoredBytes() const override { return std::vector<uint8_t>(4, 'p'); }
};

TEST_F(DocDispatcherTest, ThePictureCacheAskedIsTheOneTheDocumentsPicturesCountIn) {
  TPictureCache cache;
  // Room for a single live picture.
  cache.CountLimit = 1;
  // The dispatcher reaches the cache through this service, so it sees this local cache.
  TScopedOverride<std::function<TPictureCache&()>> installed{PictureCacheServices().Cache,
                                                             [&]() -> TPictureCache& { return cache; }};
  ASSERT_EQ(Dispatcher->OpenDocument(File("a.rtf", "A"), Codings.DocFormatAutodetect(), 0), orOpened);
  TDocument& doc = *Dispatcher->GetDocument(0);
  // Each picture gets four stored bytes; a live one also gets a TLiveStandIn, is marked not stored
  // and has its live size updated, which counts it in the cache.
  auto addPicture = [&](bool live) {
    auto p = std::make_unique<TDocPicture>(&doc);
    p->Image->Kind = TStoredKind::Bitmap;
    p->Image->StoredData = std::vector<uint8_t>(4, 'p');
    if (live) {
      p->Image->Live = std::make_unique<TLiveStandIn>();
      p->Image->Stored = false;
      p->Image->UpdateLiveSize();
    }
    TDocPicture* raw = p.get();
    doc.GetObjectManager().AddObject(std::move(p));
    return raw;
  };
  EXPECT_FALSE(Dispatcher->IsPictureCacheFull());
  TDocPicture* shown = addPicture(true);
  TDocPicture* next = addPicture(false);
  // Only the live picture counts, and with it the one-picture limit is reached.
  EXPECT_EQ(cache.LiveCount, 1);
  EXPECT_TRUE(Dispatcher->IsPictureCacheFull());
  // The picture about to be painted gets the room of the least used one.
  cache.LastPainted = next;
  // shown is the least used picture, so it goes back to stored bytes and the cache has room again.
  EXPECT_TRUE(Dispatcher->ReleaseLeastUsedPicture(next));
  EXPECT_TRUE(shown->Image->Stored);
  EXPECT_FALSE(Dispatcher->IsPictureCacheFull());
}

TEST(Mailer, EveryFileIsOneArgumentWhateverItsName) {
  // Each file follows its own "--attach" unchanged, semicolon and quotes included, with no quoting
  // added.
  EXPECT_EQ(TXdgMailer::Arguments({"/a/b;c.rtf", "/a/it's \"x\".rtf"}),
            (std::vector<std::string>{"--attach", "/a/b;c.rtf", "--attach", "/a/it's \"x\".rtf"}));
}

}  // namespace
