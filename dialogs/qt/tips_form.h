// The tips window: a tip at a time in the rich text viewer under the bulb and its header.
#pragma once

#include <QImage>

#include "foundation/qt/base_forms.h"
#include "dialogs/tips.h"

class QCheckBox;
class QPushButton;
class TRichViewer;

class TAdviseForm : public TQuillmarForm {
 public:
  explicit TAdviseForm(TTipsParams& params, QWidget* parent = nullptr);

  const TTipsModel& Model() const { return Model_; }
  TRichViewer* Viewer() const { return Viewer_; }
  QPushButton* NextButton() const { return Next_; }
  QPushButton* PreviousButton() const { return Previous_; }
  QPushButton* MoreButton() const { return More_; }
  QCheckBox* StartUpBox() const { return StartUp_; }

  void ShowNext();
  void ShowPrevious();

 private:
  void ShowCurrent();
  void DrawHeader(QPainter& p, const QRect& rect);

  TTipsParams& Params_;
  TTipsModel Model_;
  QImage Bulb_;
  TRichViewer* Viewer_ = nullptr;
  QPushButton* Next_ = nullptr;
  QPushButton* Previous_ = nullptr;
  QPushButton* More_ = nullptr;
  QCheckBox* StartUp_ = nullptr;
};

// Shows the window modally, then keeps its check box in ShowAtStartUp.
void RunTipsForm(TTipsParams& params, QWidget* parent = nullptr);
