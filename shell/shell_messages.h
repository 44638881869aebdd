// The shell's access to the message table.
#pragma once
#include <string>

// The text of a message number (Windows-1252).
std::string ShellLoadMsg(int number);
// The message with its first "%s" or "%d" replaced by Arg (and a second by Arg2 when given).
std::string ShellFormatMsg(int number, const std::string& arg, const std::string* arg2 = nullptr);
