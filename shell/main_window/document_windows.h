// The document windows of the main window's MDI area: the one owner of the list of open windows,
// which opens, arranges and frees them, and the document dispatcher's host.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/qt/document_form.h"
#include "shell/documents/doc_dispatcher.h"

class IEditorHost;
class QMdiArea;
class QMdiSubWindow;
class TMainForm;

class TDocumentWindows : public IDocDispatcherHost {
 public:
  // Main: the window the area lies in, reached only through its public interface; EditorHost:
  // what every document window asks of the program.
  TDocumentWindows(TMainForm& main, QMdiArea& area, IEditorHost& editorHost);
  // The windows still open go, each freeing its document after its view.
  ~TDocumentWindows() override;
  TDocumentWindows(const TDocumentWindows&) = delete;
  TDocumentWindows& operator=(const TDocumentWindows&) = delete;

  // The windows open, in the order they were opened.
  std::vector<TDocumentForm*> Forms() const { return Forms_; }
  TDocumentForm* FormOf(const TDocument& doc) const;
  // Where the next window opens (the cascade goes on from the last one).
  TMdiPlacementState& Placement() { return Placement_; }
  // Takes Doc's window off the list and frees it once its own close event is over.
  void CloseForm(TDocument& doc);
  // 0 cascade, 1 tile horizontally, 2 tile vertically.
  void ArrangeWindows(int kind);
  // The options' NewDocParams take Form's special-symbols view (its normal view's while it shows
  // the print preview) and whether it is maximised: how the next first window starts.
  void RememberNewDocumentView(TDocumentForm& form);
  // After a maximised window closed: the window now at the front, maximised.
  void MaximizeFrontWindowBut(QMdiSubWindow* leaving);

  // IDocDispatcherHost
  void ShowDocumentWindow(std::unique_ptr<TDocument> doc, const TDocOpeningOptions& where) override;
  void ActivateDocumentWindow(TDocument& doc) override;
  void ReleaseDocumentWindow(TDocument& doc) override;
  TDocument* ActiveDocument() override;
  void DocumentsChanged() override;
  void NoDocumentsLeft() override;
  void ShowStatusMessage(const std::string& text) override;
  void PrintDocument(TDocument&) override;
  void Quit() override;
  void FireEvent(int32_t event) override;
  void ExecuteCommand(int32_t command) override;
  int64_t TickCount() override;
  std::string FitFileName(const std::string& fileName, int width) override;

 private:
  TDocumentForm* FormOfWindow(const QMdiSubWindow* window) const;
  TMainForm& Main_;
  QMdiArea& Area_;
  IEditorHost& EditorHost_;
  std::vector<TDocumentForm*> Forms_;
  TMdiPlacementState Placement_;
};
