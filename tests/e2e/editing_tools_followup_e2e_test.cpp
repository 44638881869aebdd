// The editing tools as a user meets them in the running program: the special codes of Find, the
// hot calculator's results and errors and its list of functions, the words the spelling check
// asks about, the font the Symbols window inserts in.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "foundation/font_manager.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/operations.h"
#include "editor/command_ids.h"
#include "editor/qt/char_map_widget.h"
#include "editor/spell_check.h"
#include "dialogs/qt/find_replace_form.h"
#include "dialogs/qt/insert_symbol_form.h"
#include "shell/commands/dialog_requests.h"
#include "shell/dialog_adapters/file_and_picture_dialogs.h"
#include "shell/main_window/find_replace_window.h"
#include "shell/main_window/insert_symbol_window.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

constexpr int VkReturn = 13;

// Types into the widget that has the keyboard, as the keyboard delivers characters.
void TypeIntoFindWindow(e2e::TAppHarness& app, const std::string& text) {
  for (const char c : text) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar::fromLatin1(c)));
    QApplication::sendEvent(target, &press);
    app.ProcessEvents();
  }
}

void PressReturnInFindWindow(e2e::TAppHarness& app) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  app.ProcessEvents();
}

// Every special code of the Find box, typed into it, finds the character it stands for; the
// document holds one paragraph per character, made as the user makes them (menu commands, keys).
TEST(EndToEndFindCodes, EachSpecialCodeFindsItsCharacter) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(app.ActiveDocument(), nullptr);
  ASSERT_NE(FindReplaceForm(), nullptr);
  // "a", the character, "b" in each paragraph; 0 types Middle as text.
  struct TPar {
    int32_t Command;
    const char* Middle;
  };
  const TPar pars[] = {
      {cmd::LineBreak, ""}, {3001, ""}, {3002, ""}, {3006, ""}, {3007, ""},  {3010, ""},
      {3011, ""},           {0, "^"},   {0, "7"},   {0, "e"},   {3008, "x"},
  };
  for (const TPar& p : pars) {
    app.TypeText("a");
    if (p.Command) app.Execute(p.Command);
    app.TypeText(std::string(p.Middle) + "b");
    app.Key(VkReturn);
  }
  // A picture between "a" and "b", inserted through Insert Picture.
  const std::string png = qmtest::MakeTempSubdir("e2e-find-codes") + "/dot.png";
  QImage dot(8, 8, QImage::Format_RGB32);
  dot.fill(Qt::red);
  ASSERT_TRUE(dot.save(QString::fromStdString(png), "PNG"));
  {
    TScopedOverride picture(FileDialogServices().Show, [&](TExOpenDialog&, TDialogRequest& request) {
      request.As<dlg::TOpenPicture>().Files = {png};
      return true;
    });
    app.TypeText("a");
    app.Execute(cmd::InsertPicture);
    app.TypeText("b");
    app.Key(VkReturn);
  }
  // Then "qz" before an empty last paragraph.
  app.TypeText("qz");
  app.Key(VkReturn);
  TDocument& doc = *app.ActiveDocument();
  ASSERT_EQ(doc.GetParagraphCount(), 14);

  // Par -1: nothing is found.
  struct TCase {
    const char* Find;
    int32_t Par, Start, EndPar, End;
  };
  const TCase cases[] = {
      {"a^lb", 0, 0, 0, 3}, {"a^mb", 1, 0, 1, 3}, {"a^tb", 2, 0, 2, 3},  {"a^sb", 3, 0, 3, 3},
      {"a^~b", 4, 0, 4, 3}, {"a^+b", 5, 0, 5, 3}, {"a^=b", 6, 0, 6, 3},  {"a^^b", 7, 0, 7, 3},
      {"a^#b", 8, 0, 8, 3}, {"a^$b", 9, 0, 9, 3}, {"A^Lb", 0, 0, 0, 3},  {"a^?b", 0, 0, 0, 3},
      {"a^gb", 11, 0, 11, 3},
      // The optional hyphen is passed over inside a word and never stands for ^?.
      {"axb", 10, 0, 10, 4}, {"a^-xb", 10, 0, 10, 4}, {"a^?x", -1, 0, 0, 0},
      // Any character also stands for a paragraph mark: z with the mark after it.
      {"z^?", 12, 1, 12, 3}, {"z^?^?", -1, 0, 0, 0},
      // A paragraph mark followed by an empty paragraph.
      {"z^p^p", 12, 1, 13, 1},
  };
  TFindReplaceForm& form = *FindReplaceForm();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Find);
    app.SetCaret(0, 0);
    app.Execute(cmd::Find);
    ASSERT_EQ(QApplication::focusWidget(), form.FindBox());
    form.FindBox()->lineEdit()->selectAll();
    TypeIntoFindWindow(app, c.Find);
    const size_t boxes = app.Boxes.Boxes.size();
    PressReturnInFindWindow(app);
    if (c.Par < 0) {
      EXPECT_FALSE(doc.HasSelection());
      ASSERT_EQ(app.Boxes.Boxes.size(), boxes + 1);
      EXPECT_EQ(app.Boxes.Boxes.back().Message, 2620);
      continue;
    }
    EXPECT_EQ(app.Boxes.Boxes.size(), boxes) << (app.Messages().empty() ? "" : app.Messages().back());
    ASSERT_TRUE(doc.HasSelection());
    EXPECT_EQ(doc.Selection.Start.Par, c.Par);
    EXPECT_EQ(doc.Selection.Start.Pos, c.Start);
    EXPECT_EQ(doc.Selection.End.Par, c.EndPar);
    EXPECT_EQ(doc.Selection.End.Pos, c.End);
  }

  // Replace All of z and the mark after it joins the paragraphs; at the end of the document the
  // final mark stays.
  const auto replaceAll = [&](const std::string& find, const std::string& by) {
    app.SetCaret(0, 0);
    app.Execute(cmd::Replace);
    form.FindBox()->setFocus();
    form.FindBox()->lineEdit()->selectAll();
    TypeIntoFindWindow(app, find);
    form.ReplaceBox()->setFocus();
    form.ReplaceBox()->lineEdit()->selectAll();
    TypeIntoFindWindow(app, by);
    form.ReplaceAllButton()->click();
    app.ProcessEvents();
  };
  replaceAll("z^?", "Z");
  EXPECT_EQ(doc.GetParagraphCount(), 13);
  EXPECT_EQ(app.DocumentText().substr(app.DocumentText().rfind('/') + 1), "qZ");
  EXPECT_EQ(app.Boxes.Boxes.back().Message, 2640);
  replaceAll("Z^?", "Y");
  EXPECT_EQ(doc.GetParagraphCount(), 13);
  EXPECT_EQ(app.DocumentText().substr(app.DocumentText().rfind('/') + 1), "qY");
  form.hide();
}

