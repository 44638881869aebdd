/*
 * Runs a run's start-up document handling entirely through IStartupDocumentsHost and ShowMsgBox.
 * OpenStartupDocuments writes the default templates, offers the safe copies, and outside a print
 * run offers the damaged saves and reopens the documents to reload. It then opens the command-line
 * files, offers to repair a broken association, and finally either prints and quits or creates a
 * blank document. The order of the calls is the order in which the user sees the questions.
 */
#include "shell/documents/startup_documents.h"

#include <sys/stat.h>

#include "foundation/dialog_services.h"
#include "foundation/message_numbers.h"

// Only a regular file counts: a directory, or a name that stat fails on, gives false.
bool IStartupDocumentsHost::FileExists(const std::string& fileName) {
  struct stat st {};
  return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// "Saving "%s" was interrupted ... Restore its contents from before that save?"
constexpr int32_t MsgRestoreDamagedSave = msgSavingFileWasInterrupted;

// The extension of a file name without its dot; empty when its last part has none.
std::string ExtensionOf(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  const size_t dot = fileName.rfind('.');
  // A dot before the last slash belongs to a folder: "/a.b/file" gives "", "Letter.rtf" gives
  // "rtf", and "name." gives "" because the substring starts at the end.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return fileName.substr(dot + 1);
}

void RepairAssociation(IStartupDocumentsHost& host, const std::vector<std::string>& files) {
  // Needs exactly two names, neither of which exists on disk; any other file list is left alone.
  if (files.size() != 2 || host.FileExists(files[0]) || host.FileExists(files[1])) return;
  const std::string ext = ExtensionOf(files[1]);
  if (!ExtensionOf(files[0]).empty() || ext.empty() || !host.IsFormatExtension(ext)) return;
  // The extension fills both slots of the message; only Yes reassociates, and No or no answer
  // changes nothing.
  if (ShowMsgBox(msgFilesWithExtensionAre, {ext, ext}, TMsgKind::Confirmation, TMsgButtons::YesNo) == TMsgAnswer::Yes)
    host.ReassociateExtension(ext);
}

}  // namespace

void OpenStartupDocuments(IStartupDocumentsHost& host, const TStartupDocumentsRequest& request) {
  host.WriteDefaultTemplates();
  const bool printing = request.Mode == smPrintFiles;
  // Documents opened by the reload, passed to OpenCommandLineFile so that a command-line file
  // among them is only activated.
  std::vector<TDocument*> reopened;

  // Every start offers the safe copies, a print run too: what it restores stays open, unprinted,
  // and the run's end asks about it.
  const std::vector<std::string> copies = host.SafeCopiesFound();
  if (!copies.empty()) {
    host.FireEvent(startup_events::AutoSavedDocsFound);
    const TMsgAnswer answer = ShowMsgBox(msgQuillmarHasFoundSafe, {int(copies.size())}, TMsgKind::Confirmation, TMsgButtons::YesNo);
    if (answer == TMsgAnswer::Yes) {
      bool restored = false;
      // The call comes before "||" so that every copy is tried even after an earlier one was
      // restored.
      for (const std::string& copy : copies) restored = host.RestoreSafeCopy(copy) || restored;
      if (restored) host.FireEvent(startup_events::AutoSavedDocsRestored);
    } else if (answer == TMsgAnswer::No) {
      for (const std::string& copy : copies) host.DeleteSafeCopy(copy);
    }
    // Without an answer the copies stay for the next run.
  }
  // A print run neither restores damaged saves nor reloads documents; these wait for a normal run.
  if (!printing) {
    for (const std::string& file : host.DamagedSavesFound()) {
      const TMsgAnswer answer = ShowMsgBox(MsgRestoreDamagedSave, {file}, TMsgKind::Confirmation, TMsgButtons::YesNo);
      if (answer == TMsgAnswer::Yes)
        host.RestoreDamagedSave(file);
      else if (answer == TMsgAnswer::No)
        host.DiscardDamagedSave(file);
    }
    for (const std::string& doc : host.DocumentsToReload()) {
      const TOpenByNameResult r = host.OpenByName(doc);
      // Refused ends the whole reload; a failed open does not, and ActivateReloadTarget still runs
      // after it.
      if (r.Status == TOpenByNameStatus::Refused) break;
      if (r.Status == TOpenByNameStatus::Opened && r.Document) reopened.push_back(r.Document);
      host.ActivateReloadTarget();
    }
  }

  std::vector<TDocument*> opened;
  for (const std::string& file : request.Files) {
    const TOpenByNameResult r = host.OpenCommandLineFile(file, reopened);
    if (r.Status == TOpenByNameStatus::Refused) break;
    // Any status that Succeeded accepts, not only Opened, adds the document to the list to print.
    if (r.Succeeded() && r.Document) opened.push_back(r.Document);
  }

  // Runs in print runs too, after all the opening attempts.
  RepairAssociation(host, request.Files);

  if (printing) {
    for (TDocument* doc : opened) host.PrintDocument(doc);
    host.Quit();
    return;
  }
  // A blank document only when nothing is open, the host's option asks for one and the command
  // line did not forbid it.
  if (host.DocumentCount() == 0 && host.NewDocAtStartUp() && !request.DontCreateNewDoc) host.CreateBlankDocument();
}
