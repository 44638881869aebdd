// Documents as files through the running program: new documents as their templates make them, a
// template open in the program itself, what a saved file and a safe copy bring back (the caret,
// print preview, every paragraph), the progress of saving and of importing, and a restored safe
// copy held and kept up to date as the document's own.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/file_utils.h"
#include "foundation/font_manager.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/view.h"
#include "formats/codings.h"
#include "editor/command_ids.h"
#include "dialogs/template_dialogs.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/main_window/main_form.h"
#include "shell/main_window/status_bar.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

std::string FontNameOfIndex(int32_t font) { return FontManager ? FontManager->GetFont(font).Name : std::string(); }

int32_t AutodetectFormat() { return CodingManager ? CodingManager->DocFormatAutodetect() : dfAnsiText + 2; }

std::string SavedFileText(const std::string& file) {
  std::string bytes;
  ReadFileBytes(file, bytes);
  return bytes;
}

// A file of the test's own, in a folder of its own.
std::string MakeDocumentFile(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string file = qmtest::MakeTempSubdir(folder) + "/" + name;
  EXPECT_TRUE(WriteFileAtomically(file, bytes));
  return file;
}

const char* const FiveParagraphsRtf = "{\\rtf1\\ansi one\\par two\\par three\\par four\\par five\\par}";

// The start-up document and one made by File > New should both take their font from the template,
// read from a character typed into each.
TEST(EndToEndDocumentFiles, NewDocumentsStartInTheFontOfTheirTemplate) {
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  ASSERT_EQ(app.DocumentCount(), 1);
  app.Execute(cmd::NewDoc);
  ASSERT_EQ(app.DocumentCount(), 2);
  // The start-up document, then one from File > New: both are made from Normal, Arial 11 pt.
  for (int i = 0; i < 2; ++i) {
    // ShowDocument makes document i the active one, so TypeText and CharFormatAt act on it and not
    // on whichever window was last in front.
    TDocument& doc = *app.MainWindow().Dispatcher().GetDocument(i);
    app.MainWindow().ShowDocument(doc);
    app.TypeText("x");
    const TCharFormatAttrs typed = app.CharFormatAt(0, 0);
    EXPECT_EQ(FontNameOfIndex(typed[caFont]), "Arial") << i;
    // The size is held in half points: 11 pt from the template is stored as 22.
    EXPECT_EQ(typed[caSize], 22) << i;
  }
}

TEST(EndToEndDocumentFiles, ATemplateOpenInTheProgramGivesNewDocumentsItsWindowsText) {
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  TDocDispatcher& dispatcher = app.MainWindow().Dispatcher();
  std::filesystem::create_directories(dispatcher.GetTemplatesFolder());
  const std::string templ = dispatcher.GetTemplatesFolder() + "Letter.rtf";
  ASSERT_TRUE(WriteFileAtomically(templ, "{\\rtf1\\ansi Dear Sir\\par}"));
  // odfTemplate opens the template file itself for editing; the "Edited " typed next is never
  // saved, so new documents showing it prove they are made from the open window's text rather than
  // the file on disk.
  ASSERT_EQ(dispatcher.OpenDocument(templ, AutodetectFormat(), odfTemplate), orOpened);
  app.SetCaret(0, 0);
  app.TypeText("Edited ");
  const size_t boxes = app.MessageNumbers().size();
  const int open = app.DocumentCount();

  // File > New with the template chosen for RTF in Formats & Templates.
  TScopedOverride chosen(OptionsHolder->Options.General.DefDocTemplates.Template0, std::string("Letter.rtf"));
  app.Execute(cmd::NewDoc);
  ASSERT_EQ(app.DocumentCount(), open + 1);
  EXPECT_EQ(app.DocumentText(), "Edited Dear Sir");

  // Create From Template with that template chosen in the list.
  TScopedOverride list(TemplateDialogServices().ShowTemplateList, [](TDocTemplateListModel& model) {
    for (size_t i = 0; i < model.Items().size(); ++i)
      if (model.Items()[i].FileName == "Letter.rtf") model.Select(int(i));
    return model.Ok();
  });
  app.Execute(cmd::NewFromTemplate);
  ASSERT_EQ(app.DocumentCount(), open + 2);
  EXPECT_EQ(app.DocumentText(), "Edited Dear Sir");
  // Never the question of a file used by another program: the program holds it itself.
  EXPECT_EQ(app.MessageNumbers().size(), boxes) << app.Messages().back();
  ::unlink(templ.c_str());
}

