// A Word for MS-DOS file under the Write identifier opened in the running program: it opens as a
// document of its own text, on about the pages its text needs (its cover gives 44), not as the
// file's bytes shown as text.
#include <gtest/gtest.h>

#include "document/document.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "formats/codings.h"
#include "tests/e2e/app_harness.h"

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

}  // namespace
