// The paragraph, font and tabs dialogs as a user meets them: opened by their keys, changing only
// what the user changed, taken back by one undo, and saved so that another program reads them.
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/paragraph.h"
#include "document/tabs.h"
#include "editor/command_ids.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

// Arguments for a harness that opens on a new, empty document rather than a corpus file.
const std::vector<std::string> NewDocument = {"-dls", "-dss", "-nsp"};

// Returns a reference into the active document's paragraph, so the active document must exist and
// par must be in range; each check calls it again rather than keeping the reference across
// commands.
const TParFormatAttrs& ParFormat(e2e::TAppHarness& app, int32_t par) {
  return app.ActiveDocument()->GetParagraph(par)->Format;
}

// What a program's standard output holds; empty when it could not run.
std::string Output(const std::string& command) {
  std::string out;
  // pclose is the deleter, so the pipe is closed on every return path; a failed popen leaves out
  // empty. The command goes through the shell, which is why the file paths below are wrapped in
  // single quotes.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  // Reads in 4096-byte chunks until fread returns 0; the exit status is dropped, so a command that
  // prints nothing, such as "command -v" for a missing program, also gives an empty string.
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
  return out;
}

TEST(EndToEndFormatDialogs, SpacingOfTwoParagraphsWithTheirOwnIndents) {
  e2e::TAppHarness app(NewDocument);
  app.TypeText("First paragraph");
  app.Key(0x0D);
  app.TypeText("Second paragraph");
  app.Execute(cmd::IncreaseLeftIndent);  // the second paragraph only
  ASSERT_EQ(ParFormat(app, 0)[paLeftIndent], 0);
  ASSERT_EQ(ParFormat(app, 1)[paLeftIndent], 720);
  app.Select(0, 0, 1, 6);
  // Cleared so that the log checked after Ctrl+G holds only the dialog this test opens.
  app.DialogLog.clear();  // the tips shown at start

  bool indentsOpen = false;
  app.ParFormatUser = [&](TParFormatModel& m) {
    // Records what the dialog showed before any edit: no left indent value, because the two
    // paragraphs differ (0 and 720), and alignment index 0.
    indentsOpen = m.Edit(TParControl::LeftIndent).Blank() && m.ItemIndex(TParControl::Alignment) == 0;
    m.SetEditText(TParControl::SpaceBefore, "12");
    return m.Confirm();
  };
  app.Key('G', 4);  // Ctrl+G
  EXPECT_EQ(app.DialogLog, std::vector<std::string>{"TParFormatForm"});
  EXPECT_TRUE(indentsOpen) << "mixed indents show no value";
  EXPECT_EQ(ParFormat(app, 0)[paLeftIndent], 0);
  EXPECT_EQ(ParFormat(app, 1)[paLeftIndent], 720);
  // The 12 typed into the dialog is stored as 240, twenty times the number entered, on both
  // selected paragraphs.
  EXPECT_EQ(ParFormat(app, 0)[paSpaceBefore], 240);
  EXPECT_EQ(ParFormat(app, 1)[paSpaceBefore], 240);

  app.Execute(cmd::Undo);
  EXPECT_EQ(ParFormat(app, 0)[paSpaceBefore], 0);
  EXPECT_EQ(ParFormat(app, 1)[paSpaceBefore], 0);
  EXPECT_EQ(ParFormat(app, 1)[paLeftIndent], 720) << "one undo takes back the dialog alone";

  // Cancelled, nothing changes.
  app.ParFormatUser = [](TParFormatModel& m) {
    m.SetEditText(TParControl::SpaceAfter, "30");
    return false;
  };
  app.Execute(cmd::ParFormat);
  EXPECT_EQ(ParFormat(app, 0)[paSpaceAfter], 0);
}

TEST(EndToEndFormatDialogs, FontDialogWithoutASelectionSetsTheTypingFormat) {
  e2e::TAppHarness app(NewDocument);
  app.TypeText("plain ");
  app.FontFormatUser = [](TFontFormatModel& m) {
    m.SetCheck(TFontControl::Italic, TCheckState::Checked);
    return m.Confirm();
  };
  app.Execute(cmd::FontFormat);
  app.TypeText("slanted");
  EXPECT_EQ(app.CharFormatAt(0, 2)[caItalic], 0);
  EXPECT_EQ(app.CharFormatAt(0, 8)[caItalic], 1);
}

