/*
 * Builds the Help hot-key list from the hot-key table: one entry per command in table order, with
 * all keys of a command joined by " or ". DescriptionOf tries, in order, the document-switch
 * commands, the command's hint, a caption from the program's menu resources and OwnTexts. If all
 * fail, it falls back to the hint text itself. HotKeyListHtml wraps the list in a two-column HTML
 * table with both cells escaped.
 */
#include "shell/commands/hot_keys_help.h"

#include <array>
#include <map>
#include <optional>

#include "platform/codepage.h"
#include "foundation/messages.h"
#include "foundation/resource_tables.h"
#include "foundation/text_utils.h"
#include "editor/command_ids.h"
#include "shell/commands/command_names.h"

namespace {

constexpr int32_t MsgHelpUnknownCommand = msgUnknownCommand;

// Commands that have a key but neither a hint nor a menu item.
struct TOwnText {
  int32_t Command;
  const char* Text;
};
// Searched in order by DescriptionOf, and only after hints and menu captions fail.
constexpr TOwnText OwnTexts[] = {
    {750, "Switch between the magnifying glass and the easy hand"},
    {3820, "Go to the last edit position"},
    {4140, "Scroll left"},
    {4160, "Scroll right"},
    {4180, "Scroll up"},
    {4200, "Scroll down"},
    {4220, "Centre the page horizontally"},
    {6160, "Go to the zoom box"},
    {9060, "Go to the style box"},
    {12060, "Go to the font box"},
    {12080, "Go to the font size box"},
    {12085, "Go to the highlight colour"},
    {12090, "Go to the font colour"},
    {12100, "Symbol font"},
    {12260, "Shrink font size in larger steps"},
    {12280, "Grow font size in larger steps"},
};

// A menu caption as plain text: no accelerator marks, no trailing dots.
std::string PlainCaption(const std::string& caption) {
  std::string text;
  for (size_t i = 0; i < caption.size(); ++i) {
    // A single '&' marks an accelerator and is dropped, while "&&" keeps one '&'. For example,
    // "Save &As..." becomes "Save As" and "R&&D" becomes "R&D".
    if (caption[i] == '&' && i + 1 < caption.size() && caption[i + 1] != '&') continue;
    if (caption[i] == '&') ++i;
    text += caption[i];
  }
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

const TMenuItem& ProgramMenus() {
  // Loaded once, on first use, into a static tree; all five menu resources load into the same
  // tree.
  static const TMenuItem menus = [] {
    TMenuItem all;
    for (const char* name : {"MAINMENU", "TEXTFORMATMENU", "CLIPBOARDMENU", "DOCUMENTMENU", "OBJECTMENU"})
      LoadMenuResource(all, name);
    return all;
  }();
  return menus;
}

std::string DescriptionOf(int32_t command) {
  // Index 0 of ShowDocumentCommands reads as "Show document 1".
  if (const std::optional<int32_t> index = cmd::ShowDocumentCommands.IndexOf(command))
    return "Show document " + std::to_string(*index + 1);
  std::string text = GetHint(command, false);
  // A hint equal to the unknown-command message is treated as no hint.
  if (text != LoadMsg(MsgHelpUnknownCommand)) return codepage::ToUtf8(text, codepage::CP_WINDOWS_1252);
  if (const TMenuItem* item = FindMenuItemByCommand(ProgramMenus(), command))
    return codepage::ToUtf8(PlainCaption(item->Caption), codepage::CP_WINDOWS_1252);
  for (const TOwnText& own : OwnTexts)
    if (own.Command == command) return own.Text;
  // With no source left, the unknown-command text itself becomes the description.
  return codepage::ToUtf8(text, codepage::CP_WINDOWS_1252);
}

}  // namespace

std::vector<THotKeyListEntry> HotKeyList(const THotKeyManager& keys) {
  std::vector<THotKeyListEntry> list;
  std::map<int32_t, size_t> byCommand;
  for (int32_t i = 0; i < keys.GetCount(); ++i) {
    const int32_t command = keys.GetCommand(i);
    // Zero and negative commands, such as chord prefixes, get no entry.
    if (command <= 0) continue;
    std::string text;
    THotKeyManager::HotKeyToText(keys.GetHotKey(i), text);
    const auto found = byCommand.find(command);
    // byCommand maps a command to its entry's index. A later key of the same command is appended,
    // as in "Ctrl+C or Ctrl+Ins", and the entry keeps its first position.
    if (found != byCommand.end()) {
      list[found->second].Keys += " or " + text;
      continue;
    }
    byCommand[command] = list.size();
    list.push_back({command, text, DescriptionOf(command)});
  }
  return list;
}

std::string HotKeyListHtml(const THotKeyManager& keys) {
  std::string html = "<table cellspacing=\"0\" cellpadding=\"3\">\n";
  for (const THotKeyListEntry& e : HotKeyList(keys))
    html += "<tr><td><b>" + MarkupEscaped(e.Keys) + "</b></td><td>" + MarkupEscaped(e.Description) + "</td></tr>\n";
  return html + "</table>\n";
}
