// The print dialog: its model (the printer and its properties, print to file, range, copies,
// collation, odd or even pages and reverse order), and the print command that asks it. Its Qt form
// is dialogs/qt/print_dialog_form.h.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/printers.h"
#include "foundation/dialog_controls.h"
#include "foundation/options.h"
#include "editor/printing.h"

// The dialog's controls that a check on OK names.
enum TPrintDialogControl : uint8_t { pdcOutputFile = 1 };

struct TPrintDialogModel {
  std::vector<std::string> Printers;  // UTF-8 names as the system lists them
  int32_t PageCount = 1;
  bool HasSelection = false;  // without one the "Selection" range cannot be chosen
  TPrintChoices Choices;
  // The printers' own settings chosen under Properties, by printer, as the run keeps them (the
  // choice of every setting not listed: the document's paper, the queue's default).
  TPrinterSettingsKept ChosenSettings;
  // Asks the print system for a printer's settings; none: no printer has any.
  std::function<std::vector<TPrinterSetting>(const std::string&)> QuerySettings;
  // Asks the print system for a printer's state and what its queue says of itself; none: nothing
  // is known of any printer.
  std::function<TPrinterStatus(const std::string&)> QueryStatus;
  // The document's paper in twips, as its page settings give it.
  int32_t DocumentPaperWidth = 12240, DocumentPaperHeight = 15840;

  // The dialog as it opens: the remembered copies, collation, odd or even and reverse choices; the
  // default printer; "Selection" chosen when there is one, "Pages" over every page when not.
  void Load(const TPrintOptions& remembered, int32_t pageCount, bool hasSelection, std::vector<std::string> printers,
            const std::string& defaultPrinter);
  // The copies edit's text: a number from 1 to MaxPrintCopies (a larger one is cut to that), or 1
  // when it holds none.
  static int32_t ParseCopies(const std::string& text);
  // Keeps the choices within what a run can print: a page range inside 1..PageCount in order,
  // 1 to MaxPrintCopies copies, no "Selection" without a selection; the chosen printer's settings
  // go with the job. False when printing to a file without a file name.
  bool Normalize();
  // What OK finds wrong: Normalize, and printing to a file without a file name refused without a
  // box, the focus on the file name.
  TDlgError Validate();
  // Properties: what Printer offers of paper size, two-sided printing, quality and colour (asked
  // of the print system once for each printer while the dialog is open).
  std::vector<TPrinterSetting> PrinterProperties(const std::string& printer) const;
  // The printer group's texts for Printer: its state in words, its type (make and model), where it
  // stands and its comment, as its queue gives them (asked once for each printer while the dialog
  // is open); all empty for no printer.
  struct TPrinterTexts {
    std::string Status, Type, Where, Comment;
  };
  TPrinterTexts PrinterTexts(const std::string& printer) const;
  // The value chosen before for a setting of Printer, "" for none.
  std::string ChosenSetting(const std::string& printer, const std::string& name) const;
  // The value a setting's list shows: the one chosen before; for the paper, else the printer's
  // paper of the document's size, as the job would go out; "" for the printer's default.
  std::string ShownSetting(const std::string& printer, const TPrinterSetting& setting) const;
  // OK on Properties: each setting's value ("" the default) is kept for Printer. A paper of the
  // document's size is not kept: the document's paper goes out anyway, and a later document
  // keeps its own.
  void ChooseSettings(const std::string& printer, const std::vector<std::pair<std::string, std::string>>& values);
  // The paper chosen under Properties that is in force for Printer: its choice, none (an empty
  // value) when the document's paper goes out.
  TPrinterSetting::TChoice ChosenPaper(const std::string& printer) const;
  // "..." beside the file name: the save chooser of the dialog services, starting at Current (a
  // file name as typed, UTF-8). A chosen file becomes the output file and printing goes to it;
  // false when the chooser was cancelled.
  bool ChooseOutputFile(const std::string& current);
  // The choices that are remembered, into the options (after OK only).
  void Store(TPrintOptions& options) const;

 private:
  bool IsDocumentPaper(const TPrinterSetting::TChoice& paper) const;
  mutable std::map<std::string, std::vector<TPrinterSetting>> Queried_;
  mutable std::map<std::string, TPrinterStatus> QueriedStatus_;
};

// The print command: lays the document out, asks the print dialog (PrintServices().ShowDialog),
// opened with the Remembered copies, collation, odd or even and reverse choices, and prints what it
// chose (PrintChosen). OK puts the dialog's choices into Remembered, which the caller keeps for
// the next time, and the printers' settings chosen under Properties into KeptPrinterSettings()
// for the run; Cancel changes nothing and prints nothing. True for OK.
bool PrintDocument(TDocument& doc, TPrintOptions& remembered);
