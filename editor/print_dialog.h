// The print dialog: its model (the printer, print to file, range, copies, collation, odd or even
// pages and reverse order) and the Qt form that shows it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/options.h"
#include "editor/printing.h"

struct TPrintDialogModel {
  std::vector<std::string> Printers;  // UTF-8 names as the system lists them
  int32_t PageCount = 1;
  bool HasSelection = false;  // without one the "Selection" range cannot be chosen
  TPrintChoices Choices;

  // The dialog as it opens: the remembered copies, collation, odd or even and reverse choices; the
  // default printer; "Selection" chosen when there is one, "Pages" over every page when not.
  void Load(const TPrintOptions& remembered, int32_t pageCount, bool hasSelection, std::vector<std::string> printers,
            const std::string& defaultPrinter);
  // The copies edit's text: a number from 1 to MaxPrintCopies (a larger one is cut to that), or 1
  // when it holds none.
  static int32_t ParseCopies(const std::string& text);
  // Keeps the choices within what a run can print: a page range inside 1..PageCount in order,
  // 1 to MaxPrintCopies copies, no "Selection" without a selection. False when printing to a
  // file without a file name.
  bool Normalize();
  // The choices that are remembered, into the options (after OK only).
  void Store(TPrintOptions& options) const;
};

// Shows the dialog modally over the active window; on OK the model holds the normalized choices.
bool ShowPrintDialog(TPrintDialogModel& model);