// The calculator on a selected expression: the result replaces it, or an error box names what is
// wrong. Powers of a negative base take an exponent of magnitude 1 or more only.
TEST(EndToEndHotCalculator, SelectedExpressionsGiveTheirResultsOrTheirErrors) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(app.ActiveDocument(), nullptr);
  // Error: a piece of the error's text, else the result.
  struct TCase {
    const char* Expression;
    const char* Result;
    const char* Error;
  };
  const TCase cases[] = {
      {"2+3*4", "14", nullptr},
      {"2^3^2", "64", nullptr},
      {"-2^2", "-4", nullptr},
      {"2(3+4)", "14", nullptr},
      {"/4", "0.25", nullptr},
      {"2*-3", nullptr, "expression expected"},
      {"2*(-3)", "-6", nullptr},
      {"1.5e-3", "0.0015", nullptr},
      {"3,5", "3.5", nullptr},
      {"200+10%", "220", nullptr},
      {"200-10%", "180", nullptr},
      {"50%", "50", nullptr},
      {"5!", "120", nullptr},
      {"0!", "1", nullptr},
      {"1001!", nullptr, "[0, 1000]"},
      {"2.5!", nullptr, "must be an integer"},
      {"HexToDec($FF)", "255", nullptr},
      {"HexToDec(0xff)", "255", nullptr},
      {"HexToDec(FFh)", "255", nullptr},
      {"BinToDec(1012)", nullptr, "binary"},
      {"DecToHex(255)", "FF", nullptr},
      {"1+DecToHex(255)", nullptr, "cannot be used as parameter"},
      {"sqrt(-1)", nullptr, "[0, +~)"},
      {"cotan(0)", nullptr, "(-~, 0)U(0, +~)"},
      {"(-2)^2", "4", nullptr},
      {"(-2)^3", "-8", nullptr},
      {"(-2)^0", nullptr, "[0, +~) (argument value: -2)"},
      {"(-8)^(1/3)", nullptr, "[0, +~)"},
      {"2^0", "1", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expression);
    app.Execute(cmd::SelectAll);
    app.TypeText(c.Expression);
    const std::string expression = app.DocumentText();
    app.Select(0, 0, 0, int32_t(expression.size()));
    const size_t boxes = app.Boxes.Boxes.size();
    app.Execute(cmd::Calculate);
    if (c.Result) {
      EXPECT_EQ(app.DocumentText(), c.Result);
      EXPECT_EQ(app.Boxes.Boxes.size(), boxes) << (app.Messages().empty() ? "" : app.Messages().back());
      continue;
    }
    EXPECT_EQ(app.DocumentText(), expression);
    ASSERT_EQ(app.Boxes.Boxes.size(), boxes + 1);
    EXPECT_EQ(app.Boxes.Boxes.back().Message, 6900);
    ASSERT_FALSE(app.Boxes.Boxes.back().Args.empty());
    EXPECT_NE(app.Boxes.Boxes.back().Args[0].find(c.Error), std::string::npos) << app.Boxes.Boxes.back().Args[0];
  }
}

