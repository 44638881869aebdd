// Saving through the program: a file opened from the command line, edited, saved and opened again;
// a safe copy left behind by a run that ended without closing its documents.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sys/time.h>

#include <gtest/gtest.h>

#include "platform/fake/file_system_fake.h"
#include "platform/file_system.h"
#include "foundation/file_utils.h"
#include "foundation/messages.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/undo.h"
#include "formats/document_save.h"
#include "editor/command_ids.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/stuck_step.h"
#include "tests/support/test_env.h"

namespace {

std::vector<TCharFormatAttrs> FormatsOfFirstParagraph(e2e::TAppHarness& app, int count) {
  std::vector<TCharFormatAttrs> formats;
  for (int i = 0; i < count; ++i) formats.push_back(app.CharFormatAt(0, i));
  return formats;
}

TEST(EndToEndSaving, TypedTextIsSavedAndReadBackWithItsFormats) {
  const std::string file = e2e::CorpusFile("pandoc/rtf/formatting.rtf");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  std::string text;
  std::vector<TCharFormatAttrs> formats;
  {
    e2e::TAppHarness app(e2e::ArgsFor(file));
    ASSERT_EQ(app.DocumentCount(), 1);
    app.SetCaret(0, 0);
    app.TypeText("Typed first. ");
    ASSERT_TRUE(app.ActiveDocument()->IsModified());
    text = app.DocumentText();
    formats = FormatsOfFirstParagraph(app, 20);
    app.Execute(cmd::SaveDoc);
    EXPECT_FALSE(app.ActiveDocument()->IsModified());
    EXPECT_TRUE(app.Messages().empty()) << app.Messages().front();
    EXPECT_TRUE(app.DialogLog.empty());
  }
  e2e::TAppHarness again(e2e::ArgsFor(file));
  ASSERT_EQ(again.DocumentCount(), 1);
  EXPECT_EQ(again.DocumentText(), text);
  EXPECT_EQ(FormatsOfFirstParagraph(again, 20), formats);
}

TEST(EndToEndSaving, ASafeCopyLeftByAnEndedRunIsOfferedAndRestoresTheEdits) {
  const std::string file = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  std::string edited, leftBehind, bytes;
  {
    e2e::TAppHarness app(e2e::ArgsFor(file));
    ASSERT_EQ(app.DocumentCount(), 1);
    app.SetCaret(0, 0);
    app.TypeText("Unsaved words ");
    edited = app.DocumentText();
    app.MainWindow().Dispatcher().SaveSafeCopies();
    const std::string copy = app.ActiveDocument()->SafeCopyFileName;
    ASSERT_FALSE(copy.empty());
    // What a run that was killed here leaves: the copy, held by nobody any more. (This run
    // deletes its own copy as it closes the document.)
    ASSERT_TRUE(ReadFileBytes(copy, bytes));
  }
  // Written after the first run ended, so that its own closing cannot be what keeps it.
  leftBehind = GetTempDir() + "Quillm9999.qad";
  ASSERT_TRUE(WriteFileAtomically(leftBehind, bytes, nullptr, 0600));
  e2e::TAppHarness next(e2e::ArgsFor(std::string()));
  next.Boxes.Answers = {TMsgAnswer::Yes};
  // The offer comes at start-up; this harness already started, so the question went unanswered
  // (None): the copy must still be there for another try.
  ASSERT_EQ(next.MessageNumbers(), std::vector<int32_t>{640});
  EXPECT_EQ(next.Boxes.Boxes[0].Args, std::vector<std::string>{"1"});
  ASSERT_TRUE(std::ifstream(leftBehind).good());
  TStartupDocumentsRequest request;
  next.MainWindow().Dispatcher().OpenStartupDocuments(request);
  ASSERT_EQ(next.Messages().size(), 2u);
  TDocument* restored = next.ActiveDocument();
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(next.DocumentText(), edited);
  EXPECT_TRUE(restored->HasState(dsRestoredFromSafeCopy));
  EXPECT_TRUE(restored->IsModified());
  EXPECT_EQ(restored->FileName, file);
}

// A save killed while it rewrote a file in place (a file with a second name) leaves the file cut off
// and the backup of its old contents: the next start offers to put them back.
TEST(EndToEndSaving, AFileAKilledSaveLeftDamagedIsOfferedItsOldContentsAtTheNextStart) {
  const std::string dir = qmtest::MakeTempSubdir("e2e_killed_save");
  const std::string file = dir + "/letter.rtf";
  const std::string old = "{\\rtf1\\ansi Old words\\par}", next = "{\\rtf1\\ansi New words that were saved\\par}";
  const std::string backup = sysfiles::InPlaceBackupPrefix(file) + "killedsave~";
  ASSERT_TRUE(WriteFileAtomically(file, next.substr(0, 12)));
  ASSERT_TRUE(WriteFileAtomically(backup, old, nullptr, 0600));
  ASSERT_TRUE(WriteFileAtomically(backup + sysfiles::InPlaceRecordSuffix, sysfiles::InPlaceBackupRecord(file, old, next),
                                  nullptr, 0600));
  const struct timeval past[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
  ::utimes(backup.c_str(), past);
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  // Asked at start-up, unanswered: the backup stays for another try.
  ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{645});
  EXPECT_EQ(app.Boxes.Boxes[0].Args, std::vector<std::string>{file});
  ASSERT_TRUE(std::ifstream(backup).good());
  app.Boxes.Answers = {TMsgAnswer::Yes};
  app.MainWindow().Dispatcher().OpenStartupDocuments(TStartupDocumentsRequest{});
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(file, bytes));
  EXPECT_EQ(bytes, old);
  EXPECT_FALSE(std::ifstream(backup).good());
  EXPECT_FALSE(std::ifstream(backup + sysfiles::InPlaceRecordSuffix).good());
}