TEST(EndToEndFormatDialogs, TabsDialogAddsAStopToTheParagraph) {
  e2e::TAppHarness app(NewDocument);
  app.TypeText("Name\tValue");
  app.TabPositionUser = [](TTabPositionModel& m) {
    m.SetText("5");
    return m.Confirm();
  };
  app.EditTabsUser = [](TEditTabsModel& m) {
    m.Add();
    m.SetAlignment(tabRight);
    m.SetLeader(tldDot);
    return m.Confirm();
  };
  // The log shows the tab position dialog after the tabs dialog, so both user callbacks must be
  // set before the command runs.
  app.DialogLog.clear();
  app.Execute(cmd::Tabs);
  EXPECT_EQ(app.DialogLog, (std::vector<std::string>{"TEditTabsForm", "TTabPositionForm"}));
  // The paragraph holds an index into the tab manager's tables; -1, as after the undo below, means
  // the paragraph has no table.
  const int32_t table = ParFormat(app, 0)[paTabTable];
  ASSERT_GE(table, 0);
  const TTabTable& stops = app.ActiveDocument()->GetTabManager().GetTable(table);
  ASSERT_EQ(stops.GetCount(), 1);
  EXPECT_EQ(TabStopKind(stops.GetStop(0)), tabRight);
  EXPECT_EQ(TabStopLeader(stops.GetStop(0)), tldDot);
  app.Execute(cmd::Undo);
  EXPECT_EQ(ParFormat(app, 0)[paTabTable], -1);
}

TEST(EndToEndFormatDialogs, FontOfAWordIsSavedSoThatAnotherReaderSeesIt) {
  if (Output("command -v unrtf").empty()) {
    GTEST_SKIP() << "unrtf is not installed";
  }
  const std::string file = qmtest::TempDir() + "/font-dialog.rtf";
  {
    e2e::TAppHarness app(NewDocument);
    app.TypeText("plain Marked plain");
    app.Select(0, 6, 0, 12);
    // Stays -1 when the list has no "Liberation Mono"; the assert after Ctrl+D reports that case.
    int family = -1;
    app.FontFormatUser = [&](TFontFormatModel& m) {
      for (size_t i = 0; i < m.Families().size(); ++i)
        if (m.Families()[i] == "Liberation Mono") family = int(i);
      m.ChooseFamily(family);
      m.SetEditText(TFontControl::Size, "16");
      m.SetCheck(TFontControl::Bold, TCheckState::Checked);
      return m.Confirm();
    };
    app.Key('D', 4);  // Ctrl+D
    ASSERT_GE(family, 0) << "the system's families are listed";
    // Column 8 lies inside "Marked" (columns 6 to 12); column 2 lies in the first "plain". The
    // size 16 entered is stored as 32, twice the number.
    const TCharFormatAttrs marked = app.CharFormatAt(0, 8);
    EXPECT_EQ(marked[caSize], 32);
    EXPECT_EQ(marked[caBold], 1);
    EXPECT_EQ(app.CharFormatAt(0, 2)[caBold], 0);
    EXPECT_NE(app.CharFormatAt(0, 2)[caFont], marked[caFont]);
    // The new document has no file name, so the save dialog is answered with file before SaveDoc
    // runs.
    app.AnswerSaveDialog(file);
    app.Execute(cmd::SaveDoc);
    ASSERT_FALSE(app.ActiveDocument()->IsModified());
  }
  const std::string html = Output("unrtf --html '" + file + "' 2>/dev/null");
  const size_t word = html.find("Marked");
  ASSERT_NE(word, std::string::npos) << html;
  // Only the output ahead of the word's first occurrence is searched, so the font, bold and size
  // must be set before "Marked" starts.
  const std::string before = html.substr(0, word);
  EXPECT_NE(before.rfind("Liberation Mono"), std::string::npos) << html;
  EXPECT_NE(before.rfind("<b>"), std::string::npos) << html;
  // unrtf gives the size in points as a CSS size.
  EXPECT_NE(before.rfind("16pt"), std::string::npos) << html;
  // A second reader: the bold word and only it.
  if (!Output("command -v pandoc").empty()) {
    // Markdown's ** marks bold, so only "Marked" may carry it.
    EXPECT_NE(Output("pandoc -f rtf -t markdown '" + file + "' 2>/dev/null").find("plain **Marked** plain"),
              std::string::npos);
  }
}

}  // namespace