// The numbers and letters that number a list ("1.", "b)") are no words to the spelling check;
// a longer number before the same marks is checked.
TEST(EndToEndSpellCheckWords, ListNumbersAreSkipped) {
  namespace fs = std::filesystem;
  const fs::path root = qmtest::MakeTempSubdir("e2e-spell-list-numbers");
  fs::create_directories(root / "Lex");
  {
    std::ofstream lex(root / "Lex" / "words.lex", std::ios::binary);
    lex << "one\ntwo\nthree\nfour\n";
    std::ofstream qsc(root / "list.qsc", std::ios::binary);
    qsc << "[General]\r\nLanguage=1033\r\nDescription=Word list\r\nDriver=" << fs::absolute(QM_TEST_SPELL_DRIVER).string()
        << "\r\n[Fixed Lexicons]\r\nCount=1\r\nLexicon1=words.lex\r\n[Editable Lexicons]\r\nCount=0\r\n";
  }
  std::vector<std::string> asked;
  TScopedOverride dialog(SpellCheckServices().ShowSpellCheckDialog,
                         [&](const TSpellCheckWordRequest& r, std::string&) {
                           asked.push_back(r.Word);
                           return int(scaKeep);
                         });
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(app.ActiveDocument(), nullptr);
  GetSpellCheckManager()->AddSystem((root / "list.qsc").string());
  app.TypeText("1. one 2) two b. three c) four 10. one");
  TDocument& doc = *app.ActiveDocument();
  TTextRange all;
  doc.GetWholeDocumentRange(all);
  TCharFormatAttrs delta;
  ClearCharFormatAttrs(delta);
  delta[caLanguage] = 1033;
  doc.ExecuteOperation(okFormatText, TFormatTextParams{all, delta});
  app.SetCaret(0, 0);

  app.Execute(cmd::SpellCheck);
  EXPECT_EQ(asked, std::vector<std::string>{"10"});
  ASSERT_FALSE(app.Boxes.Boxes.empty());
  EXPECT_EQ(app.Boxes.Boxes.back().Message, 7760);
}

// A font the settings name that this machine lacks stays the user's font: the symbol goes in
// under that name and the settings keep it.
TEST(EndToEndSymbolsFont, AMissingFontOfTheSettingsIsTheOneInsertedAndKept) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(app.ActiveDocument(), nullptr);
  const std::string missing = "Quillmar Face Nowhere Installed";
  ASSERT_LT(FontManager->FindFamily(missing), 0);
  OptionsHolder->Options.Internal.InsSymbol.Font = missing;
  app.Execute(cmd::InsertSymbol);
  TInsertSymbolForm* form = InsertSymbolForm();
  ASSERT_NE(form, nullptr);

  form->CharMapControl()->SetSelected(169, false);
  form->InsertButton()->click();
  app.ProcessEvents();
  ASSERT_EQ(app.DocumentText(), "\xA9");
  const int32_t font = app.CharFormatAt(0, 1)[caFont];
  ASSERT_GE(font, 0);
  EXPECT_EQ(FontManager->GetFont(font).Name, missing);
  EXPECT_EQ(form->Model().State().Font, missing);
  form->hide();
}

// The calculator's list of functions opens seven rows high: as many rows as fit show whole, the
// rest scroll.
TEST(EndToEndHotCalculatorList, TheListShowsSevenWholeRows) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(app.ActiveDocument(), nullptr);
  app.Execute(cmd::HotCalcIdentList);
  QListWidget* list = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowType() == Qt::Popup) list = w->findChild<QListWidget*>();
  ASSERT_NE(list, nullptr);
  ASSERT_GT(list->count(), 7);
  const int rowHeight = list->visualItemRect(list->item(0)).height();
  EXPECT_EQ(list->viewport()->height(), 7 * rowHeight);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(list, &escape);
  app.ProcessEvents();
}

}  // namespace
