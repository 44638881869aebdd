// The file dialogs as a user meets them: File Open opens what was chosen (and a file that cannot
// be read is asked about with Retry and Cancel), Save As writes under a new name in another format
// and the window takes the name, a selected picture is saved to a file of its own that other
// programs read, the selection is saved on its own.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>

#include <gtest/gtest.h>

#include "platform/fake/file_system_fake.h"
#include "platform/message_box.h"
#include "platform/qt/view_host_qt.h"
#include "platform/vector_painter.h"
#include "foundation/dialog_services.h"
#include "foundation/file_utils.h"
#include "foundation/message_boxes.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/undo.h"
#include "formats/codings.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "dialogs/qt/file_dialog_form.h"
#include "dialogs/qt/picture_dialogs_form.h"
#include "shell/commands/dialog_requests.h"
#include "shell/dialog_adapters/file_and_picture_dialogs.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/test_env.h"

namespace {

// The Open dialog answers with File, every other dialog is cancelled.
void AnswerOpenWith(e2e::TAppHarness& app, const std::string& file) {
  app.Dialogs = [file](TDialogRequest& r) {
    dlg::TExOpen* open = r.If<dlg::TExOpen>();
    if (!open) return false;
    open->Files = {file};
    return true;
  };
}

// A zip archive named as a Word document: the detector takes it for binary data.
std::string ZipNamedDoc(const char* folder) {
  const std::string zip = qmtest::MakeTempSubdir(folder) + "/letters.doc";
  std::ofstream(zip, std::ios::binary) << std::string("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) << "word/document.xml";
  return zip;
}

std::string FolderOf(const std::string& file) { return file.substr(0, file.rfind('/') + 1); }

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

QString CaptionOf(e2e::TAppHarness& app) {
  for (TDocumentForm* form : app.MainWindow().Forms())
    if (&form->Document() == app.ActiveDocument()) return form->windowTitle();
  return {};
}

TEST(EndToEndFileDialogs, FileOpenShowsTheOpenDialogAndOpensTheChosenFile) {
  const std::string file = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  const std::string other = e2e::CorpusFile("pandoc/rtf/unicode.rtf");
  if (file.empty() || other.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  AnswerOpenWith(app, file);
  app.Execute(cmd::OpenDoc);
  ASSERT_EQ(app.DocumentCount(), 1);  // the untouched start-up document gave way
  EXPECT_EQ(app.ActiveDocument()->FileName, file);
  ASSERT_EQ(app.FileDialogs.size(), 1u);
  const auto& shown = app.FileDialogs[0];
  EXPECT_EQ(shown.Title, "Open Document");
  ASSERT_NE(CodingManager, nullptr);
  EXPECT_EQ(shown.Filter, CodingManager->OpenDialogFilter());
  EXPECT_FALSE(shown.InitialFolder.empty());
  // The folder opened from is offered, and preselected, the next time.
  AnswerOpenWith(app, other);
  app.Execute(cmd::OpenDoc);
  EXPECT_EQ(app.DocumentCount(), 2);
  ASSERT_EQ(app.FileDialogs.size(), 2u);
  EXPECT_TRUE(Contains(app.FileDialogs[1].RecentFolders, FolderOf(file)));
  // Cancel opens nothing.
  app.Dialogs = nullptr;
  app.Execute(cmd::OpenDoc);
  EXPECT_EQ(app.DocumentCount(), 2);
}

// Each File > Open starts in the folder of the file chosen last, which the folder list
// preselects; a folder asked for (a recent folder from the toolbar) is where it starts instead.
TEST(EndToEndFileDialogs, FileOpenStartsWhereTheLastFileWasChosen) {
  const std::string base = qmtest::MakeTempSubdir("e2e-open-folders");
  std::filesystem::create_directories(base + "/first");
  std::filesystem::create_directories(base + "/second");
  const std::vector<std::string> files = {base + "/first/one.rtf", base + "/second/two.rtf", base + "/first/three.rtf",
                                          base + "/second/four.rtf"};
  for (const std::string& f : files) std::ofstream(f, std::ios::binary) << "{\\rtf1\\ansi x\\par}";
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  size_t next = 0;
  app.Dialogs = [&](TDialogRequest& r) {
    dlg::TExOpen* open = r.If<dlg::TExOpen>();
    if (!open || next >= files.size()) return false;
    open->Files = {files[next++]};
    return true;
  };
  app.Execute(cmd::OpenDoc);
  app.Execute(cmd::OpenDoc);
  app.Execute(cmd::OpenDoc);
  app.ExecuteWithArg(cmd::OpenInFolder, base + "/second");
  ASSERT_EQ(app.FileDialogs.size(), 4u);
  EXPECT_EQ(app.DocumentCount(), 4);
  // Where each dialog after the first starts: the last file's folder, then the folder asked for.
  const std::string expected[] = {"", base + "/first/", base + "/second/", base + "/second/"};
  for (size_t i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto& shown = app.FileDialogs[i];
    EXPECT_EQ(shown.InitialFolder, expected[i]);
    EXPECT_EQ(shown.FileName.find(".rtf"), std::string::npos) << "no name proposed: " << shown.FileName;
    ASSERT_GE(shown.RecentSelected, 0);
    EXPECT_EQ(shown.RecentFolders[size_t(shown.RecentSelected)], expected[i]);
  }
}

TEST(EndToEndFileDialogs, FileOpenAsksBeforeShowingABinaryFileAsText) {
  const std::string zip = ZipNamedDoc("e2e-open-binary");
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  ASSERT_EQ(app.DocumentCount(), 1);
  TDocument* startup = app.ActiveDocument();
  AnswerOpenWith(app, zip);
  // No: nothing opens, and the question named the file.
  app.Boxes.Answers = {TMsgAnswer::No};
  app.Execute(cmd::OpenDoc);
  EXPECT_EQ(app.DocumentCount(), 1);
  EXPECT_EQ(app.ActiveDocument(), startup);
  ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{265});
  EXPECT_EQ(app.Boxes.Boxes[0].Args, std::vector<std::string>{zip});
  // Yes: it opens as text, as asked.
  app.Boxes.Answers = {TMsgAnswer::Yes};
  app.Execute(cmd::OpenDoc);
  EXPECT_EQ(app.MessageNumbers(), (std::vector<int32_t>{265, 265}));
  ASSERT_NE(app.ActiveDocument(), startup);
  EXPECT_EQ(app.ActiveDocument()->FileName, zip);
  EXPECT_GE(app.ActiveDocument()->Format, dfAnsiText);
}

// The load time the status line gives leaves out the time a box was up: here the question
// about a binary file, which the user takes five seconds to answer.
TEST(EndToEndFileDialogs, TheOpenTimeLeavesOutTheTimeABoxWasUp) {
  const std::string zip = ZipNamedDoc("e2e-open-time");
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  const auto scripted = DialogServices().MessageBox;
  TScopedOverride slow(DialogServices().MessageBox, [&](const TMsgBoxRequest& request) {
    app.Clock.Ticks += 5000;
    return scripted(request);
  });
  AnswerOpenWith(app, zip);
  app.Boxes.Answers = {TMsgAnswer::Yes};
  app.Execute(cmd::OpenDoc);
  ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{265});
  ASSERT_EQ(app.ActiveDocument()->FileName, zip);
  const std::string status = app.MainWindow().GetStatusText();
  EXPECT_NE(status.find("letters.doc"), std::string::npos) << status;
  EXPECT_NE(status.find(" 0 sec. 0 msec."), std::string::npos) << status;
}

// A picture chosen in the open dialog, or from the recent files, becomes a document showing it, as a
// picture named on the command line does; it is never offered as text.
TEST(EndToEndFileDialogs, FileOpenOfAPictureMakesAPictureDocument) {
  const std::string picture = e2e::CorpusFile("pngsuite/png/basn2c08.png");
  if (picture.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  ASSERT_EQ(app.DocumentCount(), 1);
  TDocument* startup = app.ActiveDocument();
  AnswerOpenWith(app, picture);
  app.Execute(cmd::OpenDoc);
  EXPECT_TRUE(app.MessageNumbers().empty());
  ASSERT_NE(app.ActiveDocument(), startup);
  TDocument& doc = *app.ActiveDocument();
  EXPECT_EQ(doc.GetObjectManager().Objects().size(), 1u);
  EXPECT_LT(doc.Format, dfAnsiText);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_NE(doc.FileName, picture);
}

// A file that gives nothing to show, chosen in the open dialog or named on the command line, leaves
// its message and no window: an empty one bound to a damaged file would let one Save replace it.
TEST(EndToEndFileDialogs, AFileThatGivesNothingLeavesNoWindowBehindItsMessage) {
  const std::string cut = qmtest::MakeTempSubdir("e2e-open-nothing") + "/cut.rtf";
  std::ofstream(cut, std::ios::binary) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\pict\\pngblip 89504e470d0a1a0a0000";
  struct TCase {
    const char* Name;
    std::string File;
    int32_t Message;
  };
  std::vector<TCase> cases = {{"an RTF file cut inside its first picture", cut, 440}};
  if (const std::string png = e2e::CorpusFile("pngsuite/png/xcrn0g04.png"); !png.empty())
    cases.push_back({"a corrupt picture", png, 280});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string stem = std::filesystem::path(c.File).stem().string();
    {
      e2e::TAppHarness app(e2e::ArgsFor(std::string()));
      ASSERT_EQ(app.DocumentCount(), 1);
      TDocument* startup = app.ActiveDocument();
      AnswerOpenWith(app, c.File);
      app.Execute(cmd::OpenDoc);
      EXPECT_EQ(app.MessageNumbers(), std::vector<int32_t>{c.Message});
      EXPECT_EQ(app.DocumentCount(), 1);
      EXPECT_EQ(app.ActiveDocument(), startup);
    }
    {
      e2e::TAppHarness app(e2e::ArgsFor(c.File));
      EXPECT_EQ(app.MessageNumbers(), std::vector<int32_t>{c.Message});
      for (TDocumentForm* form : app.MainWindow().Forms())
        EXPECT_EQ(form->Document().FileName.find(stem), std::string::npos) << form->Document().FileName;
    }
  }
}

TEST(EndToEndFileDialogs, SaveAsInAnotherFormatWritesTheNewFileAndRenamesTheWindow) {
  const std::string file = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  const std::string target = qmtest::MakeTempSubdir("e2e-save-as") + "/renamed.txt";
  e2e::TAppHarness app(e2e::ArgsFor(file));
  ASSERT_EQ(app.DocumentCount(), 1);
  const std::string text = app.DocumentText();
  ASSERT_NE(CodingManager, nullptr);
  const int32_t textFilter = CodingManager->FormatToFilterIndex(dfAnsiText);
  app.AnswerSaveDialog(target, textFilter);
  // Formatting a text file cannot hold: saved anyway.
  for (int i = 0; i < 3; ++i) app.Boxes.Answers.push_back(TMsgAnswer::Yes);
  app.Execute(cmd::SaveDocAs);
  ASSERT_EQ(app.FileDialogs.size(), 1u);
  EXPECT_EQ(app.FileDialogs[0].Title, "Save Document As...");
  EXPECT_EQ(app.FileDialogs[0].Filter, CodingManager->SaveDialogFilter());
  EXPECT_EQ(app.FileDialogs[0].FileName, file);  // proposed: its own name and folder
  EXPECT_EQ(app.FileDialogs[0].InitialFolder, FolderOf(file));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(target, bytes));
  EXPECT_EQ(bytes.rfind("{\\rtf", 0), std::string::npos) << "written as RTF";
  EXPECT_NE(bytes.find(text.substr(0, 10)), std::string::npos) << bytes;
  EXPECT_EQ(app.ActiveDocument()->FileName, target);
  EXPECT_EQ(app.ActiveDocument()->Format, dfAnsiText);
  EXPECT_EQ(CaptionOf(app).toStdString(), target);
  // The folder saved into joins the save dialogs' list.
  ASSERT_NE(OptionsHolder, nullptr);
  EXPECT_TRUE(Contains(OptionsHolder->SaveDocAsFiles.Items, FolderOf(target)));
}

