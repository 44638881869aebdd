// Where the keyboard goes while the program's dialogs are up: every dialog opened by its command
// takes the keys in its first control, its OK and Cancel buttons come last in the tab order, and
// no key reaches the document behind it.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "platform/qt/view_host_qt.h"
#include "foundation/message_boxes.h"
#include "foundation/options.h"
#include "foundation/qt/base_forms.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "dialogs/qt/about_form.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"

namespace {

// Acts on the modal window other than Outer once it is up and has the keyboard (the command that
// shows it is still running). Gives up after a bounded number of looks, leaving the window open
// for the test's own clean-up.
void WhenModal(std::function<void(QWidget*)> act, QWidget* outer = nullptr) {
  auto* timer = new QTimer;
  auto looks = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, act, outer, looks] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == outer) return;
    // The window system hands the keyboard over a moment after the window appears.
    if (QApplication::activeWindow() != modal && ++*looks < 200) return;
    timer->stop();
    timer->deleteLater();
    act(modal);
  });
  timer->start(5);
}

// A key as the window system delivers it: to the focus object of the window that has the keyboard.
void UserKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  QObject* target = QGuiApplication::focusObject();
  if (!target) target = QGuiApplication::focusWindow();
  if (!target) return;
  QKeyEvent over(QEvent::ShortcutOverride, key, mods, text);
  QCoreApplication::sendEvent(target, &over);
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QCoreApplication::sendEvent(target, &release);
  QCoreApplication::processEvents();
}

void UserType(const std::string& text) {
  for (char c : text) {
    const int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c == ' ' ? Qt::Key_Space : int(c);
    UserKey(key, Qt::NoModifier, QString(QChar(c)));
  }
}

QWidget* DocumentTextArea(e2e::TAppHarness& app) {
  for (TDocumentForm* f : app.MainWindow().Forms())
    if (&f->Document() == app.ActiveDocument()) return &f->TextView();
  return nullptr;
}

// The controls Tab reaches, in tab order, from the dialog's start.
std::vector<QWidget*> TabChain(QWidget* dialog) {
  std::vector<QWidget*> chain;
  for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain())
    if (dialog->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
        w->isVisible() && !w->focusProxy())
      chain.push_back(w);
  return chain;
}

bool IsRowButton(const QWidget* w) { return dynamic_cast<const TDlgButton*>(w) != nullptr; }

std::string Describe(const QWidget* w) {
  if (!w) return "nothing";
  std::string s = typeid(*w).name();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) s += " \"" + b->text().toStdString() + "\"";
  if (!w->objectName().isEmpty()) s += " " + w->objectName().toStdString();
  return s;
}

// What a typed text left in the control that had the focus, when it shows text.
std::string ShownText(const QWidget* w) {
  if (auto* line = qobject_cast<const QLineEdit*>(w)) return line->isReadOnly() ? "" : line->text().toStdString();
  if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable() ? combo->currentText().toStdString() : "";
  return {};
}

struct TDialogCase {
  const char* Name;
  int32_t Command;
  // Brings the program into the state the command needs; may be empty.
  std::function<void(e2e::TAppHarness&)> Prepare;
};

const std::vector<TDialogCase>& DialogCases() {
  auto twoDocuments = [](e2e::TAppHarness& app) { app.Execute(cmd::NewDoc); };
  auto selectAll = [](e2e::TAppHarness& app) { app.Select(0, 0, 0, 6); };
  auto spacingPage = [](e2e::TAppHarness& app) { app.Commands().Options().Internal.FntFmt_Tab = 1; };
  static const std::vector<TDialogCase> cases{
      {"DocumentProperties", cmd::DocProperties, nullptr},
      {"PageSettings", cmd::PageSettings, nullptr},
      {"PageNumbering", cmd::PageNumbering, nullptr},
      {"Options", cmd::Settings, nullptr},
      {"SoundSettings", cmd::SoundSettings, nullptr},
      {"FormatsAndTemplates", cmd::FormatsAndTemplates, nullptr},
      {"FileAssociations", cmd::FileAssociations, nullptr},
      {"PersonalSettings", cmd::PersonalSettings, nullptr},
      {"ActivateWindow", cmd::ActivateWindow, twoDocuments},
      {"Tips", cmd::Tips, nullptr},
      {"Paragraph", cmd::ParFormat, nullptr},
      {"Font", cmd::FontFormat, nullptr},
      {"FontOnItsSpacingPage", cmd::FontFormat, spacingPage},
      {"Tabs", cmd::Tabs, nullptr},
      {"StyleList", cmd::StyleList, nullptr},
      {"ScaleFont", cmd::ScaleFont, nullptr},
      {"Language", cmd::Language, nullptr},
      {"DefaultLanguage", cmd::DefaultLanguage, nullptr},
      {"DateTime", cmd::DateTimeDialog, nullptr},
      {"CodePage", cmd::CodePageConversion, selectAll},
      {"CustomiseToolbars", cmd::CustomiseToolbars, nullptr},
      {"NewFromTemplate", cmd::NewFromTemplate, nullptr},
      {"TemplateManager", cmd::TemplateManager, nullptr},
  };
  return cases;
}

