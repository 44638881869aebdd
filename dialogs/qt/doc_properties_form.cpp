/*
 * Builds the Document Properties dialog: four one-line fields and a comments memo, filled from
 * TDocumentProperties through the system code page. Validate writes all five back in the same code
 * page and returns an empty error, so no input is refused. In the memo, Enter is passed up to the
 * dialog instead of breaking the line.
 */
#include "dialogs/qt/doc_properties_form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/qt/text_qt.h"
#include "foundation/languages.h"
#include "dialogs/qt/value_edit_binding.h"

namespace {

// The fields are kept as RTF stores them: in the system's code page.
QString FieldText(const std::string& s) { return FromAnsi(s, SystemCodePage); }
// Converts back to the system code page, the reverse of FieldText.
std::string FieldBytes(const QString& s) { return ToAnsi(s, SystemCodePage); }

// The memo wraps its text and takes no line break from Enter, which goes to the dialog.
class TCommentsMemo : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      // The ignored event goes on to the dialog, so Enter reaches its buttons. The key test
      // ignores modifiers, so Shift+Enter is passed on as well.
      event->ignore();
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }
};

}  // namespace

TDocPropertiesForm::TDocPropertiesForm(TDocumentProperties& properties, QWidget* parent)
    : TStandardDialogForm(parent), Properties_(properties) {
  setWindowTitle(QStringLiteral("Document Properties"));
  SetHelpTopic(HelpDocProperties);
  setFixedSize(380, 290);
  int y = 10;
  // Each call places one row and moves y down 28 pixels. y is captured by reference, so after four
  // fields the memo starts at 10 + 4 * 28 = 122.
  auto addEdit = [&](const char* caption, const std::string& value) {
    auto* label = new QLabel(QString::fromLatin1(caption), this);
    label->setGeometry(10, y + 3, 70, 18);
    auto* edit = new QLineEdit(FieldText(value), this);
    edit->setGeometry(84, y, 286, 22);
    // Limits what can be typed to MaxPropertyLength characters.
    edit->setMaxLength(int(MaxPropertyLength));
    label->setBuddy(edit);
    y += 28;
    return edit;
  };
  Title_ = addEdit("&Title:", properties.Title);
  Subject_ = addEdit("&Subject:", properties.Subject);
  Author_ = addEdit("&Author:", properties.Author);
  Keywords_ = addEdit("&Keywords:", properties.Keywords);
  auto* label = new QLabel(QStringLiteral("&Comments:"), this);
  label->setGeometry(10, y + 3, 70, 18);
  Comments_ = new TCommentsMemo(this);
  Comments_->setGeometry(84, y, 286, 100);
  Comments_->setPlainText(FieldText(properties.Comments));
  Comments_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Tab moves focus out of the memo instead of inserting a tab.
  Comments_->setTabChangesFocus(true);
  label->setBuddy(Comments_);
  CentreSmallDialog(*this);
}

TDlgError TDocPropertiesForm::Validate() {
  // All five fields are copied back, whether or not they changed.
  Properties_.Title = FieldBytes(Title_->text());
  Properties_.Subject = FieldBytes(Subject_->text());
  Properties_.Author = FieldBytes(Author_->text());
  Properties_.Keywords = FieldBytes(Keywords_->text());
  Properties_.Comments = FieldBytes(Comments_->toPlainText());
  return {};
}

bool ShowDocPropertiesForm(TDocumentProperties& properties) {
  TDocPropertiesForm form(properties, QApplication::activeWindow());
  // The properties are written back by Validate, so a closing path that skips it leaves them
  // unchanged.
  return RunSmallDialog(form);
}
