// The style dialogs in the running program: a style changed in the document style list reaches
// every paragraph of the style as one undoable step, and a template taken from another open
// document is applied and taken back.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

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
    return model.Validate() == TEditStyleControl::None;
  };
  int32_t shownFirst = -2;
  StyleDialogViews().StyleList = [&](TStyleListModel& model) {
    shownFirst = model.Selected();
    model.Select(0);
    EXPECT_TRUE(model.Modify());
    return model.Validate() ? TStyleListClose::Ok : TStyleListClose::Cancel;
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

  app.Execute(cmd::UNDO);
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

  app.Execute(cmd::UNDO);
  EXPECT_EQ(doc.GetPageParams(), pageBefore);
  EXPECT_EQ(app.CharFormatAt(0, 1)[caSize], 20);
  EXPECT_FALSE(doc.OperationManager()->CanUndo());
}

}  // namespace
