/*
 * Builds the list from the offer callback, keeps the selection on the format chosen last time when
 * the clipboard still offers it, and returns the choice through ShowPasteSpecialDialog.
 */
#include "dialogs/paste_special.h"

TPasteSpecialModel::TPasteSpecialModel(std::function<TClipboardOffer()> offer, int32_t lastFormat)
    : Offer_(std::move(offer)), Last_(lastFormat) {
  Rebuild();
}

void TPasteSpecialModel::Rebuild() {
  // With no offer callback the list is empty and nothing can be pasted.
  const TClipboardOffer offer = Offer_ ? Offer_() : TClipboardOffer{};
  Items_ = offer.Formats;
  CanPaste_ = offer.CanPaste;
  Selected_ = Items_.empty() ? -1 : 0;
  for (size_t i = 0; i < Items_.size(); ++i)
    if (Items_[i].Format == Last_) Selected_ = int(i);
}

void TPasteSpecialModel::Select(int index) {
  if (index >= 0 && index < int(Items_.size())) Selected_ = index;
}

TPasteSpecialDialogServices& PasteSpecialDialogServices() {
  static TPasteSpecialDialogServices services;
  return services;
}

bool ShowPasteSpecialDialog(std::function<TClipboardOffer()> offer, int32_t& format) {
  const auto& show = PasteSpecialDialogServices().Show;
  if (!show) return false;
  TPasteSpecialModel model(std::move(offer), format);
  // OK while nothing can be pasted counts as cancel and leaves Format as it was.
  if (!show(model) || !model.OkEnabled()) return false;
  format = model.Format();
  return true;
}