TEST(EndToEndFileDialogs, ASelectedPictureIsSavedToAFileOtherProgramsRead) {
  const std::string picture = e2e::CorpusFile("pngsuite/png/basn2c08.png");
  if (picture.empty()) GTEST_SKIP() << "no corpus";
  const std::string folder = qmtest::MakeTempSubdir("e2e-save-picture") + "/";
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  ASSERT_EQ(app.DocumentCount(), 1);
  std::string savedAs = folder + "Picture001.png";
  int32_t savedType = 6;
  app.Dialogs = [&](TDialogRequest& r) {
    if (dlg::TOpenPicture* open = r.If<dlg::TOpenPicture>()) {
      open->Files = {picture};
      open->FilterIndex = 6;
      return true;
    }
    dlg::TSavePicture* save = r.If<dlg::TSavePicture>();
    if (!save) return false;
    save->Files = {savedAs};
    save->FilterIndex = savedType;
    return true;
  };
  app.Execute(cmd::InsertPicture);
  ASSERT_EQ(app.FileDialogs.size(), 1u);
  EXPECT_EQ(app.FileDialogs[0].Title, "Insert Picture");

  // Nothing selected: the command says what it needs and asks for no file.
  app.SetCaret(0, 1);
  app.Execute(cmd::SavePicture);
  EXPECT_EQ(app.FileDialogs.size(), 1u);
  ASSERT_FALSE(app.Boxes.Boxes.empty());
  EXPECT_EQ(app.Boxes.Boxes.back().Message, 2700);
  EXPECT_EQ(app.Boxes.Boxes.back().Args, std::vector<std::string>{FormatMsg(3900, {})});

  app.Select(0, 0, 0, 1);
  ASSERT_TRUE(app.ActiveDocument()->IsObjectSelected());
  app.Execute(cmd::SavePicture);
  ASSERT_EQ(app.FileDialogs.size(), 2u);
  EXPECT_EQ(app.FileDialogs[1].Title, "Save Picture As...");
  EXPECT_EQ(app.FileDialogs[1].FileName.substr(app.FileDialogs[1].FileName.rfind('/') + 1), "Picture001.bmp");
  ASSERT_TRUE(std::filesystem::is_regular_file(savedAs));
  if (std::system("command -v pngcheck >/dev/null 2>&1 && command -v pngtopnm >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("pngcheck -q '" + savedAs + "'").c_str()), 0);
    // 32 x 32 as it was inserted.
    EXPECT_EQ(std::system(("test \"$(pngtopnm '" + savedAs + "' | sed -n 2p)\" = '32 32'").c_str()), 0);
  }
  // The next proposal counts on, in the folder saved into, with the type chosen last.
  savedAs = folder + "second.gif";
  savedType = 5;
  app.Execute(cmd::SavePicture);
  ASSERT_EQ(app.FileDialogs.size(), 3u);
  EXPECT_EQ(app.FileDialogs[2].FileName, folder + "Picture002.png");
  EXPECT_EQ(app.FileDialogs[2].InitialFolder, folder);
  ASSERT_TRUE(std::filesystem::is_regular_file(savedAs));
  if (std::system("command -v giftopnm >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("giftopnm '" + savedAs + "' >/dev/null 2>&1").c_str()), 0);
  }
}

TEST(EndToEndFileDialogs, TheSelectionIsSavedOnItsOwn) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-save-selection") + "/";
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  ASSERT_EQ(app.DocumentCount(), 1);
  app.TypeText("keep this part and not the rest");
  app.Select(0, 0, 0, 14);
  app.AnswerSaveDialog(folder + "part");
  app.Execute(cmd::SaveSelection);
  ASSERT_EQ(app.FileDialogs.size(), 1u);
  EXPECT_EQ(app.FileDialogs[0].Title, "Save Selection As...");
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(folder + "part.rtf", bytes));
  EXPECT_NE(bytes.find("keep this part"), std::string::npos);
  EXPECT_EQ(bytes.find("not the rest"), std::string::npos);
  EXPECT_TRUE(app.ActiveDocument()->IsModified());  // the document itself was not saved
}

