// Finding and replacing in the running program: the window opens with the word at the caret,
// replace all changes every occurrence as one undo step, and the search commands repeat it.
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "document/document.h"
#include "editor/command_ids.h"
#include "editor/find_replace_form.h"
#include "shell/find_replace_window.h"
#include "tests/e2e/app_harness.h"

namespace {

TEST(EndToEndFind, ReplaceAllThroughTheWindowThenUndoAndFindAgain) {
  const std::string file = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", file});
  ASSERT_NE(FindReplaceForm(), nullptr);
  app.SetCaret(0, 0);
  app.TypeText("zed one zed ");
  const std::string before = app.DocumentText();

  app.SetCaret(0, 1);
  app.Execute(cmd::Replace);
  TFindReplaceForm& form = *FindReplaceForm();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.FindBox()->currentText(), "zed");  // the word at the caret
  form.ReplaceBox()->setEditText("Zoe");
  app.SetCaret(0, 0);
  form.ReplaceAllButton()->click();
  EXPECT_EQ(app.DocumentText().substr(0, 12), "Zoe one Zoe ");
  ASSERT_FALSE(app.Messages().empty());
  EXPECT_NE(app.Messages().back().find("Replaced 2"), std::string::npos) << app.Messages().back();

  app.Execute(cmd::UNDO);
  EXPECT_EQ(app.DocumentText(), before);

  // Find Next from the main window repeats the last find with the box's text.
  app.SetCaret(0, 0);
  form.FindNextButton()->click();
  app.Execute(cmd::FINDNEXT);
  ASSERT_TRUE(app.ActiveDocument()->HasSelection());
  EXPECT_EQ(app.ActiveDocument()->Selection.Start.Pos, 8);
  form.hide();
}

// Typed Greek and Turkish letters go into fonts of their own pages; the window finds them by
// what was typed into it, and says what it looked for when nothing is there.
TEST(EndToEndFind, GreekAndTurkishTextIsFoundThroughTheWindow) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(app.ActiveDocument(), nullptr);
  ASSERT_NE(FindReplaceForm(), nullptr);
  app.TypeKeys("ΟΔΟΣ ıI");
  app.SetCaret(0, 0);
  app.Execute(cmd::FIND);
  TFindReplaceForm& form = *FindReplaceForm();
  form.FindBox()->setEditText(QString::fromUtf8("οδος"));
  form.FindNextButton()->click();
  TDocument& doc = *app.ActiveDocument();
  ASSERT_TRUE(doc.HasSelection()) << (app.Messages().empty() ? "" : app.Messages().back());
  EXPECT_EQ(doc.Selection.Start.Pos, 0);
  EXPECT_EQ(doc.Selection.End.Pos, 4);
  EXPECT_EQ(form.FindBox()->currentText(), QString::fromUtf8("οδος"));

  app.SetCaret(0, 0);
  form.FindBox()->setEditText(QString::fromUtf8("ıi"));
  form.FindNextButton()->click();
  ASSERT_TRUE(doc.HasSelection());
  EXPECT_EQ(doc.Selection.Start.Pos, 5);

  const size_t shown = app.Messages().size();
  form.FindBox()->setEditText(QString::fromUtf8("ωμέγα"));
  form.FindNextButton()->click();
  ASSERT_EQ(app.Messages().size(), shown + 1);
  EXPECT_NE(app.Messages().back().find("\"ωμέγα\""), std::string::npos) << app.Messages().back();
  EXPECT_EQ(form.FindBox()->currentText(), QString::fromUtf8("ωμέγα"));
  form.hide();
}

}  // namespace
