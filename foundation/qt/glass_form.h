// The glass message box, our own Qt dialog, and the captions the boxes share.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include <QDialog>
#include <QImage>
#include <QString>

#include "foundation/message_boxes.h"

class QPushButton;
class QTimer;

// A message-table text (Windows-1252, "||" as a line break) as Qt text.
QString MessageTextToQString(const std::string& text);
// The caption the toolkit gives a box of that type ("Warning" ...); the title for the custom type.
QString MessageBoxCaption(TMsgDlgType type, const QString& applicationTitle);
// The toolkit's caption of a message-box button.
QString MessageButtonCaption(TMsgDlgBtn b);

// A window with this property set true places itself: the program's own moves (keeping windows
// inside the screen) leave it where it is. The glass box sets it.
inline constexpr const char* PositionLockedProperty = "qmPositionLocked";

// The glass box: a half-transparent shade of the type's colour over the screen, the text outlined
// in the border colour, the buttons below it. It needs no compositing manager: before it comes
// into view it takes a picture of the screen it will cover and shows that picture with every other
// pixel in the shade.
class TGlassForm : public QDialog {
 public:
  explicit TGlassForm(const TMessageDlgInfo& info, QWidget* parent = nullptr);
  ~TGlassForm() override;

  const TMessageDlgInfo& Info() const { return Info_; }
  const TGlassLayout& Layout() const { return Layout_; }
  // The button of a kind; null when the set has none.
  QPushButton* Button(TMsgDlgBtn b) const;
  // The result Esc and the close box give: the cancel button's, none when there is no such button
  // (the box closes all the same).
  TModalResult CancelResult() const;
  // Whether the box has taken its picture and stands centred on the screen.
  bool Placed() const { return Placed_; }
  // What the box shows under its buttons.
  const QImage& Shot() const { return Shot_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Once placed, a move the window system makes (a drag of the title bar) is taken back: the
  // picture is of the screen under the place the box chose.
  void moveEvent(QMoveEvent* event) override;

 private:
  void TakeBackMove();
  // Once the window system shows the box (outside the screen): the picture of the screen where it
  // will stand, then the box centred there.
  void TakeShotAndCentre();
  // The picture: Under (the background colour where there is none) with the shade on every other
  // pixel, and the outlined text.
  void ComposeShot(const QImage& under);

  TMessageDlgInfo Info_;
  TGlassLayout Layout_;
  QString Text_;
  std::vector<std::pair<TMsgDlgBtn, QPushButton*>> Buttons_;
  QImage Shot_;
  QTimer* Timer_ = nullptr;
  int Waits_ = 0;
  bool Placed_ = false;
  bool Closing_ = false;
  QPoint PlacedAt_;
  // Taken back a moment after the last move, so that a drag ends where it began.
  QTimer* TakeBackTimer_ = nullptr;
  // Where the box stood when it was last taken back, and how often in a row the window system put
  // it there again: a window system that insists keeps its place, so that the two never move the
  // box back and forth for ever.
  QPoint TakenBackFrom_;
  int Insisted_ = 0;
};