TEST(EndToEndFileDialogs, APictureOpenedAsADocumentShowsItAndSaveAsksForAName) {
  const std::string picture = e2e::CorpusFile("pngsuite/png/basn2c08.png");
  if (picture.empty()) GTEST_SKIP() << "no corpus";
  // A document of the name the picture's document takes must never be overwritten unasked.
  const std::string sameName = FolderOf(picture) + "basn2c08.rtf";
  { std::ofstream(sameName) << "{\\rtf1 keep me\\par}"; }
  e2e::TAppHarness app(e2e::ArgsFor(picture));
  ASSERT_EQ(app.DocumentCount(), 1);
  TDocument* doc = app.ActiveDocument();
  ASSERT_NE(doc, nullptr);
  const TDocObject* shown = doc->GetObjectAt(0, 0);
  ASSERT_NE(shown, nullptr) << app.DocumentText();
  EXPECT_EQ(shown->Width, doc->LayoutToTwips(32));
  EXPECT_EQ(shown->Height, doc->LayoutToTwips(32));
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(doc->OperationManager()->GetCount(), 0);
  EXPECT_EQ(doc->FileName, sameName);
  EXPECT_EQ(CaptionOf(app).toStdString(), sameName);

  app.Execute(cmd::SaveDoc);
  ASSERT_EQ(app.FileDialogs.size(), 1u);
  EXPECT_EQ(app.FileDialogs[0].Title, "Save Document As...");
  EXPECT_EQ(app.FileDialogs[0].FileName, sameName);
  std::string kept;
  ASSERT_TRUE(ReadFileBytes(sameName, kept));
  EXPECT_EQ(kept, "{\\rtf1 keep me\\par}");
}

