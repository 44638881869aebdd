// The documents a run starts with: safe copies of an earlier run, documents to reload, the files
// of the command line (or printing them), and the first new document.
#pragma once
#include <string>
#include <vector>

#include "shell/startup/command_line.h"
#include "shell/startup/message_box.h"
#include "shell/startup/single_instance.h"

class IStartupDocumentsHost {
 public:
  virtual ~IStartupDocumentsHost() = default;
  virtual void WriteDefaultTemplates() = 0;
  virtual std::vector<std::string> SafeCopiesFound() = 0;
  virtual void FireEvent(int event) = 0;
  virtual bool RestoreSafeCopy(const std::string& fileName) = 0;  // true when restored
  virtual void DeleteSafeCopy(const std::string& fileName) = 0;
  // Files a save of an earlier run left damaged when it was killed while rewriting them in place;
  // each has the backup of its contents from before that save. By default there are none.
  virtual std::vector<std::string> DamagedSavesFound() { return {}; }
  virtual bool RestoreDamagedSave(const std::string& fileName) { return false; }  // true when restored
  virtual void DiscardDamagedSave(const std::string& fileName) {}
  virtual std::vector<std::string> DocumentsToReload() = 0;
  virtual void ActivateReloadTarget() = 0;
  virtual TOpenByNameResult OpenByName(const std::string& fileName) = 0;
  // A file of the command line: one of the documents the start has just reopened (Reopened) is
  // only activated, without telling the user it is open already. By default: OpenByName.
  virtual TOpenByNameResult OpenCommandLineFile(const std::string& fileName, const std::vector<TDocument*>& reopened) {
    return OpenByName(fileName);
  }
  virtual void PrintDocument(TDocument* document) = 0;
  virtual void Quit() = 0;
  virtual int DocumentCount() = 0;
  virtual bool NewDocAtStartUp() = 0;
  virtual void CreateBlankDocument() = 0;
  // The repair of a broken file association; by default nothing is a document format.
  virtual bool FileExists(const std::string& fileName);
  virtual bool IsFormatExtension(const std::string& extension) { return false; }
  virtual void ReassociateExtension(const std::string& extension) {}
};

namespace startup_events {
constexpr int AutoSavedDocsFound = 2070;     // "Safeguarded Documents Found"
constexpr int AutoSavedDocsRestored = 2075;  // "Safeguarded Documents Restored"
}  // namespace startup_events

struct TStartupDocumentsRequest {
  TStartMode Mode = smNoFiles;
  std::vector<std::string> Files;  // absolute names
  bool DontCreateNewDoc = false;
};

// A print run prints only the files it was given and leaves the documents to reload for the next
// normal run; it offers the safe copies as any start does, and what it restores stays open,
// unprinted, for the end of the run to ask about (TMainForm::Quit).
// Files that fail to load are skipped; opening stops only when no more documents can be opened.
// The safe-copies question is message 640 through the dialog services; then each file a killed save
// left damaged is offered its backup (message 645): Yes puts it back, No removes it, no answer
// keeps it for the next run. Two file names of which
// neither exists, the first without an extension and the second ending in a document format's
// extension, are what a broken association hands over ("C:\\My" and "Letter.rtf" of one name
// with a blank): message 215 offers to associate that extension again.
void OpenStartupDocuments(IStartupDocumentsHost& host, const TStartupDocumentsRequest& request);
