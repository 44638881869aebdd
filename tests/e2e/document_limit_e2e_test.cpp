// With as many documents open as the program takes, every way to a further one says so with the
// same warning, and no file dialog comes up for a document that could not be opened.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/message_numbers.h"
#include "editor/command_ids.h"
#include "shell/documents/doc_dispatcher.h"
#include "tests/e2e/app_harness.h"

namespace {

TEST(EndToEndDocumentLimit, AFurtherDocumentIsRefusedWithTheWarningWhateverTheWay) {
  struct TCase {
    const char* Way;
    int32_t Command;
  };
  const TCase ways[] = {
      {"File > Open", cmd::OpenDoc},
      {"File > New", cmd::NewDoc},
  };
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  while (app.DocumentCount() < MaxOpenDocuments) app.Execute(cmd::NewDoc);
  ASSERT_EQ(app.DocumentCount(), MaxOpenDocuments);
  for (const TCase& c : ways) {
    SCOPED_TRACE(c.Way);
    app.Boxes.Clear();
    app.DialogLog.clear();
    app.Execute(c.Command);
    ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{msgTooManyOpenDocuments});
    EXPECT_EQ(app.Boxes.Boxes[0].Kind, TMsgKind::Warning);
    EXPECT_TRUE(app.DialogLog.empty());
    EXPECT_EQ(app.DocumentCount(), MaxOpenDocuments);
  }
}

}  // namespace
