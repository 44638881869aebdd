// The Document Style List dialog: a copy of the document's style list edited as a tree (by base
// style) or a list, with the bookkeeping the style-list operation needs afterwards. Every style of
// the copy carries its index in the document's list (Link1, -1 for a style made here) and its
// current index (Link2); deletions and changes are recorded by the index in the document's list.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/dialog_controls.h"
#include "document/styles.h"
#include "dialogs/edit_style.h"
#include "dialogs/style_dialog_views.h"

class TStyleListModel {
 public:
  // List: the document's list (copied, same document and tab manager); StyleToApply: the caret
  // paragraph's style, selected first.
  TStyleListModel(const TStyleList& list, int32_t styleToApply);

  TStyleList& Work() { return *Work_; }
  const TStyleList& Work() const { return *Work_; }
  // The selected style, -1 when the list is empty.
  int32_t Selected() const { return Selected_; }
  bool HasStyle(int32_t style) const { return style >= 0 && style < Work_->GetCount(); }
  void Select(int32_t style);
  int32_t StyleToApply() const { return StyleToApply_; }
  int32_t StartIndex(int32_t style) const { return Work_->GetStyle(style)->Link1; }
  const std::vector<int32_t>& Deleted() const { return Deleted_; }
  const std::vector<int32_t>& Changed() const { return Changed_; }

  // The display: one node per style sorted by display name; in the tree each root style holds
  // its derived styles.
  struct TNode {
    int32_t Style = -1;
    std::string Text;
    std::vector<TNode> Children;
  };
  std::vector<TNode> Nodes(bool tree) const;
  std::string Description() const;

  // Re-basing by dragging one style onto another.
  bool CanDrag(int32_t style) const { return style > 0 && HasStyle(style); }
  bool CanDrop(int32_t dragged, int32_t target) const;
  bool Drop(int32_t dragged, int32_t target);

  // The first "Style n" that is neither a name nor a display name in the list.
  std::string NewStyleName() const;
  // The buttons; each true when the list changed.
  bool New();
  bool Modify();
  bool Delete();
  bool Import();
  // OK's and Apply's checks, nothing shown: two styles with the same display name, then two with
  // the same hot key (which the user may ignore).
  TDlgError Validate() const;
  // The second of the first two styles whose display names match; -1 when all differ.
  int32_t DuplicateName() const;
  // What OK does after the duplicate-name warning: the style is selected and opened in Edit Style,
  // renaming allowed even for a standard style. True when it was renamed.
  bool Rename(int32_t style);
  // Asks whether the duplicate hot keys may stay (the box's OK stands for Ignore).
  bool AskIgnoreHotKeys() const;
  // The OK path over Validate: a duplicate name is reported and its style opened for renaming; a
  // duplicate hot key is asked about, and Ignore clears the error. What is left keeps the dialog
  // open with its box already shown (Asked).
  TDlgError Confirm();

  // What the dialog gives back: none when nothing is to be done.
  std::shared_ptr<TFormatStyleListInfo> Result(TStyleListClose how);

 private:
  // The first two styles with the same non-zero hot key; {-1, -1} when there are none.
  std::pair<int32_t, int32_t> DuplicateHotKeys() const;
  // Edit Style on a copy of the style; on OK the style takes it and is recorded as changed.
  bool EditStyle(int32_t style, TEditStyleFlags flags);
  void RecordChanged(int32_t style);
  void RecordChangedWithDescendants(int32_t style);
  void Renumber();
  void DeleteStyles(std::vector<int32_t> styles);

  std::unique_ptr<TStyleList> Work_;
  int32_t OriginalCount_;
  int32_t Selected_ = 0;
  int32_t StyleToApply_ = -1;
  std::vector<int32_t> Deleted_;
  std::vector<int32_t> Changed_;
};

// Info's StyleToApply gives the caret paragraph's style; on OK or Apply true, with Info's new
// list (none when nothing changed), the deleted and changed indices and the style to apply (-1
// after OK).
bool ShowStyleListDialog(TFormatStyleListInfo& info, const TStyleList& list);
