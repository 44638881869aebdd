// The "Symbols" window offscreen (the model's tests: tests/dialogs/).
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "foundation/languages.h"
#include "foundation/options.h"
#include "document/paragraph.h"
#include "editor/qt/char_map_widget.h"
#include "dialogs/qt/insert_symbol_form.h"
#include "tests/dialogs/insert_symbol_fixture.h"
#include "tests/support/qt_app.h"

namespace {

// The window offscreen: loaded from the settings, the controls follow the font, Insert inserts,
// Close hides.
TEST_F(InsertSymbolTest, TheWindowShowsTheStateAndInsertsThroughItsButton) {
  qmtest::EnsureQtApp();
  FillPars({"xy{P}"});
  PlaceCaret(0, 2);
  TInsertSymbolForm form;
  // The fake font backend is set before Hook and Load so the map reads its fonts from it.
  form.CharMapControl()->Model().FontBackend = &Backend;
  Hook(form.Model());
  // The loaded state gives the map's font, the language, the selected code 174 and the first tab.
  form.Load(State("Gone Font", 0x0419, 174, 0));
  EXPECT_EQ(form.windowTitle(), "Symbols");
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(form.FontBox()->currentText(), "Symbol");
  // The form's model and the map control share one char-map model, so a selection in either is
  // seen by both.
  EXPECT_EQ(&form.Model().CharMap(), &form.CharMapControl()->Model());
  EXPECT_EQ(form.CharMapControl()->Model().Selected(), 174);
  EXPECT_EQ(form.SpecialList()->count(), 17);
  form.ShowForm(nullptr);
  EXPECT_TRUE(form.isVisible());
  // The map keeps the user's font, which is no symbol font: its languages are offered.
  EXPECT_EQ(form.Model().CharMap().FontName, "Gone Font");
  EXPECT_TRUE(form.LanguageBox()->isVisible());
  EXPECT_EQ(form.LanguageBox()->currentData().toInt(), 0x0419);

  const int serif = form.FontBox()->findText("Liberation Serif");
  form.FontBox()->setCurrentIndex(serif);
  // activated is emitted by hand, as a user's pick would; another non-symbol font keeps the
  // language box and its choice.
  emit form.FontBox()->activated(serif);
  EXPECT_TRUE(form.LanguageBox()->isVisible());
  EXPECT_EQ(form.LanguageBox()->currentData().toInt(), 0x0419);

  const int symbol = form.FontBox()->findText("Symbol");
  form.FontBox()->setCurrentIndex(symbol);
  emit form.FontBox()->activated(symbol);
  EXPECT_EQ(form.Model().CharMap().FontName, "Symbol");
  EXPECT_FALSE(form.LanguageBox()->isVisible());
  EXPECT_FALSE(form.LanguageLabel()->isVisible());

  form.InsertButton()->click();
  // Insert puts the selected code 174, byte 0xAE, at the caret after "xy" and before the paragraph
  // mark.
  EXPECT_EQ(Par(0).PlainText.ToString(), "xy\xAE\x02");

  form.Pages()->setCurrentIndex(1);
  EXPECT_EQ(form.Model().Page(), TInsertSymbolModel::pgSpecialSymbols);
  form.SpecialList()->setCurrentRow(7);
  // On the special-symbols page Insert runs a command instead of inserting text, and the state
  // remembers tab 1.
  form.InsertButton()->click();
  EXPECT_EQ(Commands, std::vector<int32_t>{3005});
  EXPECT_EQ(form.Model().State().Tab, 1);

  form.CloseButton()->click();
  // Close only hides the window.
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
