// Checking spelling in the running program: the spelling command finds the shipped systems
// beside the program, the dialog's answers correct the text, and the closing message counts the
// changes; one undo takes the corrections back.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
#include "editor/spell_check.h"
#include "dialogs/options_editor.h"
#include "dialogs/qt/spell_dialog_forms.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/e2e/screen_places.h"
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
// The whole document marked English (US), the language of the dictionary the tests check in.
void MarkAllEnglish(TDocument& doc) {
  TTextRange all;
  doc.GetWholeDocumentRange(all);
  TCharFormatAttrs delta;
  ClearCharFormatAttrs(delta);
  delta[caLanguage] = 1033;
  doc.ExecuteOperation(okFormatText, TFormatTextParams{all, delta});
}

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
  MarkAllEnglish(doc);
  const std::string before = app.DocumentText();
  app.SetCaret(0, 0);

  app.Execute(cmd::SpellCheck);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].Word, "mispeled");
  EXPECT_EQ(asked[1].Word, "anothr");
  EXPECT_EQ(app.DocumentText(), "a misspelled word and another one");
  ASSERT_FALSE(app.Boxes.Boxes.empty());
  EXPECT_EQ(app.Boxes.Boxes.back().Message, 7760);
  EXPECT_EQ(app.Boxes.Boxes.back().Args.at(0), "2");
  // The running check kept the idle timer from unloading the drivers; it is over now.
  EXPECT_FALSE(app.Commands().SpellCheckRunning);

  app.Execute(cmd::Undo);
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
  app.Execute(cmd::SpellCheck);
  ASSERT_TRUE(asked) << "the spelling dialog did not show";
  EXPECT_EQ(shown, QStringLiteral("молокоо"));
  EXPECT_TRUE(suggestions.contains(QStringLiteral("молоко"))) << suggestions.join(u',').toStdString();
  EXPECT_EQ(typed, QStringLiteral("молочко"));
  EXPECT_EQ(app.DocumentText(), codepage::FromUtf8("молочко", 1251));
}

// A German dictionary that the test installs while the program runs, laid out as the system's
// package lays it: the dictionary, its affix file and the names of two more regions linked to it.
void InstallGermanDictionary(const fs::path& folder) {
  std::ofstream(folder / "de_DE.aff", std::ios::binary) << "SET UTF-8\nTRY esianrtolcdugmphbyfvkwzß\nREP 1\nREP ss ß\n";
  std::ofstream(folder / "de_DE.dic", std::ios::binary) << "4\nStraße\nund\ndie\nBrücke\n";
  for (const char* region : {"de_BE", "de_LU"})
    for (const char* ext : {".aff", ".dic"})
      fs::create_symlink(std::string("de_DE") + ext, folder / (std::string(region) + ext));
}

// A dictionary installed while the program runs: the check before it finds no German system, and
// the first check after it asks about the German word, with the dictionary's suggestion first.
TEST(EndToEndSpellCheck, TheFirstCheckAfterADictionaryIsInstalledChecksInIt) {
  const TBuiltProgramFolder program;
  ASSERT_TRUE(program.Found);
  std::vector<TSpellCheckWordRequest> asked;
  TScopedOverride dialog(SpellCheckServices().ShowSpellCheckDialog,
                         [&](const TSpellCheckWordRequest& r, std::string&) {
                           asked.push_back(r);
                           return int(scaKeep);
                         });
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(app.ActiveDocument(), nullptr);
  const fs::path dictionaries = qmtest::MakeTempSubdir("spell-installed");
  TScopedOverride folders(SpellCheckServices().DictionaryFolders,
                          [&] { return std::vector<std::string>{dictionaries.string() + "/"}; });
  app.TypeText("die Strasse und die Br\xFC" "cke");
  TDocument& doc = *app.ActiveDocument();
  TTextRange all;
  doc.GetWholeDocumentRange(all);
  TCharFormatAttrs delta;
  ClearCharFormatAttrs(delta);
  delta[caLanguage] = 1031;
  doc.ExecuteOperation(okFormatText, TFormatTextParams{all, delta});

  app.SetCaret(0, 0);
  app.Execute(cmd::SpellCheck);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(app.MessageNumbers(), (std::vector<int32_t>{7700, 7760}));  // no German yet

  InstallGermanDictionary(dictionaries);
  app.Boxes.Boxes.clear();
  app.SetCaret(0, 0);
  app.Execute(cmd::SpellCheck);
  ASSERT_EQ(asked.size(), 1u) << ::testing::PrintToString(app.MessageNumbers());
  EXPECT_EQ(asked[0].Word, "Strasse");
  ASSERT_FALSE(asked[0].Suggestions.empty());
  EXPECT_EQ(asked[0].Suggestions.front(), "Stra\xDF" "e");
  EXPECT_EQ(app.MessageNumbers(), std::vector<int32_t>{7760});
}

