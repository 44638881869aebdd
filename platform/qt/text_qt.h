// The one conversion between the program's 8-bit text and the toolkit's strings. The program's
// own texts (messages, menus, hints) are Windows-1252; words and document text are in the
// system's page (SystemCodePage), which the caller names.
#pragma once
#include <string>
#include <string_view>

#include <QString>

#include "platform/codepage.h"

inline constexpr int ResourceCodePage = codepage::CP_WINDOWS_1252;

QString FromAnsi(std::string_view text, int codePage = ResourceCodePage);
// Characters the page lacks become "?".
std::string ToAnsi(const QString& text, int codePage = ResourceCodePage);
