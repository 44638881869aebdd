// The style dialogs' windows, offscreen: each opens on its model, shows it, and its buttons reach
// the model.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "platform/qt/text_qt.h"
#include "foundation/qt/base_forms.h"
#include "foundation/text_utils.h"
#include "document/document.h"
#include "document/styles.h"
#include "dialogs/apply_template.h"
#include "dialogs/edit_style.h"
#include "dialogs/import_styles.h"
#include "dialogs/qt/style_dialog_forms.h"
#include "dialogs/style_list.h"
#include "tests/support/qt_app.h"
#include "tests/support/scripted_dialogs.h"

namespace {

// Builds three styles, each based on the one added before it. Normal reads -1 because the list is
// still empty, Body reads 0 and Quote reads 1, so the tree has a single root.
std::unique_ptr<TStyleList> SmallList() {
  auto list = std::make_unique<TStyleList>(nullptr, nullptr);
  for (const char* name : {"Normal", "Body", "Quote"}) {
    auto* s = new TStyle(list.get());
    s->Name = s->DisplayName = name;
    s->BasedOn = list->GetCount() - 1;
    list->AddStyle(s);
  }
  return list;
}

// Runs Script on the modal dialog once it is shown.
void WhenShown(std::function<void(QWidget&)> script) {
  // A zero-delay timer fires only when an event loop turns, which happens inside the modal
  // dialog's own loop, so the script finds that dialog as the active modal widget. A failed ASSERT
  // returns from this lambda only, not from the test.
  QTimer::singleShot(0, [script] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    script(*dialog);
  });
}

