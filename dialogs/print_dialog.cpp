/*
 * Runs the print dialog's model. Load fills the choices from the remembered options and the
 * printer list, and Normalize brings them into range before OK. The printer settings the user
 * picks are kept per printer in ChosenSettings, while each printer's settings and status are
 * queried once and cached. PrintDocument lays the document out and shows the dialog through the
 * print services. After OK it stores the remembered options and kept settings, then prints.
 */
#include "dialogs/print_dialog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "foundation/dialog_services.h"
#include "document/document.h"

void TPrintDialogModel::Load(const TPrintOptions& remembered, int32_t pageCount, bool hasSelection,
                             std::vector<std::string> printers, const std::string& defaultPrinter) {
  Printers = std::move(printers);
  PageCount = std::max(1, pageCount);
  HasSelection = hasSelection;
  Choices = {};
  Choices.PrinterName = defaultPrinter;
  // The system's default printer is used, else the first listed one.
  if (Choices.PrinterName.empty() && !Printers.empty()) Choices.PrinterName = Printers.front();
  // Without a printer only a file can be printed to.
  Choices.PrintToFile = Printers.empty();
  Choices.Range = hasSelection ? prSelection : prPages;
  Choices.FromPage = 1;
  Choices.ToPage = PageCount;
  // Only copies, collate, odd/even and reverse order come from the remembered options; the pages
  // always start as 1 to the page count.
  Choices.Copies = std::clamp(remembered.Copies, 1, MaxPrintCopies);
  Choices.Collate = remembered.Collate;
  Choices.OddEven = remembered.OddEven <= 2 ? remembered.OddEven : 0;
  Choices.RevOrder = remembered.RevOrder;
}

int32_t TPrintDialogModel::ParseCopies(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(uint8_t(text[i]))) ++i;
  int64_t n = 0;
  bool digits = false;
  for (; i < text.size() && std::isdigit(uint8_t(text[i])); ++i) {
    digits = true;
    // The count saturates at MaxPrintCopies, so a long run of digits cannot overflow.
    n = std::min<int64_t>(n * 10 + (text[i] - '0'), MaxPrintCopies);
  }
  while (i < text.size() && std::isspace(uint8_t(text[i]))) ++i;
  // Only digits with surrounding blanks pass: " 12 " gives 12, while "0", "+3" and "3x" give 1.
  if (!digits || i != text.size() || n < 1) return 1;
  return int32_t(n);
}

bool TPrintDialogModel::Normalize() {
  TPrintChoices& c = Choices;
  if (c.Range == prSelection && !HasSelection) c.Range = prAll;
  c.FromPage = std::clamp(c.FromPage, 1, PageCount);
  c.ToPage = std::clamp(c.ToPage, 1, PageCount);
  // With 5 pages, From 9 and To 3 become 5 and 3, then are swapped to 3 and 5.
  if (c.FromPage > c.ToPage) std::swap(c.FromPage, c.ToPage);
  c.Copies = std::clamp(c.Copies, 1, MaxPrintCopies);
  if (c.OddEven > 2) c.OddEven = 0;
  const auto kept = ChosenSettings.find(c.PrinterName);
  // Printing to a file sends no printer settings and no paper size.
  c.PrinterSettings = c.PrintToFile || kept == ChosenSettings.end() ? TPrinterSettingValues{} : kept->second;
  const TPrinterSetting::TChoice paper = c.PrintToFile ? TPrinterSetting::TChoice{} : ChosenPaper(c.PrinterName);
  c.PaperWidth = paper.Width;
  c.PaperLength = paper.Length;
  // The only refusal is printing to a file with no file named.
  return !c.PrintToFile || !c.OutputFile.empty();
}

TDlgError TPrintDialogModel::Validate() {
  if (Normalize()) return {};
  return TDlgError::Refused().At(pdcOutputFile);
}

// The range, pages, printer and output file are not remembered.
void TPrintDialogModel::Store(TPrintOptions& options) const {
  options.Copies = Choices.Copies;
  options.Collate = Choices.Collate;
  options.OddEven = Choices.OddEven;
  options.RevOrder = Choices.RevOrder;
}

std::vector<TPrinterSetting> TPrintDialogModel::PrinterProperties(const std::string& printer) const {
  if (printer.empty() || !QuerySettings) return {};
  const auto queried = Queried_.find(printer);
  if (queried != Queried_.end()) return queried->second;
  // An empty answer is cached as well; an empty name or no query function gives an empty list
  // without caching.
  return Queried_[printer] = QuerySettings(printer);
}

TPrintDialogModel::TPrinterTexts TPrintDialogModel::PrinterTexts(const std::string& printer) const {
  TPrinterTexts texts;
  if (printer.empty() || !QueryStatus) return texts;
  auto queried = QueriedStatus_.find(printer);
  if (queried == QueriedStatus_.end()) queried = QueriedStatus_.emplace(printer, QueryStatus(printer)).first;
  const TPrinterStatus& s = queried->second;
  switch (s.State) {
    case TPrinterState::Ready: texts.Status = "Ready"; break;
    case TPrinterState::Busy: texts.Status = "Printing"; break;
    case TPrinterState::Paused: texts.Status = "Paused"; break;
    // The system's words for a queue it cannot find or reach tell the user nothing more.
    case TPrinterState::Missing: texts.Status = "Not available"; return texts;
    case TPrinterState::Unreachable: texts.Status = "The print service does not answer"; return texts;
  }
  if (!s.Message.empty()) texts.Status += " (" + s.Message + ")";
  if (!s.Accepting) texts.Status += ", not taking jobs";
  texts.Type = s.Model;
  texts.Where = s.Location;
  texts.Comment = s.Comment;
  return texts;
}

