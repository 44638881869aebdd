// The clipboard and the Zevara Vido in the running program: copy, cut and paste through the
// system clipboard, collecting selections and pasting them, each as the user's commands.
#include <filesystem>
#include <fstream>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/undo.h"
#include "editor/clipboard_manager.h"
#include "editor/command_ids.h"
#include "shell/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

std::vector<std::string> ArgsFor(const std::string& file) { return {"-dls", "-dss", "-nsp", file}; }

// The pieces go in as they were cut out: no blanks added or taken at the seams.
void NoSmartSpacing() {
  ASSERT_NE(OptionsHolder, nullptr);
  OptionsHolder->Options.Edit.WiseCutPaste = false;
}

TEST(ClipboardEndToEnd, CopyAndPasteGoThroughTheSystemClipboardWithTheirFormats) {
  const std::string file = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app(ArgsFor(file));
  NoSmartSpacing();
  ASSERT_NE(ClipboardManager, nullptr);
  const std::string text = app.DocumentText();
  ASSERT_GE(text.size(), 4u);
  app.Select(0, 0, 0, 4);
  app.Execute(cmd::BOLD);
  app.Execute(cmd::COPY);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasFormat("text/rtf"));
  EXPECT_TRUE(data->hasFormat("application/rtf"));
  EXPECT_EQ(data->text().toStdString().substr(0, 3), text.substr(0, 3));

  app.SetCaret(0, 0);
  app.Execute(cmd::PASTE);
  EXPECT_EQ(app.DocumentText().substr(0, 8), text.substr(0, 4) + text.substr(0, 4));
  EXPECT_EQ(app.CharFormatAt(0, 1)[caBold], 1);
  app.Execute(cmd::UNDO);
  EXPECT_EQ(app.DocumentText(), text);

  // Cut takes the text away only after it reached the clipboard.
  app.Select(0, 0, 0, 4);
  app.Execute(cmd::CUT);
  EXPECT_EQ(app.DocumentText(), text.substr(4));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString().substr(0, 3), text.substr(0, 3));
  EXPECT_TRUE(app.Messages().empty());
}

TEST(ClipboardEndToEnd, ThePiggyBankCollectsThreeSelectionsAndPastesThemAsOneStep) {
  const std::string file = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app(ArgsFor(file));
  NoSmartSpacing();
  const std::string text = app.DocumentText();
  ASSERT_GE(text.size(), 9u);
  for (int32_t start : {0, 3, 6}) {
    app.Select(0, start, 0, start + 3);
    app.Execute(cmd::APPENDTOCLIPPYBANK);
  }
  ASSERT_TRUE(ClipboardManager->HasPiggyBank());
  app.SetCaret(0, 0);
  app.Execute(cmd::PASTECLIPPYBANK);
  const std::string pasted = text.substr(0, 3) + "/" + text.substr(3, 3) + "/" + text.substr(6, 3);
  EXPECT_EQ(app.DocumentText().substr(0, pasted.size()), pasted) << app.DocumentText();
  app.Execute(cmd::UNDO);
  EXPECT_EQ(app.DocumentText(), text);
  // The Zevara Vido keeps what it collected; emptying it leaves nothing to paste.
  app.Execute(cmd::CLEARCLIPPYBANK);
  app.Execute(cmd::PASTECLIPPYBANK);
  EXPECT_EQ(app.DocumentText(), text);
}

TEST(ClipboardEndToEnd, PastedTextThatNoCodePageHoldsGoesInAsQuestionMarksAndTheStatusBarSaysSo) {
  const std::filesystem::path file = std::filesystem::path(qmtest::MakeTempSubdir("e2e-paste-unheld")) / "ab.txt";
  std::ofstream(file, std::ios::binary) << "ab";
  e2e::TAppHarness app(ArgsFor(file.string()));
  NoSmartSpacing();
  app.SetCaret(0, 1);
  QGuiApplication::clipboard()->setText(QString::fromUtf8("x\u4e2dy"));
  app.Execute(cmd::PASTE);
  EXPECT_EQ(app.DocumentText().substr(0, 5), "ax?yb");
  EXPECT_EQ(app.MainWindow().GetStatusText(), LoadMsg(MsgPasteCharsReplaced));
  EXPECT_TRUE(app.Messages().empty());
}

}  // namespace
