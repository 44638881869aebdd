// The Qt view of the document-properties dialog (model in dialogs/doc_properties.h).
#pragma once
#include "foundation/qt/base_forms.h"
#include "dialogs/doc_properties.h"

class QLineEdit;
class QPlainTextEdit;

class TDocPropertiesForm : public TStandardDialogForm {
 public:
  explicit TDocPropertiesForm(TDocumentProperties& properties, QWidget* parent = nullptr);
  QLineEdit* TitleEdit() const { return Title_; }
  QLineEdit* SubjectEdit() const { return Subject_; }
  QLineEdit* AuthorEdit() const { return Author_; }
  QLineEdit* KeywordsEdit() const { return Keywords_; }
  QPlainTextEdit* CommentsMemo() const { return Comments_; }

 protected:
  // Reads the fields back into the properties.
  TDlgError Validate() override;

 private:
  TDocumentProperties& Properties_;
  QLineEdit *Title_, *Subject_, *Author_, *Keywords_;
  QPlainTextEdit* Comments_;
};

bool ShowDocPropertiesForm(TDocumentProperties& properties);
