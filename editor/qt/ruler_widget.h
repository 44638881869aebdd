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
  bool event(QEvent* event) override;

 private:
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
};
