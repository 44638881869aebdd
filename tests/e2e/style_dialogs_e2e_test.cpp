// The style dialogs in the running program: a style changed in the document style list reaches
// every paragraph of the style as one undoable step, and a template taken from another open
// document is applied and taken back.
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "foundation/file_utils.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/styles.h"
#include "document/undo.h"
#include "editor/command_ids.h"
#include "dialogs/apply_template.h"
#include "dialogs/edit_style.h"
#include "dialogs/style_dialog_views.h"
#include "dialogs/style_list.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

std::string RtfFile(const std::string& folder, const std::string& name, const std::string& text) {
  const std::string file = folder + "/" + name;
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// Three paragraphs in Normal around one in Heading 1, which has its own size; the text has the
// formats of its styles, no formatting of its own.
const char* const Letter =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 \\fs20 Normal;}{\\s1\\sbasedon0 \\fs32 heading 1;}}"
    "\\pard\\plain\\s0\\fs20 one\\par\\pard\\plain\\s1\\fs32 two\\par\\pard\\plain\\s0\\fs20 three\\par"
    "\\pard\\plain\\s0\\fs20 four\\par}";

TEST(EndToEndStyleDialogs, NormalsNewFontReachesEveryParagraphAndOneUndoTakesItBack) {
  TScopedOverride<TStyleFormatDialogs> formats{StyleFormatDialogs(), TStyleFormatDialogs{}};
  const std::string folder = qmtest::MakeTempSubdir("e2e-style-dialogs");
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", RtfFile(folder, "letter.rtf", Letter)});
  TDocument& doc = *app.ActiveDocument();
  ASSERT_EQ(app.DocumentText(), "one/two/three/four");

  StyleFormatDialogs().EditFont = [](TCharFormatAttrs& format) {
    format[caSize] = 36;
    format[caBold] = 1;
    return true;
  };
  StyleDialogViews().EditStyle = [](TEditStyleModel& model) {
    model.EditFont();
    return model.Validate().Ok();
  };
  int32_t shownFirst = -2;
  StyleDialogViews().StyleList = [&](TStyleListModel& model) {
    shownFirst = model.Selected();
    model.Select(0);
    EXPECT_TRUE(model.Modify());
    return model.Confirm().Ok() ? TStyleListClose::Ok : TStyleListClose::Cancel;
  };
  app.SetCaret(2, 1);
  app.Execute(cmd::StyleList);
  EXPECT_TRUE(app.DialogLog.empty());  // the test's own script served it
  EXPECT_EQ(shownFirst, 0);  // the caret paragraph's style
  for (int par : {0, 2, 3}) {
    SCOPED_TRACE(par);
    EXPECT_EQ(app.CharFormatAt(par, 1)[caSize], 36);
    EXPECT_EQ(app.CharFormatAt(par, 1)[caBold], 1);
  }
  EXPECT_EQ(app.CharFormatAt(1, 1)[caSize], 32);  // Heading 1 keeps its own size, inherits the rest
  EXPECT_EQ(app.CharFormatAt(1, 1)[caBold], 1);
  EXPECT_EQ(doc.GetStyleList().GetStyle(0)->CharFormat[caSize], 36);

  app.Execute(cmd::Undo);
  for (int par : {0, 2, 3}) {
    SCOPED_TRACE(par);
    EXPECT_EQ(app.CharFormatAt(par, 1)[caSize], 20);
    EXPECT_NE(app.CharFormatAt(par, 1)[caBold], 1);
  }
  EXPECT_EQ(app.CharFormatAt(1, 1)[caSize], 32);
  EXPECT_EQ(doc.GetStyleList().GetStyle(0)->CharFormat[caSize], 20);
  EXPECT_FALSE(doc.OperationManager()->CanUndo());

  // Cancel changes nothing and leaves no step behind.
  StyleDialogViews().StyleList = [](TStyleListModel& model) {
    model.Select(0);
    model.Modify();
    return TStyleListClose::Cancel;
  };
  app.Execute(cmd::StyleList);
  EXPECT_EQ(app.CharFormatAt(0, 1)[caSize], 20);
  EXPECT_FALSE(doc.OperationManager()->CanUndo());
}