// Plays the user on every spelling dialog the running check shows, once per showing, for as long
// as the returned timer lives.
std::unique_ptr<QTimer> OnEverySpellingDialog(std::function<void(TSpellCheckForm&)> act) {
  auto timer = std::make_unique<QTimer>();
  auto actedOn = std::make_shared<bool>(false);
  auto looks = std::make_shared<int>(0);
  QObject::connect(timer.get(), &QTimer::timeout, [act, actedOn, looks] {
    auto* form = dynamic_cast<TSpellCheckForm*>(QApplication::activeModalWidget());
    if (!form) {
      *actedOn = false;
      *looks = 0;
      return;
    }
    // The window system hands the keyboard over a moment after the window appears (or not at all
    // to a window shown again offscreen).
    if (*actedOn || (QApplication::activeWindow() != form && ++*looks < 40)) return;
    *actedOn = true;
    act(*form);
    // The check goes on to its next word before this timer looks again.
    if (!form->isVisible()) *actedOn = false, *looks = 0;
  });
  timer->start(5);
  return timer;
}

// A letter longer than the window, checked from the middle of its body: the word the check stops
// on near the end, and the one in the letterhead after the check has gone round to the top, are
// each on the screen and clear of the spelling dialog, so the user sees what Change would replace.
TEST(EndToEndSpellCheck, EveryWordTheCheckStopsOnIsInViewClearOfTheDialog) {
  if (!fs::exists("/usr/share/hunspell/en_US.dic")) GTEST_SKIP() << "no Hunspell dictionary";
  const TBuiltProgramFolder program;
  ASSERT_TRUE(program.Found);
  const std::string file = qmtest::MakeTempSubdir("spell-long-letter") + "/letter.rtf";
  {
    std::ofstream out(file, std::ios::binary);
    out << "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24\\lang1033 Northern Trading and Shipping Tradng "
           "Company\\par\n";
    for (int line = 1; line <= 120; ++line)
      out << (line == 100 ? "The letter goes on here, and the lettre goes on too.\\par\n"
                          : "The letter goes on here, and the letter goes on too.\\par\n");
    out << "}";
  }
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", file});
  TDocument* doc = app.ActiveDocument();
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(doc->DocView, nullptr);
  app.MainWindow().resize(900, 700);
  app.MainWindow().show();
  app.ProcessEvents();
  app.SetCaret(60, 0);

  struct TStop {
    std::string Word, Selected;
    QRect Shown, TextArea, Dialog;
  };
  std::vector<TStop> stops;
  const auto user = OnEverySpellingDialog([&](TSpellCheckForm& form) {
    TDocumentView& view = *doc->DocView;
    std::string selected;
    doc->GetSpanText(TTextSpan{doc->Selection.Start, doc->Selection.End.Pos - doc->Selection.Start.Pos}, selected);
    stops.push_back({form.MisspelledWordEdit()->text().toStdString(), selected, e2e::SelectionOnScreen(view),
                     e2e::TextAreaOnScreen(view), form.frameGeometry()});
    form.Button(sbIgnore)->click();
  });
  app.Execute(cmd::SpellCheck);

  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[0].Word, "lettre");
  EXPECT_EQ(stops[1].Word, "Tradng");
  auto text = [](const QRect& r) {
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
  };
  for (const TStop& stop : stops) {
    EXPECT_EQ(stop.Selected, stop.Word);
    ASSERT_FALSE(stop.Shown.isEmpty()) << stop.Word << ": out of view";
    EXPECT_TRUE(stop.TextArea.contains(stop.Shown))
        << stop.Word << ": partly out of view at " << text(stop.Shown) << ", text area " << text(stop.TextArea);
    EXPECT_FALSE(stop.Dialog.intersects(stop.Shown))
        << stop.Word << ": under the dialog at " << text(stop.Shown) << ", dialog " << text(stop.Dialog);
  }
}

// A driver loaded by one check takes the spelling options the user changes at once: with
// "Ignore All-Caps Words" cleared the next check asks about an all-capitals word.
TEST(EndToEndSpellCheck, ChangedSpellingOptionsHoldForTheLoadedDriverAtOnce) {
  if (!fs::exists("/usr/share/hunspell/en_US.dic")) GTEST_SKIP() << "no Hunspell dictionary";
  const TBuiltProgramFolder program;
  ASSERT_TRUE(program.Found);
  std::vector<std::string> asked;
  TScopedOverride dialog(SpellCheckServices().ShowSpellCheckDialog,
                         [&](const TSpellCheckWordRequest& r, std::string&) {
                           asked.push_back(r.Word);
                           return int(scaKeep);
                         });
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(app.ActiveDocument(), nullptr);
  app.TypeText("ZZQX");
  TDocument& doc = *app.ActiveDocument();
  MarkAllEnglish(doc);
  app.SetCaret(0, 0);
  app.Execute(cmd::SpellCheck);
  EXPECT_TRUE(asked.empty()) << "all-capitals words are ignored by default";

  TScopedOverride<std::function<bool(TOptionsEditorModel&)>> options{OptionsEditorServices().Show,
                                                                      [](TOptionsEditorModel& model) {
                                                                        EXPECT_TRUE(model.Checked("IgnoreAllCaps"));
                                                                        model.Click("IgnoreAllCaps");
                                                                        return true;
                                                                      }};
  app.Execute(cmd::Settings);
  app.SetCaret(0, 0);
  app.Execute(cmd::SpellCheck);
  EXPECT_EQ(asked, std::vector<std::string>{"ZZQX"});
}

}  // namespace
