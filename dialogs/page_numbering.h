// The page-numbering dialog over the program-wide numbering settings: whether pages carry a
// number, where, in which form, the first number and how many first pages go without one.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/dialog_controls.h"
#include "foundation/options.h"

inline constexpr int32_t HelpPageNumbering = 21000;

class TPageNumberingModel {
 public:
  enum TEdit { eStartFrom, eHideNums, EditCount };

  explicit TPageNumberingModel(const TPageNumDefaults& settings);
  TPageNumberingModel(const TPageNumberingModel&) = delete;
  TPageNumberingModel& operator=(const TPageNumberingModel&) = delete;

  static std::vector<std::string> PositionItems();
  static std::vector<std::string> AlignmentItems();
  // One item per number form: 1 to 7 in that form, each followed by ", ", then an ellipsis.
  static std::vector<std::string> FormatItems();

  TUpDownValue& Edit(int edit) { return Edits_[size_t(edit)]; }
  const TPageNumDefaults& Settings() const { return Settings_; }
  // The lists and edits are usable only while pages are numbered; they keep their values.
  bool DetailsEnabled() const { return Settings_.ProvideNum; }

  void SetProvideNum(bool on) { Settings_.ProvideNum = on; }
  void ChoosePosition(int index);
  void ChooseAlignment(int index);
  void ChooseFormat(int index);
  void Type(int edit, const std::string& text);

  // OK: the error of the first edit whose text is not valid, on that edit.
  TDlgError Validate() const;

 private:
  int32_t& Field(int edit) { return edit == eStartFrom ? Settings_.StartFrom : Settings_.HideNums; }
  void ReadEdit(int edit);
  void ShowValues();
  TPageNumDefaults Settings_;
  std::vector<TUpDownValue> Edits_;
  TDlgFormManager Manager_;
  int Changed_ = -1;
};

struct TPageNumberingDialogServices {
  std::function<bool(TPageNumberingModel&)> Show;
  // Every document window shows the new numbers.
  std::function<void()> RefreshAllDocuments;
};
TPageNumberingDialogServices& PageNumberingDialogServices();

// Runs on the options directly: OK copies the six values in and marks them changed.
bool EditPageNumbering(TOptions& options);
