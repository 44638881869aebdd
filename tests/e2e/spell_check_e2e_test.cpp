// Checking spelling in the running program: the spelling command finds the shipped systems
// beside the program, the dialog's answers correct the text, and the closing message counts the
// changes; one undo takes the corrections back.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/files.h"
#include "foundation/languages.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/operations.h"
#include "editor/command_ids.h"
#include "editor/qt/spell_dialog_forms.h"
#include "editor/spell_check.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

// The program's folder for the test's life: where the build puts the program, its data and its
// drivers, so that the shipped systems are found.
class TBuiltProgramFolder {
 public:
  TBuiltProgramFolder() : Program_(sysfiles::PlatformServices().ProgramFolder, Built().string() + "/") {
    Found = fs::exists(Built() / "data" / "SpellCheck" / "en_US.qsc");
  }
  bool Found = false;

 private:
  static fs::path Built() {
    return fs::path(QM_HUNSPELL_DRIVER).parent_path().parent_path().parent_path().parent_path();
  }
  TScopedOverride<std::string> Program_;
};

// Plays the user on the spelling dialog once it is up (the check that shows it is still running).
// Gives up after a bounded number of looks, leaving the dialog to the check.
void WhenSpellingDialog(std::function<void(TSpellCheckForm&)> act) {
  auto* timer = new QTimer;
  auto looks = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, act, looks] {
    auto* form = dynamic_cast<TSpellCheckForm*>(QApplication::activeModalWidget());
    // The window system hands the keyboard over a moment after the window appears.
    if ((!form || QApplication::activeWindow() != form) && ++*looks < 400) return;
    timer->stop();
    timer->deleteLater();
    if (form) act(*form);
  });
  timer->start(5);
}

// Characters typed into a widget as the keyboard delivers them.
void TypeInto(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(widget, &release);
  }
}

TEST(EndToEndSpellCheck, TheSpellingCommandCorrectsWithTheShippedEnglishSystem) {
  if (!fs::exists("/usr/share/hunspell/en_US.dic")) GTEST_SKIP() << "no Hunspell dictionary";
  const TBuiltProgramFolder program;
  ASSERT_TRUE(program.Found);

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
  ASSERT_FALSE(app.Boxes.Boxes.empty());
  EXPECT_EQ(app.Boxes.Boxes.back().Message, 7760);
  EXPECT_EQ(app.Boxes.Boxes.back().Args.at(0), "2");
  // The running check kept the idle timer from unloading the drivers; it is over now.
  EXPECT_FALSE(app.Commands().SpellCheckRunning);

  app.Execute(cmd::UNDO);
  EXPECT_EQ(app.DocumentText(), before);
}

// Under a Western locale the system page is 1252, while a Russian word is kept in 1251: the dialog
// shows it and the suggestions in Cyrillic, and the replacement typed in goes into the document in
// 1251 as well.
TEST(EndToEndSpellCheck, TheDialogShowsAndTakesRussianWordsUnderAWesternLocale) {
  if (!fs::exists("/usr/share/hunspell/ru_RU.dic")) GTEST_SKIP() << "no Russian Hunspell dictionary";
  const TBuiltProgramFolder program;
  ASSERT_TRUE(program.Found);
  const std::string file = qmtest::MakeTempSubdir("spell-russian") + "/russian.rtf";
  {
    std::ofstream rtf(file, std::ios::binary);
    // "молокоо" in 1251.
    rtf << "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Liberation Serif;}}"
           "\\f0\\lang1049 \\'ec\\'ee\\'eb\\'ee\\'ea\\'ee\\'ee\\par}";
  }
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", file});
  ASSERT_NE(app.ActiveDocument(), nullptr);
  ASSERT_EQ(SystemCodePage, 1252) << "the tests run under C.UTF-8";
  ASSERT_EQ(app.DocumentText(), codepage::FromUtf8("молокоо", 1251));
  app.SetCaret(0, 0);

  QString shown, typed;
  QStringList suggestions;
  bool asked = false;
  WhenSpellingDialog([&](TSpellCheckForm& form) {
    asked = true;
    shown = form.MisspelledWordEdit()->text();
    for (int i = 0; i < form.SuggestionListBox()->count(); ++i) suggestions << form.SuggestionListBox()->item(i)->text();
    // Not the first suggestion, which the edit shows already.
    form.ReplaceWithEdit()->setFocus();
    form.ReplaceWithEdit()->selectAll();
    TypeInto(form.ReplaceWithEdit(), QStringLiteral("молочко"));
    typed = form.ReplaceWithEdit()->text();
    form.Button(sbChange)->click();
  });
  app.Execute(cmd::SPELLCHECK);
  ASSERT_TRUE(asked) << "the spelling dialog did not show";
  EXPECT_EQ(shown, QStringLiteral("молокоо"));
  EXPECT_TRUE(suggestions.contains(QStringLiteral("молоко"))) << suggestions.join(u',').toStdString();
  EXPECT_EQ(typed, QStringLiteral("молочко"));
  EXPECT_EQ(app.DocumentText(), codepage::FromUtf8("молочко", 1251));
}

}  // namespace