// A save killed while it flushed its temporary copy leaves that copy beside the document, hidden;
// the next start removes it (its record and its owner say it is ours) and leaves the document.
TEST(EndToEndSaving, TheNextStartRemovesTheCopyAKilledSaveLeftBesideTheDocument) {
  const std::string dir = qmtest::MakeTempSubdir("e2e_killed_save_copy");
  const std::string file = dir + "/doc.rtf";
  const std::string old = "{\\rtf1\\ansi Old words\\par}";
  ASSERT_TRUE(WriteFileAtomically(file, old));
  const std::string copy = sysfiles::TempNamePrefix(file) + "killedsave~";
  const std::string record = sysfiles::SaveRecordPrefix(file) + "killedsave~";
  const std::string foreign = sysfiles::TempNamePrefix(dir + "/other.rtf") + "notours~";
  ASSERT_TRUE(WriteFileAtomically(copy, "{\\rtf1\\ansi New wo", nullptr, 0600));
  ASSERT_TRUE(WriteFileAtomically(foreign, "another document's", nullptr, 0600));
  ASSERT_TRUE(WriteFileAtomically(record, sysfiles::SaveRecordText(file), nullptr, 0600));
  const struct timeval past[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
  for (const std::string& f : {copy, record, foreign}) ::utimes(f.c_str(), past);
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  EXPECT_TRUE(app.MessageNumbers().empty());
  EXPECT_FALSE(std::ifstream(copy).good());
  EXPECT_FALSE(std::ifstream(record).good());
  EXPECT_TRUE(std::ifstream(foreign).good());  // no record names it
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(file, bytes));
  EXPECT_EQ(bytes, old);
}

// A damaged file of which a part was read opens with that part; a plain Save asks before it
// replaces the damaged file, which a repair could still read.
TEST(EndToEndSaving, APartlyReadDamagedFileIsNotReplacedUnasked) {
  const std::string file = qmtest::MakeTempSubdir("e2e_partly_read") + "/cut.rtf";
  const std::string damaged = "{\\rtf1\\ansi Kept words\\par {\\pict\\pngblip 89504e47";
  ASSERT_TRUE(WriteFileAtomically(file, damaged));
  e2e::TAppHarness app(e2e::ArgsFor(file));
  ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{440});
  ASSERT_EQ(app.DocumentCount(), 1);
  EXPECT_EQ(app.ActiveDocument()->FileName, file);
  EXPECT_NE(app.DocumentText().find("Kept words"), std::string::npos);
  app.Boxes.Answers = {TMsgAnswer::No};
  app.Execute(cmd::SaveDoc);
  EXPECT_EQ(app.MessageNumbers(), (std::vector<int32_t>{440, 320}));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(file, bytes));
  EXPECT_EQ(bytes, damaged);
}

