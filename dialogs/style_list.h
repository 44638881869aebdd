// The Document Style List dialog: a copy of the document's style list edited as a tree (by base
// style) or a list, with the bookkeeping the style-list operation needs afterwards. Every style of
// the copy carries its index in the document's list (Link1, -1 for a style made here) and its
// current index (Link2); deletions and changes are recorded by the index in the document's list.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/styles.h"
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
  // OK's and Apply's checks: duplicate display names (the second is opened for renaming) and
  // duplicate hot keys (the user may ignore them). True when the dialog may close.
  bool Validate();

  // What the dialog gives back: none when nothing is to be done.
  std::shared_ptr<TFormatStyleListInfo> Result(TStyleListClose how);

 private:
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
