// Every dialog of the program, opened as the user opens it, gives each of its labelled controls a
// letter of its own for Alt: on every page it shows, no letter is given twice and no button, box
// or labelled edit goes without one. The dialogs are those of the program's dialog table, the
// print dialog, the find and replace window and what their "..." buttons open.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/fake/keyboard_fake.h"
#include "platform/fake/printers_fake.h"
#include "platform/files.h"
#include "foundation/keyboard_layouts.h"
#include "foundation/options.h"
#include "foundation/qt/base_forms.h"
#include "foundation/services.h"
#include "document/document.h"
#include "editor/command_ids.h"
#include "editor/printing.h"
#include "dialogs/file_dialogs.h"
#include "dialogs/qt/file_dialog_form.h"
#include "dialogs/qt/picture_dialogs_form.h"
#include "shell/dialog_adapters/dialog_table.h"
#include "shell/dialog_adapters/file_and_picture_dialogs.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/samples.h"
#include "tests/support/test_env.h"

namespace {

// The letter a caption gives Alt ("&&" is an ampersand), lower case; none: 0.
QChar MnemonicLetter(const QString& text) {
  // The loop stops one short of the end, so a trailing '&' gives no letter, and "&&" skips both
  // characters. For "Save && &Close", i=5 finds "&&" and jumps to 7, then i=8 finds "&C" and
  // returns 'c'.
  for (int i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return text[i + 1].toLower();
  }
  // A null QChar means "no letter"; every caller tests it with isNull().
  return QChar();
}

bool HasLetterOrDigit(const QString& text) {
  // Captions made only of symbols, or empty ones, are not required to carry a letter.
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// typeid on the dereferenced pointer gives the widget's dynamic class, so a message names the real
// subclass rather than QWidget.
std::string MnemonicOwner(const QWidget* w, const QString& text) {
  return std::string(typeid(*w).name()) + " \"" + text.toStdString() + "\"";
}

// The buttons Enter and Escape answer (OK, the default button, Cancel, Close) take no letter.
bool AnswersEnterOrEscape(const QAbstractButton* b) {
  // For the program's own row buttons, every kind except dbkApply counts as answering Enter or
  // Escape, so only Apply is checked for a letter.
  if (const auto* row = dynamic_cast<const TDlgButton*>(b)) return row->Kind() != dbkApply;
  // Inside a QDialogButtonBox, only accept and reject roles are exempt; other roles still need a
  // letter. const_cast is there because buttonRole takes a non-const pointer.
  if (const auto* box = qobject_cast<const QDialogButtonBox*>(b->parentWidget())) {
    const QDialogButtonBox::ButtonRole role = box->buttonRole(const_cast<QAbstractButton*>(b));
    return role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::RejectRole;
  }
  // The default push button answers Enter, whatever its caption.
  if (const auto* push = qobject_cast<const QPushButton*>(b); push && push->isDefault()) return true;
  // A last resort by exact caption. "&OK" does not match, so it is checked like any other button.
  const QString text = b->text();
  return text == "OK" || text == "Cancel" || text == "Close";
}

// The letters of the controls Dialog shows now, and what is wrong with them.
void CheckShownControls(QWidget* dialog, const std::string& where, std::vector<std::string>& faults) {
  // Maps each lower-case letter to a description of every control giving it. Any letter with two
  // or more entries is reported as a clash.
  std::map<QChar, std::vector<std::string>> owners;
  // Labelled says whether a missing letter is a fault. Non-checkable group boxes and tab texts
  // pass false, so they count only towards clashes.
  auto take = [&](const QWidget* w, const QString& text, bool labelled) {
    const QChar letter = MnemonicLetter(text);
    if (letter.isNull()) {
      if (labelled && HasLetterOrDigit(text)) faults.push_back(where + ": " + MnemonicOwner(w, text) + " has no letter for Alt");
      return;
    }
    owners[letter].push_back(MnemonicOwner(w, text));
  };
  // findChildren searches all descendants. The window() test drops widgets of child windows
  // parented here, and isVisibleTo drops hidden pages, so only what this window shows now is
  // judged.
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    if (w->window() != dialog || !w->isVisibleTo(dialog)) continue;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      // An icon-only tool button that has an icon has no caption to carry a letter.
      if (auto* tool = qobject_cast<QToolButton*>(b); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly &&
                                                      !tool->icon().isNull())
        continue;
      if (qobject_cast<QTabBar*>(b->parentWidget())) continue;  // a tab bar's scroll buttons
      if (qobject_cast<QToolBar*>(b->parentWidget())) continue;  // a window's toolbar
      if (!AnswersEnterOrEscape(b)) take(b, b->text(), true);
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      take(group, group->title(), group->isCheckable());
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      // Rich text is not parsed for ampersands here, so such labels are skipped.
      if (label->textFormat() == Qt::RichText || label->text().startsWith('<')) continue;
      // A label with a buddy hands Alt to that control, so it must have a letter. One without a
      // buddy that still marks a letter is reported, because Alt would lead nowhere.
      if (label->buddy()) {
        take(label, label->text(), true);
      } else if (!MnemonicLetter(label->text()).isNull()) {
        faults.push_back(where + ": " + MnemonicOwner(label, label->text()) + " gives a letter but reaches no control");
      }
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) take(tabs, tabs->tabText(i), false);
    }
  }
  // Letters are kept lower case, so "&Save" and "&size" both land under 's' and are reported
  // together as Alt+S.
  for (const auto& [letter, controls] : owners) {
    if (controls.size() < 2) continue;
    std::string list;
    for (const std::string& c : controls) list += (list.empty() ? "" : ", ") + c;
    faults.push_back(where + ": Alt+" + QString(letter).toUpper().toStdString() + " is given to " + list);
  }
}