// A document of a few bytes whose picture, an empty metafile, declares itself 2^31 twips wide and
// high at ten times its size: the window plays only what it shows of the picture, into drawing
// buffers no larger than the window.
TEST(EndToEndFileDialogs, FileOpenOfAHugeEmptyMetafilePlaysOnlyWhatTheWindowShows) {
  const std::string file = qmtest::MakeTempSubdir("e2e-huge-metafile") + "/huge.rtf";
  std::ofstream(file, std::ios::binary)
      << "{\\rtf1{\\pict\\wmetafile8\\picscalex1000\\picscaley1000\\picwgoal2147483648\\pichgoal2147483648 "
         "010009000003" "0c000000" "0000" "03000000" "0000" "03000000" "0000}}";
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  std::vector<int64_t> buffers;
  const auto create = VectorPainterServices().Create;
  ASSERT_TRUE(create);
  TScopedOverride counted(VectorPainterServices().Create, [&](int32_t width, int32_t height) {
    buffers.push_back(int64_t(width) * height);
    return create(width, height);
  });
  AnswerOpenWith(app, file);
  app.Execute(cmd::OpenDoc);
  ASSERT_EQ(app.DocumentCount(), 1);
  ASSERT_NE(app.ActiveDocument()->GetObjectAt(0, 0), nullptr);
  TDocumentForm* form = nullptr;
  for (TDocumentForm* f : app.MainWindow().Forms())
    if (&f->Document() == app.ActiveDocument()) form = f;
  ASSERT_NE(form, nullptr);
  const QSize window = form->TextView().viewport()->size();
  form->TextView().grab();
  app.ProcessEvents();
  ASSERT_FALSE(buffers.empty()) << "the picture was not played";
  for (const int64_t pixels : buffers) EXPECT_LE(pixels, int64_t(window.width()) * window.height());
}

