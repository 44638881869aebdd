// The one table from a dialog request to the function that shows the dialog. The list in
// dialog_table.cpp names the entry of every kind of shell/commands/dialog_requests.h; the main window's
// own requests are served from the start, the dialogs from the start-up step that fills the rest
// once the main window and the managers they stand on exist. A kind without an entry (before
// start-up fills the table, or one a test emptied) goes to CommandServices().ExecuteDialog. A
// test scripts one dialog by replacing its entry: TScopedOverride over DialogEntry<dlg::TAbout>().
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/services.h"
#include "shell/commands/command_manager.h"

class TStartupRegistry;

using TDialogEntry = std::function<bool(TDialogRequest&)>;

struct TDialogViews;
class TCommandLine;

// The program's list: one row for each kind, with its entry function, whether it is served before
// start-up fills the table, and the installer of the views the entry shows (its adapter file's,
// which InstallDialogViews() runs; null: it shows none). A row without an entry names what puts
// one into DialogTable() while the program runs (InstalledBy); a request of a kind that has
// neither would be cancelled without anything shown, which the table's tests refuse.
struct TDialogTableRow {
  size_t Kind;  // the kind's index in TDialogKind
  bool (*Entry)(TDialogRequest&);
  bool FromTheStart;
  void (*Views)(TDialogViews&);
  const char* InstalledBy = nullptr;
};
const std::vector<TDialogTableRow>& ProgramDialogList();

// The live table, indexed by the kind's index.
struct TDialogTable {
  std::array<TDialogEntry, std::variant_size_v<TDialogKind>> Entries;
};
TDialogTable& DialogTable();

template <class TKind>
TDialogEntry& DialogEntry() {
  return DialogTable().Entries[TDialogKind(TKind{}).index()];
}

// The table as it is before start-up, and once every entry of the list is in.
TDialogTable InitialDialogTable();
TDialogTable FullDialogTable();

// Runs Request through its entry, or CommandServices().ExecuteDialog without one; true for OK.
bool ExecuteDialogRequest(TDialogRequest& request);

void RegisterDialogTableSteps(TStartupRegistry& registry);

// The dialogs' views: each is a field of its dialog's services record (ParFormatDialogServices().Show
// ...), which the start-up step of the table fills for the run through one group and empties
// again at shut-down; every shell adapter file puts in the views of its own dialogs
// (InstallFormatDialogViews ...). A field already set at start-up holds a test's script, made
// before the program started so that it answers what start-up and shut-down show too: it is
// kept. Once the program runs, a test replaces a field with TScopedOverride.
struct TDialogViews {
  TOverrideGroup Group;  // restores the fields it filled
  int Installed = 0;     // how many fields that is
  // The run's command line, for the views that follow its switches; it outlives the views.
  const TCommandLine* CommandLine = nullptr;
};
template <class TField, class TView>
void InstallDialogView(TDialogViews& views, TField& field, TView&& view) {
  if (field) return;
  views.Group.Add(field, TField(std::forward<TView>(view)));
  ++views.Installed;
}
// The views as the start-up step installs them, and the whole installation.
TDialogViews& InstalledDialogViews();
void InstallDialogViews(const TCommandLine& commandLine);
void RemoveDialogViews();

struct TTemplateFolder;
class TDocDispatcher;
// The dispatcher's templates folder, as the template dialogs use it.
TTemplateFolder ProgramTemplateFolder(TDocDispatcher& dispatcher);
