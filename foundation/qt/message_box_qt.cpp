/*
 * The Qt side of the message-box service. It turns message-table text into UTF-8, gives the
 * captions of types and buttons, and tells whether a real display can answer a box. Show and
 * ShowUtf8 run the toolkit's box with a fixed set of buttons. ShowDialog maps the program's set of
 * buttons onto toolkit buttons in the glass box's order, ShowSystemBox shows a plain OK box, and
 * ShowGlassBox runs TGlassForm. Without a display the text goes to standard error instead.
 * TAnswerBox makes closing without a button give no button.
 */
#include "foundation/qt/message_box_qt.h"

#include <cstdio>

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "platform/codepage.h"
#include "platform/qt/text_qt.h"
#include "foundation/qt/glass_form.h"

namespace {

void ToStandardError(const std::string& text) {
  // Flushed so that the message is out before the program goes on.
  std::fprintf(stderr, "%s\n", MessageTextToUtf8(text).c_str());
  std::fflush(stderr);
}


QMessageBox::StandardButton StandardButtonOf(TMsgDlgBtn b) {
  switch (b) {
    case mbYes: return QMessageBox::Yes;
    case mbNo: return QMessageBox::No;
    case mbOK: return QMessageBox::Ok;
    case mbCancel: return QMessageBox::Cancel;
    case mbAbort: return QMessageBox::Abort;
    case mbRetry: return QMessageBox::Retry;
    case mbIgnore: return QMessageBox::Ignore;
    case mbNoToAll: return QMessageBox::NoToAll;
    case mbYesToAll: return QMessageBox::YesToAll;
    case mbHelp: return QMessageBox::Help;
    // mbAll gives NoButton, and ShowDialog then adds a button with its own caption.
    case mbAll: break;  // the toolkit has no such button
  }
  return QMessageBox::NoButton;
}

QMessageBox::Icon IconOf(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::Error: return QMessageBox::Critical;
    case TMsgKind::Warning: return QMessageBox::Warning;
    case TMsgKind::Information: return QMessageBox::Information;
    case TMsgKind::Confirmation: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

QString MessageBoxTitle() {
  const auto& s = MessageBoxServices();
  // The service's application title when it has one, otherwise the toolkit's application name.
  return s.ApplicationTitle ? QString::fromStdString(s.ApplicationTitle()) : QApplication::applicationName();
}

}  // namespace

QString MessageTextToQString(const std::string& text) { return QString::fromStdString(MessageTextToUtf8(text)); }

std::string MessageTextToUtf8(const std::string& text) {
  // A file name in the text is UTF-8, as the file system has it.
  const std::string lines = ReplaceLineBreakMarks(text);
  // The "||" marks go first. Text already valid as UTF-8, any plain ASCII text among it, is kept
  // as it is. Any other text is read byte by byte as Windows-1252, for example a lone byte above
  // 127.
  return IsValidUtf8(lines) ? lines : codepage::ToUtf8(lines, codepage::CP_WINDOWS_1252);
}

bool CanShowQtBoxes() {
  // A QGuiApplication or a bare core application cannot run widget boxes, so both answer false.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  const QString platform = QGuiApplication::platformName();
  return !platform.isEmpty() && platform != "offscreen" && platform != "minimal";
}

QString MessageBoxCaption(TMsgDlgType type, const QString& applicationTitle) {
  switch (type) {
    // Translated in QMessageBox's context, so any translation the toolkit has for its box applies
    // here.
    case TMsgDlgType::Warning: return QMessageBox::tr("Warning");
    case TMsgDlgType::Error: return QMessageBox::tr("Error");
    case TMsgDlgType::Information: return QMessageBox::tr("Information");
    case TMsgDlgType::Confirmation: return QMessageBox::tr("Confirmation");
    case TMsgDlgType::Custom: break;
  }
  return applicationTitle;
}

QString MessageButtonCaption(TMsgDlgBtn b) {
  switch (b) {
    case mbYes: return QMessageBox::tr("&Yes");
    case mbNo: return QMessageBox::tr("&No");
    // OK and Cancel carry no '&', so the glass box answers them only through Enter and Esc.
    case mbOK: return QMessageBox::tr("OK");
    case mbCancel: return QMessageBox::tr("Cancel");
    case mbAbort: return QMessageBox::tr("&Abort");
    case mbRetry: return QMessageBox::tr("&Retry");
    case mbIgnore: return QMessageBox::tr("&Ignore");
    case mbAll: return QMessageBox::tr("&All");
    case mbNoToAll: return QMessageBox::tr("N&o to All");
    case mbYesToAll: return QMessageBox::tr("Yes to &All");
    case mbHelp: return QMessageBox::tr("&Help");
  }
  return QString();
}

TQtMessageBoxService& QtMessageBoxService() {
  // Made on the first call and kept for the rest of the program.
  static TQtMessageBoxService service;
  return service;
}

namespace {

// The toolkit's box, closed without one of its buttons (Esc, the title bar's close): it closes with
// no button clicked unless it has an escape button of its own. The toolkit would otherwise take the
// box's only "negative" button, No on a Yes/No question, as if the user had chosen it.
class TAnswerBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // With an escape button the base class clicks it. Without one, reject closes the box with no
    // clicked button.
    if (event->matches(QKeySequence::Cancel) && !escapeButton()) {
      reject();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    // QMessageBox's own handling is skipped only when there is no escape button, so the close
    // leaves clickedButton null.
    if (escapeButton()) return QMessageBox::closeEvent(event);
    QDialog::closeEvent(event);
  }
};

}  // namespace

