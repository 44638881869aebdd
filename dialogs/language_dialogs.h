// The language dialogs: choosing the pair of keyboard layouts of a layout conversion, the
// document's default language coding, and a language from the language list. Each is a model
// without widgets; the Qt views are in dialogs/qt/language_dialog_forms.cpp, and every dialog runs
// through LanguageDialogServices so that tests answer it without a window.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDocument;

constexpr uint32_t LanguageNone = 0x80000000u;  // the chooser's "nothing chosen"
constexpr int32_t NoSpecificLanguage = 1024;    // "<none>": text that no language is checked in

// A language list item: the shown name and its identifier.
struct TLanguageItem {
  std::string Name;
  int32_t Language = 0;
  bool operator==(const TLanguageItem&) const = default;
};

// The layout conversion's pair of layouts, by their index in the layout manager. The two always
// differ when at least two layouts exist.
class TChooseKeyLayoutModel {
 public:
  // Names: the language name of every installed layout in the manager's order.
  TChooseKeyLayoutModel(std::vector<std::string> names, int source, int target);
  const std::vector<std::string>& Names() const { return Names_; }
  int Source() const { return Source_; }
  int Target() const { return Target_; }
  // A click in the source or the destination list. When the click takes the other list's layout,
  // the other list moves to the first layout that differs (-1 when there is none).
  void ClickSource(int index);
  void ClickTarget(int index);

 private:
  int FirstOther(int index) const;
  std::vector<std::string> Names_;
  int Source_;
  int Target_;
};

// The default-language-coding dialog: 0 (typed text takes the keyboard layout's language) or a
// language identifier.
class TDefLangModel {
 public:
  // Items: the language list; SystemLanguage: the system default LCID (its low 16 bits count).
  TDefLangModel(std::vector<TLanguageItem> items, int32_t value, int32_t systemLanguage);
  // "<none>" first, then the language manager's list.
  static std::vector<TLanguageItem> StandardItems();

  const std::vector<TLanguageItem>& Items() const { return Items_; }
  int32_t Value() const { return Value_; }
  bool FollowsKeyboard() const { return Value_ == 0; }
  // The list entry shown; the list is enabled only with the second choice.
  int SelectedIndex() const { return Selected_; }
  bool ListEnabled() const { return !FollowsKeyboard(); }
  // The first radio button, the second one, or a language picked in the list.
  void ChooseKeyboard();
  void ChooseLanguage();
  void SelectLanguage(int index);

 private:
  std::vector<TLanguageItem> Items_;
  int32_t Value_;
  int Selected_ = -1;
};

// Bits of the language chooser's flags.
enum : uint8_t {
  clfOfferNone = 1,      // "<none>" (language 1024) is listed first
  clfOkAlwaysCounts = 2  // OK counts even when the language stays
};

// The modal language chooser.
class TChooseLangModel {
 public:
  // Languages: the language manager's list; Language: the language given (LanguageNone: none).
  TChooseLangModel(const std::vector<TLanguageItem>& languages, uint32_t language, uint8_t flags);
  static std::vector<TLanguageItem> SystemLanguages();

  const std::vector<TLanguageItem>& Items() const { return Items_; }
  int SelectedIndex() const { return Selected_; }
  void Select(int index) { Selected_ = index >= 0 && index < int(Items_.size()) ? index : -1; }
  // The language OK takes: the selected item's, LanguageNone with nothing selected.
  uint32_t SelectedLanguage() const;
  // After OK: true when the caller takes SelectedLanguage (it changed, or the flags say OK counts).
  bool Accepts() const;

 private:
  std::vector<TLanguageItem> Items_;
  uint32_t Given_;
  uint8_t Flags_;
  int Selected_ = -1;
};

// The dialogs as the program shows them. Each hook gets the model, lets the user change it and
// returns true for OK; the shell puts the Qt views there at start-up, and a dialog whose view is
// empty counts as cancelled.
struct TLanguageDialogServices {
  std::function<bool(TChooseKeyLayoutModel&)> ShowKeyLayoutDialog;
  std::function<bool(TDefLangModel&)> ShowDefLangDialog;
  std::function<bool(TChooseLangModel&, const std::string& caption, int32_t helpContext)> ShowChooseLangDialog;
  // The system default LCID; none: the language of the locale.
  // Left empty by the program: the locale's language is the system's default.
  std::function<int32_t()> SystemDefaultLanguage;
};
TLanguageDialogServices& LanguageDialogServices();

// Shows the layout dialog with the layouts of those indexes in the layout manager; on OK true with
// the chosen pair, else false with both unchanged.
bool ChooseKeyboardLayouts(int& source, int& target);
// The default-language-coding dialog on Doc; OK runs the change as one undoable operation.
bool ExecuteDefLangDialog(TDocument& doc);
// The language chooser (Mode: the flags above). True when the caller takes the language, which
// Language then holds.
bool ChooseLanguage(uint32_t& language, uint8_t mode, const std::string& caption, int32_t helpContext);

// The Qt views (dialogs/qt/language_dialog_forms.cpp), modal over the active window, which the shell
// installs in LanguageDialogServices().
bool ShowChooseKeyLayoutForm(TChooseKeyLayoutModel& model);
bool ShowDefLangForm(TDefLangModel& model);
bool ShowChooseLangForm(TChooseLangModel& model, const std::string& caption, int32_t helpContext);
