// The main window: a frame with the document windows in its MDI area, the command manager and the
// hosts the document windows and the commands talk to; it answers other instances.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "shell/instance_socket.h"
#include "shell/single_instance.h"
#include "shell/startup.h"
#include "shell/startup_documents.h"
#include "editor/document_form.h"

#include <QMainWindow>

class QCloseEvent;
class QMdiArea;
class TMainEditorHost;
class TMainCommandHost;
class TMainDispatcherHost;
class TCommandManager;
class TDocDispatcher;
class IMailer;
class QTimer;

class TMainForm : public QMainWindow, public IInstanceHost, public IStartupDocumentsHost {
 public:
  TMainForm();
  ~TMainForm() override;
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;
  QMdiArea* MdiArea() { return Area_; }
  // The document windows open, in the order they were opened.
  std::vector<TDocumentForm*> Forms() const;
  TCommandManager& Commands() { return *Commands_; }
  // The open documents and everything about them as files.
  TDocDispatcher& Dispatcher() { return *Dispatcher_; }
  TDocument* ActiveDocument() const;
  // Starts answering other instances.
  void ListenForInstances();
  void SetTerminating() { Terminating_ = true; }

  // IInstanceHost
  bool IsTerminating() override { return Terminating_; }
  bool EmergencyCloseRunning() override { return false; }
  TStartMode OwnStartMode() override;
  void Restore() override;
  void NewDocumentRequest() override {}
  bool CanAcceptDocs() override;
  TOpenByNameResult OpenByName(const std::string& fileName) override;
  void PrintDocument(void* document) override;
  void CloseDocument(void* document) override;
  uint8_t GetState() override;
  std::string OwnSessionName() override;
  void Minimize() override;
  bool IsAnotherTrayInstanceRunning() override { return false; }
  void MinimizeToTray() override { Minimize(); }

  // IStartupDocumentsHost
  void WriteDefaultTemplates() override {}
  std::vector<std::string> SafeCopiesFound() override { return {}; }
  void FireEvent(int) override {}
  bool RestoreSafeCopy(const std::string&) override { return false; }
  void DeleteSafeCopy(const std::string&) override {}
  std::vector<std::string> DocumentsToReload() override { return {}; }
  void ActivateReloadTarget() override {}
  void Quit() override;
  int DocumentCount() override { return int(Docs_.size()); }
  bool NewDocAtStartUp() override { return false; }
  void CreateBlankDocument() override {}

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class TMainEditorHost;
  friend class TMainCommandHost;
  friend class TMainDispatcherHost;
  struct TOpenDoc {
    std::string FileName;
    TDocumentForm* Form = nullptr;  // none: handed to the open hook, not shown here
  };
  void CloseForm(TDocument& doc);
  // Saving asks its dialogs and questions through this window.
  void InstallSaveServices();
  // Asks every modified document whether to save it; false keeps the program running.
  bool QueryCloseAll();
  QMdiArea* Area_ = nullptr;
  std::unique_ptr<TMainEditorHost> EditorHost_;
  std::unique_ptr<TMainCommandHost> CommandHost_;
  std::unique_ptr<TCommandManager> Commands_;
  std::unique_ptr<TMainDispatcherHost> DispatcherHost_;
  std::unique_ptr<IMailer> Mailer_;
  std::unique_ptr<TDocDispatcher> Dispatcher_;
  QTimer* SafeCopyTimer_ = nullptr;
  TMdiPlacementState Placement_;
  TInstanceServer Server_;
  std::vector<std::unique_ptr<TOpenDoc>> Docs_;
  bool Terminating_ = false;
};

// The main window while the program runs (null before and after).
TMainForm* MainForm();

// Fills the main window's menu bar from the menu resources.
void BuildMainMenus(TMainForm& form);

// Registers the steps of the main window: the window, start-up files, message loop, freeing.
void RegisterMainFormSteps(TStartupRegistry& registry);
