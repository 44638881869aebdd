// The services every dialog and every numbered box asks for: a box by its message number and
// arguments, and the file, colour and folder choosers. One record (see foundation/services.h): the
// Qt application fills the choosers at start-up, tests put a scripted record in its place and
// check which messages were shown with which arguments rather than their wording.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/color_ref.h"
#include "platform/message_box.h"
#include "foundation/messages.h"
#include "foundation/services.h"

// A box of the message table: the caller names the message and its arguments, the record makes
// the text.
struct TMsgBoxRequest {
  int32_t Message = 0;
  std::span<const TFormatArg> Args;  // live only for the call
  TMsgKind Kind = TMsgKind::Information;
  TMsgButtons Buttons = TMsgButtons::Ok;
  // "||" as CR LF, as FormatMsgLines makes the text.
  bool Lines = false;
  // The arguments quote names in UTF-8 as the file system has them: the text is converted to
  // UTF-8 and shown with all its letters.
  bool Utf8 = false;
  // The program's own plain box with OK: no icon, no sound, the program's title as its caption
  // (ShowMessageBox's custom type), as the editing commands' notices and the statistics show.
  bool Custom = false;
  // What the system said about a failed read, write or create, added to the text in brackets.
  std::string_view Reason;
};

// The text of the request's message, formatted from the message table.
std::string MsgBoxText(const TMsgBoxRequest& request);
// The program's way to show it: the text through the installed message-box service, with its
// number (IMessageBoxService::ShowNumbered); a custom box through ShowMessageBox.
TMsgAnswer ShowMsgBoxThroughService(const TMsgBoxRequest& request);

// What a file chooser starts with. Title is the program's own text (Windows-1252); the filter is
// "Name|pattern;pattern|Name|pattern"; names and folders are UTF-8.
struct TFileChoice {
  std::string Title;
  std::string Filter;
  std::string FileName;  // the proposal
  std::string Folder;    // where it opens when FileName names no folder
  // Without the dot: what a name typed without an extension gets in a save chooser; empty: none.
  std::string DefaultExtension;
  // A save chooser asks before an existing file is replaced, unless its caller asks itself.
  bool AsksBeforeReplacing = true;
};

struct TDialogServices {
  // None: ShowMsgBoxThroughService.
  std::function<TMsgAnswer(const TMsgBoxRequest&)> MessageBox;
  // The chosen file; nothing when the user cancelled or no chooser is installed.
  std::function<std::optional<std::string>(const TFileChoice&)> OpenFile;
  std::function<std::optional<std::string>(const TFileChoice&)> SaveFile;
  // The chosen colour, starting at Initial; nothing when cancelled.
  std::function<std::optional<TColorRef>(TColorRef initial)> ChooseColor;
  // The chosen folder, starting at StartFolder (title in Windows-1252); nothing when cancelled.
  std::function<std::optional<std::string>(const std::string& title, const std::string& startFolder)> ChooseFolder;
};
TDialogServices& DialogServices();

// The folder chooser (DialogServices().ChooseFolder) starting at the folder part of Folder (Folder
// itself when it is a folder); true and Folder := the chosen folder, ending in "/", when the user
// chose one. Title is a text of the program (Windows-1252).
bool BrowseForFolder(const std::string& title, std::string& folder);

// Message Message with its arguments in a box of the kind and buttons; the answer.
TMsgAnswer ShowMsgBox(int32_t message, std::span<const TFormatArg> args, TMsgKind kind, TMsgButtons buttons);
inline TMsgAnswer ShowMsgBox(int32_t message, std::initializer_list<TFormatArg> args, TMsgKind kind,
                             TMsgButtons buttons = TMsgButtons::Ok) {
  return ShowMsgBox(message, std::span<const TFormatArg>(args.begin(), args.size()), kind, buttons);
}
// The same with "||" as CR LF in the text (FormatMsgLines).
TMsgAnswer ShowMsgBoxLines(int32_t message, std::initializer_list<TFormatArg> args, TMsgKind kind,
                           TMsgButtons buttons = TMsgButtons::Ok);
// The same with the arguments in UTF-8 (file names as the file system has them).
TMsgAnswer ShowMsgBoxUtf8(int32_t message, std::initializer_list<TFormatArg> args, TMsgKind kind,
                          TMsgButtons buttons = TMsgButtons::Ok);
// The request as it stands.
TMsgAnswer ShowMsgBox(const TMsgBoxRequest& request);
// The same with the system's reason in brackets after the text (TMsgBoxRequest::Reason).
TMsgAnswer ShowMsgBoxReason(int32_t message, std::initializer_list<TFormatArg> args, std::string_view reason,
                            TMsgKind kind, TMsgButtons buttons = TMsgButtons::Ok);
// The program's own plain box (TMsgBoxRequest::Custom) with "||" as CR LF; Lines false: the
// message as it is formatted.
void ShowCustomMsgBox(int32_t message, std::initializer_list<TFormatArg> args, bool lines = true);

// While it lives, no numbered box is shown: each is answered None, which every caller takes as
// Cancel (or No). For work that must ask the user nothing, such as a preview read.
class TNoMsgBoxes {
 public:
  TNoMsgBoxes() : Installed_(DialogServices().MessageBox, [](const TMsgBoxRequest&) { return TMsgAnswer::None; }) {}

 private:
  TScopedOverride<std::function<TMsgAnswer(const TMsgBoxRequest&)>> Installed_;
};