// ---- A file that cannot be opened

struct TRetryOpenCase {
  const char* Name;
  std::vector<TMsgAnswer> Answers;
  bool CauseGoesAtFirstBox;  // the file becomes readable while the first box is up
  int Boxes;                 // of "Cannot open file"
  bool Opened;
};

const std::vector<TRetryOpenCase>& RetryOpenCases() {
  static const std::vector<TRetryOpenCase> cases = {
      {"Cancel gives up", {TMsgAnswer::Cancel}, false, 1, false},
      {"Retry tries again until Cancel", {TMsgAnswer::Retry, TMsgAnswer::Retry, TMsgAnswer::Cancel}, false, 3, false},
      {"Retry once the cause is gone", {TMsgAnswer::Retry}, true, 1, true},
  };
  return cases;
}

// Takes the cause of the failure away while the first box of Message is up (none for 0), after
// the script answered it.
class TLiftCauseAtFirstBox {
 public:
  TLiftCauseAtFirstBox(int32_t message, std::function<void()> lift)
      : Scripted_(DialogServices().MessageBox),
        Installed_(DialogServices().MessageBox, [this, message, lift](const TMsgBoxRequest& r) {
          const TMsgAnswer answer = Scripted_(r);
          if (r.Message == message && !Lifted_ && lift) {
            Lifted_ = true;
            lift();
          }
          return answer;
        }) {}

 private:
  std::function<TMsgAnswer(const TMsgBoxRequest&)> Scripted_;
  bool Lifted_ = false;
  TScopedOverride<std::function<TMsgAnswer(const TMsgBoxRequest&)>> Installed_;
};

