// Helpers shared by the group handlers of the command manager.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "document/document.h"
#include "document/operations.h"
#include "shell/commands/command_manager.h"
#include "shell/dialog_adapters/dialog_table.h"

struct TStyleQuestions;

namespace command_handlers {

// What the style box (command 209050) asks: whether to add a style of a name the document lacks
// (a confirmation through the dialog table), and a warning for a blank name.
TStyleQuestions StyleBoxQuestions();

// A command whose dialog, window or target belongs to the program around the commands: the
// request through the dialog table (ExecuteDialogRequest). True when it answered OK.
// Dialog starts with what its fields hold and takes back what the dialog filled.
template <class TKind>
bool RunDialog(TCommandManager&, int32_t id, TKind& dialog, TDocument* doc, int32_t helpContext = 0) {
  TDialogRequest r{id, std::move(dialog), doc, helpContext};
  const bool ok = ExecuteDialogRequest(r);
  dialog = std::move(r.As<TKind>());
  return ok;
}
// A dialog whose fields the command does not read back.
template <class TKind>
bool RunDialog(TCommandManager&, int32_t id, const TKind& dialog, TDocument* doc, int32_t helpContext = 0) {
  TDialogRequest r{id, dialog, doc, helpContext};
  return ExecuteDialogRequest(r);
}

// Text typed at the caret (operation okTypeText), with the language kept when asked.
void TypeChars(TDocument& doc, std::string_view text, TEditFlags flags, bool keepLanguage);
// Whether the option WiseCut&Paste is on.
bool WiseCutPaste(TCommandManager& cm);
// The selection deleted as the Delete command does; SmartSpacing allowed by the option.
void DeleteSelection(TCommandManager& cm, TDocument& doc);
// Places the caret and lets the view follow when there is one.
void PlaceCaret(TDocument& doc, int32_t par, int32_t pos);
// Characters of a paragraph without its mark.
int32_t TextLength(const TDocument& doc, int32_t par);

}  // namespace command_handlers
