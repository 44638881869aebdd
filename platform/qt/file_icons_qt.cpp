#include "platform/qt/file_icons_qt.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

namespace {

class TNameOnlyFileIcons final : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;

  // Asked by the dialog's model for every entry it lists, as the entries arrive.
  QIcon icon(const QFileInfo& info) const override {
    if (info.isDir()) return icon(QAbstractFileIconProvider::Folder);
    const QMimeType type = TypeByName(info);
    QIcon themed = QIcon::fromTheme(type.iconName());
    if (themed.isNull()) themed = QIcon::fromTheme(type.genericIconName());
    return themed.isNull() ? icon(QAbstractFileIconProvider::File) : themed;
  }

  QString type(const QFileInfo& info) const override {
    // A folder's type needs no reading; the toolkit's own words for it.
    if (info.isDir()) return QFileIconProvider::type(info);
    const QMimeType type = TypeByName(info);
    return type.comment().isEmpty() ? type.name() : type.comment();
  }

 private:
  QMimeType TypeByName(const QFileInfo& info) const {
    return Mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
  }

  QMimeDatabase Mimes_;
};

}  // namespace

QFileIconProvider* NameOnlyFileIcons() {
  // Never freed: its cached icons must not outlive the application object at exit.
  static auto* icons = new TNameOnlyFileIcons;
  return icons;
}

void UseNameOnlyFileIcons(QFileDialog& dialog) { dialog.setIconProvider(NameOnlyFileIcons()); }