// Every page of every set of pages in turn, the others as they are, then the first pages again;
// OnPage runs on each.
void ForEveryPage(QWidget* dialog, const std::string& name, const std::function<void(const std::string&)>& onPage) {
  // Only stacks belonging to this window are stepped through; stacks in nested windows are walked
  // when those windows are checked.
  std::vector<QStackedWidget*> stacks;
  for (QStackedWidget* s : dialog->findChildren<QStackedWidget*>())
    if (s->window() == dialog) stacks.push_back(s);
  // The window as first shown is checked before any page is changed.
  onPage(name);
  for (QStackedWidget* stack : stacks) {
    // When the stack's parent is a QTabWidget, pages are switched through it so its tab bar
    // follows; otherwise the stack is switched directly.
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    // The current page was already checked by the first call, because every stack still shows its
    // first page then.
    const int was = stack->currentIndex();
    for (int i = 0; i < stack->count(); ++i) {
      if (i == was) continue;
      tabs ? tabs->setCurrentIndex(i) : stack->setCurrentIndex(i);
      // A page can stay hidden, for example in a stack nested on an outer page that is not shown;
      // such pages are skipped.
      if (!stack->isVisibleTo(dialog)) continue;
      onPage(name + ", page " + std::to_string(i));
    }
    // Restoring the page means each later stack is walked with all other stacks on their first
    // pages.
    tabs ? tabs->setCurrentIndex(was) : stack->setCurrentIndex(was);
  }
}

// The toolkit's own dialogs, which the program shows as they come (the colour chooser, a folder
// chooser); the program's file dialogs are built on one and are checked.
bool IsToolkitDialog(const QWidget* w) {
  // QFileDialog is matched by exact type, so the program's forms derived from it are still
  // checked. qobject_cast also matches subclasses of the colour chooser and message box.
  return typeid(*w) == typeid(QFileDialog) || qobject_cast<const QColorDialog*>(w) ||
         qobject_cast<const QMessageBox*>(w);
}

void CloseWalkedWindow(QWidget* w) {
  // reject() ends a modal dialog's exec loop so the code that opened it can return.
  if (auto* d = qobject_cast<QDialog*>(w))
    d->reject();
  else
    w->close();
  // Lets the close and its hide events take effect before the next window is examined.
  QCoreApplication::processEvents();
}

class TMnemonicWalk {
 public:
  // One message per problem found, across every window and page.
  std::vector<std::string> Faults;
  // The title of each window checked, in the order checked.
  std::vector<std::string> Walked;