void PrintTo(const TDialogCase& c, std::ostream* os) { *os << c.Name; }

class DialogFocus : public ::testing::TestWithParam<TDialogCase> {};

TEST_P(DialogFocus, KeysGoToTheFirstControlAndNeverToTheDocument) {
  const TDialogCase& c = GetParam();
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.UseRealFormatDialogs();
  app.Execute(cmd::NewDoc);
  app.TypeText("letter");
  if (c.Prepare) c.Prepare(app);
  const std::string before = app.DocumentText();
  QWidget* text = DocumentTextArea(app);
  ASSERT_NE(text, nullptr);

  bool shown = false;
  WhenModal([&](QWidget* dialog) {
    shown = true;
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && dialog->isAncestorOf(focus)) << Describe(dialog) << " has the keys in " << Describe(focus);
    EXPECT_FALSE(IsRowButton(focus)) << Describe(dialog);
    for (QWidget* w = focus; w && w != dialog; w = w->parentWidget())
      EXPECT_EQ(qobject_cast<QTabBar*>(w), nullptr) << Describe(dialog) << " opens on its page tabs";
    // A dialog of pages opens with the focus on the page it shows.
    for (QWidget* w = focus->parentWidget(); w && w != dialog; w = w->parentWidget())
      if (auto* pages = qobject_cast<QStackedWidget*>(w)) {
        EXPECT_TRUE(pages->currentWidget()->isAncestorOf(focus));
      }

    // From the control the dialog opens on, Tab runs through every other control before OK and
    // Cancel (the chain is a ring; the page tabs follow Cancel, as Tab leaves the page).
    std::vector<QWidget*> chain = TabChain(dialog);
    if (auto at = std::find(chain.begin(), chain.end(), focus); at != chain.end()) std::rotate(chain.begin(), at, chain.end());
    bool buttonSeen = false;
    for (QWidget* w : chain) {
      if (IsRowButton(w)) buttonSeen = true;
      else if (!qobject_cast<QTabBar*>(w)) {
        EXPECT_FALSE(buttonSeen) << Describe(w) << " comes after the row buttons in " << Describe(dialog);
      }
    }
    // The dialog opens on its first control.
    for (QWidget* w : TabChain(dialog))
      if (!IsRowButton(w) && !qobject_cast<QTabBar*>(w)) {
        EXPECT_EQ(Describe(focus), Describe(w)) << "in " << Describe(dialog);
        break;
      }

    // Typing lands in the focused control and replaces the text it opened with; Ctrl+A and
    // typing stay in the dialog.
    UserType("7");
    const std::string shownText = ShownText(focus);
    if (!shownText.empty()) {
      EXPECT_EQ(shownText, "7") << Describe(focus) << " in " << Describe(dialog);
    }
    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserType("9");
    // Keys that still find the text area, and an input method's text, are refused there.
    QKeyEvent stray(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    QCoreApplication::sendEvent(text, &stray);
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("w"));
    QCoreApplication::sendEvent(text, &committed);
    if (c.Command == cmd::FontFormat) {
      // A blank on the page is no OK.
      UserType(" ");
    }
    EXPECT_EQ(QApplication::activeModalWidget(), dialog) << "the keys closed " << Describe(dialog);
    if (QApplication::activeModalWidget() == dialog) static_cast<QDialog*>(dialog)->reject();
  });
  app.Execute(c.Command);
  EXPECT_TRUE(shown) << c.Name << " showed no dialog";
  EXPECT_EQ(app.DocumentText(), before);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, DialogFocus, ::testing::ValuesIn(DialogCases()),
                         [](const ::testing::TestParamInfo<TDialogCase>& info) { return std::string(info.param.Name); });

TEST(DialogKeys, ArrowKeysMoveInTheWindowList) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.Execute(cmd::NewDoc);
  app.Execute(cmd::NewDoc);
  app.Execute(cmd::NewDoc);
  int before = -1, after = -1;
  WhenModal([&](QWidget* dialog) {
    auto* list = dialog->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    before = list->currentRow();
    UserKey(before > 0 ? Qt::Key_Up : Qt::Key_Down);
    after = list->currentRow();
    static_cast<QDialog*>(dialog)->reject();
  });
  app.Execute(cmd::ActivateWindow);
  EXPECT_GE(before, 0);
  EXPECT_EQ(after, before > 0 ? before - 1 : before + 1);
}

TEST(DialogKeys, ATabPositionTypedAtOnceIsAdded) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.UseRealFormatDialogs();
  app.Execute(cmd::NewDoc);
  int listed = -1;
  bool positionAsked = false;
  WhenModal([&](QWidget* tabs) {
    QPushButton* add = nullptr;
    for (QPushButton* b : tabs->findChildren<QPushButton*>())
      if (b->text().startsWith(QStringLiteral("&Add"))) add = b;
    ASSERT_NE(add, nullptr);
    auto* list = tabs->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    WhenModal(
        [&, tabs, list](QWidget* position) {
          positionAsked = true;
          UserType("5 cm");
          UserKey(Qt::Key_Return);
          EXPECT_NE(QApplication::activeModalWidget(), position) << "Enter left the position box open";
          if (QApplication::activeModalWidget() == position) static_cast<QDialog*>(position)->reject();
          QTimer::singleShot(0, tabs, [tabs, list, &listed] {
            listed = list->count();
            static_cast<QDialog*>(tabs)->reject();
          });
        },
        tabs);
    QTimer::singleShot(0, add, [add] { add->click(); });
  });
  app.Execute(cmd::Tabs);
  EXPECT_TRUE(positionAsked);
  EXPECT_EQ(app.Messages(), std::vector<std::string>{});
  EXPECT_EQ(listed, 1);
}

