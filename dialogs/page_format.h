// The page-settings dialog: paper size by name or by width and height, orientation and the four
// margins, each edit in hundredths of the user's unit. The model holds the rules; the view is in
// dialogs/qt/page_format_form.cpp.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/dialog_controls.h"
#include "document/page_params.h"

class TMeasurementsManager;
class TPredefinedPageInfos;

inline constexpr int32_t HelpPageSettings = 4000;
inline constexpr int32_t MinPaperTwips = 1440;    // 1 inch
inline constexpr int32_t MaxPaperTwips = 31680;   // 22 inches
inline constexpr int32_t MaxMarginPercent = 40;   // of the paper's height or width

class TPageFormatModel {
 public:
  enum TEdit { eTop, eBottom, eLeft, eRight, eWidth, eHeight, EditCount };
  enum TPage { pgMargins = 0, pgPageSize = 1 };

  TPageFormatModel(const TPageParams& params, const TMeasurementsManager& units, const TPredefinedPageInfos& sizes);
  TPageFormatModel(const TPageFormatModel&) = delete;
  TPageFormatModel& operator=(const TPageFormatModel&) = delete;

  TUpDownValue& Edit(int edit) { return Edits_[size_t(edit)]; }
  const TUpDownValue& Edit(int edit) const { return Edits_[size_t(edit)]; }
  // The names of the list, the last being "custom", and the one shown.
  const std::vector<std::string>& SizeNames() const { return SizeNames_; }
  int SizeIndex() const { return SizeIndex_; }
  bool Landscape() const { return Params_.Orientation == 1; }

  // The user: a text typed into an edit, a size chosen from the list, an orientation.
  void Type(int edit, const std::string& text);
  void ChooseSize(int index);
  void ChooseOrientation(bool landscape);

  // OK: the first invalid edit (margins before sizes), or nothing.
  TDlgError Validate() const;
  const TPageParams& Result() const { return Params_; }

 private:
  void ReadEdit(int edit);
  void UpdateRanges();
  void ShowValues();
  // Every control shows the parameters again, but for an edit holding a text not yet valid.
  void Refresh();
  int32_t& Field(int edit);
  TDlgFormManager Manager_;
  int Changed_ = -1;
  TPageParams Params_;
  const TMeasurementsManager& Units_;
  const TPredefinedPageInfos& Sizes_;
  std::vector<TUpDownValue> Edits_;
  std::vector<std::string> SizeNames_;
  int SizeIndex_ = -1;
};

// The dialog as the program shows it; an empty hook: the dialog cannot be shown (false).
struct TPageFormatDialogServices {
  std::function<bool(TPageFormatModel&, int& activePage)> Show;
};
TPageFormatDialogServices& PageFormatDialogServices();

// On OK true with Params holding the edited size, orientation and margins. ActivePage is the
// page opened first and, after the dialog, the page it closed on.
bool EditPageSettings(TPageParams& params, int& activePage);
