/*
 * Builds message-box text from the message table and routes each request: an installed
 * DialogServices().MessageBox takes it, otherwise ShowMsgBoxThroughService shows it. The
 * ShowMsgBox variants only fill a TMsgBoxRequest and set its flags. BrowseForFolder picks a
 * starting folder and gives the chosen one a trailing slash.
 */
#include "foundation/dialog_services.h"

#include "platform/codepage.h"
#include "platform/file_system.h"
#include "foundation/message_boxes.h"

std::string MsgBoxText(const TMsgBoxRequest& request) {
  std::string text;
  if (request.Utf8) {
    text = LoadMsg(request.Message);
    // The table text is Windows-1252, so it is converted to UTF-8 before the UTF-8 arguments are
    // formatted into it; an empty message stays empty.
    if (!text.empty()) text = FormatString(codepage::ToUtf8(text, codepage::CP_WINDOWS_1252), request.Args);
  } else {
    text = request.Lines ? FormatMsgLines(request.Message, request.Args) : FormatMsg(request.Message, request.Args);
  }
  // The reason goes after the whole formatted text, as "text (reason)".
  if (!request.Reason.empty()) text.append(" (").append(request.Reason).append(")");
  return text;
}

TMsgAnswer ShowMsgBoxThroughService(const TMsgBoxRequest& request) {
  IMessageBoxService& boxes = MessageBoxService();
  const std::string text = MsgBoxText(request);
  if (request.Custom) {
    ShowMessageBox(text, TMsgDlgType::Custom, MsgBtn(mbOK));
    // A custom box has only OK, so the answer is Ok whatever the user does.
    return TMsgAnswer::Ok;
  }
  // The glass box takes the message table's Windows-1252.
  const std::string glassText = request.Utf8 ? codepage::FromUtf8(text, codepage::CP_WINDOWS_1252) : text;
  // ShowKindBox gets the Windows-1252 text and a callable that shows the box through the service,
  // by UTF-8 text or by message number.
  return ShowKindBox(glassText, request.Kind, request.Buttons, [&] {
    if (request.Utf8) return boxes.ShowUtf8(text, request.Kind, request.Buttons);
    return boxes.ShowNumbered(request.Message, text, request.Kind, request.Buttons);
  });
}

TDialogServices& DialogServices() {
  static TDialogServices services;
  return services;
}

TMsgAnswer ShowMsgBox(const TMsgBoxRequest& request) {
  const auto& show = DialogServices().MessageBox;
  // A record installed here, such as the one TNoMsgBoxes installs, replaces the service for every
  // request.
  return show ? show(request) : ShowMsgBoxThroughService(request);
}

namespace {
TMsgBoxRequest Request(int32_t message, std::span<const TFormatArg> args, TMsgKind kind, TMsgButtons buttons) {
  TMsgBoxRequest r;
  r.Message = message;
  // The span is stored, not copied, so the arguments must outlive the ShowMsgBox call that takes
  // this request.
  r.Args = args;
  r.Kind = kind;
  r.Buttons = buttons;
  return r;
}
}  // namespace

TMsgAnswer ShowMsgBox(int32_t message, std::span<const TFormatArg> args, TMsgKind kind, TMsgButtons buttons) {
  return ShowMsgBox(Request(message, args, kind, buttons));
}

TMsgAnswer ShowMsgBoxLines(int32_t message, std::initializer_list<TFormatArg> args, TMsgKind kind,
                           TMsgButtons buttons) {
  TMsgBoxRequest r = Request(message, std::span<const TFormatArg>(args.begin(), args.size()), kind, buttons);
  r.Lines = true;
  return ShowMsgBox(r);
}

TMsgAnswer ShowMsgBoxUtf8(int32_t message, std::initializer_list<TFormatArg> args, TMsgKind kind,
                          TMsgButtons buttons) {
  TMsgBoxRequest r = Request(message, std::span<const TFormatArg>(args.begin(), args.size()), kind, buttons);
  r.Utf8 = true;
  return ShowMsgBox(r);
}

TMsgAnswer ShowMsgBoxReason(int32_t message, std::initializer_list<TFormatArg> args, std::string_view reason,
                            TMsgKind kind, TMsgButtons buttons) {
  TMsgBoxRequest r = Request(message, std::span<const TFormatArg>(args.begin(), args.size()), kind, buttons);
  r.Reason = reason;
  return ShowMsgBox(r);
}

void ShowCustomMsgBox(int32_t message, std::initializer_list<TFormatArg> args, bool lines) {
  TMsgBoxRequest r = Request(message, std::span<const TFormatArg>(args.begin(), args.size()), TMsgKind::Information,
                             TMsgButtons::Ok);
  r.Lines = lines;
  r.Custom = true;
  ShowMsgBox(r);
}

bool BrowseForFolder(const std::string& title, std::string& folder) {
  const auto& choose = DialogServices().ChooseFolder;
  if (!choose) return false;
  std::string start = folder;
  sysfiles::TFileInfo info;
  // A path that cannot be read or is not a folder starts at its folder part up to the last '/',
  // "/a/b.txt" giving "/a/"; without a slash the start is empty.
  if (sysfiles::FileSystem().Info(start, info, true) != 0 || info.Kind != sysfiles::TFileKind::Folder) {
    const size_t slash = folder.rfind('/');
    start = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  }
  const std::optional<std::string> chosen = choose(title, start);
  // A cancel or an empty choice returns false and leaves Folder as it was.
  if (!chosen || chosen->empty()) return false;
  folder = *chosen;
  // The '/' is added only when the chosen folder lacks it.
  if (folder.back() != '/') folder += '/';
  return true;
}
