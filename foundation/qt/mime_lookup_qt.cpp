#include "foundation/qt/mime_lookup_qt.h"

#include <QMimeDatabase>
#include <QString>

#include "foundation/desktop_integration.h"

void InstallQtMimeLookup() {
  desktop::DesktopEnvironment().TypeOfExtension = [](const std::string& extension) {
    const QMimeDatabase db;
    // By name only: the file does not exist, and its contents must not decide.
    const QMimeType type = db.mimeTypeForFile(QStringLiteral("x") + QString::fromStdString(extension),
                                              QMimeDatabase::MatchExtension);
    return type.isValid() ? type.name().toStdString() : std::string();
  };
}
