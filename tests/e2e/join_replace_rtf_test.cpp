// Splitting and joining paragraphs and replacing everywhere in a loaded document: the RTF written
// after undo is the RTF of before, and after redo the RTF of the change.
#include <string>

#include <gtest/gtest.h>

#include "foundation/flexible_string.h"
#include "document/document.h"
#include "document/find_engine.h"
#include "formats/document_save.h"
#include "formats/rtf_writer.h"
#include "editor/command_ids.h"
#include "tests/e2e/app_harness.h"

namespace {

std::string RtfOf(TDocument& doc) {
  TFlexibleString target;
  TDocSavingOptions o;
  o.ToMemory = true;
  o.Target = &target;
  o.Range = WholeDocumentRange(doc);
  o.Flags = dsoKeepModified;
  EXPECT_EQ(WriteDocument(doc, o), 0);
  return target.ToString();
}

TEST(EndToEndJoinReplace, UndoAndRedoGiveBackTheRtfOfBeforeAndAfter) {
  const std::string file = e2e::CorpusFile("pandoc/rtf/formatting.rtf");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", file});
  TDocument& doc = *app.ActiveDocument();
  ASSERT_GT(doc.GetParagraphCount(), 2);
  struct Step {
    const char* Name;
    void (*Run)(e2e::TAppHarness&, TDocument&);
  };
  const Step steps[] = {
      {"join every paragraph",
       [](e2e::TAppHarness& a, TDocument& d) {
         d.SelectAll();
         a.Execute(cmd::JoinPars);
       }},
      // After the join is redone the text is one long paragraph of many lines.
      {"split every paragraph at its lines",
       [](e2e::TAppHarness& a, TDocument& d) {
         d.SelectAll();
         a.Execute(cmd::SplitPars);
       }},
      {"replace all",
       [](e2e::TAppHarness&, TDocument& d) {
         TSearchPattern p;
         CompilePattern("e", p);
         d.Caret.Par = 0;
         d.Caret.Pos = 0;
         EXPECT_GT(ReplaceAllMatches(d, p, "EE", 0), 1);
       }},
  };
  for (const Step& s : steps) {
    const std::string before = RtfOf(doc);
    s.Run(app, doc);
    const std::string after = RtfOf(doc);
    EXPECT_NE(after, before) << s.Name;
    app.Execute(cmd::Undo);
    EXPECT_EQ(RtfOf(doc), before) << s.Name;
    app.Execute(cmd::Redo);
    EXPECT_EQ(RtfOf(doc), after) << s.Name;
  }
}

// Joining or sorting a single paragraph is refused with the information box the program shows
// for such refusals, numbered like the others.
TEST(EndToEndJoinReplace, JoiningOrSortingOneParagraphIsRefusedWithAnInformationBox) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.TypeText("one paragraph");
  for (const int32_t id : {cmd::JoinPars, cmd::SortAZ, cmd::SortZA}) {
    SCOPED_TRACE(id);
    app.Boxes.Boxes.clear();
    app.Execute(id);
    EXPECT_EQ(app.MessageNumbers(), std::vector<int32_t>{2680});
    EXPECT_EQ(app.DocumentText(), "one paragraph");
  }
}

}  // namespace
