/*
 * Lets the user edit a private copy of the document's style list, held in Work_, and records what
 * the style-list operation must do afterwards. Each copied style keeps its starting index in
 * Link1, and Renumber keeps Link2 and its paragraph style number equal to its current position
 * after every add, delete or import. The buttons (New, Modify, Delete, Import, Drop) change the
 * copy and record the affected styles by starting index in Changed_ or Deleted_. Confirm runs
 * Validate's checks with message boxes before the dialog may close. Result then hands over the
 * copy and the sorted index lists, and ShowStyleListDialog copies them into the caller's info.
 */
#include "dialogs/style_list.h"

#include <algorithm>
#include <functional>

#include "foundation/dialog_services.h"
#include "foundation/message_numbers.h"
#include "foundation/text_utils.h"
#include "dialogs/edit_style.h"
#include "dialogs/import_styles.h"
#include "dialogs/style_source.h"

namespace {
constexpr int32_t MsgStyleToApply = msgText2160, MsgDeleteWithDerived = msgDeleteStyleWithAll, MsgReplaceStyle = msgReplaceStyleInDestination,
                  MsgDefaultStyle = msgStyleIsDefaultStyle, MsgNewStyleName = msgStyle, MsgDuplicateNames = msgStyleListBeingEdited,
                  MsgDuplicateHotKeys = msgStylesAndHaveSame;

// A linear search keeps each starting index in the list at most once, however often a style is
// touched.
void AddOnce(std::vector<int32_t>& list, int32_t value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}
}  // namespace

// The copy shares the source list's document and tab manager. OriginalCount_ lets Result notice
// styles added by New, which are never recorded as changed.
TStyleListModel::TStyleListModel(const TStyleList& list, int32_t styleToApply)
    : Work_(std::make_unique<TStyleList>(list.GetDocument(), list.GetTabManager())), OriginalCount_(list.GetCount()) {
  Work_->Assign(list);
  // Styles made later get Link1 = -1, so StartIndex tells them apart and RecordChanged skips them.
  for (int32_t i = 0; i < Work_->GetCount(); ++i) Work_->GetStyle(i)->Link1 = i;
  Renumber();
  // A style to apply outside the list leaves StyleToApply_ at -1 and the selection where Renumber
  // put it.
  if (HasStyle(styleToApply)) StyleToApply_ = Selected_ = styleToApply;
}

// Positions shift on every add or delete, so this must run after each one; otherwise paragraph
// style numbers would point at the wrong style.
void TStyleListModel::Renumber() {
  for (int32_t i = 0; i < Work_->GetCount(); ++i) {
    Work_->GetStyle(i)->Link2 = i;
    Work_->GetStyle(i)->ParFormat[paStyle] = i;
  }
  // An empty list (a damaged document) selects nothing.
  if (!HasStyle(Selected_)) Selected_ = Work_->GetCount() > 0 ? 0 : -1;
}

void TStyleListModel::Select(int32_t style) {
  if (HasStyle(style)) Selected_ = style;
}

// Sorting an index list, not the styles, leaves Work_ untouched. The sort is stable, so two equal
// display names keep their list order.
std::vector<TStyleListModel::TNode> TStyleListModel::Nodes(bool tree) const {
  const int32_t n = Work_->GetCount();
  std::vector<int32_t> order(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) order[size_t(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return TextLessNoCase(Work_->GetStyle(a)->DisplayName, Work_->GetStyle(b)->DisplayName);
  });
  auto node = [&](int32_t i) {
    const std::string& name = Work_->GetStyle(i)->DisplayName;
    // Only the caret paragraph's style gets its name wrapped in the style-to-apply message; every
    // other node shows the bare display name.
    return TNode{i, i == StyleToApply_ ? FormatMsg(MsgStyleToApply, {name}) : name, {}};
  };
  std::vector<TNode> out;
  if (!tree) {
    for (int32_t i : order) out.push_back(node(i));
    return out;
  }
  // A base that is out of range (a damaged list) makes its style a root; the depth is bounded by
  // the style count, so a cycle cannot recurse for ever.
  std::function<TNode(int32_t, int32_t)> build = [&](int32_t i, int32_t depth) {
    TNode nd = node(i);
    // Each node scans the whole sorted order for its children, so children come out sorted by
    // display name too.
    if (depth < n)
      for (int32_t k : order)
        if (k != i && Work_->GetStyle(k)->BasedOn == i) nd.Children.push_back(build(k, depth + 1));
    return nd;
  };
  for (int32_t i : order) {
    const int32_t base = Work_->GetStyle(i)->BasedOn;
    // A root is a style with no base, a base out of range, or itself as base.
    if (base < 0 || base >= n || base == i) out.push_back(build(i, 0));
  }
  return out;
}