TMsgAnswer RunQtBox(const std::string& utf8Text, TMsgKind kind, TMsgButtons buttons) {
  // Ok remains for any set that the switch does not list.
  QMessageBox::StandardButtons qtButtons = QMessageBox::Ok;
  switch (buttons) {
    case TMsgButtons::Ok: qtButtons = QMessageBox::Ok; break;
    case TMsgButtons::OkCancel: qtButtons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case TMsgButtons::YesNo: qtButtons = QMessageBox::Yes | QMessageBox::No; break;
    case TMsgButtons::YesNoCancel: qtButtons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case TMsgButtons::YesCancel: qtButtons = QMessageBox::Yes | QMessageBox::Cancel; break;
    case TMsgButtons::RetryCancel: qtButtons = QMessageBox::Retry | QMessageBox::Cancel; break;
    case TMsgButtons::IgnoreCancel: qtButtons = QMessageBox::Ignore | QMessageBox::Cancel; break;
  }
  // Captioned by its kind, as the message dialog is.
  TAnswerBox box(IconOf(kind), MessageBoxCaption(MsgDlgTypeOf(kind), MessageBoxTitle()),
                 QString::fromStdString(utf8Text), qtButtons);
  // A message may quote a file name or document text: never read it as markup.
  box.setTextFormat(Qt::PlainText);
  // Retry is made the default explicitly. Cancel, where the set has it, answers Esc and the close
  // box.
  if (buttons == TMsgButtons::RetryCancel) box.setDefaultButton(QMessageBox::Retry);
  if (QAbstractButton* cancel = box.button(QMessageBox::Cancel)) box.setEscapeButton(cancel);
  box.exec();
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return TMsgAnswer::Ok;
    case QMessageBox::Cancel: return TMsgAnswer::Cancel;
    case QMessageBox::Yes: return TMsgAnswer::Yes;
    case QMessageBox::No: return TMsgAnswer::No;
    case QMessageBox::Retry: return TMsgAnswer::Retry;
    case QMessageBox::Ignore: return TMsgAnswer::Ignore;
    // A null clicked button gives NoButton, so a box closed without a button falls here.
    default: return ClosedBoxAnswer(buttons);
  }
}

