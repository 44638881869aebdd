// Command names (the upper-case names image sets use for commands), the hints of commands, and
// the key text of a command as menus and hints show it.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

struct TCommandName {
  const char* Name;  // upper case
  int32_t Id;
};
// The name table, sorted by name in byte order.
std::span<const TCommandName> CommandNames();
// The id of Name in any case; -1 for an unknown name.
int32_t FindCommandByName(std::string_view name);

// The text of a command's first hot key ("Ctrl+N", "Ctrl+K, W"), empty when it has none. The hot-key
// table answers through this hook; until it is set no command has a key.
std::function<std::string(int32_t commandId)>& CommandKeyTextHook();
std::string CommandKeyText(int32_t commandId);

// The hint of a command (message 2800 "Unknown command" when it has none); WithHotKey adds the
// text of its first hot key in parentheses.
std::string GetHint(int32_t commandId, bool withHotKey);
// Caption, a tab and the command's key text; the caption alone when it has no key.
std::string AddHotKeyToCaption(const std::string& caption, int32_t commandId);