// A save that the disk cannot take says which file and why, and leaves the file as it was.
TEST(EndToEndSaving, ASaveTheDiskCannotTakeSaysWhichFileAndWhy) {
  const std::string file = qmtest::MakeTempSubdir("e2e_failed_save") + "/letter.rtf";
  const std::string old = "{\\rtf1\\ansi Old words\\par}";
  ASSERT_TRUE(WriteFileAtomically(file, old));
  e2e::TAppHarness app(e2e::ArgsFor(file));
  ASSERT_EQ(app.DocumentCount(), 1);
  app.SetCaret(0, 0);
  app.TypeText("New ");
  {
    sysfiles::TScopedFakeFileSystem fake;
    fake.Fs.NoSpaceAfter = 0;
    app.Boxes.Answers = {TMsgAnswer::Cancel};
    app.Execute(cmd::SaveDoc);
  }
  ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{250});
  EXPECT_EQ(app.Boxes.Boxes[0].Args, std::vector<std::string>{file});
  EXPECT_NE(app.Boxes.Boxes[0].Reason.find(std::strerror(ENOSPC)), std::string::npos) << app.Boxes.Boxes[0].Reason;
  EXPECT_TRUE(app.ActiveDocument()->IsModified());
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(file, bytes));
  EXPECT_EQ(bytes, old);
}

// The edits after a save undone bring the document back to what its file holds: unmodified; redone,
// modified again.
TEST(EndToEndSaving, UndoingBackToTheSavedTextLeavesTheDocumentUnmodified) {
  const std::string file = qmtest::MakeTempSubdir("e2e_saved_state") + "/letter.rtf";
  ASSERT_TRUE(WriteFileAtomically(file, "{\\rtf1\\ansi Old words\\par}"));
  e2e::TAppHarness app(e2e::ArgsFor(file));
  ASSERT_EQ(app.DocumentCount(), 1);
  TDocument& doc = *app.ActiveDocument();
  app.SetCaret(0, 0);
  app.TypeText("New");
  app.Execute(cmd::SaveDoc);
  ASSERT_FALSE(doc.IsModified());
  app.TypeText(" more");
  ASSERT_TRUE(doc.IsModified());
  app.Execute(cmd::Undo);
  EXPECT_EQ(app.DocumentText(), "NewOld words");
  EXPECT_FALSE(doc.IsModified());
  app.Execute(cmd::Redo);
  EXPECT_EQ(app.DocumentText(), "New moreOld words");
  EXPECT_TRUE(doc.IsModified());
  app.Execute(cmd::Undo);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_TRUE(app.Messages().empty()) << app.Messages().front();
}

// A document saved under a new name comes first among the recent documents; a copy saved
// elsewhere does not.
TEST(EndToEndSaving, ASavedDocumentsNameComesFirstAmongTheRecentDocuments) {
  const std::string folder = qmtest::MakeTempSubdir("e2e_recent_after_save");
  const std::string file = folder + "/first.rtf", renamed = folder + "/second.rtf";
  ASSERT_TRUE(WriteFileAtomically(file, "{\\rtf1\\ansi Words\\par}"));
  e2e::TAppHarness app(e2e::ArgsFor(file));
  ASSERT_EQ(app.DocumentCount(), 1);
  const std::vector<std::string>& recent = app.MainWindow().Dispatcher().RecentDocuments();
  app.AnswerSaveDialog(renamed);
  app.Execute(cmd::SaveDocAs);
  ASSERT_EQ(app.ActiveDocument()->FileName, renamed);
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(recent.front(), renamed);
  ASSERT_EQ(SaveDocumentCopy(*app.ActiveDocument(), folder + "/copy.rtf"), srSaved);
  EXPECT_EQ(recent.front(), renamed);
}