TMsgAnswer TQtMessageBoxService::Show(const std::string& text, TMsgKind kind, TMsgButtons buttons) {
  if (!CanShowQtBoxes()) {
    ToStandardError(text);
    return TMsgAnswer::None;
  }
  return RunQtBox(MessageTextToUtf8(text), kind, buttons);
}

TMsgAnswer TQtMessageBoxService::ShowUtf8(const std::string& text, TMsgKind kind, TMsgButtons buttons) {
  // Already UTF-8: only the line-break marks are replaced, and no code page is applied.
  const std::string lines = ReplaceLineBreakMarks(text);
  if (!CanShowQtBoxes()) {
    std::fprintf(stderr, "%s\n", lines.c_str());
    std::fflush(stderr);
    return TMsgAnswer::None;
  }
  return RunQtBox(lines, kind, buttons);
}

std::optional<TModalResult> TQtMessageBoxService::ShowDialog(const std::string& text, TMsgDlgType type,
                                                             TMsgDlgButtons buttons) {
  if (!CanShowQtBoxes()) {
    ToStandardError(text);
    // Without a display the answer is None, not an empty optional.
    return TModalResult::None;
  }
  // Indexed by the type's value, so the array follows the order of TMsgDlgType. The last entry is
  // never used for its icon, since Custom shows none.
  static const TMsgKind kinds[] = {TMsgKind::Warning, TMsgKind::Error, TMsgKind::Information,
                                   TMsgKind::Confirmation, TMsgKind::Information};
  TAnswerBox box(type == TMsgDlgType::Custom ? QMessageBox::NoIcon : IconOf(kinds[int(type)]),
                 MessageBoxCaption(type, MessageBoxTitle()), MessageTextToQString(text));
  // The toolkit shows the label's "&" as it is, so the text is not doubled for it; and a quoted
  // file name is never markup.
  box.setTextFormat(Qt::PlainText);
  // Each button is paired with its kind, in the order the glass box uses.
  std::vector<std::pair<QAbstractButton*, TMsgDlgBtn>> made;
  for (TMsgDlgBtn b : GlassBoxButtonOrder(buttons)) {
    QAbstractButton* button = nullptr;
    if (QMessageBox::StandardButton sb = StandardButtonOf(b); sb != QMessageBox::NoButton)
      button = box.addButton(sb);
    else
      button = box.addButton(MessageButtonCaption(b), QMessageBox::YesRole);
    made.emplace_back(button, b);
  }
  // An empty set still gets OK, so the box can be answered.
  if (made.empty()) made.emplace_back(box.addButton(QMessageBox::Ok), mbOK);
  for (auto& [button, b] : made) {
    // Default and escape buttons are chosen by the same rules as the glass box. Both kinds of
    // addButton give a push button.
    if (b == GlassBoxDefaultButton(buttons)) box.setDefaultButton(qobject_cast<QPushButton*>(button));
    if (b == GlassBoxCancelButton(buttons)) box.setEscapeButton(button);
  }
  box.exec();
  for (auto& [button, b] : made)
    if (box.clickedButton() == button) return MsgDlgBtnResult(b);
  return TModalResult::None;
}

bool TQtMessageBoxService::ShowSystemBox(const std::string& text, const std::string& caption, TMsgKind kind) {
  if (!CanShowQtBoxes()) {
    ToStandardError(text);
    // True in both cases, as is the return after the box.
    return true;
  }
  QMessageBox box(IconOf(kind), QString::fromStdString(caption), MessageTextToQString(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
  return true;
}

std::optional<TModalResult> TQtMessageBoxService::ShowGlassBox(const TMessageDlgInfo& info) {
  // An empty optional, unlike None, tells the caller that no glass box could be shown.
  if (!CanShowQtBoxes()) return std::nullopt;
  TGlassForm form(info, QApplication::activeWindow());
  // The box's done gives int of the result, which is turned back here.
  return TModalResult(form.exec());
}

