#include "platform/qt/text_qt.h"

QString FromAnsi(std::string_view text, int codePage) {
  return QString::fromStdString(codepage::ToUtf8(text, codePage));
}

std::string ToAnsi(const QString& text, int codePage) { return codepage::FromUtf8(text.toStdString(), codePage); }
