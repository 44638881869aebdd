// The rich text viewer: a read-only control that wraps a text with inline "^" codes, draws a
// header and makes text flash.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "dialogs/rich_text_viewer.h"

class TRichViewer : public QWidget {
 public:
  explicit TRichViewer(QWidget* parent = nullptr);
  ~TRichViewer() override;

  std::string FontName = "Arial";
  int FontSize = 9;  // points
  int Margin = 5;
  int Header = 37;
  std::function<void(QPainter&, const QRect&)> OnDrawRichViewerHeader;
  // Starts and stops the ticks of the flashing (every TRichFlash::TickMs): the main window's
  // ticker in the program. Unset, the viewer keeps a timer of its own.
  std::function<void(std::function<void()>)> SetTicker;

  void SetText(const std::string& text);
  const std::vector<TMessageLine>& Lines() const { return Lines_; }
  int LineHeight() const { return LineHeight_; }
  bool FlashHidden() const { return Flash_.Hidden(); }
  // One tick of the flashing; repaints the lines that hold flashing text when the phase changes.
  void Tick();
  // The lines repainted by the last phase change (for tests).
  const std::vector<int>& LastRepainted() const { return LastRepainted_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void Layout();
  QFont FontOf(const TRichFormatState& state) const;

  std::string Text_;
  std::vector<TMessageLine> Lines_;
  int LineHeight_ = 0;
  bool LaidOut_ = false;
  bool Ticking_ = false;
  TRichFlash Flash_;
  std::vector<int> LastRepainted_;
  class QTimer* OwnTimer_ = nullptr;
};
