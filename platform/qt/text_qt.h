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
// The program's own text with names from the file system in it (a message with a file name, a
// panel): the names are UTF-8, as the file system has them, and a text that is valid UTF-8 is
// read so; any other is the resource page's. The program's own texts are plain ASCII nearly
// everywhere, so they read the same either way.
QString FromProgramText(std::string_view text);
bool IsValidUtf8(std::string_view text);
// Characters the page lacks become "?".
std::string ToAnsi(const QString& text, int codePage = ResourceCodePage);