using qmtest::TStuckStep;

// An edit that fails half-way and cannot be taken back leaves its document unreliable: the
// program says so, offers to save it under another name and closes it; a later fault elsewhere is
// only reported.
TEST(EndToEndSaving, AnEditThatFailsOffersTheEmergencySaveAndClosesItsDocument) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-emergency");
  const std::string file = folder + "/notes.txt";
  std::ofstream(file, std::ios::binary) << "notes";
  e2e::TAppHarness app(e2e::ArgsFor(file));
  ASSERT_EQ(app.DocumentCount(), 1);
  app.SetCaret(0, 0);
  app.TypeText("more ");
  {
    TScopedOverride failing(OperationRoutines().Run[okTypeText],
                            [](TDocument& doc, const TOperationParams&, TDocUpdateInfo&, TOperation* op) {
                              op->AddSubOperation(std::make_unique<TStuckStep>(doc));
                              throw std::runtime_error("disk full");
                            });
    app.Boxes.Answers = {TMsgAnswer::Ok, TMsgAnswer::No};
    app.Execute(cmd::QuickDate);
  }
  ASSERT_EQ(app.MessageNumbers(), (std::vector<int32_t>{3780, 3800}));
  EXPECT_NE(app.Boxes.Boxes[0].Args.at(1).find(file), std::string::npos) << app.Messages()[0];
  EXPECT_EQ(app.DocumentCount(), 0);
  EXPECT_FALSE(app.MainWindow().EmergencyCloseRunning());

  app.MainWindow().AppException(std::make_exception_ptr(std::runtime_error("later")));
  EXPECT_EQ(app.MessageNumbers(), (std::vector<int32_t>{3780, 3800, 430}));
}

// Started without a file, the program shows its window before it asks about the safe copies it
// found, so that the question does not come up over a bare screen.
TEST(EndToEndSaving, TheSafeCopiesQuestionComesUpOverTheMainWindow) {
  const std::string copy = GetTempDir() + "Quillm9996.qad";
  ASSERT_TRUE(WriteFileAtomically(copy, "{\\rtf1\\ansi Unsaved words\\par}", nullptr, 0600));
  {
    e2e::TAppHarness app(e2e::ArgsFor(std::string()));
    ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{640});
    EXPECT_EQ(app.MainWindowShownAtBox, std::vector<bool>{true});
  }
  std::remove(copy.c_str());
}

TEST(EndToEndSaving, SafeCopiesLeftUnansweredAtExitAreOfferedAgain) {
  const std::string file = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(file, bytes));
  // What a crashed run leaves: two copies nobody holds, named as the program names its own.
  const std::vector<std::string> copies = {GetTempDir() + "Quillm9997.qad", GetTempDir() + "Quillm9998.qad"};
  for (const std::string& copy : copies) ASSERT_TRUE(WriteFileAtomically(copy, bytes, nullptr, 0600));
  {
    // The program is closed while the restore question is still up: no answer.
    e2e::TAppHarness app(e2e::ArgsFor(std::string()));
    ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{640});
    EXPECT_EQ(app.Boxes.Boxes[0].Args, std::vector<std::string>{"2"});
  }
  for (const std::string& copy : copies) EXPECT_TRUE(std::ifstream(copy).good()) << copy;
  e2e::TAppHarness next(e2e::ArgsFor(std::string()));
  ASSERT_EQ(next.MessageNumbers(), std::vector<int32_t>{640});
  EXPECT_EQ(next.Boxes.Boxes[0].Args, std::vector<std::string>{"2"});
  // Answering No now is what lets them go.
  next.Boxes.Answers = {TMsgAnswer::No};
  TStartupDocumentsRequest request;
  next.MainWindow().Dispatcher().OpenStartupDocuments(request);
  for (const std::string& copy : copies) EXPECT_FALSE(std::ifstream(copy).good()) << copy;
}

}  // namespace
