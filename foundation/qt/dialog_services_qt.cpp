/*
 * Gives the dialog services their Qt forms: message boxes go through the message-box service, and
 * the file, folder and color choosers are the toolkit's own dialogs on the active window. Each
 * chooser returns no value when boxes can't be shown now, when the user cancels, or when nothing
 * was chosen. QtFileFilter turns a bar-separated filter of names and patterns into the toolkit's
 * "name (patterns)" entries.
 */
#include "foundation/qt/dialog_services_qt.h"

#include <QApplication>
#include <QColor>
#include <QColorDialog>
#include <QFileDialog>
#include <QString>

#include "platform/qt/file_icons_qt.h"
#include "foundation/qt/message_box_qt.h"

namespace {

QString FromText(const std::string& text) { return QString::fromStdString(MessageTextToUtf8(text)); }
QString FromName(const std::string& name) { return QString::fromStdString(name); }

// The proposal with its folder, or the start folder when the proposal names none.
QString StartOf(const TFileChoice& choice) {
  // A proposal holding a slash already carries its folder, and without a folder it stands alone;
  // the empty check also keeps back() off an empty string. Folder docs and a.txt give docs/a.txt.
  if (choice.FileName.find('/') != std::string::npos || choice.Folder.empty()) return FromName(choice.FileName);
  std::string folder = choice.Folder;
  if (folder.back() != '/') folder += '/';
  return FromName(folder + choice.FileName);
}

// Every chooser is the toolkit's own dialog, as the document dialogs are, not the desktop's.
constexpr QFileDialog::Option OwnDialog = QFileDialog::DontUseNativeDialog;

std::optional<std::string> Chosen(const QString& name) {
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

// The toolkit's dialog made the way all of the program's are, run modally.
std::optional<std::string> RunChooser(QFileDialog& dialog) {
  dialog.setOption(OwnDialog);
  UseNameOnlyFileIcons(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return Chosen(dialog.selectedFiles().first());
}

}  // namespace

// Reads name|patterns pairs: "Text (*.txt)|*.txt;*.log|All|*.*" gives "Text (*.txt *.log);;All
// (*.*)". A trailing name with no bar is dropped, an entry with an empty name is skipped along
// with its patterns, and empty patterns become *.
std::string QtFileFilter(const std::string& filter) {
  std::string out;
  size_t at = 0;
  while (at < filter.size()) {
    const size_t bar = filter.find('|', at);
    if (bar == std::string::npos) break;
    size_t end = filter.find('|', bar + 1);
    if (end == std::string::npos) end = filter.size();
    std::string name = filter.substr(at, bar - at);
    std::string patterns = filter.substr(bar + 1, end - bar - 1);
    for (char& c : patterns)
      if (c == ';') c = ' ';
    at = end + 1;
    if (name.empty()) continue;
    if (!out.empty()) out += ";;";
    // The toolkit reads the patterns from the parentheses that end the entry: the ones a name
    // ends with give way to the entry's own patterns.
    if (name.back() == ')') {
      const size_t open = name.rfind('(');
      // Cuts the name's own parenthesised part and the spaces before it; a name that begins with
      // the parenthesis is kept whole, as open is then 0.
      if (open != std::string::npos && open > 0) name.erase(name.find_last_not_of(' ', open - 1) + 1);
    }
    out += name + " (" + (patterns.empty() ? std::string("*") : patterns) + ")";
  }
  return out;
}

TDialogServices QtDialogServices() {
  TDialogServices s;
  s.MessageBox = ShowMsgBoxThroughService;
  s.OpenFile = [](const TFileChoice& c) -> std::optional<std::string> {
    if (!CanShowQtBoxes()) return std::nullopt;
    QFileDialog dialog(QApplication::activeWindow(), FromText(c.Title), StartOf(c), FromText(QtFileFilter(c.Filter)));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return RunChooser(dialog);
  };
  s.SaveFile = [](const TFileChoice& c) -> std::optional<std::string> {
    if (!CanShowQtBoxes()) return std::nullopt;
    QFileDialog dialog(QApplication::activeWindow(), FromText(c.Title), StartOf(c), FromText(QtFileFilter(c.Filter)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Without this flag the dialog asks before an existing file is replaced.
    if (!c.AsksBeforeReplacing) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The suffix is added when the typed name has none.
    if (!c.DefaultExtension.empty()) dialog.setDefaultSuffix(FromName(c.DefaultExtension));
    return RunChooser(dialog);
  };
  s.ChooseColor = [](TColorRef initial) -> std::optional<TColorRef> {
    if (!CanShowQtBoxes()) return std::nullopt;
    const QColor chosen = QColorDialog::getColor(QColor(RedOf(initial), GreenOf(initial), BlueOf(initial)),
                                                 QApplication::activeWindow());
    // getColor returns an invalid colour when the dialog is cancelled.
    if (!chosen.isValid()) return std::nullopt;
    return RGBColor(uint8_t(chosen.red()), uint8_t(chosen.green()), uint8_t(chosen.blue()));
  };
  s.ChooseFolder = [](const std::string& title, const std::string& start) -> std::optional<std::string> {
    if (!CanShowQtBoxes()) return std::nullopt;
    QFileDialog dialog(QApplication::activeWindow(), FromText(title), FromName(start));
    dialog.setFileMode(QFileDialog::Directory);
    // Files are left out of the listing.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return RunChooser(dialog);
  };
  return s;
}