// An empty list has no selection, so the description is empty.
std::string TStyleListModel::Description() const {
  return HasStyle(Selected_) ? Work_->GetStyle(Selected_)->GetDescription(true) : "";
}

// Styles created in this dialog have no starting index (-1) and are not recorded.
void TStyleListModel::RecordChanged(int32_t style) {
  const int32_t start = StartIndex(style);
  if (start >= 0) AddOnce(Changed_, start);
}

// Derived styles inherit from this one, so their formatting may change with it and they are
// recorded as well.
void TStyleListModel::RecordChangedWithDescendants(int32_t style) {
  RecordChanged(style);
  for (int32_t d : Work_->GetDescendants(style, true)) RecordChanged(d);
}

// Style 0 cannot be dragged. A drop onto itself or its current base would change nothing. A drop
// onto one of its descendants would make a cycle: if A is the base of B, dragging A onto B is
// refused.
bool TStyleListModel::CanDrop(int32_t dragged, int32_t target) const {
  if (!CanDrag(dragged) || target < 0 || target >= Work_->GetCount()) return false;
  if (target == dragged || target == Work_->GetStyle(dragged)->BasedOn) return false;
  const auto d = Work_->GetDescendants(dragged, true);
  return std::find(d.begin(), d.end(), target) == d.end();
}

bool TStyleListModel::Drop(int32_t dragged, int32_t target) {
  if (!CanDrop(dragged, target)) return false;
  // Re-basing changes inherited formatting, so the dragged style and everything derived from it
  // are recorded.
  Work_->GetStyle(dragged)->BasedOn = target;
  RecordChangedWithDescendants(dragged);
  Selected_ = dragged;
  return true;
}

std::string TStyleListModel::NewStyleName() const {
  // The loop ends because the list holds finitely many names; with numbers 1 and 2 taken, it
  // answers the text for 3.
  for (int32_t n = 1;; ++n) {
    std::string name = FormatMsg(MsgNewStyleName, {n});
    if (Work_->FindByName(name) < 0 && Work_->FindByDisplayName(name) < 0) return name;
  }
}

bool TStyleListModel::New() {
  // The style is added before Edit Style opens, so the edit dialog and MapStandardStyles see it at
  // its final index. Link1 = -1 marks it as new, and NextStyle points at itself.
  auto* style = new TStyle(Work_.get());
  style->Name = style->DisplayName = NewStyleName();
  // Based on the selected style; with nothing selected, on none (never on itself).
  style->BasedOn = HasStyle(Selected_) ? Selected_ : -1;
  style->Link1 = -1;
  const int32_t index = Work_->AddStyle(style);
  style->NextStyle = index;
  StyleManager().MapStandardStyles(*Work_);
  Renumber();
  // Edit Style works on a copy. On Cancel the added style is deleted again, and Renumber restores
  // the selection and numbering.
  TStyle copy(Work_.get(), *style);
  if (!ShowEditStyleDialog(copy, index, TEditStyleFlags::None)) {
    Work_->DeleteStyle(index);
    Renumber();
    return false;
  }
  style->Assign(copy);
  StyleManager().MapStandardStyles(*Work_);
  Renumber();
  Selected_ = index;
  return true;
}

bool TStyleListModel::EditStyle(int32_t style, TEditStyleFlags flags) {
  // The edit goes to a copy, so Cancel leaves the style unchanged. On OK the style and its
  // descendants are recorded, then the style takes the copy.
  TStyle copy(Work_.get(), *Work_->GetStyle(style));
  if (!ShowEditStyleDialog(copy, style, flags)) return false;
  RecordChangedWithDescendants(style);
  Work_->GetStyle(style)->Assign(copy);
  StyleManager().MapStandardStyles(*Work_);
  Renumber();
  return true;
}

// False with nothing selected.
bool TStyleListModel::Modify() { return HasStyle(Selected_) && EditStyle(Selected_, TEditStyleFlags::None); }

