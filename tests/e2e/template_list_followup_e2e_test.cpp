// The template list as Create From Template shows it in the running program.
#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/file_utils.h"
#include "foundation/services.h"
#include "editor/command_ids.h"
#include "dialogs/template_dialogs.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"

namespace {

// The list is sorted as a list box sorts, letters without regard to case: a template named in
// small letters stands among the others, not after every capital.
TEST(EndToEndTemplateListFollowup, TemplatesAreSortedWithoutRegardToCase) {
  e2e::TAppHarness app(e2e::ArgsFor(std::string()));
  TDocDispatcher& dispatcher = app.MainWindow().Dispatcher();
  std::filesystem::create_directories(dispatcher.GetTemplatesFolder());
  const std::vector<std::string> made = {"zeta.rtf", "Apple.rtf", "letter.rtf"};
  for (const std::string& name : made)
    ASSERT_TRUE(WriteFileAtomically(dispatcher.GetTemplatesFolder() + name, "{\\rtf1\\ansi x\\par}"));
  std::vector<std::string> shown;
  TScopedOverride list(TemplateDialogServices().ShowTemplateList, [&](TDocTemplateListModel& model) {
    for (const TTemplateListItem& item : model.Items())
      // Other tests of the run may leave templates of their own in the folder.
      if (std::find(made.begin(), made.end(), item.FileName) != made.end() || item.FileName == "Normal.rtf" ||
          item.FileName == "Plain.rtf")
        shown.push_back(item.Text);
    return false;
  });
  app.Execute(cmd::NewFromTemplate);
  for (const std::string& name : made) ::unlink((dispatcher.GetTemplatesFolder() + name).c_str());
  EXPECT_EQ(shown, (std::vector<std::string>{"Apple", "letter", "Normal", "Plain", "zeta"}));
}

}  // namespace
