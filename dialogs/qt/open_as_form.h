// The "Open Document As..." dialog on the standard dialog form: the list of formats, the preview
// switch and the preview (a text box, or the first page of the document as a picture).
#pragma once
#include "foundation/qt/base_forms.h"
#include "dialogs/open_as.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QScrollArea;

class TOpenAsForm : public TStandardDialogForm {
 public:
  TOpenAsForm(TOpenAsModel& model, QWidget* parent = nullptr);

  QListWidget* FormatList() const { return Formats_; }
  QCheckBox* PreviewBox() const { return Preview_; }
  QPlainTextEdit* PreviewText() const { return Text_; }
  QLabel* PreviewPicture() const { return Picture_; }

 private:
  void ShowPreview();
  void Arrange();

  TOpenAsModel& Model_;
  QListWidget* Formats_ = nullptr;
  QCheckBox* Preview_ = nullptr;
  QLabel* PreviewLabel_ = nullptr;
  QPlainTextEdit* Text_ = nullptr;
  QScrollArea* PictureArea_ = nullptr;
  QLabel* Picture_ = nullptr;
  bool Armed_ = false;
};

// The first page of a document painted into a picture Width pixels wide.
QImage FirstPageImage(TDocument& doc, int width);

// Shows the dialog modally over the active window; true for OK.
bool ShowOpenAsForm(TOpenAsModel& model);
