// The options editor: seven pages over a private copy of the program's options and the colour
// scheme. Each page is a model of its own (a table of controls bound to fields of the copy); the
// editor model holds the copy, validates the number edits and copies everything back on OK. The
// Qt view is dialogs/qt/options_editor_form.h; it reaches the model only through what is here.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/colors.h"
#include "foundation/dialog_controls.h"
#include "foundation/options.h"

// What the pages edit: the options copy and the window settings of the mode the active document
// is in (print preview or the normal view).
struct TOptionsEditorData {
  TOptions Options;
  TViewFlags Window;
  bool Preview = false;  // Window holds the preview's settings
  bool HideAll = false;  // the window settings cannot be changed now
};

enum class TOptionControlKind {
  Check,   // on when the field is not 0, or when its bit Choice is set
  Radio,   // on when the field equals Choice; choosing it stores Choice
  Number,  // a whole-number edit in [Min, Max]
  Item,    // an entry of the drop-down list named by Group; chosen as a radio button is
  Button,  // runs an action of the editor
  Text,    // a read-only text
};

struct TOptionControl {
  const char* Name;  // the control's name, stable for the view and for tests
  TOptionControlKind Kind;
  const char* Caption;  // "&" marks the access key
  int32_t Choice = 0;
  int32_t Min = 0, Max = 0;
  int32_t (*Get)(const TOptionsEditorData&) = nullptr;
  void (*Set)(TOptionsEditorData&, int32_t) = nullptr;
  const char* Group = nullptr;  // the frame it sits in, if any
};

// One page of controls bound to the options copy.
class TOptionsPage {
 public:
  TOptionsPage(int index, const char* caption, std::vector<TOptionControl> controls);
  TOptionsPage(const TOptionsPage&) = delete;
  TOptionsPage& operator=(const TOptionsPage&) = delete;
  int Index() const { return Index_; }
  const char* Caption() const { return Caption_; }
  const std::vector<TOptionControl>& Controls() const { return Controls_; }
  const TOptionControl* Find(std::string_view name) const;

  // A check box or radio button: whether it shows checked.
  bool Checked(const TOptionsEditorData& data, std::string_view name) const;
  // A click on a check box (toggles) or a radio button (chooses it).
  void Click(TOptionsEditorData& data, std::string_view name) const;
  bool Enabled(const TOptionsEditorData& data, std::string_view name) const;

  // Number edits: the edit's model and its text, and a text the user typed (a valid one goes into
  // the copy; the other edits show the copy again, but for any holding a text not yet valid).
  const TUpDownValue* Value(std::string_view name) const;
  std::string Text(std::string_view name) const;
  void SetText(TOptionsEditorData& data, std::string_view name, const std::string& text);
  // Every edit shows the copy's value again, a half-typed one too.
  void Refresh(const TOptionsEditorData& data);
  // The error of the first edit whose text is not valid, on this page and the edit's place in
  // Controls.
  TDlgError Validate() const;

 private:
  struct TEdit {
    std::string Name;
    TUpDownValue Value;
  };
  TEdit* EditOf(std::string_view name);
  const TEdit* EditOf(std::string_view name) const;
  void ReadEdit(TOptionsEditorData& data, const std::string& name);
  void ShowValues(const TOptionsEditorData& data);

  int Index_;
  const char* Caption_;
  std::vector<TOptionControl> Controls_;
  std::vector<std::unique_ptr<TEdit>> Edits_;
  TDlgFormManager Manager_;
  // The copy and the edit of the change the manager is handling.
  TOptionsEditorData* Data_ = nullptr;
  std::string Changed_;
};

// The Colors page: the scheme being edited, the list of the colour manager's schemes, the element
// chosen and the colour list for it.
class TColorsPage {
 public:
  static constexpr int Index = 5;
  // The colour list: "System Color", the 16 standard colours, "Other...".
  static constexpr int OtherColorItem = 17;
  static constexpr int ColorItemCount = 18;

  TColorsPage(std::vector<TColorScheme> schemes, const TColorScheme& edited, int element);
  const std::vector<TColorScheme>& Schemes() const { return Schemes_; }
  const TColorScheme& EditedScheme() const { return Edited_; }
  const TColorScheme& DefaultScheme() const { return Default_; }
  // The scheme equal to the edited one, -1 when none is.
  int SelectedScheme() const;
  void ChooseScheme(int index);

