// A main window made for a test, with a fake tray, a recording dispatcher, scripted message
// boxes, a manual clock and text documents opened from files of its own.
#pragma once
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "foundation/message_boxes.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/operations.h"
#include "shell/main_window/main_form.h"
#include "shell/startup/command_line.h"
#include "tests/shell/command_test_host.h"
#include "tests/support/qt_app.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

class TFakeTray : public ITrayIcon {
 public:
  bool Available = true;
  bool Shown = false;
  bool IsAvailable() override { return Available; }
  void Show(const std::string&) override { Shown = true; }
  void Hide() override { Shown = false; }
  bool IsShown() override { return Shown; }
};

class TRecordingDispatcher : public IMainFormDispatcher {
 public:
  int SafeCopies = 0;
  bool Creating = false;
  std::vector<TDocument*> Palettes;
  bool Sensitive = false;
  TDocument* SensitiveDoc = nullptr;
  std::vector<std::string> SavedAs;
  std::function<void()> WhileSaving;
  int DepthResets = 0;

  void SaveSafeCopies() override { ++SafeCopies; }
  bool CreatingDocument() override { return Creating; }
  void SelectColorPalette(TDocument& doc) override { Palettes.push_back(&doc); }
  bool InSensitiveOperation() override { return Sensitive; }
  TDocument* SensitiveDocument() override { return SensitiveDoc; }
  void ResetSensitiveDepth() override {
    ++DepthResets;
    Sensitive = false;
  }
  bool SaveDocumentAs(TDocument&, const std::string& fileName) override {
    SavedAs.push_back(fileName);
    if (WhileSaving) WhileSaving();
    return true;
  }
};

class TMainFormRig {
 public:
  TMainFormRig() {
    qmtest::EnsureQtApp();
    InstallDocumentWindowHooks();
    CommandServices().Clock = &Clock;
    CommandServices().FireEvent.Log = [this](int32_t e) { Events.push_back(e); };
    Run.Mode = smOpenFiles;
    delete OptionsHolder;
    OptionsHolder = new TOptionsHolder();
    Options().Internal.AdviseAtStartUp = false;
    Options().Internal.ChkForUpdts = false;
    Form = std::make_unique<TMainForm>(Run);
    auto tray = std::make_unique<TFakeTray>();
    Tray = tray.get();
    Form->SetTrayIcon(std::move(tray));
    Form->SetDispatcher(&Dispatcher);
    Form->StartupDone();
    Folder_ = qmtest::MakeTempSubdir("main-form-" + std::to_string(++Count_));
  }
  ~TMainFormRig() {
    Form->SetTerminating();
    Form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete OptionsHolder;
    OptionsHolder = nullptr;
    CommandServices() = TCommandServices{};
  }
  TMainFormRig(const TMainFormRig&) = delete;
  TMainFormRig& operator=(const TMainFormRig&) = delete;

  TOptions& Options() { return OptionsHolder->Options; }

  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = (std::filesystem::path(Folder_) / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Opens a text file with Text in a document window; the document, or null.
  TDocument* Open(const std::string& name, const std::string& text = "hello") {
    const TOpenByNameResult r = Form->OpenByName(WriteFile(name, text));
    if (!r.Succeeded()) return nullptr;
    for (TDocumentForm* f : Form->Forms())
      if (f->Document().FileName.size() >= name.size() &&
          f->Document().FileName.compare(f->Document().FileName.size() - name.size(), name.size(), name) == 0)
        return &f->Document();
    return nullptr;
  }
  static void Type(TDocument& doc, const std::string& text) {
    doc.ExecuteOperation(okTypeText, TTypeTextParams{text});
  }
  static void ProcessEvents() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The clock as if the last command ran Milliseconds ago.
  void IdleFor(uint32_t milliseconds) { Form->Commands().LastCommandTime = Clock.Ticks - milliseconds; }

  // A box that somehow bypassed the dialog services writes to standard error, never blocks.
  TScopedOverride<IMessageBoxService*> Headless{MessageBoxServices().Default, nullptr};
  // The boxes shown by message number.
  TScriptedDialogs Dialogs;
  TManualClock Clock;
  std::vector<int32_t> Events;
  TRecordingDispatcher Dispatcher;
  TFakeTray* Tray = nullptr;
  // The start-up record the window serves: a run that opens files.
  TStartupState Run;
  std::unique_ptr<TMainForm> Form;

 private:
  std::string Folder_;
  static inline int Count_ = 0;
};
