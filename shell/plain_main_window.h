// A plain main window that stands in until the real one exists: it shows the files it was given
// in document windows and answers other instances.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "shell/instance_socket.h"
#include "shell/single_instance.h"
#include "shell/startup.h"
#include "shell/startup_documents.h"
#include "editor/document_form.h"

class QMainWindow;
class QMdiArea;
class TPlainEditorHost;
class TPlainCommandHost;
class TCommandManager;

class TPlainMainWindow : public IInstanceHost, public IStartupDocumentsHost {
 public:
  TPlainMainWindow();
  ~TPlainMainWindow() override;
  QMainWindow* Window() { return Window_.get(); }
  QMdiArea* MdiArea() { return Area_; }
  // The document windows open, in the order they were opened.
  std::vector<TDocumentForm*> Forms() const;
  TCommandManager& Commands() { return *Commands_; }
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

 private:
  friend class TPlainEditorHost;
  friend class TPlainCommandHost;
  struct TOpenDoc {
    std::string FileName;
    TDocumentForm* Form = nullptr;  // none: handed to the open hook, not shown here
  };
  void CloseForm(TDocument& doc);
  // Asks every modified document whether to save it; false keeps the program running.
  bool QueryCloseAll();
  std::unique_ptr<QMainWindow> Window_;
  QMdiArea* Area_ = nullptr;
  std::unique_ptr<TPlainEditorHost> EditorHost_;
  std::unique_ptr<TPlainCommandHost> CommandHost_;
  std::unique_ptr<TCommandManager> Commands_;
  TMdiPlacementState Placement_;
  TInstanceServer Server_;
  std::vector<std::unique_ptr<TOpenDoc>> Docs_;
  bool Terminating_ = false;
};

// The main window while the program runs (null before and after).
TPlainMainWindow* PlainMainWindow();

// Registers the steps of the plain program: main window, start-up files, message loop, freeing.
void RegisterPlainProgramSteps(TStartupRegistry& registry);