  int Element() const { return Element_; }
  void SelectElement(int element);
  // The colour list's item for the element: 0 for its default, 1-16 for a standard colour, else
  // "Other...".
  int ColorItem() const;
  // The colour an item's swatch shows for the element; nothing for "Other..." unless it is the
  // element's colour now.
  std::optional<TColor> ItemColor(int item) const;
  // Item 0 and 1-16 set the colour; "Other..." asks the colour chooser (preset with the element's
  // colour when it is one of its own). False when nothing changed.
  bool ChooseColorItem(int item);
  // The colour chooser on the element's colour (a double click on an element).
  bool ChooseOtherColor();

  // The names: elements (3200 + element) and colour items (3300, 3061-3076, 3320).
  static std::string ElementName(int element);
  static std::string ColorItemName(int item);

 private:
  std::vector<TColorScheme> Schemes_;
  TColorScheme Edited_;
  TColorScheme Default_;
  int Element_ = 0;
};

// What the editor needs from the program around it. Hooks left empty do nothing (Show: the
// dialog cannot be shown and is cancelled).
struct TOptionsEditorServices {
  // Shows the dialog on the model; true for OK.
  std::function<bool(class TOptionsEditorModel&)> Show;
  // The colour manager's schemes.
  std::function<std::vector<TColorScheme>()> Schemes;
  // The active document shows the print preview; Hide All is on.
  std::function<bool()> ActiveDocumentInPreview;
  std::function<bool()> HideAll;
  // The screen palette follows Scheme, and documents and toolbars are repainted.
  std::function<void(const TColorScheme& scheme)> ShowColors;
  // After OK: everything that follows the options (re-layout, timers, the interface).
  std::function<void()> ApplyOptions;
  // The formats-and-templates dialog on the copy's default templates; true for OK.
  std::function<bool(TDefaultDocTemplates&)> EditDefaultDocTemplates;
  // The spell-check systems editor, at once.
  std::function<void()> EditSpellCheckSystems;
  // Writes options to an INI file; false when it failed (and that was reported).
  std::function<bool(const TOptions&, const std::string& fileName)> SaveToIniFile;
};
TOptionsEditorServices& OptionsEditorServices();

class TOptionsEditorModel {
 public:
  static constexpr int PageCount = 7;
  // The copy is taken from Holder; the services answer the rest.
  TOptionsEditorModel(const TOptionsHolder& holder, const TOptionsEditorServices& services);

  TOptionsEditorData& Data() { return Data_; }
  const TOptionsEditorData& Data() const { return Data_; }
  // Pages 0-6: General, View, Edit, Load / Save, Hot Calculator, Colors, Spellcheck. The Colors
  // page has no table of its own (Page(5) is empty).
  TOptionsPage& Page(int index) { return *Pages_[size_t(index)]; }
  TColorsPage& Colors() { return Colors_; }
  int ActivePage = 0;

  // The page holding a control, -1 when none does.
  int PageOf(std::string_view name) const;
  // By control name, whatever its page.
  bool Checked(std::string_view name) const;
  void Click(std::string_view name);
  bool Enabled(std::string_view name) const;
  std::string Text(std::string_view name) const;
  // A number edit's model; null for other controls.
  const TUpDownValue* Value(std::string_view name) const;
  void SetText(std::string_view name, const std::string& text);

  // The buttons.
  void EditFormatsAndTemplates();
  void BrowseDocFolder();
  void EditSpellCheckSystems();
  // The Colors page's "&Apply": the screen shows the edited scheme now.
  void ApplyColors();
  bool ColorsApplied() const { return ColorsApplied_; }
  // "Save Settings to File...": checks the edits, then asks for a file and writes the copy to it.
  // The error of a check that failed (the page it names becomes the active one).
  TDlgError SaveSettingsToFile();

  // The first number edit that is not valid, on any page.
  TDlgError Validate() const;
  // The name of a control by its page and its place on it (as errors name it); empty for none.
  std::string ControlName(int page, int control) const;
  // The options as OK stores them: the copy with the edited colour scheme.
  TOptions Result() const;
  // OK: the copy goes into Holder (the window settings into the block of the mode chosen at
  // opening) and the program applies it. Cancel: colours applied for a look are taken back.
  void Accept(TOptionsHolder& holder);
  void Cancel(const TOptionsHolder& holder);

 private:
  const TOptionsEditorServices& Services_;
  TOptionsEditorData Data_;
  std::vector<std::unique_ptr<TOptionsPage>> Pages_;
  TColorsPage Colors_;
  bool ColorsApplied_ = false;
};

// Runs the editor over OptionsHolder: the page used last comes up, OK stores and applies the
// options, and the page shown last is remembered. True for OK.
bool ShowOptionsEditor(const TOptionsEditorServices& services);
bool ShowOptionsEditor();
