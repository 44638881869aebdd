// The calculator's function list as a window: typed keys pick a name, Enter inserts it around the
// selection, Escape closes without inserting, the list stays on the screen.
#include "editor/qt/identifier_picker_form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

#include "foundation/options.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "tests/document/encoded_text.h"
#include "tests/support/qt_app.h"

namespace {

// A key where the toolkit delivers it while the list is open: to the pop-up's focus widget, or to
// the pop-up itself when none has the focus.
void Key(QWidget* popup, int key, const QString& text = {}) {
  QWidget* target = popup->focusWidget() ? popup->focusWidget() : popup;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
}

std::string ParText(const TDocument& doc) {
  const TParagraph& p = *doc.GetParagraph(0);
  std::string s;
  for (int32_t i = 0; i + 1 < p.PlainText.GetLength(); ++i) s += char(p.PlainText[i]);
  return s;
}

TEST(IdentifierPickerForm, TypedNameGoesAroundTheSelectionAndIsRemembered) {
  qmtest::EnsureQtApp();
  TOptionsHolder holder;
  TScopedOverride<TOptionsHolder*> installed{OptionsHolder, &holder};
  TDocument doc(TDocumentKind::Headless);
  doc.GetParagraph(0)->SetEncodedText(test_text::Encode("16{P}"));
  doc.SetSelection(0, 0, 0, 2, selNoRefresh);

  QPointer<QWidget> form = ShowInsertIdentifierForm(100000, 100000, doc);
  ASSERT_TRUE(form);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(form->geometry().right(), screen.right());
  EXPECT_LE(form->y(), screen.bottom());
  auto* list = form->findChild<QListWidget*>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 93);
  for (char c : std::string("sq")) Key(form, c, QString(QChar(c)));
  EXPECT_EQ(list->currentItem()->text(), "sqrt");
  Key(form, Qt::Key_Return);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(form);
  EXPECT_EQ(ParText(doc), "sqrt(16)");
  EXPECT_EQ(holder.Options.HotCalc.SelectedFunc, 23);

  // It opens on that function again; Escape inserts nothing.
  form = ShowInsertIdentifierForm(0, 0, doc);
  list = form->findChild<QListWidget*>();
  EXPECT_EQ(list->currentItem()->text(), "sqrt");
  Key(form, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(form);
  EXPECT_EQ(ParText(doc), "sqrt(16)");
}

}  // namespace