void TStyleListModel::DeleteStyles(std::vector<int32_t> styles) {
  // Sorted, unique indices let binary search work, and the deletion runs from the top down so
  // lower indices stay valid.
  std::sort(styles.begin(), styles.end());
  styles.erase(std::unique(styles.begin(), styles.end()), styles.end());
  for (int32_t s : styles) {
    const int32_t start = StartIndex(s);
    if (start < 0) continue;
    AddOnce(Deleted_, start);
    // A deleted style must not also appear as changed.
    Changed_.erase(std::remove(Changed_.begin(), Changed_.end(), start), Changed_.end());
  }
  // This maps an old index to its index after deletion: -1 if deleted, otherwise lowered by the
  // deleted indices below it. Deleting {2, 5} turns 7 into 5 and 4 into 3, and 5 becomes -1.
  auto shifted = [&](int32_t index) {
    if (index < 0) return index;
    if (std::binary_search(styles.begin(), styles.end(), index)) return int32_t(-1);
    return index - int32_t(std::lower_bound(styles.begin(), styles.end(), index) - styles.begin());
  };
  StyleToApply_ = shifted(StyleToApply_);
  // The selection goes to the nearest ancestor that stays.
  int32_t next = Work_->GetStyle(Selected_)->BasedOn;
  // The guard bounds the walk by the style count, so a cycle of bases cannot loop for ever. With
  // no surviving ancestor, the selection falls back to style 0.
  for (int32_t guard = 0; next >= 0 && guard < Work_->GetCount() && std::binary_search(styles.begin(), styles.end(), next); ++guard)
    next = Work_->GetStyle(next)->BasedOn;
  Selected_ = std::max(0, shifted(next));
  for (auto it = styles.rbegin(); it != styles.rend(); ++it) Work_->DeleteStyle(*it);
  Renumber();
}

// Style 0 only gets a warning. Yes deletes the style with its descendants. No deletes the style
// alone and records its descendants as changed, since they lose their base. Cancel or any other
// answer changes nothing.
bool TStyleListModel::Delete() {
  if (!HasStyle(Selected_)) return false;
  TStyle* style = Work_->GetStyle(Selected_);
  if (Selected_ == 0) {
    ShowMsgBox(MsgDefaultStyle, {style->DisplayName}, TMsgKind::Warning);
    return false;
  }
  const TMsgAnswer a = ShowMsgBox(MsgDeleteWithDerived, {style->DisplayName}, TMsgKind::Confirmation, TMsgButtons::YesNoCancel);
  if (a != TMsgAnswer::Yes && a != TMsgAnswer::No) return false;
  const std::vector<int32_t> descendants = Work_->GetDescendants(Selected_, true);
  std::vector<int32_t> doomed{Selected_};
  if (a == TMsgAnswer::Yes) {
    doomed.insert(doomed.end(), descendants.begin(), descendants.end());
  } else {
    for (int32_t d : descendants) RecordChanged(d);
  }
  DeleteStyles(doomed);
  return true;
}

bool TStyleListModel::Import() {
  TImportStylesInfo info(nullptr);
  // In Replace mode a same-named style triggers the ask callback below. That callback maps any
  // answer other than Yes or No to Cancel.
  info.Mode = TStyleImportMode::Replace;
  TSourceDocument source;  // a template loaded for the import goes with it; an open document stays
  if (!ShowImportStylesDialog(*Work_, info, source)) return false;
  const std::function<TReplaceAnswer(const std::string&)> ask = [](const std::string& name) {
    switch (ShowMsgBox(MsgReplaceStyle, {name}, TMsgKind::Confirmation, TMsgButtons::YesNoCancel)) {
      case TMsgAnswer::Yes: return TReplaceAnswer::Yes;
      case TMsgAnswer::No: return TReplaceAnswer::No;
      default: return TReplaceAnswer::Cancel;
    }
  };
  // Renumber also runs on failure, so positions and style numbers match whatever the list now
  // holds.
  if (!Work_->ImportStyles(info, &ask)) {
    Renumber();
    return false;
  }
  // Imported additions count as new styles (no starting index); replaced ones are recorded
  // together with their descendants.
  for (int32_t a : info.Added) Work_->GetStyle(a)->Link1 = -1;
  for (int32_t r : info.Replaced) RecordChangedWithDescendants(r);
  if (!info.Added.empty()) Selected_ = info.Added.front();
  else if (!info.Replaced.empty()) Selected_ = info.Replaced.front();
  Renumber();
  return true;
}

// Pairs are checked in order, and the later index is returned: if styles 1 and 4 share a name, the
// answer is 4.
int32_t TStyleListModel::DuplicateName() const {
  const int32_t n = Work_->GetCount();
  for (int32_t i = 0; i < n; ++i)
    for (int32_t k = i + 1; k < n; ++k)
      if (SameStyleName(Work_->GetStyle(i)->DisplayName, Work_->GetStyle(k)->DisplayName)) return k;
  return -1;
}

