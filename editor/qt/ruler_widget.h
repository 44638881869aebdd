// TStraightEdge: the ruler widget of a document window over TRulerModel, with the guide line
// and value hint over the text while a margin, indent or tab stop is dragged.
#pragma once
#include <cstdint>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "editor/ruler.h"

class IEditorHost;
class QLabel;
class QTimer;
class TDocumentForm;

class TStraightEdge : public QWidget {
 public:
  TStraightEdge(TDocumentForm& form, IEditorHost& host, QWidget* parent);
  ~TStraightEdge() override;

  TRulerModel& Model() { return Model_; }
  // Takes a new snapshot from the document and repaints when what it shows changed.
  void UpdateFromDocument();
  // The guide line over the text area at ruler x, and its removal.
  void ShowGuide(int32_t x);
  void HideGuide();
  std::optional<int32_t> GuideShownAt() const { return GuideX_; }
  // Ends a drag without its operation.
  void CancelMode();
  // The hint of the place (the status of a hover), Windows-1252.
  std::string HintAt(TPoint p) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // The mouse over the ruler with no drag: the cursor of the place and the add-tab preview (only
  // while the button is up and the document window is not tracking the mouse).
  void Hover(TPoint p, bool buttonUp);
  // The hint of the preview, at the preview (none without one).
  void ShowPreviewHint(int32_t y);
  void DragTo(TPoint p);
  void AutoScrollTick();
  void FireLastEvent();
  TDocumentForm& Form_;
  IEditorHost& Host_;
  TRulerModel Model_;
  std::optional<int32_t> GuideX_;
  QPointer<QWidget> Guide_;
  QPointer<QLabel> Hint_;
  QTimer* AutoScroll_ = nullptr;
  TPoint LastPoint_;
  bool PreviewHint_ = false;  // the hint shown is the preview's, and follows it
};
