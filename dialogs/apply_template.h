// Applying a document template: the page settings and all styles of a template or of another
// open document go into the active document as one undoable operation. With the preview on, a
// choice is applied at once and replaced by the next one, so the user sees it before confirming.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/style_source.h"

class TApplyTemplateModel {
 public:
  // Doc: the active document (its own file is not offered); Preview: the option's value.
  TApplyTemplateModel(TDocument& doc, bool preview);
  ~TApplyTemplateModel();
  TApplyTemplateModel(const TApplyTemplateModel&) = delete;
  TApplyTemplateModel& operator=(const TApplyTemplateModel&) = delete;

  const std::vector<TStyleSourceEntry>& Entries() const { return Entries_; }
  int32_t Selected() const { return Selected_; }
  bool Preview() const { return Preview_; }
  // The chosen template is applied: its operation is the last in the document's history.
  bool Applied() const { return Applied_; }

  // The user's changes: each stores the preview option; with the preview on the choice is
  // applied (replacing an earlier one), with it off an applied choice is taken back.
  void Select(int32_t entry);
  void SetPreview(bool on);

  // Applies the selected entry, undoing an applied one first; false when nothing was applied.
  bool Apply();
  // Takes the applied choice back, leaving nothing to redo.
  void UndoPreview();
  // OK: the choice applied if it is not yet; Cancel: an applied choice taken back.
  bool Ok();
  void Cancel();

 private:
  void Changed();
  TDocument& Doc_;
  std::vector<TStyleSourceEntry> Entries_;
  int32_t Selected_ = -1;
  bool Preview_;
  bool Applied_ = false;
  TSourceDocument Template_;
};

// Shows the dialog on Doc; true when closed with OK.
bool ExecuteApplyTemplate(TDocument& doc);
