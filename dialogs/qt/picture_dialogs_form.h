// The picture open and save dialogs: the program's file dialog with a preview panel on its right
// (the picture's description, a preview button and the picture in a box), and the preview
// window that shows the picture at its own size.
#pragma once
#include <functional>

#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QWidget>

#include "foundation/qt/base_forms.h"
#include "dialogs/picture_dialogs.h"
#include "dialogs/qt/file_dialog_form.h"

class QLabel;
class QToolButton;

// The box the picture is drawn in: "(None)" without one, else the picture fitted and centred.
class TPicturePaintBox : public QWidget {
 public:
  TPicturePaintBox(const TPicturePreview& preview, QWidget* parent);
  // The picture changed: the drawing made for the last size is dropped.
  void PictureChanged();
  // What the box shows, as it paints it (for tests and the window).
  QImage Grab();
  std::function<void()> OnDoubleClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  const TPicturePreview& Preview_;
  QImage Drawn_;  // the picture at the size of its rectangle
};

// What the picture dialogs' views take from the program around them.
struct TPictureDialogFormServices {
  // The preview button's image (the toolbar's image of the preview command), installed by the
  // shell at start-up; unset: the icon theme's.
  std::function<QImage()> PreviewButtonImage;
};
TPictureDialogFormServices& PictureDialogFormServices();

class TPicturePreviewPanel : public QFrame {
 public:
  explicit TPicturePreviewPanel(QWidget* parent);

  TPicturePreview& Preview() { return Preview_; }
  QLabel* DescriptionLabel() const { return Label_; }
  QToolButton* PreviewButton() const { return Button_; }
  TPicturePaintBox* PaintBox() const { return Box_; }
  // The dialog's selection changed to FileName (a file, a folder or nothing).
  void SelectionChanged(const QString& fileName);
  void Clear();
  // The preview window over Parent, modal; nothing without a picture.
  void ShowPreviewWindow();
  // The preview window's hook: a test looks at the window instead of running it.
  std::function<void(QDialog& window)> RunWindow;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();
  void PlaceButton();
  TPicturePreview Preview_;
  QLabel* Label_;
  QToolButton* Button_;
  QFrame* ImagePanel_;
  TPicturePaintBox* Box_;
};

// The preview window: caption "Preview", a bordered panel holding the picture, sized so that the
// panel's inside is the picture with 10 pixels to spare each way; Esc closes it.
class TPicturePreviewWindow : public TQuillmarForm {
 public:
  TPicturePreviewWindow(const TPicturePreview& preview, QWidget* parent);
  QFrame* Panel() const { return Panel_; }

 private:
  QFrame* Panel_;
};

class TPictureFileDialogForm : public TFileDialogForm {
 public:
  TPictureFileDialogForm(TExOpenDialog& model, QWidget* parent = nullptr);
  TPicturePreviewPanel* PreviewPanel() const { return Panel_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TPicturePreviewPanel* Panel_;
};

// Runs the open or save picture dialog of the model over Parent (modal); true when a file was
// chosen.
bool RunPictureFileDialogForm(TExOpenDialog& model, QWidget* parent);