// Many files have no style sheet. Read, they still have Normal, so that the style list can
// modify and refuse to delete it, and the styles made in it are saved based on real parents.
TEST(EndToEndStyleDialogs, AFileWithoutStyleSheetHasNormalAndItsNewStylesAreNotTheirOwnBase) {
  TScopedOverride<TStyleFormatDialogs> formats{StyleFormatDialogs(), TStyleFormatDialogs{}};
  const std::string folder = qmtest::MakeTempSubdir("e2e-style-no-sheet");
  const std::string file = RtfFile(folder, "plain.rtf", "{\\rtf1\\ansi\\pard Hello\\par}");
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", file});
  TDocument& doc = *app.ActiveDocument();
  ASSERT_EQ(app.DocumentText(), "Hello");
  ASSERT_GE(doc.GetStyleList().GetCount(), 1);
  EXPECT_EQ(doc.GetStyleList().GetStyle(0)->Name, "Normal");

  StyleDialogViews().EditStyle = [](TEditStyleModel& model) { return model.Validate().Ok(); };
  StyleDialogViews().StyleList = [&](TStyleListModel& model) {
    EXPECT_EQ(model.Selected(), 0);
    EXPECT_TRUE(model.Modify());
    EXPECT_FALSE(model.Delete());  // Normal stays
    EXPECT_TRUE(model.New());
    EXPECT_TRUE(model.New());
    return model.Confirm().Ok() ? TStyleListClose::Ok : TStyleListClose::Cancel;
  };
  app.Execute(cmd::StyleList);
  EXPECT_EQ(app.MessageNumbers(), std::vector<int32_t>{2240});
  const TStyleList& styles = doc.GetStyleList();
  ASSERT_EQ(styles.GetCount(), 3);
  for (int32_t i = 0; i < styles.GetCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(styles.GetStyle(i)->BasedOn, i);
  }

  app.Execute(cmd::SaveDoc);
  std::string saved;
  ASSERT_TRUE(ReadFileBytes(file, saved));
  const std::regex entry(R"(\{\\s(\d+)[^;]*?\\sbasedon(\d+))");
  int based = 0;
  for (auto it = std::sregex_iterator(saved.begin(), saved.end(), entry); it != std::sregex_iterator(); ++it, ++based)
    EXPECT_NE((*it)[1].str(), (*it)[2].str()) << (*it)[0].str();
  EXPECT_EQ(based, 2);
  EXPECT_NE(saved.find("Normal;"), std::string::npos);
}

TEST(EndToEndStyleDialogs, ApplyTemplateTakesStylesAndPageFromAnotherOpenDocument) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-apply-template");
  const std::string source = RtfFile(folder, "model.rtf",
                                     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 \\fs44 Normal;}}"
                                     "\\paperw10000\\margl1500 \\pard\\plain x\\par}");
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", source, RtfFile(folder, "letter.rtf", Letter)});
  TDocument& doc = *app.ActiveDocument();
  ASSERT_EQ(app.DocumentText(), "one/two/three/four");
  const TPageParams pageBefore = doc.GetPageParams();

  std::vector<std::string> captions;
  StyleDialogViews().ApplyTemplate = [&](TApplyTemplateModel& model) {
    for (const auto& e : model.Entries()) captions.push_back(e.Caption);
    for (size_t i = 0; i < model.Entries().size(); ++i)
      if (model.Entries()[i].Path == source) model.Select(int32_t(i));
    return true;
  };
  app.Execute(cmd::ApplyTemplate);
  EXPECT_NE(std::find(captions.begin(), captions.end(), "Document model.rtf"), captions.end());
  EXPECT_EQ(std::find(captions.begin(), captions.end(), "Document letter.rtf"), captions.end());
  EXPECT_EQ(doc.GetPageParams().PaperWidth, 10000);
  EXPECT_EQ(app.CharFormatAt(0, 1)[caSize], 44);
  EXPECT_EQ(app.DocumentText(), "one/two/three/four");
  ASSERT_EQ(app.DocumentCount(), 2);

  app.Execute(cmd::Undo);
  EXPECT_EQ(doc.GetPageParams(), pageBefore);
  EXPECT_EQ(app.CharFormatAt(0, 1)[caSize], 20);
  EXPECT_FALSE(doc.OperationManager()->CanUndo());
}

}  // namespace
