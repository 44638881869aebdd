// The paste-special dialog: the formats the clipboard offers now, one of which is pasted. The
// list is built anew whenever the clipboard changes while the dialog is open.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/dialog_controls.h"

struct TPasteFormatItem {
  int32_t Format = 0;
  std::string Caption;
  bool operator==(const TPasteFormatItem&) const = default;
};

// What the clipboard holds: the pastable formats present, and whether anything can be pasted.
struct TClipboardOffer {
  std::vector<TPasteFormatItem> Formats;
  bool CanPaste = false;
};

class TPasteSpecialModel {
 public:
  // Offer reads the clipboard now; LastFormat is the format chosen last time.
  TPasteSpecialModel(std::function<TClipboardOffer()> offer, int32_t lastFormat);
  // The clipboard changed: the list again, the last format selected when present, else the first.
  void Rebuild();
  const std::vector<TPasteFormatItem>& Items() const { return Items_; }
  int Selected() const { return Selected_; }
  void Select(int index);
  bool OkEnabled() const { return CanPaste_ && Selected_ >= 0; }
  // OK is refused, without a box, while there is nothing to paste.
  TDlgError Validate() const { return OkEnabled() ? TDlgError{} : TDlgError::Refused(); }
  // The selected format; 0 with none.
  int32_t Format() const { return Selected_ >= 0 ? Items_[size_t(Selected_)].Format : 0; }

 private:
  std::function<TClipboardOffer()> Offer_;
  int32_t Last_;
  std::vector<TPasteFormatItem> Items_;
  int Selected_ = -1;
  bool CanPaste_ = false;
};

struct TPasteSpecialDialogServices {
  std::function<bool(TPasteSpecialModel&)> Show;
};
TPasteSpecialDialogServices& PasteSpecialDialogServices();

// True after OK with Format the chosen clipboard format (Format starts as the last one chosen).
bool ShowPasteSpecialDialog(std::function<TClipboardOffer()> offer, int32_t& format);