// A value the dialog refuses on OK sends the user back to its edit with the text selected, so that
// the value typed next replaces it; the font dialog's name field takes a typed name whole.
TEST(DialogKeys, TypingReplacesTheTextOfTheEditADialogOpensOnOrSendsBackTo) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.UseRealFormatDialogs();
  app.Execute(cmd::NewDoc);
  app.TypeText("letter");
  app.Select(0, 0, 0, 6);

  std::string refused, retyped;
  bool closed = false;
  WhenModal([&](QWidget* dialog) {
    UserKey(Qt::Key_L, Qt::AltModifier);
    UserType("abc");
    refused = ShownText(QApplication::focusWidget());
    UserKey(Qt::Key_Return);
    UserType("2");
    retyped = ShownText(QApplication::focusWidget());
    closed = QApplication::activeModalWidget() != dialog;
    if (!closed) static_cast<QDialog*>(dialog)->reject();
  });
  app.Execute(cmd::ParFormat);
  EXPECT_EQ(refused, "abc");
  EXPECT_FALSE(closed);
  EXPECT_EQ(app.MessageNumbers().size(), 1u);
  EXPECT_EQ(retyped, "2");

  std::string typedName;
  WhenModal([&](QWidget* dialog) {
    UserType("liberation mono");
    typedName = ShownText(QApplication::focusWidget());
    static_cast<QDialog*>(dialog)->reject();
  });
  app.Execute(cmd::FontFormat);
  EXPECT_EQ(typedName, "liberation mono");
}

TEST(DialogKeys, EscapeClosesTheAboutBoxAfterTheCredits) {
  e2e::TAppHarness app({});
  bool creditsGone = false, closed = false;
  WhenModal([&](QWidget* w) {
    auto* about = dynamic_cast<TAboutForm*>(w);
    ASSERT_NE(about, nullptr);
    UserKey(Qt::Key_Escape);
    creditsGone = !about->Model().CreditsShown() && QApplication::activeModalWidget() == about;
    UserKey(Qt::Key_Escape);
    closed = QApplication::activeModalWidget() != about;
    if (!closed) about->accept();
  });
  app.Execute(cmd::About);
  EXPECT_TRUE(creditsGone);
  EXPECT_TRUE(closed);
}

// The numeric edits of the page dialogs step with their arrows and with the Up key.
TEST(DialogKeys, PageDialogEditsHaveUpDownArrows) {
  for (const int32_t command : {cmd::PageSettings, cmd::PageNumbering}) {
    e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
    app.Execute(cmd::NewDoc);
    std::string before, keyed, clicked;
    WhenModal([&](QWidget* dialog) {
      // Numbering off leaves its edits disabled: the first box turns it on.
      if (auto* number = dialog->findChild<QCheckBox*>(); number && command == cmd::PageNumbering) number->setChecked(true);
      QLineEdit* edit = nullptr;
      for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
        if (!edit && e->isEnabled() && e->isVisible() && !e->isReadOnly()) edit = e;
      ASSERT_NE(edit, nullptr);
      before = edit->text().toStdString();
      QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
      QCoreApplication::sendEvent(edit, &up);
      keyed = edit->text().toStdString();
      QToolButton* arrow = nullptr;
      for (QToolButton* b : edit->parentWidget()->findChildren<QToolButton*>())
        if (!arrow && b->arrowType() == Qt::UpArrow && b->isVisible() && b->isEnabled() &&
            std::abs(b->mapTo(edit->parentWidget(), QPoint(0, 0)).y() - edit->y()) < edit->height() &&
            b->mapTo(edit->parentWidget(), QPoint(0, 0)).x() > edit->x() + edit->width() - 2)
          arrow = b;
      ASSERT_NE(arrow, nullptr) << "no arrows beside the edit of command " << command;
      arrow->click();
      clicked = edit->text().toStdString();
      static_cast<QDialog*>(dialog)->reject();
    });
    app.Execute(command);
    EXPECT_NE(keyed, before) << command;
    EXPECT_NE(clicked, keyed) << command;
  }
}

// The desktop shows a window's caption followed by the toolkit's display name once that is set:
// the program's title stays out of it, and the message boxes carry it themselves.
TEST(DialogCaptions, WindowsShowTheirOwnCaptionAlone) {
  e2e::TAppHarness app({});
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
  ASSERT_TRUE(MessageBoxServices().ApplicationTitle);
  EXPECT_EQ(MessageBoxServices().ApplicationTitle(), "Quillmar 1.0");
}

}  // namespace