  // Runs Open, and checks every window of the program it shows (modal or not) and what their
  // "..." buttons open, each once; then closes them.
  void Walk(const std::string& name, const std::function<void()>& open, int depth = 0) {
    // Windows already showing before Open runs are never checked by this call.
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    // A modal dialog blocks inside open() in its own event loop. A timer polling every 5 ms still
    // fires in that loop, and so reaches the dialog.
    auto* timer = new QTimer;
    bool acted = false;
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
      QWidget* modal = QApplication::activeModalWidget();
      // No modal window yet, or one that was already open: keep polling.
      if (!modal || before.count(modal)) return;
      // Stopped first, so that while Check walks nested "..." windows this timer cannot pick up
      // their modals under the wrong name.
      timer->stop();
      acted = true;
      Check(modal, name, depth);
      // Nested walks close only their own windows; this one is closed here so open() can return.
      if (QApplication::activeModalWidget() == modal) CloseWalkedWindow(modal);
    });
    timer->start(5);
    open();
    timer->stop();
    // The lambda holds references to this call's locals, so the timer must not outlive it.
    delete timer;
    QCoreApplication::processEvents();
    // A modal window was handled. Otherwise, look for windows that open() left showing without
    // blocking.
    if (acted) return;
    // A window of its own that stays beside the main window.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !before.count(w) && w->windowType() != Qt::Popup &&
          w->windowType() != Qt::ToolTip) {
        Check(w, name, depth);
        CloseWalkedWindow(w);
      }
  }

 private:
  void Check(QWidget* window, const std::string& name, int depth) {
    // Toolkit dialogs are neither checked nor searched for "..." buttons.
    if (IsToolkitDialog(window)) return;
    const std::string title = name + " (" + window->windowTitle().toStdString() + ")";
    Walked.push_back(title);
    // Each "..." button is followed once, even when several pages show it.
    std::set<QPushButton*> opened;
    ForEveryPage(window, title, [&](const std::string& where) {
      CheckShownControls(window, where, Faults);
      // Depth 0 is a window opened by a way, and depth 1 is one of its "..." windows. Windows at
      // depth 2 are checked, but their buttons are not followed.
      if (depth >= 2) return;
      // What the page's "..." buttons open, while the page is shown.
      for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->window() == window && b->isVisibleTo(window) && b->isEnabled() && b->text().trimmed().endsWith("...") &&
            HasLetterOrDigit(b->text()) && opened.insert(b).second)
          Walk(title + " > " + b->text().toStdString(), [b] { b->click(); }, depth + 1);
    });
  }
};

std::string MnemonicsRtfFile(const std::string& name, const std::string& body) {
  // The body is placed between a fixed one-font header and the closing paragraph mark.
  const std::string file = qmtest::MakeTempSubdir("e2e-mnemonics") + "/" + name;
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\plain\\fs20 " << body
                                        << "\\par}";
  return file;
}

std::string MnemonicsPngHex() {
  // A 4 by 2 blue image, saved as PNG and returned as hex text, the form RTF picture data takes.
  QImage image(4, 2, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toHex().toStdString();
}

// The program's folder for the test's life: where the build puts the program with its shipped
// spell-check systems.
struct TMnemonicsProgramFolder {
  // Climbs four levels up from the QM_HUNSPELL_DRIVER path and adds a trailing slash.
  TScopedOverride<std::string> Program{
      sysfiles::PlatformServices().ProgramFolder,
      std::filesystem::path(QM_HUNSPELL_DRIVER).parent_path().parent_path().parent_path().parent_path().string() + "/"};
};

template <size_t... I>
std::vector<std::string> MnemonicsKindNames(std::index_sequence<I...>) {
  // The pack expands once per alternative, building each TDialogKind by index, so the result's
  // element k names variant index k.
  return {DialogName(TDialogKind(std::in_place_index<I>))...};
}

// The shipped table of codings where the program looks first, for the test's life.
class TMnemonicsShippedCodings {
 public:
  TMnemonicsShippedCodings() {
    std::filesystem::create_directories(Folder_);
    // overwrite_existing keeps a copy left from an earlier run from making the copy throw.
    std::filesystem::copy_file(samples::ShippedCodingsPath(), File_, std::filesystem::copy_options::overwrite_existing);
  }
  ~TMnemonicsShippedCodings() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing if the file is already gone; the
    // folder is left in place.
    std::filesystem::remove(File_, ec);
  }

 private:
  std::string Folder_ = sysfiles::DataHomeFolder() + "Quillmar";
  std::string File_ = Folder_ + "/Codings.qcc";
};

struct TDialogWay {
  const char* Name;
  int32_t Command;
  // May be null; when set, it runs before Command, for example to make a selection.
  std::function<void(e2e::TAppHarness&)> Prepare;
};

