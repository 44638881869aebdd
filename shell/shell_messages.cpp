#include "shell/shell_messages.h"

#include <map>

// Until the message table reader lands, the few texts the start-up shows.
std::string ShellLoadMsg(int number) {
  static const std::map<int, std::string> texts = {
      {100, "Quillmar 1.0"}, {125, "%s - <%s>"}, {200, "Out Of Memory"}, {430, "Exception:||%s"}};
  const auto it = texts.find(number);
  return it == texts.end() ? std::string() : it->second;
}

std::string ShellFormatMsg(int number, const std::string& arg, const std::string* arg2) {
  std::string text = ShellLoadMsg(number);
  size_t pos = text.find("%s");
  if (pos == std::string::npos) return text;
  text.replace(pos, 2, arg);
  if (arg2) {
    pos = text.find("%s", pos + arg.size());
    if (pos != std::string::npos) text.replace(pos, 2, *arg2);
  }
  return text;
}
