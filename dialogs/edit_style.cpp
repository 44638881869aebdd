/*
 * Backs the Edit Style dialog with a model over one style copy whose Owner is the edited list. The
 * constructor records the style's descendants, the view calls the setters and format buttons on
 * the copy, and Validate decides whether OK may close. The format buttons go through
 * StyleFormatDialogs, whose default entries open the font, paragraph and tabs dialogs in style
 * mode with their help topics. The hot key waits in the model and enters the style only when
 * Validate passes. ShowEditStyleDialog returns false without a registered view.
 */
#include "dialogs/edit_style.h"

#include <algorithm>

#include "foundation/dialog_services.h"
#include "foundation/message_numbers.h"
#include "foundation/text_utils.h"
#include "document/document.h"
#include "document/value_not_set.h"
#include "dialogs/edit_tabs.h"
#include "dialogs/font_format.h"
#include "dialogs/par_format.h"
#include "dialogs/style_dialog_views.h"
#include "dialogs/style_source.h"

namespace {
constexpr int32_t MsgNameBlank = msgStyleNameCannotBeBlank, MsgNameTooLong = msgStyleNameCannotBeLonger, MsgBaseIsDerived = msgStyleIsDerivedFrom, MsgNamePresent = msgStyleIsAlreadyPresent,
                  MsgNeedsModifiers = msgHotkeyMustContainModifiers, MsgHotKeyTaken = msgHotkeyIsAlreadyAssigned;
constexpr size_t MaxStyleName = 255;
constexpr int32_t HelpStyleFont = 14000, HelpStyleParagraph = 15000;

// Stable, so styles whose names compare equal without case keep their list order.
void SortChoices(std::vector<TEditStyleModel::TChoice>& choices) {
  std::stable_sort(choices.begin(), choices.end(),
                   [](const auto& a, const auto& b) { return TextLessNoCase(a.Text, b.Text); });
}
}  // namespace

TStyleFormatDialogs& StyleFormatDialogs() {
  static TStyleFormatDialogs dialogs{
      [](TCharFormatAttrs& format) { return ShowFontFormatDialog(format, true, HelpStyleFont); },
      [](TParFormatAttrs& format, const TPageParams& page) {
        return ShowParagraphFormatDialog(format, page, true, HelpStyleParagraph);
      },
      [](int32_t& tabTable, TTabManager* manager) {
        // Without a tab manager there is no tabs dialog, and the button reports it as cancelled.
        if (!manager) return false;
        TTabsDialogData data;
        data.TabTable = tabTable;
        if (!ShowTabsDialog(data, *manager, ValueNotSet, true)) return false;
        tabTable = data.TabTable;
        return true;
      },
  };
  return dialogs;
}

TEditStyleModel::TEditStyleModel(TStyle& style, int32_t styleIndex, TEditStyleFlags flags)
    : Style_(style), Index_(styleIndex), Flags_(flags), HotKey_(style.HotKey) {
  // Taken once, so that ChooseBase can refuse any style derived from this one.
  Descendants_ = List().GetDescendants(styleIndex, true);
}

std::vector<TEditStyleModel::TChoice> TEditStyleModel::BaseChoices() const {
  std::vector<TChoice> out;
  for (int32_t i = 0; i < List().GetCount(); ++i)
    if (i != Index_) out.push_back({List().GetStyle(i)->DisplayName, i});
  SortChoices(out);
  // "(None)" goes in after sorting so that it stays first.
  out.insert(out.begin(), TChoice{"(None)", -1});
  return out;
}

std::vector<TEditStyleModel::TChoice> TEditStyleModel::NextChoices() const {
  std::vector<TChoice> out;
  for (int32_t i = 0; i < List().GetCount(); ++i)
    out.push_back({i == Index_ ? Style_.DisplayName : List().GetStyle(i)->DisplayName, i});
  SortChoices(out);
  return out;
}

void TEditStyleModel::SetName(const std::string& name) {
  if (!NameEnabled()) return;
  Style_.DisplayName = name;
  Style_.Name = name;
}