// Finds a push button by its exact caption, ampersand included. Returns nullptr when none matches.
QPushButton* ButtonNamed(QWidget& dialog, const QString& text) {
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// Finds the dialog's standard button of the given kind by its Kind rather than its caption.
TDlgButton* DialogButton(QWidget& dialog, TDlgButtonKind kind) {
  for (TDlgButton* b : dialog.findChildren<TDlgButton*>())
    if (b->Kind() == kind) return b;
  return nullptr;
}

TEST(StyleDialogForms, StyleListShowsTheTreeAndAppliesTheSelectedStyle) {
  qmtest::EnsureQtApp();
  TScriptedDialogs dialogs;
  auto list = SmallList();
  TStyleListModel model(*list, 2);
  model.Select(1);
  int roots = -1, edited = 0;
  // While the override lives, Modify calls this lambda, which counts its calls and accepts the
  // edit.
  TScopedOverride edit(StyleDialogViews().EditStyle, [&](TEditStyleModel&) { return ++edited, true; });
  WhenShown([&](QWidget& dialog) {
    auto* tree = dialog.findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    roots = tree->topLevelItemCount();
    ButtonNamed(dialog, QStringLiteral("&Modify..."))->click();
    ASSERT_NE(DialogButton(dialog, dbkApply), nullptr);
    DialogButton(dialog, dbkApply)->click();
  });
  // Apply closes the dialog with the Apply result. The selection stays on Body, and the model
  // reports indexes 1 and 2 as changed.
  EXPECT_EQ(ShowStyleListForm(model), TStyleListClose::Apply);
  EXPECT_EQ(roots, 1);  // Normal, holding Body, holding Quote
  EXPECT_EQ(edited, 1);
  EXPECT_EQ(model.Selected(), 1);
  EXPECT_EQ(model.Changed(), (std::vector<int32_t>{1, 2}));
}

// OK on a list with two names alike stays open on the renamed duplicate; a double click, once
// the names differ, closes as Apply.
TEST(StyleDialogForms, StyleListOkRenamesADuplicateAndADoubleClickApplies) {
  qmtest::EnsureQtApp();
  TScriptedDialogs dialogs;
  auto list = SmallList();
  // BODY differs from Body only in case, and OK still treats the two as duplicates.
  list->GetStyle(2)->Name = list->GetStyle(2)->DisplayName = "BODY";
  TStyleListModel model(*list, 0);
  // Each edit renames the edited style to Quote, which makes the names distinct again.
  TScopedOverride edit(StyleDialogViews().EditStyle, [&](TEditStyleModel& m) {
    m.SetName("Quote");
    return true;
  });
  bool openAfterOk = false;
  QString current;
  WhenShown([&](QWidget& dialog) {
    auto* tree = dialog.findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    // OK shows box 2460 and keeps the dialog. The current item becomes the duplicate, now renamed
    // by the edit lambda, and the double click then closes as Apply with index 2 selected.
    DialogButton(dialog, dbkOK)->click();
    openAfterOk = dialog.isVisible();
    ASSERT_NE(tree->currentItem(), nullptr);
    current = tree->currentItem()->text(0);
    emit tree->itemDoubleClicked(tree->currentItem(), 0);
  });
  EXPECT_EQ(ShowStyleListForm(model), TStyleListClose::Apply);
  EXPECT_TRUE(openAfterOk);
  EXPECT_EQ(current.toStdString(), "Quote");
  EXPECT_EQ(dialogs.Numbers(), std::vector<int32_t>{2460});
  EXPECT_EQ(model.Selected(), 2);
}

TEST(StyleDialogForms, TheStyleListDescriptionKeepsItsLastLineWithinReach) {
  qmtest::EnsureQtApp();
  TScriptedDialogs dialogs;
  auto list = SmallList();
  // A style that says much about itself: more lines than the box shows at once.
  TStyle* quote = list->GetStyle(2);
  quote->CharFormat[caSize] = 28;
  quote->CharFormat[caBold] = 1;
  quote->CharFormat[caItalic] = 1;
  quote->CharFormat[caStrike] = 1;
  quote->CharFormat[caUnderline] = 1;
  quote->CharFormat[caColor] = 4;
  quote->CharFormat[caScript] = 1;
  quote->CharFormat[caSpacing] = 20;
  quote->CharFormat[caOffset] = -6;
  quote->CharFormat[caKerning] = 24;
  quote->ParFormat[paFirstIndent] = -360;
  quote->ParFormat[paLeftIndent] = 720;
  quote->ParFormat[paRightIndent] = 720;
  quote->ParFormat[paAlignment] = 3;
  quote->ParFormat[paKeepWithNext] = 1;
  quote->ParFormat[paSpaceBefore] = 120;
  quote->ParFormat[paSpaceAfter] = 240;
  TStyleListModel model(*list, 2);
  model.Select(2);
  // The text box stores line breaks as \n, so the \r\n pairs in the expected text are replaced
  // before the two are compared.
  QString shown, expected = FromAnsi(model.Description());
  int documentHeight = 0, reach = 0;
  WhenShown([&](QWidget& dialog) {
    auto* view = dialog.findChild<QTextEdit*>();
    ASSERT_NE(view, nullptr) << "the description cannot scroll";
    shown = view->toPlainText();
    documentHeight = int(view->document()->size().height());
    // The farthest the box can show is its viewport height plus the scroll range. If that is less
    // than the document's height, the last lines cannot be scrolled into view.
    reach = view->viewport()->height() + view->verticalScrollBar()->maximum();
    DialogButton(dialog, dbkCancel)->click();
  });
  ShowStyleListForm(model);
  // The last line names the hot key.
  EXPECT_EQ(shown.toStdString(), expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString());
  EXPECT_GT(documentHeight, 0);
  EXPECT_GE(reach, documentHeight) << "the description's end lies beyond the box";
}

TEST(StyleDialogForms, EditStyleTakesTheNameAndRefusesABlankOne) {
  qmtest::EnsureQtApp();
  TScriptedDialogs dialogs;
  auto list = SmallList();
  TStyle copy(list.get(), *list->GetStyle(2));
  TEditStyleModel model(copy, 2, TEditStyleFlags::None);
  WhenShown([&](QWidget& dialog) {
    auto* name = dialog.findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    // clear and setText do not emit textEdited, so it is called directly. The blank name makes OK
    // show box 2060 and keep the dialog open.
    name->clear();
    name->textEdited(QString());
    DialogButton(dialog, dbkOK)->click();  // refused: the dialog stays
    name->setText(QStringLiteral("Citation"));
    name->textEdited(QStringLiteral("Citation"));
    DialogButton(dialog, dbkOK)->click();
  });
  // The second OK accepts Citation, and the edited copy of the style carries the new name.
  EXPECT_TRUE(ShowEditStyleForm(model));
  EXPECT_EQ(dialogs.Numbers(), std::vector<int32_t>{2060});
  EXPECT_EQ(copy.Name, "Citation");
}

TEST(StyleDialogForms, HotKeyControlTakesKeysWithCtrlOrAltOnly) {
  qmtest::EnsureQtApp();
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    uint16_t want;  // starting from Ctrl+Shift+N
  };
  // Each case starts from Ctrl+Shift+N. A key counts only with Ctrl or Alt held. Plain typing,
  // Shift alone or a lone modifier leave the key as it was, and Backspace clears it to 0.
  constexpr uint16_t start = scCtrl | scShift | 'N';
  const Case cases[] = {
      {Qt::Key_Q, Qt::ControlModifier, uint16_t(scCtrl | 'Q')},
      {Qt::Key_F5, Qt::AltModifier | Qt::ShiftModifier, uint16_t(scAlt | scShift | 0x74)},
      {Qt::Key_Q, Qt::NoModifier, start},           // typing, not a hot key
      {Qt::Key_Q, Qt::ShiftModifier, start},        // Shift alone
      {Qt::Key_Control, Qt::ControlModifier, start},  // a modifier by itself
      {Qt::Key_Backspace, Qt::NoModifier, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Each case gets a fresh editor, so no case starts from the key an earlier one set.
    THotKeyEdit edit;
    edit.SetKey(start);
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    QApplication::sendEvent(&edit, &press);
    EXPECT_EQ(edit.Key(), c.want);
  }
}

TEST(StyleDialogForms, ImportAndApplyTemplateListTheirSources) {
  qmtest::EnsureQtApp();
  TScriptedDialogs dialogs;
  TDocument source(TDocumentKind::Headless);
  StyleManager().AddNormalStyle(source.GetStyleList());
  // While the override lives, the source list offers one file, and loading it lends the source
  // document, which already holds the Normal style.
  TScopedOverride sources(StyleSources(), TStyleSources{
                                              [] { return std::vector<TStyleSourceFile>{{"/t/Letter.rtf", true}}; },
                                              [&](const std::string&) { return TSourceDocument::Borrowed(&source); },
                                          });
  auto list = SmallList();
  TImportStylesModel import(*list);
  int entries = -1;
  WhenShown([&](QWidget& dialog) {
    // The first list holds the source files and the second holds the chosen source's styles, so
    // entries counts files.
    auto lists = dialog.findChildren<QListWidget*>();
    ASSERT_EQ(lists.size(), 2);
    entries = lists[0]->count();
    ButtonNamed(dialog, QStringLiteral("&Import"))->click();  // nothing chosen: 2340, stays open
    lists[1]->item(0)->setSelected(true);
    ButtonNamed(dialog, QStringLiteral("&Import"))->click();
  });
  EXPECT_TRUE(ShowImportStylesForm(import));
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(dialogs.Numbers(), std::vector<int32_t>{2340});
  EXPECT_EQ(import.ToImport(), std::vector<int32_t>{0});

  TDocument target(TDocumentKind::Headless);
  // previewShown starts true, so it can only end false by reading the checkbox. Cancel makes the
  // form return false.
  TApplyTemplateModel apply(target, false);
  bool previewShown = true;
  WhenShown([&](QWidget& dialog) {
    previewShown = dialog.findChild<QCheckBox*>()->isChecked();
    DialogButton(dialog, dbkCancel)->click();
  });
  EXPECT_FALSE(ShowApplyTemplateForm(apply));
  EXPECT_FALSE(previewShown);
}

}  // namespace
