// Opens checked addresses through the desktop's handler (never through a shell).
#include "platform/qt/files_qt.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/qt/desktop_helper_qt.h"

namespace sysfiles {

class TQtUrlOpener final : public IUrlOpener {
 public:
  bool OpenUrl(const std::string& url) override { return OpenUrlWatched(url, {}); }
  bool OpenUrlWatched(const std::string& url, const std::function<void()>& failedLater) override {
    const QUrl u = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::TolerantMode);
    if (!u.isValid()) return false;
    // The desktop's opener, whose exit status says whether anything handles the address; the
    // toolkit's own call only says that it started.
    if (HasDesktopHelper("xdg-open"))
      return StartDesktopHelper("xdg-open", {u.toString(QUrl::FullyEncoded).toStdString()}, failedLater);
    return QDesktopServices::openUrl(u);
  }
};

// The Qt opener, for the start-up to put in PlatformServices().UrlOpener.
IUrlOpener& QtUrlOpener() {
  static TQtUrlOpener opener;
  return opener;
}

}  // namespace sysfiles
