// A Word for MS-DOS file under the Write identifier opened in the running program: it opens as a
// document of its own text, on about the pages its text needs (its cover gives 44), not as the
// file's bytes shown as text. A line feed alone inside a Write file's text ends no paragraph.
#include <gtest/gtest.h>

#include "foundation/file_utils.h"
#include "document/document.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "formats/codings.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"
#include "tests/support/write_file_maker.h"

namespace {

TEST(EndToEndWriteFiles, TheWordForDosFileOfTheCorpusOpensOnThePagesItsTextNeeds) {
  const std::string file = e2e::CorpusFile("poi/wri/MSWriteOld.wri");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", file});
  app.ProcessEvents();
  TDocument* doc = app.ActiveDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->Format, dfWrite);
  EXPECT_TRUE(app.Messages().empty());
  EXPECT_EQ(app.DocumentText().substr(0, 12), "ETSI/TC GSM/");
  PaginateAll(*doc);
  EXPECT_GE(doc->GetPageCount(), 36);
  EXPECT_LE(doc->GetPageCount(), 48);
}

// Write ends its paragraphs with CR LF, and none of the Write files of the corpus holds a line
// feed alone: one is no paragraph end, and no character either.
TEST(EndToEndWriteFiles, ALineFeedAloneInTheTextEndsNoParagraph) {
  writefile::TWriteFileMaker m;
  m.Fonts = {{0x20, "Arial"}};
  m.AddParagraph("one\ntwo", "", true);
  m.AddParagraph("three", "", true);
  m.CharRuns.push_back({m.Offset(), true, ""});
  const std::string file = qmtest::MakeTempSubdir("e2e_write_lf") + "/lines.wri";
  ASSERT_TRUE(WriteFileAtomically(file, m.Build()));
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", file});
  TDocument* doc = app.ActiveDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->Format, dfWrite);
  EXPECT_EQ(app.DocumentText(), "onetwo/three");
}

}  // namespace