// File > Open on a file the user may not read: the box says so with the system's reason and offers
// Retry and Cancel.
TEST(EndToEndRetryBoxes, AFileThatCannotBeReadIsAskedAboutWithRetryAndTheReason) {
  const std::string file = qmtest::MakeTempSubdir("e2e-retry-open") + "/locked away.rtf";
  std::ofstream(file) << "{\\rtf1 Kept from the user\\par}";
  for (const TRetryOpenCase& c : RetryOpenCases()) {
    SCOPED_TRACE(c.Name);
    e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
    const int before = app.DocumentCount();
    sysfiles::TScopedFakeFileSystem fake;
    fake.Fs.DeniedPaths = {file};
    TLiftCauseAtFirstBox lift(c.CauseGoesAtFirstBox ? 211 : 0, [&] { fake.Fs.DeniedPaths.clear(); });
    app.Boxes.Answers.assign(c.Answers.begin(), c.Answers.end());
    app.Dialogs = [&](TDialogRequest& r) {
      dlg::TExOpen* open = r.If<dlg::TExOpen>();
      if (!open) return false;
      open->Files = {file};
      return true;
    };
    app.Execute(cmd::OpenDoc);
    int asked = 0;
    for (const TScriptedDialogs::TBox& box : app.Boxes.Boxes) {
      if (box.Message != 211) continue;
      ++asked;
      EXPECT_EQ(box.Buttons, TMsgButtons::RetryCancel);
      EXPECT_EQ(box.Args, (std::vector<std::string>{file, "Permission denied"}));
    }
    EXPECT_EQ(asked, c.Boxes) << ::testing::PrintToString(app.MessageNumbers());
    // Opened, it takes the untouched blank document's place.
    EXPECT_EQ(app.DocumentCount(), before);
    EXPECT_EQ(app.DocumentText() == "Kept from the user", c.Opened) << app.DocumentText();
  }
}

// Each command that asks for a file shows the dialog under a caption of its own, the one that
// says what the chosen file is for: the window the program shows, over its main window.
TEST(EndToEndFileDialogs, EachFileDialogHasItsOwnCaption) {
  struct TCase {
    int32_t Command;
    const char* Caption;
  } const cases[] = {
      {cmd::OpenDoc, "Open Document"},
      {cmd::InsertFile, "Insert File"},
      {cmd::InsertPicture, "Insert Picture"},
      {cmd::SaveDocAs, "Save Document As..."},
      {cmd::SaveAsTemplate, "Save Document Template As..."},
      {cmd::SaveSelection, "Save Selection As..."},
      {cmd::SaveAsZip, "Save Document(s) As Zip..."},
      {cmd::SaveAllAsZip, "Save Document(s) As Zip..."},
  };
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  app.TypeText("a few words to save");
  std::vector<std::string> shown;
  // The forms the program's view shows (the picture dialogs with their preview), read and cancelled.
  TScopedOverride view(FileDialogServices().Show, [&](TExOpenDialog& dialog, TDialogRequest& request) {
    const bool picture = request.If<dlg::TOpenPicture>() || request.If<dlg::TSavePicture>();
    std::unique_ptr<TFileDialogForm> form;
    if (picture) form = std::make_unique<TPictureFileDialogForm>(dialog, &app.MainWindow());
    else form = std::make_unique<TFileDialogForm>(dialog, &app.MainWindow());
    form->show();
    app.ProcessEvents();
    shown.push_back(form->isVisible() ? form->windowTitle().toStdString() : std::string("(not shown)"));
    form->reject();
    return false;
  });
  for (const TCase& c : cases) {
    app.Select(0, 0, 0, 5);  // Save Selection As needs one
    const size_t before = shown.size();
    app.Execute(c.Command);
    ASSERT_EQ(shown.size(), before + 1) << "command " << c.Command;
    EXPECT_EQ(shown.back(), c.Caption) << "command " << c.Command;
  }
}

// The names of the files in a folder that anything opened while the watch ran (the folder's own
// listing aside).
class TFolderOpensWatch {
 public:
  explicit TFolderOpensWatch(const std::string& folder) : Fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (Fd_ >= 0) ::inotify_add_watch(Fd_, folder.c_str(), IN_OPEN);
  }
  TFolderOpensWatch(const TFolderOpensWatch&) = delete;
  TFolderOpensWatch& operator=(const TFolderOpensWatch&) = delete;
  ~TFolderOpensWatch() {
    if (Fd_ >= 0) ::close(Fd_);
  }
  bool Watching() const { return Fd_ >= 0; }
  std::set<std::string> Opened() {
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; Fd_ >= 0 && (n = ::read(Fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->len > 0 && !(e->mask & IN_ISDIR)) Names_.insert(e->name);
        at += ssize_t(sizeof(inotify_event) + e->len);
      }
    }
    return Names_;
  }

 private:
  int Fd_;
  std::set<std::string> Names_;
};

