#include "foundation/qt/mime_lookup_qt.h"

#include <string>
#include <vector>

#include <QMimeDatabase>
#include <QString>
#include <QStringList>

#include "foundation/desktop_integration.h"

void InstallQtMimeLookup() {
  desktop::DesktopEnvironment().TypeOfExtension = [](const std::string& extension) {
    const QMimeDatabase db;
    // By name only: the file does not exist, and its contents must not decide.
    const QMimeType type = db.mimeTypeForFile(QStringLiteral("x") + QString::fromStdString(extension),
                                              QMimeDatabase::MatchExtension);
    return type.isValid() ? type.name().toStdString() : std::string();
  };
  desktop::DesktopEnvironment().NamesOfType = [](const std::string& name) {
    const QMimeDatabase db;
    // An alias resolves to its type: both ways give the canonical name and every alias.
    const QMimeType type = db.mimeTypeForName(QString::fromStdString(name));
    std::vector<std::string> names;
    if (!type.isValid()) return names;
    names.push_back(type.name().toStdString());
    for (const QString& alias : type.aliases()) names.push_back(alias.toStdString());
    return names;
  };
}
