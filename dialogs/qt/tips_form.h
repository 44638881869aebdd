// The tips window: a tip at a time in the rich text viewer under the bulb and its header.
#pragma once
#include <functional>

#include <QImage>

#include "foundation/qt/base_forms.h"
#include "dialogs/tips.h"

class QCheckBox;
class QPushButton;
class TRichViewer;

struct TTipsParams {
  TAdviseManager* Manager = nullptr;
  int32_t RunCount = 0;
  bool ShowAtStartUp = true;  // "Show Tips At &Startup", stored back when the window closes
  std::function<void(int32_t)> ShowHelpTopic;
  std::function<void(std::function<void()>)> SetTicker;  // the viewer's flashing ticks
  std::function<void(int32_t)> FireEvent;  // none: the event manager directly
};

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

// Fires the Tips event, shows the window modally, then keeps its check box in ShowAtStartUp.
void ShowTips(TTipsParams& params, QWidget* parent = nullptr);