// Characters typed as the keyboard delivers them, to the widget that has the focus.
void TypeIntoFocusWidget(const QString& text) {
  for (const QChar c : text) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(focus, &release);
  }
}

// A folder typed into the name box of Open and of Save As is listed with every file's type from
// its name: no file in it is opened, so that a FIFO, a kernel file or a file on a slow mount never
// holds the dialog, and nothing is read that the user has not chosen.
TEST(EndToEndFileDialogs, AFolderTypedIntoTheNameBoxIsListedWithoutOpeningItsFiles) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-dialog-special-files");
  std::ofstream(folder + "/notes", std::ios::binary) << "words in a file whose name says nothing of its type\n";
  std::ofstream(folder + "/letter.rtf", std::ios::binary) << "{\\rtf1 Dear\\par}";
  qmtest::TFifoGuard fifo(folder + "/pipe");
  ASSERT_TRUE(fifo.Made());
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  TFolderOpensWatch watch(folder);
  ASSERT_TRUE(watch.Watching());
  std::vector<std::string> listed;
  TScopedOverride view(FileDialogServices().Show, [&](TExOpenDialog& dialog, TDialogRequest&) {
    TFileDialogForm form(dialog, &app.MainWindow());
    form.show();
    form.activateWindow();
    form.FileNameEdit()->setFocus();
    app.ProcessEvents();
    EXPECT_EQ(QApplication::focusWidget(), form.FileNameEdit());
    TypeIntoFocusWidget(QString::fromStdString(folder + "/"));
    // The dialog reads the folder on its own; its entries arrive through the event loop (the
    // document filter shows the letter alone).
    auto* model = form.findChild<QFileSystemModel*>();
    const auto entries = [&] { return model ? model->rowCount(model->index(QString::fromStdString(folder))) : 0; };
    for (int i = 0; i < 2500 && entries() < 1; ++i) {
      app.ProcessEvents();
      usleep(2000);
    }
    for (int i = 0; i < 50; ++i) {
      app.ProcessEvents();
      usleep(2000);
    }
    form.grab();  // the list and the completer as the screen shows them, icons and all
    app.ProcessEvents();
    listed.push_back(form.windowTitle().toStdString() + ": " + std::to_string(entries()));
    form.reject();
    return false;
  });
  app.Execute(cmd::OpenDoc);
  app.Execute(cmd::SaveDocAs);
  fifo.Stop();
  EXPECT_EQ(listed, (std::vector<std::string>{"Open Document: 1", "Save Document As...: 1"}));
  EXPECT_FALSE(fifo.Released()) << "a dialog waited on the FIFO";
  EXPECT_EQ(watch.Opened(), std::set<std::string>{});
}

// A plain text file taken under the rich-text filter (Insert File's first) is not what the filter
// says: a warning asks whether to detect its real format; Yes reads it as text, No reads nothing.
TEST(EndToEndFileDialogs, AFileNotOfTheChosenFormatIsAskedAboutWithAWarning) {
  const std::string file = qmtest::MakeTempSubdir("e2e-not-of-format") + "/notes.txt";
  std::ofstream(file) << "just notes";
  for (const TMsgAnswer answer : {TMsgAnswer::Yes, TMsgAnswer::No}) {
    SCOPED_TRACE(answer == TMsgAnswer::Yes ? "Yes" : "No");
    e2e::TAppHarness app(e2e::ArgsFor(std::string()));
    AnswerOpenWith(app, file);
    app.Boxes.Answers.push_back(answer);
    app.Execute(cmd::InsertFile);
    ASSERT_EQ(app.Boxes.Boxes.size(), 1u);
    const auto& box = app.Boxes.Boxes[0];
    EXPECT_EQ(box.Message, 260);
    EXPECT_EQ(box.Kind, TMsgKind::Warning);
    EXPECT_EQ(box.Buttons, TMsgButtons::YesNo);
    ASSERT_FALSE(box.Args.empty());
    EXPECT_EQ(box.Args[0], file);
    EXPECT_EQ(app.DocumentText(), answer == TMsgAnswer::Yes ? "just notes" : "");
  }
}

}  // namespace
