// The "Symbols" window in the running program: the Insert Symbol command opens it over the main
// window, it inserts a symbol that undo takes back, its special page types through the commands,
// the status bar shows the code, the last document's close hides it and the find window, and its
// state is kept in the settings from one run to the next.
#include <QComboBox>
#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "foundation/font_manager.h"
#include "foundation/options.h"
#include "document/document.h"
#include "editor/command_ids.h"
#include "editor/qt/char_map_widget.h"
#include "dialogs/qt/find_replace_form.h"
#include "dialogs/qt/insert_symbol_form.h"
#include "shell/main_window/find_replace_window.h"
#include "shell/main_window/insert_symbol_window.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/e2e/user_fonts.h"

namespace {

TEST(EndToEndSymbols, TheCommandOpensTheWindowThatInsertsASymbolUndoTakesBack) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(app.ActiveDocument(), nullptr);
  EXPECT_EQ(InsertSymbolForm(), nullptr);
  EXPECT_FALSE(OptionsHolder->InsertSymbolWindowExists);
  app.TypeText("abcd");

  app.Execute(cmd::InsertSymbol);
  TInsertSymbolForm* form = InsertSymbolForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(OptionsHolder->InsertSymbolWindowExists);
  const QRect main = app.MainWindow().frameGeometry();
  const QRect own = form->frameGeometry();
  EXPECT_EQ(own.bottom(), main.bottom());
  EXPECT_LE(std::abs(own.center().x() - main.center().x()), 1);

  // Away from the typed letters, so that undo does not take them with the symbol.
  app.SetCaret(0, 0);
  form->Pages()->setCurrentIndex(0);
  form->CharMapControl()->SetSelected(169, false);
  form->Model().SetActive(true);
  EXPECT_EQ(app.MainWindow().StatusBar().Mode(), sbmMessage);
  EXPECT_EQ(app.MainWindow().GetStatusText(), "Symbol code: 169");
  form->InsertButton()->click();
  app.ProcessEvents();
  EXPECT_EQ(app.DocumentText(), "\xA9" "abcd");
  form->Model().SetActive(false);
  EXPECT_EQ(app.MainWindow().StatusBar().Mode(), sbmPanels);

  app.Execute(cmd::Undo);
  EXPECT_EQ(app.DocumentText(), "abcd");

  // The special page types through the row's command: "Trademark".
  form->Pages()->setCurrentIndex(1);
  form->SpecialList()->setCurrentRow(7);
  form->InsertButton()->click();
  app.ProcessEvents();
  EXPECT_EQ(app.DocumentText(), "\x99" "abcd");

  // Asked again, the same window comes to the front.
  form->hide();
  app.Execute(cmd::InsertSymbol);
  EXPECT_EQ(InsertSymbolForm(), form);
  EXPECT_TRUE(form->isVisible());

  // With the last document gone there is nothing to insert into, nor to search: both windows
  // hear it.
  app.Execute(cmd::Find);
  TFindReplaceForm* find = FindReplaceForm();
  ASSERT_NE(find, nullptr);
  ASSERT_TRUE(find->isVisible());
  ASSERT_TRUE(form->isVisible());
  app.Boxes.Answers.push_back(TMsgAnswer::No);
  app.Execute(cmd::CloseDoc);
  EXPECT_EQ(app.DocumentCount(), 0);
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(find->isVisible());
}

TEST(EndToEndSymbols, TheWindowsStateIsKeptFromOneRunToTheNext) {
  {
    e2e::TAppHarness app({"-dls", "-nsp"});
    app.Execute(cmd::InsertSymbol);
    TInsertSymbolForm* form = InsertSymbolForm();
    ASSERT_NE(form, nullptr);
    form->CharMapControl()->SetSelected(201, true);
    form->Pages()->setCurrentIndex(1);
    form->Model().SetFont("Liberation Serif");
    form->Model().SetLanguage(0x0419);
  }
  e2e::TAppHarness app({"-dss", "-nsp"});
  EXPECT_EQ(OptionsHolder->Options.Internal.InsSymbol.Symbol, 201);
  app.Execute(cmd::InsertSymbol);
  TInsertSymbolForm* form = InsertSymbolForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Model().CharMap().Selected(), 201);
  EXPECT_EQ(form->Pages()->currentIndex(), 1);
  EXPECT_EQ(form->Model().CharMap().FontName, "Liberation Serif");
  EXPECT_EQ(form->Model().CharMap().Language, 0x0419u);
}

}  // namespace

namespace {

// Where no face is named Symbol the window opens on the face the system draws Symbol in, as a
// symbol font (no language to choose), not on whichever face the list has first.
TEST(EndToEndSymbols, TheWindowOpensOnTheFaceThatStandsInForSymbol) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(FontManager, nullptr);
  if (FontManager->FindFamily("Symbol") >= 0) GTEST_SKIP() << "a face named Symbol is installed";
  // The system's own answer, without the foundry the toolkit adds to a name two foundries share.
  QString family = QFontInfo(QFont("Symbol")).family();
  if (const qsizetype foundry = family.indexOf(" ["); foundry > 0) family.truncate(foundry);
  const std::string standIn = family.toStdString();
  if (FontManager->FindFamily(standIn) < 0) GTEST_SKIP() << "the system names no face for Symbol";
  ASSERT_EQ(OptionsHolder->Options.Internal.InsSymbol.Font, "Symbol");
  app.Execute(cmd::InsertSymbol);
  TInsertSymbolForm* form = InsertSymbolForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Model().CharMap().FontName, standIn);
  EXPECT_EQ(form->FontBox()->currentText().toStdString(), standIn);
  EXPECT_FALSE(form->LanguageBox()->isVisible());
  EXPECT_FALSE(form->LanguageLabel()->isVisible());
  // What the settings keep is still the name the user never changed.
  EXPECT_EQ(form->Model().State().Font, "Symbol");
}

// The face a desktop names for Symbol is most often a Unicode face of Greek letters and signs, not
// one in the symbol encoding; it is still the symbol font, with no language to choose.
TEST(EndToEndSymbols, TheUnicodeFaceTheDesktopNamesForSymbolHidesTheLanguage) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  const std::string face = "Quillmar Test Unicode Symbols";
  e2e::TUserFonts fonts(app);
  fonts.Install("fonts_later/UnicodeSymbols.ttf");
  fonts.SetUserConfig("<alias binding=\"same\"><family>Symbol</family><prefer><family>" + face +
                      "</family></prefer></alias>");
  fonts.ActivateProgram();
  ASSERT_GE(FontManager->FindFamily(face), 0);
  ASSERT_NE(FontManager->GetFamily(FontManager->FindFamily(face)).Charset, charsets::SYMBOL_CHARSET);
  app.Execute(cmd::InsertSymbol);
  TInsertSymbolForm* form = InsertSymbolForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Model().CharMap().FontName, face);
  EXPECT_EQ(form->FontBox()->currentText().toStdString(), face);
  EXPECT_FALSE(form->LanguageBox()->isVisible());
  EXPECT_FALSE(form->LanguageLabel()->isVisible());
  form->hide();
}

}  // namespace
