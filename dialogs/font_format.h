// The "Font Format" dialog: one character format record in, the edited record out (the
// selection's common format, a style's, the format brush's or the palette's). Applying it to the
// document is the caller's step (one formatting operation). The model holds every rule; the view
// (dialogs/qt/font_format_form.h) only shows it and reports the user's changes.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/message_numbers.h"
#include "document/formats.h"
#include "dialogs/format_controls.h"

enum class TFontControl : uint8_t {
  Name,  // the name edit and the family list
  Size,  // the size edit and the list of standard sizes
  Bold,
  Italic,
  Underline,
  Color,
  Superscript,
  Subscript,
  Strikeout,
  SpacingKind,
  SpacingValue,
  LocationKind,
  LocationValue,
  Kerning,
  KerningValue,
};
inline constexpr int FontControlCount = 15;

enum TSpacingKind : int { skNormal = 0, skExpanded = 1, skCompressed = 2 };

inline constexpr int32_t MsgFontNameBlank = msgFontNameCannotBe;
inline constexpr int32_t MsgFontAbsent = msgFontIsAbsentFrom;
inline constexpr int32_t MsgFirstColorName = msgAuto;  // 17 names, entry i = colour index i
inline constexpr int FontColorCount = 17;
inline constexpr std::array<int32_t, 18> StandardFontSizes{6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// The fonts the dialog offers and how a name becomes a font-table entry; the program's font
// manager unless a test puts another in its place.
struct TFontCatalog {
  std::function<std::vector<std::string>()> FamilyNames;
  // The name of a font-table entry.
  std::function<std::string(int32_t font)> FontName;
  // The system has a font of that name.
  std::function<bool(const std::string& name)> IsInstalled;
  // The entry of Name with the charset and pitch of the entry Current (ValueNotSet: the defaults).
  std::function<int32_t(const std::string& name, int32_t current)> Register;
};
TFontCatalog& FontCatalog();

class TFontFormatModel {
 public:
  TFontFormatModel(const TCharFormatAttrs& format, bool allowUndefined);
  TFontFormatModel(const TFontFormatModel&) = delete;
  TFontFormatModel& operator=(const TFontFormatModel&) = delete;

  bool AllowUndefined() const { return AllowUndefined_; }
  // The format as edited; the font slot is resolved from the name by Confirm and Copy.
  const TCharFormatAttrs& Format() const { return F_; }
  // What OK gives: the format with the language left open.
  TCharFormatAttrs Result() const;

  const std::vector<std::string>& Families() const { return Families_; }
  const std::string& Name() const { return Name_; }
  int FamilyIndex() const;  // the family of the name; -1 none
  int SizeIndex() const;    // the standard size of the size slot; -1 none
  int ItemIndex(TFontControl c) const;  // colour, spacing and location lists; -1 none
  TCheckState Check(TFontControl c) const;
  bool GreyAllowed(TFontControl c) const;
  const TFormatEdit& Edit(TFontControl c) const;
  // False for the edit being typed in and for one holding a text not yet valid: the view leaves
  // such an edit as the user has it.
  bool CanSetControl(TFontControl c) const;
  bool PasteEnabled() const;
  int ActivePage = 0;  // 0 "Font", 1 "Spacing"

  void SetNameText(const std::string& text);
  void ChooseFamily(int index);
  void ChooseSize(int index);
  void SetEditText(TFontControl c, const std::string& text);
  void StepEdit(TFontControl c, bool up, bool wholeUnit);
  void SelectItem(TFontControl c, int index);
  void SetCheck(TFontControl c, TCheckState state);
  void SetUndefined(TFontControl c);
  // Copy: false (with the error reported) when the name or an edit is wrong.
  bool Copy();
  void Paste();
  // OK's checks: the name (message 2540 for a blank one; 2560 asks whether to use a font the
  // system lacks, and No refuses it), which is then registered, and the edits. The first failure,
  // on its TFontControl and page.
  TDlgError Validate();
  // Validate with a failure reported; false keeps the dialog.
  bool Confirm();

  // Told when the controls changed: the view rewrites every control it may set (CanSetControl).
  std::function<void()> OnRefresh;
  // Reports a failure: the view shows it on its control; none shows the box alone.
  std::function<void(const TDlgError&)> OnError;

 private:
  TFormatEdit& E(TFontControl c) { return Edits_[size_t(c)]; }
  // The edit that shows the value of C (C's own for an edit); none for the others.
  TUpDownValue* ValueEdit(TFontControl c);
  // The other controls follow a change of C, typed into it or made otherwise.
  void Follow(TFontControl c, bool typed);
  // Every control shows the format again, an edit with an unfinished text too.
  void ShowAll();
  void Refresh();
  void ReadEdit(TFontControl c);
  TDlgError ResolveName();
  TDlgError CheckEdits() const;
  bool Report(const TDlgError& error);

  TCharFormatAttrs F_;
  bool AllowUndefined_;
  std::vector<std::string> Families_;
  std::string Name_, StartName_;
  std::array<TFormatEdit, FontControlCount> Edits_;
  std::array<bool, FontControlCount> GreyAllowed_{};
  TDlgFormManager Manager_;
  TFontControl Changed_ = TFontControl::Name;
  bool Typed_ = false;
};

// Edits Format; true on OK, and only then is Format written (its language slot left open).
// HelpContext: 9000 for the selection, 9100 for the format brush, 14000 for a style.
bool ShowFontFormatDialog(TCharFormatAttrs& format, bool allowUndefined, int32_t helpContext);

// How the dialog is shown: the Qt form in the program, a script in tests. The view answers true
// only once Confirm did. None: the dialog counts as cancelled.
using TFontFormatView = std::function<bool(TFontFormatModel& model, int32_t helpContext)>;
struct TFontFormatDialogServices {
  TFontFormatView Show;
};
TFontFormatDialogServices& FontFormatDialogServices();

// The font format that Copy stores and Paste offers, shared by every use of the dialog.
struct TCopiedFontFormat {
  bool Present = false;
  TCharFormatAttrs Format{};
};
TCopiedFontFormat& CopiedFontFormat();
