/*
 * Translates between the program's box types, button sets and results and the smaller vocabulary
 * of IMessageBoxService, and supplies the service's default ways of showing a box. ShowDialog
 * reduces any button set to the nearest TMsgButtons set, asks Show, and maps the answer back to a
 * TModalResult; ShowUtf8 converts its text before calling Show.
 */
#include "platform/message_box.h"

#include "platform/codepage.h"

TModalResult MsgDlgBtnResult(TMsgDlgBtn b) {
  switch (b) {
    case mbYes: return TModalResult::Yes;
    case mbNo: return TModalResult::No;
    case mbOK: return TModalResult::Ok;
    case mbCancel: return TModalResult::Cancel;
    case mbAbort: return TModalResult::Abort;
    case mbRetry: return TModalResult::Retry;
    case mbIgnore: return TModalResult::Ignore;
    case mbAll: return TModalResult::All;
    case mbNoToAll: return TModalResult::NoToAll;
    case mbYesToAll: return TModalResult::YesToAll;
    case mbHelp: break;
  }
  return TModalResult::None;
}

TMsgDlgType MsgDlgTypeOf(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::Error: return TMsgDlgType::Error;
    case TMsgKind::Warning: return TMsgDlgType::Warning;
    case TMsgKind::Confirmation: return TMsgDlgType::Confirmation;
    case TMsgKind::Information: break;
  }
  return TMsgDlgType::Information;
}

TMsgKind MsgKindOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::Warning: return TMsgKind::Warning;
    case TMsgDlgType::Error: return TMsgKind::Error;
    case TMsgDlgType::Confirmation: return TMsgKind::Confirmation;
    case TMsgDlgType::Information:
    case TMsgDlgType::Custom: break;
  }
  return TMsgKind::Information;
}

TMsgDlgButtons MsgDlgButtonsOf(TMsgButtons buttons) {
  switch (buttons) {
    case TMsgButtons::Ok: return MsgBtn(mbOK);
    case TMsgButtons::OkCancel: return MsgBtn(mbOK) | MsgBtn(mbCancel);
    case TMsgButtons::YesNo: return MsgBtn(mbYes) | MsgBtn(mbNo);
    case TMsgButtons::YesNoCancel: return MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel);
    case TMsgButtons::YesCancel: return MsgBtn(mbYes) | MsgBtn(mbCancel);
    case TMsgButtons::RetryCancel: return MsgBtn(mbRetry) | MsgBtn(mbCancel);
    case TMsgButtons::IgnoreCancel: return MsgBtn(mbIgnore) | MsgBtn(mbCancel);
  }
  // Reached only for a value outside the enumeration; a lone OK is the fallback.
  return MsgBtn(mbOK);
}

TMsgAnswer MsgAnswerOf(TModalResult result) {
  switch (result) {
    case TModalResult::Ok: return TMsgAnswer::Ok;
    case TModalResult::Yes: return TMsgAnswer::Yes;
    case TModalResult::No: return TMsgAnswer::No;
    case TModalResult::Retry: return TMsgAnswer::Retry;
    case TModalResult::Ignore: return TMsgAnswer::Ignore;
    case TModalResult::None: return TMsgAnswer::None;
    // So a result of Abort, All, NoToAll or YesToAll reads as Cancel to the caller.
    default: return TMsgAnswer::Cancel;
  }
}

TMsgAnswer ClosedBoxAnswer(TMsgButtons buttons) {
  // YesNo has no Cancel button, so closing that box gives None; YesNoCancel gives Cancel.
  return HasMsgBtn(MsgDlgButtonsOf(buttons), mbCancel) ? TMsgAnswer::Cancel : TMsgAnswer::None;
}

TMsgAnswer IMessageBoxService::ShowUtf8(const std::string& text, TMsgKind kind, TMsgButtons buttons) {
  // The whole text is converted once and then shown like any Windows-1252 message.
  return Show(codepage::FromUtf8(text, codepage::CP_WINDOWS_1252), kind, buttons);
}

std::optional<TModalResult> IMessageBoxService::ShowDialog(const std::string& text, TMsgDlgType type,
                                                           TMsgDlgButtons buttons) {
  const TMsgKind kind = MsgKindOf(type);
  // The button that an answer of OK stands for when the set has no OK of its own.
  auto positive = [&] {
    for (TMsgDlgBtn b : {mbOK, mbRetry, mbYesToAll, mbAll, mbIgnore, mbAbort})
      if (HasMsgBtn(buttons, b)) return MsgDlgBtnResult(b);
    return TModalResult::Ok;
  };
  const bool yes = HasMsgBtn(buttons, mbYes), cancel = HasMsgBtn(buttons, mbCancel);
  // Retry counts only without OK: OK, Retry and Cancel are shown as OkCancel, and an OK answer
  // then gives OK.
  const bool retry = HasMsgBtn(buttons, mbRetry) && !HasMsgBtn(buttons, mbOK);
  // Help is ignored, but any other extra button spoils the match: Ignore, Cancel and Help give
  // IgnoreCancel, while Ignore, Cancel and Abort fall to OkCancel.
  const bool ignore = (buttons & ~MsgBtn(mbHelp)) == (MsgBtn(mbIgnore) | MsgBtn(mbCancel));
  const bool no = HasMsgBtn(buttons, mbNo);
  // Yes decides first: without Cancel the set is YesNo even when No is absent; with Cancel, No
  // chooses YesNoCancel over YesCancel.
  const TMsgButtons set = yes      ? (!cancel ? TMsgButtons::YesNo : no ? TMsgButtons::YesNoCancel : TMsgButtons::YesCancel)
                          : retry  ? TMsgButtons::RetryCancel
                          : ignore ? TMsgButtons::IgnoreCancel
                          : cancel ? TMsgButtons::OkCancel
                                   : TMsgButtons::Ok;
  switch (Show(text, kind, set)) {
    // The shown set may carry OK in place of the set's own positive button, so an OK answer is
    // turned back into that button's result.
    case TMsgAnswer::Ok: return positive();
    case TMsgAnswer::Cancel: return TModalResult::Cancel;
    case TMsgAnswer::Yes: return TModalResult::Yes;
    case TMsgAnswer::No: return TModalResult::No;
    case TMsgAnswer::Retry: return TModalResult::Retry;
    case TMsgAnswer::Ignore: return TModalResult::Ignore;
    // An unanswered box returns the value None rather than nullopt, so the dialog counts as shown
    // and no other way is tried.
    case TMsgAnswer::None: break;
  }
  return TModalResult::None;
}

bool IMessageBoxService::ShowSystemBox(const std::string& text, const std::string& caption, TMsgKind kind) {
  // The answer is dropped: a box with a lone OK offers nothing to choose.
  Show(text, kind, TMsgButtons::Ok);
  return true;
}
