/*
 * Connects the coding dialogs to the dialog-request table. The two Show functions unpack a
 * TDialogRequest, run their dialog against the global CodingManager and report whether it
 * succeeded. ConfirmDetectedFormat wraps a format confirmation in a request and returns the chosen
 * format, or -1. InstallCodingDialogViews registers the Qt forms for both services.
 */
#include "shell/dialog_adapters/convert_coding_open_as_dialogs.h"

#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/encryption.h"
#include "dialogs/convert_coding.h"
#include "dialogs/open_as.h"
#include "dialogs/qt/convert_coding_form.h"
#include "dialogs/qt/open_as_form.h"
#include "shell/commands/command_manager.h"
#include "shell/dialog_adapters/dialog_table.h"

bool ShowConvertCodingDialog(TDialogRequest& request) {
  if (!request.Document || !CodingManager) return false;
  return ExecuteConvertCoding(*request.Document, *CodingManager);
}

bool ShowOpenDocumentAsDialog(TDialogRequest& request) {
  auto* kind = request.If<dlg::TConfirmAutodetecting>();
  // Without the confirmation info or a coding manager, the dialog counts as cancelled.
  if (!kind || !kind->Info || !CodingManager) return false;
  const TFormatConfirmation& c = *kind->Info;
  TConfirmAutodetectingInfo info{c.FileName, c.DetectedFormat, c.Head, c.HeadCount, {}};
  info.WholeFile = c.WholeFile;
  const bool ok = ConfirmFormat(info, *CodingManager);
  // The password the preview read an encrypted file with serves the load that follows.
  if (ok && c.Password) *c.Password = info.Password;
  // The local copy of the password is wiped whether or not the user confirmed.
  WipeString(info.Password);
  if (!ok) return false;
  // The chosen format goes back into the request, where ConfirmDetectedFormat reads it.
  kind->Format = info.Format;
  return true;
}

int ConfirmDetectedFormat(const TFormatConfirmation& confirmation) {
  TDialogRequest request{0, dlg::TConfirmAutodetecting{&confirmation, confirmation.DetectedFormat}};
  // -1 means cancelled; the request starts with the detected format as its preset.
  return ExecuteDialogRequest(request) ? request.As<dlg::TConfirmAutodetecting>().Format : -1;
}

void InstallCodingDialogViews(TDialogViews& views) {
  InstallDialogView(views, ConvertCodingServices().Show, ShowConvertCodingForm);
  InstallDialogView(views, OpenAsServices().Show, ShowOpenAsForm);
}