TEST(EndToEndDocumentFiles, NewAndOpenedWindowsShowSpecialSymbolsAsTheActiveOneDoes) {
  // Each test writes its file into a temporary folder of its own, so tests running side by side
  // never share a file.
  const std::string file = MakeDocumentFile("e2e_spec_symbols", "other.rtf", FiveParagraphsRtf);
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  ASSERT_EQ(app.DocumentCount(), 1);
  app.Execute(cmd::SpecialSymbols);
  ASSERT_TRUE(app.ActiveDocument()->HasState(dsShowSpecialSymbols));
  app.Execute(cmd::NewDoc);
  ASSERT_EQ(app.DocumentCount(), 2);
  EXPECT_TRUE(app.ActiveDocument()->HasState(dsShowSpecialSymbols));
  // The opened file follows the active window too, not only a document made by File > New.
  ASSERT_EQ(app.MainWindow().Dispatcher().OpenDocument(file, AutodetectFormat(), 0), orOpened);
  EXPECT_TRUE(app.ActiveDocument()->HasState(dsShowSpecialSymbols));
  // And off again, the next one follows.
  app.Execute(cmd::SpecialSymbols);
  app.Execute(cmd::NewDoc);
  EXPECT_FALSE(app.ActiveDocument()->HasState(dsShowSpecialSymbols));
}

TEST(EndToEndDocumentFiles, AFileSavedInPrintPreviewReopensInPreview) {
  const std::string file = MakeDocumentFile("e2e_preview_save", "shown.rtf", FiveParagraphsRtf);
  e2e::TAppHarness app(e2e::ArgsFor(file));
  ASSERT_EQ(app.DocumentCount(), 1);
  app.TypeText("x");
  app.Execute(cmd::Preview);
  ASSERT_TRUE(app.ActiveDocument()->InPreviewMode());
  app.Execute(cmd::SaveDoc);
  EXPECT_NE(SavedFileText(file).find("\\preview"), std::string::npos);
  // Closing the only document leaves none open, so the reopened file becomes the active document.
  app.Execute(cmd::CloseDoc);
  ASSERT_EQ(app.DocumentCount(), 0);
  ASSERT_EQ(app.MainWindow().Dispatcher().OpenDocument(file, AutodetectFormat(), 0), orOpened);
  EXPECT_TRUE(app.ActiveDocument()->InPreviewMode());
}

TEST(EndToEndDocumentFiles, OpeningAnOpenFileAgainNamesItShortened) {
  std::string folder = "e2e_already_open";
  for (int i = 0; i < 6; ++i) folder += "/a_rather_long_folder_name_" + std::to_string(i);
  const std::string file = MakeDocumentFile(folder, "twice.rtf", FiveParagraphsRtf);
  e2e::TAppHarness app(e2e::ArgsFor(file));
  // Opening the same file a second time fails and raises exactly one box, the already-open
  // warning.
  ASSERT_EQ(app.MainWindow().Dispatcher().OpenDocument(file, AutodetectFormat(), 0), orFailed);
  ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{msgDocumentIsAlreadyOpen});
  const std::string shown = app.Boxes.Boxes[0].Args.at(0);
  EXPECT_LT(shown.size(), file.size());
  EXPECT_NE(shown.find("twice.rtf"), std::string::npos) << shown;
}

