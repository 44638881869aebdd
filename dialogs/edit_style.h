// The Edit Style dialog: one style of a style list being edited, worked on as a copy whose owner
// is that list. The caller copies the result back on OK.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/dialog_controls.h"
#include "foundation/enum_flags.h"
#include "document/page_params.h"
#include "document/styles.h"

enum class TEditStyleFlags : uint8_t { None = 0, RenameStandard = 1 };
template <>
inline constexpr bool IsFlagEnum<TEditStyleFlags> = true;

// The format dialogs the Font, Paragraph and Tabs buttons open, each true for OK. Tabs takes and
// gives the style's table index, -1 for none.
struct TStyleFormatDialogs {
  std::function<bool(TCharFormatAttrs&)> EditFont;
  std::function<bool(TParFormatAttrs&, const TPageParams&)> EditParagraph;
  std::function<bool(int32_t& tabTable, TTabManager*)> EditTabs;
};
TStyleFormatDialogs& StyleFormatDialogs();

// The controls OK's errors name.
enum class TEditStyleControl { None, Name, HotKey };

class TEditStyleModel {
 public:
  // Style: the copy being edited (its Owner the edited list); StyleIndex: its place in that list.
  TEditStyleModel(TStyle& style, int32_t styleIndex, TEditStyleFlags flags);

  struct TChoice {
    std::string Text;
    int32_t Style = -1;
    bool operator==(const TChoice&) const = default;
  };

  TStyle& Style() { return Style_; }
  const TStyle& Style() const { return Style_; }
  int32_t StyleIndex() const { return Index_; }
  bool NameEnabled() const { return !Style_.Standard || HasFlag(Flags_, TEditStyleFlags::RenameStandard); }
  bool BaseEnabled() const { return Index_ != 0; }
  // "(None)" (-1) and every other style, sorted by text after it.
  std::vector<TChoice> BaseChoices() const;
  // Every style of the list, the edited one under its edited name, sorted.
  std::vector<TChoice> NextChoices() const;
  std::string Description() const { return Style_.GetDescription(true); }

  void SetName(const std::string& name);
  // A descendant is refused with message 2280 and the base stays; true when taken.
  bool ChooseBase(int32_t index);
  void ChooseNext(int32_t index) { Style_.NextStyle = index; }
  // The key the hot-key control holds, kept until OK takes it.
  uint16_t HotKey() const { return HotKey_; }
  void SetHotKey(uint16_t key) { HotKey_ = key; }
  // The keyboard layout changed: a key typed in the old one no longer means the same.
  void KeyboardLayoutChanged() { HotKey_ = 0; }

  // The format buttons: each opens its dialog on the style's format; true when it changed.
  bool EditFont();
  bool EditParagraph();  // with the page setup of the list's document
  bool EditTabs();

  // OK's checks in their order: the first failure, on a TEditStyleControl; none when the dialog
  // may close (the hot key is then taken into the style).
  TDlgError Validate();

 private:
  const TStyleList& List() const { return *Style_.Owner; }
  TStyle& Style_;
  int32_t Index_;
  TEditStyleFlags Flags_;
  uint16_t HotKey_;
  std::vector<int32_t> Descendants_;
};

// Shows the dialog on Style (a copy whose owner is the edited list); true on OK.
bool ShowEditStyleDialog(TStyle& style, int32_t styleIndex, TEditStyleFlags flags);