bool TPrintDialogModel::IsDocumentPaper(const TPrinterSetting::TChoice& paper) const {
  // Within half a millimetre, the page settings' values being whole twips.
  auto hundredthsMm = [](int32_t twips) { return int32_t(std::lround(twips * 2540.0 / 1440.0)); };
  const int32_t w = hundredthsMm(std::min(DocumentPaperWidth, DocumentPaperHeight));
  const int32_t l = hundredthsMm(std::max(DocumentPaperWidth, DocumentPaperHeight));
  return paper.Width > 0 && std::abs(paper.Width - w) <= 50 && std::abs(paper.Length - l) <= 50;
}

std::string TPrintDialogModel::ShownSetting(const std::string& printer, const TPrinterSetting& setting) const {
  std::string value = ChosenSetting(printer, setting.Name);
  // Only the paper falls back to a default: with none chosen, the first listed choice matching the
  // document's paper is shown.
  if (!value.empty() || setting.Name != "media") return value;
  for (const TPrinterSetting::TChoice& c : setting.Choices)
    if (IsDocumentPaper(c)) return c.Value;
  return {};
}

TPrinterSetting::TChoice TPrintDialogModel::ChosenPaper(const std::string& printer) const {
  const std::string value = ChosenSetting(printer, "media");
  if (value.empty()) return {};
  for (const TPrinterSetting& setting : PrinterProperties(printer))
    if (setting.Name == "media")
      for (const TPrinterSetting::TChoice& c : setting.Choices)
        if (c.Value == value) return c;
  // A paper the printer no longer lists is still named in the job.
  return {value, value};
}

std::string TPrintDialogModel::ChosenSetting(const std::string& printer, const std::string& name) const {
  const auto kept = ChosenSettings.find(printer);
  if (kept == ChosenSettings.end()) return {};
  for (const auto& [setting, value] : kept->second)
    if (setting == name) return value;
  return {};
}

void TPrintDialogModel::ChooseSettings(const std::string& printer,
                                       const std::vector<std::pair<std::string, std::string>>& values) {
  TPrinterSettingValues& kept = ChosenSettings[printer];
  for (const auto& [name, value] : values) {
    // Captured by its own name: clang before 16 cannot capture a structured binding.
    std::erase_if(kept, [&settingName = name](const auto& v) { return v.first == settingName; });
    // An empty value only removes the setting.
    if (value.empty()) continue;
    if (name == "media") {
      // The value is added first because ChosenPaper reads it back from ChosenSettings. A paper
      // matching the document's is then removed again, since ShownSetting already shows it when
      // none is chosen.
      kept.emplace_back(name, value);
      if (IsDocumentPaper(ChosenPaper(printer))) kept.pop_back();
      continue;
    }
    kept.emplace_back(name, value);
  }
  // A printer left with no settings loses its entry.
  if (kept.empty()) ChosenSettings.erase(printer);
}

bool TPrintDialogModel::ChooseOutputFile(const std::string& current) {
  const auto& save = DialogServices().SaveFile;
  if (!save) return false;
  TFileChoice choice;
  choice.Title = "Print to File";
  choice.Filter = "PDF (*.pdf)|*.pdf";
  choice.FileName = current;
  const std::optional<std::string> chosen = save(choice);
  // Cancelling or an empty name leaves the choices as they were.
  if (!chosen || chosen->empty()) return false;
  Choices.OutputFile = *chosen;
  Choices.PrintToFile = true;
  return true;
}

bool PrintDocument(TDocument& doc, TPrintOptions& remembered) {
  const TPrintServices& s = PrintServices();
  // The whole document is laid out first so the page count given to Load is complete.
  LayOutWhole(doc);

  TPrintDialogModel model;
  IPrinters& printers = PrintSystem();
  // The print services' printer list and default, when set, take the place of the print system's.
  model.Load(remembered, doc.GetPageCount(), doc.HasSelection(), s.PrinterNames ? s.PrinterNames() : printers.Names(),
             s.DefaultPrinter ? s.DefaultPrinter() : printers.DefaultName());
  model.ChosenSettings = KeptPrinterSettings();
  model.DocumentPaperWidth = doc.GetPageParams().PaperWidth;
  model.DocumentPaperHeight = doc.GetPageParams().PaperHeight;
  model.QuerySettings = [&printers](const std::string& printer) { return printers.Settings(printer); };
  model.QueryStatus = [&printers](const std::string& printer) { return printers.Status(printer); };
  // Without a dialog service, or on cancel, nothing is printed and the remembered options stay as
  // they were.
  if (!s.ShowDialog || !s.ShowDialog(model)) return false;
  model.Store(remembered);
  KeptPrinterSettings() = model.ChosenSettings;
  PrintChosen(doc, model.Choices, printers);
  return true;
}