bool TEditStyleModel::ChooseBase(int32_t index) {
  if (!BaseEnabled()) return false;
  if (index == Index_) return false;
  if (std::find(Descendants_.begin(), Descendants_.end(), index) != Descendants_.end()) {
    ShowMsgBox(MsgBaseIsDerived, {List().GetStyle(index)->DisplayName, Style_.DisplayName, Style_.DisplayName},
               TMsgKind::Warning);
    return false;
  }
  // -1 means no base; any other value outside the list is ignored and the base stays.
  if (index < -1 || index >= List().GetCount()) return false;
  Style_.BasedOn = index;
  return true;
}

bool TEditStyleModel::EditFont() {
  const auto& edit = StyleFormatDialogs().EditFont;
  return edit && edit(Style_.CharFormat);
}

bool TEditStyleModel::EditParagraph() {
  const auto& edit = StyleFormatDialogs().EditParagraph;
  if (!edit) return false;
  const TDocument* doc = List().GetDocument();
  const TPageParams pageParams = doc ? doc->GetPageParams() : TPageParams{};
  // Saved before the dialog runs so that its changes to these two entries are undone, on OK as
  // well as on Cancel.
  const int32_t style = Style_.ParFormat[paStyle], tabs = Style_.ParFormat[paTabTable];
  const bool ok = edit(Style_.ParFormat, pageParams);
  // The style's own index and its tabs are not the paragraph dialog's to change.
  Style_.ParFormat[paStyle] = style;
  Style_.ParFormat[paTabTable] = tabs;
  return ok;
}

bool TEditStyleModel::EditTabs() {
  const auto& edit = StyleFormatDialogs().EditTabs;
  if (!edit) return false;
  // The tabs dialog uses -1 for no table, while the format stores ValueNotSet, so the value is
  // translated both ways.
  int32_t table = Style_.ParFormat[paTabTable] == ValueNotSet ? -1 : Style_.ParFormat[paTabTable];
  if (!edit(table, List().GetTabManager())) return false;
  Style_.ParFormat[paTabTable] = table == -1 ? ValueNotSet : table;
  return true;
}

TDlgError TEditStyleModel::Validate() {
  const std::string& name = Style_.DisplayName;
  const int nameEdit = int(TEditStyleControl::Name), keyEdit = int(TEditStyleControl::HotKey);
  if (name.empty()) return {MsgNameBlank, {}, nameEdit};
  // The limit is strict: a name of exactly 255 characters already fails.
  if (name.size() >= MaxStyleName) return {MsgNameTooLong, {int32_t(MaxStyleName)}, nameEdit};
  for (int32_t i = 0; i < List().GetCount(); ++i) {
    if (i == Index_) continue;
    const TStyle& other = *List().GetStyle(i);
    if (SameStyleName(other.DisplayName, name)) return {MsgNamePresent, {name}, nameEdit};
    // Both the display name and the internal Name must be unique, so a clash on Name alone is
    // reported with the other style's display name in parentheses.
    if (SameStyleName(other.Name, Style_.Name))
      return {MsgNamePresent, {name + " (" + other.DisplayName + ")"}, nameEdit};
  }
  if (HotKey_ != 0) {
    // A key needs Shift, Ctrl or Alt; 0 means no hot key and skips both checks.
    if ((HotKey_ & (scShift | scCtrl | scAlt)) == 0) return {MsgNeedsModifiers, {}, keyEdit};
    for (int32_t i = 0; i < List().GetCount(); ++i)
      if (i != Index_ && List().GetStyle(i)->HotKey == HotKey_)
        return {MsgHotKeyTaken, {ShortCutToDisplayText(HotKey_), List().GetStyle(i)->DisplayName}, keyEdit};
  }
  // Reached only when every check passed, so a refused OK leaves the style's key as it was.
  Style_.HotKey = HotKey_;
  return {};
}

bool ShowEditStyleDialog(TStyle& style, int32_t styleIndex, TEditStyleFlags flags) {
  const auto& view = StyleDialogViews().EditStyle;
  if (!view) return false;
  TEditStyleModel model(style, styleIndex, flags);
  return view(model);
}