TEST(EndToEndDocumentFiles, SaveCursorPositionBringsTheCaretBackAndSavingShowsItsProgress) {
  const std::string file = MakeDocumentFile("e2e_caret_save", "caret.rtf", FiveParagraphsRtf);
  e2e::TAppHarness app(e2e::ArgsFor(file));
  TScopedOverride on(OptionsHolder->Options.LoadSave.SaveCaretPos, true);
  // The caret at paragraph 2, character 3, then one typed character moves it to 4, which is why
  // the file must hold \dskparnr2\dskcharnr4.
  app.SetCaret(2, 3);
  app.TypeText("x");
  app.Execute(cmd::SaveDoc);
  EXPECT_NE(SavedFileText(file).find("\\dskparnr2\\dskcharnr4"), std::string::npos) << SavedFileText(file);
  const TStatusBar& bar = app.MainWindow().StatusBar();
  EXPECT_EQ(bar.SimpleText(), FormatMsg(msgSavingDocument, {file}));
  // When saving ends, the status bar still shows the saving message with the progress at its full
  // range.
  EXPECT_EQ(bar.ProgressPosition(), ProgressRange);
  app.Execute(cmd::CloseDoc);
  ASSERT_EQ(app.MainWindow().Dispatcher().OpenDocument(file, AutodetectFormat(), 0), orOpened);
  // With SaveCaretPos still on, reopening puts the caret back where it was saved, at paragraph 2,
  // character 4.
  EXPECT_EQ(app.ActiveDocument()->Caret.Par, 2);
  EXPECT_EQ(app.ActiveDocument()->Caret.Pos, 4);
}

TEST(EndToEndDocumentFiles, ARestoredSafeCopyComesBackWithItsCaret) {
  const std::string file = MakeDocumentFile("e2e_caret_safe_copy", "kept.rtf", FiveParagraphsRtf);
  std::string bytes;
  {
    e2e::TAppHarness app(e2e::ArgsFor(file));
    // Caret at paragraph 3, character 2, plus the typed "y", gives character 3, hence
    // \dskparnr3\dskcharnr3 in the safe copy.
    app.SetCaret(3, 2);
    app.TypeText("y");
    app.MainWindow().Dispatcher().SaveSafeCopies();
    EXPECT_EQ(app.MainWindow().StatusBar().SimpleText(), FormatMsg(msgAutosavingDocument, {file}));
    bytes = SavedFileText(app.ActiveDocument()->SafeCopyFileName);
  }
  EXPECT_NE(bytes.find("\\dskparnr3\\dskcharnr3"), std::string::npos) << bytes;
  const std::string leftBehind = GetTempDir() + "Quillm9995.qad";
  // The copy's bytes are written to the temporary folder under a safe-copy name with mode 0600, as
  // a copy left behind by an instance that ended would be.
  ASSERT_TRUE(WriteFileAtomically(leftBehind, bytes, nullptr, 0600));
  e2e::TAppHarness next(e2e::ArgsFor(std::string()));
  // Answers Yes to the question about restoring the copy that start-up finds.
  next.Boxes.Answers = {TMsgAnswer::Yes};
  next.MainWindow().Dispatcher().OpenStartupDocuments(TStartupDocumentsRequest{});
  TDocument* restored = next.ActiveDocument();
  ASSERT_NE(restored, nullptr);
  ASSERT_TRUE(restored->HasState(dsRestoredFromSafeCopy));
  EXPECT_EQ(restored->Caret.Par, 3);
  EXPECT_EQ(restored->Caret.Pos, 3);
}

TEST(EndToEndDocumentFiles, ATemplateSavedFromADocumentKeepsItsEmptyLastParagraph) {
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  // Each word is followed by Enter (0x0D), so the last paragraph is empty; DocumentText joins
  // paragraphs with "/", which gives the trailing slash and a count of four.
  for (const char* line : {"one", "two", "three"}) {
    app.TypeText(line);
    app.Key(0x0D);
  }
  ASSERT_EQ(app.DocumentText(), "one/two/three/");
  ASSERT_EQ(app.ActiveDocument()->GetParagraphCount(), 4);
  std::filesystem::create_directories(app.MainWindow().Dispatcher().GetTemplatesFolder());
  const std::string templ = app.MainWindow().Dispatcher().GetTemplatesFolder() + "Four.rtf";
  // The answer is queued before the command, because SaveAsTemplate asks for the file name through
  // the save dialog.
  app.AnswerSaveDialog(templ);
  app.Execute(cmd::SaveAsTemplate);
  ASSERT_TRUE(std::ifstream(templ).good());
  ASSERT_EQ(app.MainWindow().Dispatcher().OpenDocument(templ, AutodetectFormat(), odfTemplate), orOpened);
  EXPECT_EQ(app.ActiveDocument()->GetParagraphCount(), 4);
  EXPECT_EQ(app.DocumentText(), "one/two/three/");
  ::unlink(templ.c_str());
}

