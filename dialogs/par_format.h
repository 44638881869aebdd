// The "Paragraph Format" dialog: one paragraph format record in, the edited record out. The
// record may be the selection's common format, a style's or the format brush's; applying it to the
// document is the caller's step (one formatting operation). The model holds every rule; the view
// (dialogs/qt/par_format_form.h) only shows it and reports the user's changes.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "document/formats.h"
#include "document/page_params.h"
#include "dialogs/format_controls.h"

// The controls of a value: each takes "Set Undefined State" in partial mode.
enum class TParControl : uint8_t {
  Alignment,
  LeftIndent,
  RightIndent,
  FirstLineKind,
  FirstLineValue,
  SpaceBefore,
  SpaceAfter,
  LineSpacingKind,
  LineSpacingValue,
  KeepWithNext,
  KeepIntact,
  PageBreakBefore,
  WidowControl,
};
inline constexpr int ParControlCount = 13;

// Items of the lists.
enum TFirstLineKind : int { flNone = 0, flIndent = 1, flOutdent = 2 };
enum TLineSpacingKind : int { lsSingle = 0, ls15 = 1, lsDouble = 2, lsAtLeast = 3, lsExactly = 4, lsMultiple = 5 };

// The paragraph-format clipboard that Copy and Paste share with the paragraph-format commands.
struct TParFormatClipboardAccess {
  std::function<bool()> HasFormat;
  std::function<TParFormatAttrs()> Get;
  std::function<void(const TParFormatAttrs&)> Set;
};

class TParFormatModel {
 public:
  TParFormatModel(const TParFormatAttrs& format, const TPageParams& page, bool partial);
  TParFormatModel(const TParFormatModel&) = delete;
  TParFormatModel& operator=(const TParFormatModel&) = delete;

  bool Partial() const { return Partial_; }
  const TParFormatAttrs& Format() const { return F_; }

  // What the view shows.
  int ItemIndex(TParControl c) const;  // lists; -1 none
  TCheckState Check(TParControl c) const;
  bool GreyAllowed(TParControl c) const;
  const TFormatEdit& Edit(TParControl c) const;
  // False for the edit being typed in and for one holding a text not yet valid: the view leaves
  // such an edit as the user has it.
  bool CanSetControl(TParControl c) const;
  bool PasteEnabled() const;
  int ActivePage = 0;  // 0 "Indents && Intervals", 1 "Location on Page"

  // The user's changes; the other controls follow each of them.
  void SetEditText(TParControl c, const std::string& text);
  void SelectItem(TParControl c, int index);
  void SetCheck(TParControl c, TCheckState state);
  // "Step" of an up-down edit (its arrows and keys).
  void StepEdit(TParControl c, bool up, bool wholeUnit);
  void SetUndefined(TParControl c);
  // Copy: false (and the error reported) when a value is wrong.
  bool Copy();
  void Paste();
  // OK's check of the edits: the first failure, on its TParControl and the first page.
  TDlgError Validate() const;
  // Validate with a failure reported; false keeps the dialog.
  bool Confirm();

  // Told when the controls changed: the view rewrites every control it may set (CanSetControl).
  std::function<void()> OnRefresh;
  // Reports a failure: the view shows it on its control; none shows the box alone.
  std::function<void(const TDlgError&)> OnError;
  TParFormatClipboardAccess Clipboard;

 private:
  TFormatEdit& E(TParControl c) { return Edits_[size_t(c)]; }
  // The edit that shows the value of C (C's own for an edit); none for the others.
  TUpDownValue* ValueEdit(TParControl c);
  // The other controls follow a change of C, typed into it or made otherwise.
  void Follow(TParControl c, bool typed);
  // Every control shows the record again, an edit with an unfinished text too.
  void ShowAll();
  void Refresh();
  void ReadEdit(TParControl c);
  void Unset(TParControl c);
  void SetFirstKind(int kind);
  void SetLineKind(int kind);
  void SetupLineEdit();
  int LineKind() const;
  int32_t ShownLeft() const;

  TParFormatAttrs F_;
  TPageParams Page_;
  bool Partial_;
  std::array<TFormatEdit, ParControlCount> Edits_;
  // The four check boxes, in slot order from paKeepWithNext.
  std::array<TCheckState, 4> Checks_{};
  std::array<bool, 4> GreyAllowed_{};
  TDlgFormManager Manager_;
  TParControl Changed_ = TParControl::Alignment;
  bool Typed_ = false;
};

// Edits Format; true on OK, and only then is Format written. HelpContext: 10000 for the selection,
// 10100 for the format brush, 15000 for a style.
bool ShowParagraphFormatDialog(TParFormatAttrs& format, const TPageParams& page, bool partial, int32_t helpContext);

// How the dialog is shown: the Qt form in the program (installed at start-up), a script in tests.
// None: the dialog counts as cancelled.
using TParFormatView = std::function<bool(TParFormatModel& model, int32_t helpContext)>;
struct TParFormatDialogServices {
  TParFormatView Show;
};
TParFormatDialogServices& ParFormatDialogServices();
// The clipboard the dialogs made from now on use (the program's paragraph-format clipboard).
TParFormatClipboardAccess& ParFormatClipboard();
