// Message boxes as a service, so that code below the shell asks its questions through whatever
// the program installs: the Qt boxes in the program, scripted answers in tests.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/color_ref.h"

enum class TMsgKind { Error, Warning, Information, Confirmation };
// RetryCancel: a step that failed (a file that cannot be opened, read or written) may be tried
// again; Retry is the default button. IgnoreCancel: a choice the program warns about, taken only
// when the user ignores the warning. YesCancel: a question whose only way on is Yes.
enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, IgnoreCancel, YesCancel };
// None: the box could not be answered (no display); callers then do nothing destructive.
enum class TMsgAnswer { None, Ok, Cancel, Yes, No, Retry, Ignore };

// The types of the program's own boxes, numbered as the box code stores them.
enum class TMsgDlgType : uint8_t { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };

// The eleven buttons a box may have, in the order they stand in a box.
enum TMsgDlgBtn : uint8_t { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
constexpr int MsgDlgBtnCount = 11;
// A set of buttons: bit b for TMsgDlgBtn b.
using TMsgDlgButtons = uint16_t;
constexpr TMsgDlgButtons MsgBtn(TMsgDlgBtn b) { return TMsgDlgButtons(1u << b); }
constexpr bool HasMsgBtn(TMsgDlgButtons set, TMsgDlgBtn b) { return (set & MsgBtn(b)) != 0; }

// What closed a form or a box. A Help button closes nothing and has no result.
enum class TModalResult : uint8_t { None, Ok, Cancel, Abort, Retry, Ignore, Yes, No, All, NoToAll, YesToAll };
TModalResult MsgDlgBtnResult(TMsgDlgBtn b);

// A box's type of a kind, and the kind of a type (the custom type is information).
TMsgDlgType MsgDlgTypeOf(TMsgKind kind);
TMsgKind MsgKindOf(TMsgDlgType type);
// The buttons of a set, and the answer a box's result gives (Cancel for one no set has; None for
// a box closed without a button).
TMsgDlgButtons MsgDlgButtonsOf(TMsgButtons buttons);
TMsgAnswer MsgAnswerOf(TModalResult result);
// The answer of a box closed without one of its buttons (Esc, the title bar's close): Cancel when
// the set has a Cancel button, else None. Never No or OK: the user chose nothing.
TMsgAnswer ClosedBoxAnswer(TMsgButtons buttons);

// The glass box's parameters; the colours already taken from the palette.
struct TMessageDlgInfo {
  std::string Text;  // lines broken by LF, Windows-1252
  TMsgDlgType DlgType = TMsgDlgType::Warning;
  TMsgDlgButtons Buttons = 0;
  TColorRef BackgroundColor = 0, TextColor = 0, BorderColor = 0;
  std::string Caption;  // the application title for the custom type, else empty (the type's own)
};

class IMessageBoxService {
 public:
  virtual ~IMessageBoxService() = default;
  // Text is Windows-1252 as the message table holds it; "||" stands for a line break.
  virtual TMsgAnswer Show(const std::string& text, TMsgKind kind, TMsgButtons buttons) = 0;
  // The same for a text in UTF-8, for a message that quotes a file name as the file system has
  // it, letters Windows-1252 lacks included. By default Show with the text in Windows-1252.
  virtual TMsgAnswer ShowUtf8(const std::string& text, TMsgKind kind, TMsgButtons buttons);
  // Message number Message of the message table, its text already formatted from its arguments:
  // the way a box is shown when it has a number, so that tests check the number rather than the
  // wording. By default Show with the text.
  virtual TMsgAnswer ShowNumbered(int32_t message, const std::string& text, TMsgKind kind, TMsgButtons buttons) {
    return Show(text, kind, buttons);
  }

  // The ways the program's own boxes are shown, tried in turn by ShowMessageBox; none means that
  // way failed and the next is tried. Text has its line breaks as LF already.
  // The glass box; by default there is none.
  virtual std::optional<TModalResult> ShowGlassBox(const TMessageDlgInfo& info) { return std::nullopt; }
  // The toolkit's message dialog; by default Show with the nearest of its button sets.
  virtual std::optional<TModalResult> ShowDialog(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);
  // The bare box with one OK button; false when it could not be shown.
  virtual bool ShowSystemBox(const std::string& text, const std::string& caption, TMsgKind kind);
};