TEST(DialogMnemonics, EveryDialogGivesEachLabelledControlALetterOfItsOwn) {
  // Declared before the harness, so these are destroyed after it and outlast the program's use of
  // them.
  const TMnemonicsProgramFolder program;
  const TMnemonicsShippedCodings codings;
  TFakeKeyboardLayouts keyboard;
  TFakePrinters printers;
  // A single printer, made the default, with paper, sides, quality and colour settings for the
  // print dialog to show.
  printers.Add("Office");
  printers.Default = "Office";
  printers.Printers[0].Settings = {
      {"media",
       "Paper size",
       {{"na_letter_8.5x11in", "Letter", 21590, 27940}, {"iso_a4_210x297mm", "A4", 21000, 29700}},
       "iso_a4_210x297mm"},
      {"sides", "Two-sided printing", {{"one-sided", "Off"}, {"two-sided-long-edge", "Long edge (book)"}}, "one-sided"},
      {"print-quality", "Print quality", {{"4", "Normal"}, {"5", "High"}}, "4"},
      {"print-color-mode", "Colour", {{"monochrome", "Black and white"}, {"color", "Colour"}}, "color"},
  };
  TScopedOverride printerList(PrintServices().Printers, [&printers]() -> IPrinters& { return printers; });
  // "Teh " takes columns 0 to 3, so selectWord's 0 to 3 covers the word and selectPicture's 4 to 5
  // covers the picture after it.
  const std::string picture =
      MnemonicsRtfFile("picture.rtf", "Teh {\\pict\\pngblip\\picwgoal2880\\pichgoal1440 " + MnemonicsPngHex() + "} word");
  // A plain text file for the closing "OpenAs" walk.
  const std::string text = qmtest::MakeTempSubdir("e2e-mnemonics-text") + "/notes.txt";
  std::ofstream(text) << "plain words\n";

  e2e::TAppHarness app({"-dls", "-dss", "-nsp", picture});
  app.UseRealFormatDialogs();
  // The fake layouts are installed and the manager refreshed so it sees them; both are undone
  // before keyboard goes out of scope.
  SetKeyboardLayouts(&keyboard);
  LayoutManager->Refresh();
  // The file dialogs are the program's own forms, not the harness's script.
  // Which rows of the table the ways below reach.
  std::set<size_t> reached;
  // Each file request records its kind's variant index, then runs the real form. Picture requests
  // get the picture form.
  TScopedOverride fileDialogs(FileDialogServices().Show, [&reached](TExOpenDialog& dialog, TDialogRequest& request) {
    reached.insert(request.Kind.index());
    const bool pictures = request.If<dlg::TOpenPicture>() || request.If<dlg::TSavePicture>();
    return (pictures ? RunPictureFileDialogForm : RunFileDialogForm)(dialog, nullptr);
  });
  // A copy of the table in which each non-empty entry is wrapped to record its index, then call
  // the captured original.
  TDialogTable watched = DialogTable();
  for (size_t kind = 0; kind < watched.Entries.size(); ++kind)
    if (TDialogEntry entry = watched.Entries[kind])
      watched.Entries[kind] = [&reached, kind, entry](TDialogRequest& r) {
        reached.insert(kind);
        return entry(r);
      };
  TScopedOverride table(DialogTable(), watched);

  auto selectWord = [](e2e::TAppHarness& a) { a.Select(0, 0, 0, 3); };
  auto selectPicture = [](e2e::TAppHarness& a) { a.Select(0, 4, 0, 5); };
  auto secondDocument = [](e2e::TAppHarness& a) { a.Execute(cmd::NewDoc); };
  auto copyWord = [](e2e::TAppHarness& a) {
    a.Select(0, 0, 0, 3);
    a.Execute(cmd::Copy);
  };
  const std::vector<TDialogWay> ways{
      {"Open", cmd::OpenDoc, nullptr},
      {"SaveAs", cmd::SaveDocAs, nullptr},
      {"InsertPicture", cmd::InsertPicture, nullptr},
      {"SavePicture", cmd::SavePicture, selectPicture},
      {"SaveAllAsZip", cmd::SaveAllAsZip, nullptr},
      {"SaveSelection", cmd::SaveSelection, selectWord},
      {"SaveAsTemplate", cmd::SaveAsTemplate, nullptr},
      {"NewFromTemplate", cmd::NewFromTemplate, nullptr},
      {"TemplateManager", cmd::TemplateManager, nullptr},
      {"DocumentProperties", cmd::DocProperties, nullptr},
      {"PageSettings", cmd::PageSettings, nullptr},
      {"PageNumbering", cmd::PageNumbering, nullptr},
      {"Print", cmd::PrintDoc, nullptr},
      {"Options", cmd::Settings, nullptr},
      {"SoundSettings", cmd::SoundSettings, nullptr},
      {"FormatsAndTemplates", cmd::FormatsAndTemplates, nullptr},
      {"FileAssociations", cmd::FileAssociations, nullptr},
      {"PersonalSettings", cmd::PersonalSettings, nullptr},
      {"Spelling", cmd::SpellCheck, nullptr},
      {"Language", cmd::Language, selectWord},
      {"DefaultLanguage", cmd::DefaultLanguage, nullptr},
      {"KeyboardLayouts", cmd::KeyLayout, selectWord},
      {"CodePage", cmd::CodePageConversion, selectWord},
      {"CustomiseToolbars", cmd::CustomiseToolbars, nullptr},
      {"FormatPalette", cmd::FormatPalette, nullptr},
      {"ActivateWindow", cmd::ActivateWindow, secondDocument},
      {"Tips", cmd::Tips, nullptr},
      {"UpdateCheck", cmd::UpdateCheck, nullptr},
      {"About", cmd::About, nullptr},
      {"Tabs", cmd::Tabs, nullptr},
      {"Paragraph", cmd::ParFormat, nullptr},
      {"StyleList", cmd::StyleList, nullptr},
      {"Font", cmd::FontFormat, nullptr},
      {"ScaleFont", cmd::ScaleFont, selectWord},
      {"Picture", cmd::PictureFormat, selectPicture},
      {"ApplyTemplate", cmd::ApplyTemplate, nullptr},
      {"PasteSpecial", cmd::PasteSpecial, copyWord},
      {"DateTime", cmd::DateTimeDialog, nullptr},
      {"InsertSymbol", cmd::InsertSymbol, nullptr},
      {"Find", cmd::Find, nullptr},
      {"Replace", cmd::Replace, nullptr},
  };
  TMnemonicWalk walk;
  for (const TDialogWay& way : ways) {
    // Each starts on the picture document.
    for (int i = 0; i < 3 && app.DocumentCount() > 1; ++i) app.Execute(cmd::CloseDoc);
    if (way.Prepare) way.Prepare(app);
    walk.Walk(way.Name, [&] { app.Execute(way.Command); });
  }
  // A detected format confirmed before a text file opens.
  app.Commands().Options().LoadSave.ConfirmAutodect = true;
  {
    // Answers the Open command with the text file, without any dialog. Leaving the scope brings
    // back the recording form override.
    TScopedOverride chooseText(FileDialogServices().Show, [&text](TExOpenDialog&, TDialogRequest& request) {
      request.FileChoice()->Files = {text};
      return true;
    });
    walk.Walk("OpenAs", [&] { app.Execute(cmd::OpenDoc); });
  }
  // Detached before keyboard is destroyed at the end of the test.
  SetKeyboardLayouts(nullptr);
  LayoutManager->Refresh();

  // Each fault is its own failure, so all of them are listed rather than only the first.
  for (const std::string& fault : walk.Faults) ADD_FAILURE() << fault;
  // Every dialog of the table was seen.
  const std::vector<std::string> names = MnemonicsKindNames(std::make_index_sequence<std::variant_size_v<TDialogKind>>());
  for (const TDialogTableRow& row : ProgramDialogList())
    if (row.Entry && row.Views) {
      EXPECT_TRUE(reached.count(row.Kind)) << names[row.Kind] << " was never opened";
    }
  std::string walked;
  for (const std::string& w : walk.Walked) walked += w + "\n";
  // There must be more checked windows than ways. A way that showed nothing, or only a toolkit
  // dialog, adds no title.
  EXPECT_GT(walk.Walked.size(), ways.size()) << walked;
  // The full list of walked windows is printed only when something failed, to show what was
  // reached.
  if (::testing::Test::HasFailure()) std::cout << "Walked:\n" << walked;
}

}  // namespace