TEST(EndToEndDocumentFiles, ASelectionSavedWhereNoFileCanBeMadeSaysTheFileCannotBeCreated) {
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  app.TypeText("some words");
  app.Select(0, 0, 0, 4);
  // The "missing" subfolder is never made, so the file cannot be created there.
  const std::string target = qmtest::MakeTempSubdir("e2e_no_create") + "/missing/part.rtf";
  app.AnswerSaveDialog(target);
  app.Execute(cmd::SaveSelection);
  ASSERT_FALSE(app.MessageNumbers().empty());
  EXPECT_EQ(app.MessageNumbers().back(), msgCannotCreateFile);
  // The warning names the full path the user chose.
  EXPECT_EQ(app.Boxes.Boxes.back().Args.at(0), target);
}

TEST(EndToEndDocumentFiles, ImportingAWordFileStepsAfterEachParagraph) {
  const std::string file = e2e::CorpusFile("libwps-reference/doc/works2000-export-word6-95-various.doc");
  // The Word file comes from an optional corpus; without it the test is skipped rather than
  // failed.
  if (file.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  TDocLoadServices& load = DocLoadServices();
  std::vector<int64_t> ranges, steps;
  // The original callbacks are kept and called from the overrides, so progress still reaches the
  // real display while being recorded.
  auto start = load.ProgressStart;
  auto step = load.ProgressStep;
  TScopedOverride started(load.ProgressStart, [&](const std::string& text, int64_t range) {
    ranges.push_back(range);
    start(text, range);
  });
  TScopedOverride stepped(load.ProgressStep, [&](int64_t position) {
    steps.push_back(position);
    step(position);
  });
  ASSERT_EQ(app.MainWindow().Dispatcher().OpenDocument(file, AutodetectFormat(), 0), orOpened);
  const int paragraphs = app.ActiveDocument()->GetParagraphCount();
  ASSERT_GT(paragraphs, 3);
  ASSERT_FALSE(ranges.empty());
  // Over the characters of the text, one step a paragraph mark (or picture), in order.
  EXPECT_GE(int(steps.size()), paragraphs - 1);
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
  ASSERT_FALSE(steps.empty());
  EXPECT_LE(steps.back(), ranges.back());
  // The last step lies within the range and beyond its half, so the steps cover the text and do
  // not stop early.
  EXPECT_GT(steps.back(), ranges.back() / 2);
}

// The document restored from a safe copy holds that copy as its own: another instance started
// meanwhile leaves it alone, and the safeguard keeps writing it while the document stays unsaved.
TEST(EndToEndDocumentFiles, ARestoredSafeCopyIsHeldAndKeptUpToDate) {
  // The copy is written before the harness starts, so that start-up finds it.
  const std::string copy = GetTempDir() + "Quillm9994.qad";
  ASSERT_TRUE(WriteFileAtomically(copy, "{\\rtf1\\ansi Restored words\\par}", nullptr, 0600));
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  app.Boxes.Answers = {TMsgAnswer::Yes};
  TDocDispatcher& dispatcher = app.MainWindow().Dispatcher();
  dispatcher.OpenStartupDocuments(TStartupDocumentsRequest{});
  TDocument* restored = app.ActiveDocument();
  ASSERT_NE(restored, nullptr);
  ASSERT_TRUE(restored->HasState(dsRestoredFromSafeCopy));
  // The restored document keeps the copy's own file name as its safe copy and does not make a new
  // one.
  EXPECT_EQ(restored->SafeCopyFileName, copy);

  // What another instance's start-up looks for.
  dispatcher.FindSafeCopies();
  EXPECT_TRUE(dispatcher.SafeCopiesFound().empty());

  app.SetCaret(0, 0);
  app.TypeText("More ");
  // Firing the safe-copy timer rewrites the held copy; "More " typed at the start gives "More
  // Restored words".
  app.MainWindow().TimerFired(tmrSafeCopies);
  EXPECT_NE(SavedFileText(copy).find("More Restored words"), std::string::npos) << SavedFileText(copy);
  dispatcher.FindSafeCopies();
  // Even after being rewritten, the copy is still held and not offered to another instance.
  EXPECT_TRUE(dispatcher.SafeCopiesFound().empty());
}

}  // namespace
