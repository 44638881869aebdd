/*
 * Runs the whole program inside the test process and lets tests act as a user. The constructor
 * registers the program's start-up steps and runs them up to the message loop. Before that, it
 * swaps the command, message-box, dialog and file-dialog services for hooks that log each dialog
 * and answer it through callbacks the test sets. Helpers run commands, type, press keys or move
 * the selection, and each pumps the Qt event queue afterwards so effects settle. The destructor
 * restores the overrides and runs the remaining start-up phases, leaving one lazily created
 * application object shared by every harness.
 */
#include "tests/e2e/app_harness.h"

#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <variant>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QThread>
#include <QWidget>

#include "platform/qt/view_host_qt.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "editor/qt/document_form.h"
#include "dialogs/file_dialogs.h"
#include "dialogs/style_dialog_views.h"
#include "shell/dialog_adapters/file_and_picture_dialogs.h"
#include "shell/main_window/main_form.h"
#include "shell/startup/application.h"
#include "shell/startup/program_entry.h"
#include "tests/support/test_env.h"

namespace e2e {
namespace {

// argc and argv are static because Qt keeps references to them for the application's lifetime. The
// application is created on the first call and never deleted, so every later harness reuses it.
TQuillmarApplication& App() {
  static int argc = 1;
  static char name[] = "quillmar";
  static char* argv[] = {name, nullptr};
  static auto* app = new TQuillmarApplication(argc, argv);
  return *app;
}

// The step whose Order equals MessageLoop counts as neither before nor after it. The harness
// therefore never runs that step, and ProcessEvents stands in for the loop.
bool IsBefore(const TStartupStep& step, int order) { return step.Order < order; }

// Qt's key for a virtual-key code, for the keys tests press.
int QtKeyOf(int vk) {
  // Qt numbers A–Z and 0–9 consecutively, so an offset maps them; for example, 'C' gives Key_A +
  // 2.
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
  // This range of 24 codes maps in order from Key_F1, so 0x71 gives Key_F2.
  if (vk >= 0x70 && vk <= 0x87) return Qt::Key_F1 + (vk - 0x70);
  switch (vk) {
    case 0x08: return Qt::Key_Backspace;
    case 0x09: return Qt::Key_Tab;
    case 0x0D: return Qt::Key_Return;
    case 0x1B: return Qt::Key_Escape;
    case 0x21: return Qt::Key_PageUp;
    case 0x22: return Qt::Key_PageDown;
    case 0x23: return Qt::Key_End;
    case 0x24: return Qt::Key_Home;
    case 0x25: return Qt::Key_Left;
    case 0x26: return Qt::Key_Up;
    case 0x27: return Qt::Key_Right;
    case 0x28: return Qt::Key_Down;
    case 0x2D: return Qt::Key_Insert;
    case 0x2E: return Qt::Key_Delete;
    default: return Qt::Key_unknown;
  }
}

}  // namespace

// Only forces the shared application into existence; the result is always true.
bool TAppHarness::EnsureApp() {
  App();
  return true;
}

// Message-box texts, in the order the scripted boxes were shown.
std::vector<std::string> TAppHarness::Messages() const {
  std::vector<std::string> texts;
  for (const TScriptedDialogs::TBox& box : Boxes.Boxes) texts.push_back(box.Text);
  return texts;
}

TAppHarness::TAppHarness(std::vector<std::string> args) {
  TCommandServices& services = CommandServices();
  Commands_.Add(services.Clock, &Clock);
  // The log hears each event beside the event manager, which the program's steps install.
  Commands_.Add(services.FireEvent.Log, [this](int32_t event) { EventLog.push_back(event); });
  // The init-capture reads the current MessageBox script before Add replaces it. The wrapper
  // records whether the main window was visible at each box, then lets that script answer.
  Commands_.Add(DialogServices().MessageBox, [this, script = DialogServices().MessageBox](const TMsgBoxRequest& r) {
    MainWindowShownAtBox.push_back(MainForm() && MainForm()->isVisible());
    return script(r);
  });
  // With no Dialogs callback set, every dialog is answered false, which cancels it.
  Commands_.Add(services.ExecuteDialog, [this](TDialogRequest& request) {
    DialogLog.push_back(request.Form());
    return Dialogs && Dialogs(request);
  });
  // The program's file dialogs are filled as for the user, then answered by the same script.
  FileDialogServices().Show = [this](TExOpenDialog& dialog, TDialogRequest& request) {
    DialogLog.push_back(request.Form());
    FileDialogs.push_back({request.Form(), dialog.Title, dialog.Filter, dialog.InitialFolder, dialog.FileName,
                           dialog.FilterIndex, dialog.FolderComboItems(), dialog.FolderComboSelection()});
    // Copies the dialog's own index into the choice, so a script that leaves it alone keeps the
    // program's default filter.
    request.FileChoice()->FilterIndex = dialog.FilterIndex;
    return Dialogs && Dialogs(request);
  };
  std::error_code ec;
  // On failure, ec is set and the current folder is passed as an empty string.
  RegisterProgramSteps(Registry_, std::move(args), std::filesystem::current_path(ec).string());

  // Phase 1 and phase 2 up to the message loop, as the entry routine runs them; a failure here
  // fails the test instead of ending the process.
  for (const TStartupStep* step : Registry_.StepsOf(TStartupPhase::EarlySetUp)) Registry_.Run(*step);
  for (const TStartupStep* step : Registry_.StepsOf(TStartupPhase::Run)) {
    if (!IsBefore(*step, startup_order::MessageLoop)) continue;
    Registry_.Run(*step);
    // In place of the desktop's opener from the moment the program installs it: start-up may
    // already hand addresses over.
    if (step->Order == startup_order::SharedServices) Desktop_.Add(sysfiles::PlatformServices().UrlOpener, &Urls);
  }
  if (!MainForm()) throw std::runtime_error("start-up ended before the main window");
  // The tip of the day and the automatic update check open modal windows: a test that wants
  // them turns them on.
  Commands().Options().Internal.AdviseAtStartUp = false;
  Commands().Options().Internal.ChkForUpdts = false;
  // Each format dialog logs its name and defers to the matching test callback. An unset callback
  // answers false.
  FormatDialogs_.Add(ParFormatDialogServices().Show, TParFormatView([this](TParFormatModel& model, int32_t) {
    DialogLog.push_back(dlg::TParFormat::Name);
    return ParFormatUser && ParFormatUser(model);
  }));
  FormatDialogs_.Add(FontFormatDialogServices().Show, TFontFormatView([this](TFontFormatModel& model, int32_t) {
    DialogLog.push_back(dlg::TFontFormat::Name);
    return FontFormatUser && FontFormatUser(model);
  }));
  FormatDialogs_.Add(EditTabsDialogServices().Show, TEditTabsView([this](TEditTabsModel& model) {
    DialogLog.push_back(dlg::TEditTabs::Name);
    return EditTabsUser && EditTabsUser(model);
  }));
  FormatDialogs_.Add(EditTabsDialogServices().ShowTabPosition, TTabPositionView([this](TTabPositionModel& model) {
    DialogLog.push_back("TTabPositionForm");
    return TabPositionUser && TabPositionUser(model);
  }));
  // The style dialogs cancel unless a test puts its script into StyleDialogViews().
  FormatDialogs_.Add(StyleDialogViews(), TStyleDialogViews{
                                             [this](TStyleListModel&) {
                                               DialogLog.push_back(dlg::TEditStyleList::Name);
                                               return TStyleListClose::Cancel;
                                             },
                                             [this](TEditStyleModel&) {
                                               DialogLog.push_back("TEditStyleForm");
                                               return false;
                                             },
                                             [this](TImportStylesModel&) {
                                               DialogLog.push_back("TImportStylesForm");
                                               return false;
                                             },
                                             [this](TApplyTemplateModel&) {
                                               DialogLog.push_back(dlg::TApplyTemplate::Name);
                                               return false;
                                             },
                                         });
  ProcessEvents();
}

// Overrides are restored before the shutdown steps run, and the main form is marked terminating
// first. Exceptions from the steps are swallowed so that Commands_ and the file-dialog services
// are still restored.
TAppHarness::~TAppHarness() {
  FormatDialogs_.Restore();
  Desktop_.Restore();
  ProcessEvents();
  if (TMainForm* main = MainForm()) main->SetTerminating();
  try {
    // Runs only steps after MessageLoop, matching the constructor, which ran only the steps before
    // it.
    for (const TStartupStep* step : Registry_.StepsOf(TStartupPhase::Run))
      if (step->Order > startup_order::MessageLoop) Registry_.Run(*step);
    for (const TStartupStep* step : Registry_.StepsOf(TStartupPhase::FinalFreeing)) Registry_.Run(*step);
    for (const TStartupStep* step : Registry_.StepsOf(TStartupPhase::Cleanup)) Registry_.Run(*step);
  } catch (...) {
  }
  Commands_.Restore();
  FileDialogServices() = TFileDialogServices{};
  QCoreApplication::processEvents();
}

// Dereferences without a check, so it holds only while the main form exists; the constructor threw
// otherwise.
TMainForm& TAppHarness::MainWindow() { return *MainForm(); }
TCommandManager& TAppHarness::Commands() { return MainWindow().Commands(); }
TDocument* TAppHarness::ActiveDocument() { return MainWindow().ActiveDocument(); }
int TAppHarness::DocumentCount() { return int(MainWindow().Forms().size()); }

void TAppHarness::ProcessEvents() {
  QCoreApplication::processEvents();
  // Windows closed by a command are freed as the message loop would free them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pumps events for roughly the given time, in rounds of about 5 ms. Zero or a negative value pumps
// nothing.
void TAppHarness::ProcessEventsFor(int milliseconds) {
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < milliseconds) {
    ProcessEvents();
    QThread::msleep(5);
  }
}

// Returns the first form showing doc, or null.
TDocumentForm* TAppHarness::FormOf(const TDocument* doc) {
  for (TDocumentForm* f : MainWindow().Forms())
    if (&f->Document() == doc) return f;
  return nullptr;
}

void TAppHarness::Execute(int32_t command) {
  Commands().Execute(command);
  ProcessEvents();
}

void TAppHarness::ExecuteWithArg(int32_t command, const TCommandArg& arg) {
  Commands().ExecuteWithArg(command, arg);
  ProcessEvents();
}

void TAppHarness::TypeText(const std::string& text) {
  TDocument* doc = ActiveDocument();
  if (!doc) return;
  // Each byte of text becomes its own type operation; TypeKeys delivers whole code points instead.
  for (char c : text) doc->ExecuteOperation(okTypeText, TTypeTextParams{std::string_view(&c, 1)});
  ProcessEvents();
}

// shift is a bit set: 1 is Shift, 2 is Alt, 4 is Control, so 5 means Shift+Control. The keys go to
// the last form showing the active document.
void TAppHarness::Key(int virtualKey, uint8_t shift) {
  TDocument* doc = ActiveDocument();
  if (!doc) return;
  TDocumentForm* form = nullptr;
  for (TDocumentForm* f : MainWindow().Forms())
    if (&f->Document() == doc) form = f;
  if (!form) return;
  Qt::KeyboardModifiers mods;
  if (shift & 1) mods |= Qt::ShiftModifier;
  if (shift & 2) mods |= Qt::AltModifier;
  if (shift & 4) mods |= Qt::ControlModifier;
  QWidget* target = &form->TextView();
  QKeyEvent press(QEvent::KeyPress, QtKeyOf(virtualKey), mods);
  QKeyEvent release(QEvent::KeyRelease, QtKeyOf(virtualKey), mods);
  QCoreApplication::sendEvent(target, &press);
  QCoreApplication::sendEvent(target, &release);
  ProcessEvents();
}

void TAppHarness::AnswerSaveDialog(const std::string& file, int32_t filterIndex) {
  // Replaces any earlier Dialogs script. Only a TExSave request is answered, with the one file;
  // any other dialog is cancelled. A filterIndex of zero or less keeps the dialog's own index.
  Dialogs = [file, filterIndex](TDialogRequest& r) {
    dlg::TExSave* save = r.If<dlg::TExSave>();
    if (!save) return false;
    save->Files = {file};
    if (filterIndex > 0) save->FilterIndex = filterIndex;
    return true;
  };
}

void TAppHarness::TypeKeys(const std::string& utf8) {
  TDocument* doc = ActiveDocument();
  if (!doc) return;
  QWidget* target = nullptr;
  for (TDocumentForm* f : MainWindow().Forms())
    if (&f->Document() == doc) target = &f->TextView();
  if (!target) return;
  // Decodes the UTF-8 into code points and sends each one with its text. Codes below 128 get a key
  // by upper-casing, so 'a' gives Key_A; others, such as "é", get Key_unknown but still carry
  // their text.
  for (const char32_t c : QString::fromStdString(utf8).toStdU32String()) {
    const QString text = QString::fromStdU32String(std::u32string(1, c));
    const int key = c < 128 ? QtKeyOf(std::toupper(int(c))) : Qt::Key_unknown;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
  }
  ProcessEvents();
}

void TAppHarness::Select(int32_t startPar, int32_t startPos, int32_t endPar, int32_t endPos) {
  if (TDocument* doc = ActiveDocument()) doc->SetSelection(startPar, startPos, endPar, endPos);
  ProcessEvents();
}

void TAppHarness::SetCaret(int32_t par, int32_t pos) {
  TDocument* doc = ActiveDocument();
  // Without a DocView only the selection is cleared and the caret stays where it was.
  if (!doc) return;
  doc->ClearSelection();
  if (doc->DocView) doc->DocView->SetCaret(par, pos, 0, TCaretMoveFlags::ClearSelection);
  ProcessEvents();
}

// Joins paragraphs with '/' and leaves out each paragraph's last PlainText element. For example,
// paragraphs stored as "ab" plus one element and "c" plus one element give "ab/c". Each element is
// narrowed to char.
std::string TAppHarness::DocumentText() {
  TDocument* doc = ActiveDocument();
  if (!doc) return {};
  std::string s;
  for (int32_t i = 0; i < doc->GetParagraphCount(); ++i) {
    const TParagraph& p = *doc->GetParagraph(i);
    if (i) s += '/';
    for (int32_t k = 0; k + 1 < p.PlainText.GetLength(); ++k) s += char(p.PlainText[k]);
  }
  return s;
}

TCharFormatAttrs TAppHarness::CharFormatAt(int32_t par, int32_t pos) {
  // Zero-initialised, so with no active document the caller gets empty attributes.
  TCharFormatAttrs f{};
  TDocument* doc = ActiveDocument();
  if (!doc) return f;
  TTextPosition p;
  p.Par = par;
  p.Pos = pos;
  doc->GetCharFormatAt(p, f);
  return f;
}

// Copies a corpus file into a fresh temporary folder, so a test may change or save it. It returns
// an empty string when there is no corpus folder, the file is missing or the copy fails. The
// counter gives each copy its own folder ("e2e-1", "e2e-2", …). The permissions are then replaced
// with owner read and write, so a read-only source becomes writable; a failure there is ignored.
std::string CorpusFile(const std::string& relative) {
  const std::string dir = qmtest::CorpusDir();
  if (dir.empty()) return {};
  namespace fs = std::filesystem;
  const fs::path source = fs::path(dir) / relative;
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return {};
  static int copies = 0;
  const fs::path folder = qmtest::MakeTempSubdir("e2e-" + std::to_string(++copies));
  const fs::path copy = folder / source.filename();
  fs::copy_file(source, copy, ec);
  if (ec) return {};
  fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
  return copy.string();
}

}  // namespace e2e
