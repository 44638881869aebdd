// The splash window at start-up and the about box: our own picture with the maker's notice, and
// in the about box the version and the credits panel.
#pragma once
#include <string>

#include <QDialog>
#include <QImage>
#include <QWidget>

#include "foundation/qt/base_forms.h"
#include "dialogs/about.h"

class QPlainTextEdit;

// The splash picture drawn from the program's SVG resource (empty when it is missing).
QImage SplashPicture();

// Paints the picture, its navy frame and the notice, as both windows show them.
void PaintSplash(QPainter& painter, const QImage& picture);

class TSplashWindow : public QWidget {
 public:
  explicit TSplashWindow(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
  QImage Picture_;
};

class TAboutForm : public TQuillmarForm {
 public:
  // Depth: the screen's bits per pixel, for the credits panel's colour (0: the screen's own).
  TAboutForm(const std::string& version, int depth = 0, QWidget* parent = nullptr);

  const TAboutModel& Model() const { return Model_; }
  QPlainTextEdit* Credits() const { return Credits_; }
  // A click on the box, or Esc.
  void Click();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QImage Picture_;
  std::string Version_;
  TAboutModel Model_;
  QPlainTextEdit* Credits_ = nullptr;
};

// The splash window of start-up: shown and painted at once, kept until released; hidden as soon as
// another window of the program comes up.
void ShowSplashWindow();
void ReleaseSplashWindow();
TSplashWindow* SplashWindow();

// Shows the about box modally.
void RunAboutForm(const std::string& version, QWidget* parent = nullptr);