std::pair<int32_t, int32_t> TStyleListModel::DuplicateHotKeys() const {
  const int32_t n = Work_->GetCount();
  for (int32_t i = 0; i < n; ++i)
    for (int32_t k = i + 1; k < n; ++k) {
      const uint16_t key = Work_->GetStyle(i)->HotKey;
      // Hot key 0 means no key, so styles without keys never clash.
      if (key != 0 && key == Work_->GetStyle(k)->HotKey) return {i, k};
    }
  return {-1, -1};
}

// Duplicate names are checked first. A default TDlgError means no error, which is what Confirm's
// !error test relies on.
TDlgError TStyleListModel::Validate() const {
  if (const int32_t k = DuplicateName(); k >= 0)
    return {MsgDuplicateNames, {Work_->GetStyle(k)->DisplayName}};
  if (const auto [i, k] = DuplicateHotKeys(); i >= 0)
    return {MsgDuplicateHotKeys,
            {Work_->GetStyle(i)->DisplayName, Work_->GetStyle(k)->DisplayName,
             ShortCutToDisplayText(Work_->GetStyle(i)->HotKey)}};
  return {};
}

bool TStyleListModel::Rename(int32_t style) {
  if (!HasStyle(style)) return false;
  Selected_ = style;
  return EditStyle(style, TEditStyleFlags::RenameStandard);
}

bool TStyleListModel::AskIgnoreHotKeys() const {
  const auto [i, k] = DuplicateHotKeys();
  if (i < 0) return true;
  return ShowMsgBox(MsgDuplicateHotKeys,
                    {Work_->GetStyle(i)->DisplayName, Work_->GetStyle(k)->DisplayName,
                     ShortCutToDisplayText(Work_->GetStyle(i)->HotKey)},
                    TMsgKind::Warning, TMsgButtons::IgnoreCancel) == TMsgAnswer::Ignore;
}

// A valid list returns the empty error. A duplicate name is shown and its style opened for
// renaming; the error still comes back. A hot-key clash the user ignores returns the empty error.
// Every other case comes back marked Asked, so the caller keeps the dialog open without showing
// the box again.
TDlgError TStyleListModel::Confirm() {
  TDlgError error = Validate();
  if (!error) return error;
  if (error.MessageId == MsgDuplicateNames) {
    ShowDlgError(error);
    Rename(DuplicateName());
  } else if (error.MessageId == MsgDuplicateHotKeys && AskIgnoreHotKeys()) {
    return {};
  }
  error.Asked = true;
  return error;
}

// Cancel gives none. With no deletion, no change and the same count, only Apply gives a result:
// the style to apply alone. Otherwise Work_ moves into the result and is replaced by an empty list
// on the same document, so later calls see no styles.
std::shared_ptr<TFormatStyleListInfo> TStyleListModel::Result(TStyleListClose how) {
  if (how == TStyleListClose::Cancel) return nullptr;
  auto info = std::make_shared<TFormatStyleListInfo>();
  info->StyleToApply = how == TStyleListClose::Apply ? Selected_ : -1;
  const bool unchanged = Deleted_.empty() && Changed_.empty() && Work_->GetCount() == OriginalCount_;
  if (unchanged) {
    if (info->StyleToApply < 0) return nullptr;
  } else {
    std::sort(Deleted_.begin(), Deleted_.end());
    std::sort(Changed_.begin(), Changed_.end());
    info->DeletedStyles = Deleted_;
    info->ChangedStyles = Changed_;
    info->StyleListChanged = true;
    info->NewStyleList = std::move(Work_);
    Work_ = std::make_unique<TStyleList>(info->NewStyleList->GetDocument(), info->NewStyleList->GetTabManager());
  }
  return info;
}

// NewStyleList is cleared before anything else, so a caller never keeps a stale list. Without a
// view the dialog is treated as cancelled.
bool ShowStyleListDialog(TFormatStyleListInfo& info, const TStyleList& list) {
  const auto& view = StyleDialogViews().StyleList;
  info.NewStyleList.reset();
  if (!view) return false;
  TStyleListModel model(list, info.StyleToApply);
  const TStyleListClose how = view(model);
  std::shared_ptr<TFormatStyleListInfo> result = model.Result(how);
  if (how == TStyleListClose::Cancel) return false;
  // After OK or Apply the outputs are reset first, so an unchanged list with nothing to apply
  // returns true with empty lists and -1.
  info.StyleToApply = -1;
  info.DeletedStyles.clear();
  info.ChangedStyles.clear();
  if (result) {
    info.NewStyleList = std::move(result->NewStyleList);
    info.DeletedStyles = result->DeletedStyles;
    info.ChangedStyles = result->ChangedStyles;
    info.StyleToApply = result->StyleToApply;
    info.StyleListChanged = result->StyleListChanged;
  }
  return true;
}
