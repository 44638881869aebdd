/*
 * Runs the document part of start-up through the host: it writes the default templates and then,
 * unless printing, offers to restore or delete safe copies and reopens the documents to reload;
 * then it opens the requested files. In print mode the opened files are printed and the program
 * quits; otherwise a blank document is made when none is open and both the host setting and the
 * request allow it.
 */
#include "shell/startup_documents.h"

#include "foundation/dialog_services.h"

void OpenStartupDocuments(IStartupDocumentsHost& host, const TStartupDocumentsRequest& request) {
  host.WriteDefaultTemplates();
  const bool printing = request.Mode == smPrintFiles;

  if (!printing) {
    const std::vector<std::string> copies = host.SafeCopiesFound();
    if (!copies.empty()) {
      host.FireEvent(startup_events::AutoSavedDocsFound);
      const TMsgAnswer answer = ShowMsgBox(640, {int(copies.size())}, TMsgKind::Confirmation, TMsgButtons::YesNo);
      if (answer == TMsgAnswer::Yes) {
        bool restored = false;
        // The host call comes first, so every copy is tried even after one has succeeded.
        for (const std::string& copy : copies) restored = host.RestoreSafeCopy(copy) || restored;
        if (restored) host.FireEvent(startup_events::AutoSavedDocsRestored);
      } else if (answer == TMsgAnswer::No) {
        for (const std::string& copy : copies) host.DeleteSafeCopy(copy);
      }
      // Without an answer the copies stay for the next run.
    }
    for (const std::string& doc : host.DocumentsToReload()) {
      if (host.OpenByName(doc).Status == TOpenByNameStatus::Refused) break;
      host.ActivateReloadTarget();
    }
  }

  std::vector<void*> opened;
  for (const std::string& file : request.Files) {
    const TOpenByNameResult r = host.OpenByName(file);
    if (r.Status == TOpenByNameStatus::Refused) break;
    if (r.Succeeded() && r.Document) opened.push_back(r.Document);
  }

  if (printing) {
    for (void* doc : opened) host.PrintDocument(doc);
    host.Quit();
    return;
  }
  if (host.DocumentCount() == 0 && host.NewDocAtStartUp() && !request.DontCreateNewDoc) host.CreateBlankDocument();
}
