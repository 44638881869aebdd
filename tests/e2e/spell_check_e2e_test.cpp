// Checking spelling in the running program: the spelling command finds the shipped English
// system beside the program, the dialog's answers correct the text, and the closing message counts
// the changes; one undo takes the corrections back.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/operations.h"
#include "editor/command_ids.h"
#include "editor/spell_check.h"
#include "tests/e2e/app_harness.h"

namespace {

namespace fs = std::filesystem;

TEST(EndToEndSpellCheck, TheSpellingCommandCorrectsWithTheShippedEnglishSystem) {
  if (!fs::exists("/usr/share/hunspell/en_US.dic")) GTEST_SKIP() << "no Hunspell dictionary";
  // The program's folder: where the build puts the program, its data and its drivers.
  const fs::path program = fs::path(QM_HUNSPELL_DRIVER).parent_path().parent_path().parent_path().parent_path();
  ASSERT_TRUE(fs::exists(program / "data" / "SpellCheck" / "en_US.qsc")) << program;
  sysfiles::SetProgramFolderOverride(program.string() + "/");
  struct TRestoreFolder {
    ~TRestoreFolder() { sysfiles::SetProgramFolderOverride(""); }
  } restore;

  std::vector<TSpellCheckWordRequest> asked;
  TScopedOverride dialog(SpellCheckServices().ShowSpellCheckDialog,
                         [&](const TSpellCheckWordRequest& r, std::string& replacement) {
                           asked.push_back(r);
                           replacement = r.Proposed;
                           return int(scaReplace);
                         });
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(app.ActiveDocument(), nullptr);
  app.TypeText("a mispeled word and anothr one");
  TDocument& doc = *app.ActiveDocument();
  TTextRange all;
  doc.GetWholeDocumentRange(all);
  TCharFormatAttrs delta;
  ClearCharFormatAttrs(delta);
  delta[caLanguage] = 1033;
  doc.ExecuteOperation(okFormatText, TFormatTextParams{all, delta});
  const std::string before = app.DocumentText();
  app.SetCaret(0, 0);

  app.Execute(cmd::SPELLCHECK);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].Word, "mispeled");
  EXPECT_EQ(asked[1].Word, "anothr");
  EXPECT_EQ(app.DocumentText(), "a misspelled word and another one");
  ASSERT_FALSE(app.Messages().empty());
  EXPECT_NE(app.Messages().back().find("2 change(s) made"), std::string::npos) << app.Messages().back();
  // The running check kept the idle timer from unloading the drivers; it is over now.
  EXPECT_FALSE(app.Commands().SpellCheckRunning);

  app.Execute(cmd::UNDO);
  EXPECT_EQ(app.DocumentText(), before);
}

}  // namespace
