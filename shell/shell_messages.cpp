/*
 * A fixed table of start-up message texts keyed by number, and a formatter that fills in at most
 * two placeholders of either kind.
 */
#include "shell/shell_messages.h"

#include <map>

// Until the message table reader lands, the few texts the start-up shows.
std::string ShellLoadMsg(int number) {
  static const std::map<int, std::string> texts = {
      {100, "Quillmar 1.0"}, {125, "%s - <%s>"}, {200, "Out Of Memory"}, {430, "Exception:||%s"},
      {640, "Quillmar has found Safe Copies (%d). Restore documents?"}};
  const auto it = texts.find(number);
  // An unknown number gives an empty text.
  return it == texts.end() ? std::string() : it->second;
}

std::string ShellFormatMsg(int number, const std::string& arg, const std::string* arg2) {
  std::string text = ShellLoadMsg(number);
  const auto next = [&text](size_t from) {
    const size_t s = text.find("%s", from), d = text.find("%d", from);
    // Whichever of "%s" and "%d" comes first wins; a missing one yields npos, the largest value,
    // so it never wins.
    return s < d ? s : d;
  };
  size_t pos = next(0);
  if (pos == std::string::npos) return text;
  text.replace(pos, 2, arg);
  if (arg2) {
    // The search resumes after the inserted argument, so a placeholder inside it is left alone;
    // for example, 125 with "a" and "b" gives "a - <b>".
    pos = next(pos + arg.size());
    if (pos != std::string::npos) text.replace(pos, 2, *arg2);
  }
  return text;
}
