// Opens checked addresses through the desktop's handler (never through a shell).
#include "platform/qt/files_qt.h"

#include <QDesktopServices>
#include <QUrl>

namespace sysfiles {

class TQtUrlOpener final : public IUrlOpener {
 public:
  bool OpenUrl(const std::string& url) override {
    const QUrl u = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::TolerantMode);
    if (!u.isValid()) return false;
    return QDesktopServices::openUrl(u);
  }
};

// The Qt opener, for the start-up to put in PlatformServices().UrlOpener.
IUrlOpener& QtUrlOpener() {
  static TQtUrlOpener opener;
  return opener;
}

}  // namespace sysfiles
