// The glass message box, our own Qt dialog, and the captions the boxes share.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include <QDialog>
#include <QString>

#include "foundation/message_boxes.h"

class QPushButton;

// A message-table text (Windows-1252, "||" as a line break) as Qt text.
QString MessageTextToQString(const std::string& text);
// The caption the toolkit gives a box of that type ("Warning" ...); the title for the custom type.
QString MessageBoxCaption(TMsgDlgType type, const QString& applicationTitle);
// The toolkit's caption of a message-box button.
QString MessageButtonCaption(TMsgDlgBtn b);

// The glass box: a half-transparent shade of the type's colour over the screen, the text outlined
// in the border colour, the buttons below it. The shade lets every other pixel through, which
// gives the look without grabbing the screen (not possible under every display server).
class TGlassForm : public QDialog {
 public:
  explicit TGlassForm(const TMessageDlgInfo& info, QWidget* parent = nullptr);

  const TMessageDlgInfo& Info() const { return Info_; }
  const TGlassLayout& Layout() const { return Layout_; }
  // The button of a kind; null when the set has none.
  QPushButton* Button(TMsgDlgBtn b) const;
  // The result Esc and the close box give: the cancel button's, none when there is no such button
  // (the box closes all the same).
  TModalResult CancelResult() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TMessageDlgInfo Info_;
  TGlassLayout Layout_;
  QString Text_;
  std::vector<std::pair<TMsgDlgBtn, QPushButton*>> Buttons_;
  bool Closing_ = false;
};
