// The open and save dialogs with a drop-down of recently used folders ("Folders:"): what they
// start with (title, filters, the proposed name and the folder they open in), what they give back
// (the chosen files and filter) and the rules of the folder drop-down, kept apart from Qt so that
// they test headless. The Qt view (dialogs/qt/file_dialog_form.h) shows them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/enum_flags.h"

// One entry of a filter list: its name and its patterns ("*.txt", "*.asc").
struct TFileFilter {
  std::string Name;
  std::vector<std::string> Patterns;
  bool operator==(const TFileFilter&) const = default;
};
// "Name|pattern;pattern|Name|pattern|..." to its entries; a trailing "|" and an entry without a
// name are dropped, a name without patterns matches everything.
std::vector<TFileFilter> ParseFileFilter(const std::string& filter);

enum class TFileDialogOptions : uint8_t {
  None = 0,
  AllowMultiSelect = 1,
  OverwritePrompt = 2,
  FileMustExist = 4,
};
template <>
inline constexpr bool IsFlagEnum<TFileDialogOptions> = true;

enum class TFileDialogKind : uint8_t { Open, Save };

// The longest file-name text kept across a folder choice.
inline constexpr size_t MaxSavedFileNameText = 260;

class TExOpenDialog {
 public:
  explicit TExOpenDialog(TFileDialogKind kind = TFileDialogKind::Open) : Kind_(kind) {}
  virtual ~TExOpenDialog() = default;

  TFileDialogKind Kind() const { return Kind_; }

  // In. Texts are the program's own (Windows-1252); file and folder names are UTF-8.
  std::string Title;
  std::string Filter;
  int32_t FilterIndex = 1;  // 1-based; in and out
  std::string FileName;     // in: the proposal, maybe with its folder; out: the first file chosen
  std::string DefaultExt;   // without the dot; what a name typed without extension gets
  TFileDialogOptions Options = TFileDialogOptions::None;
  // The folder the dialog opens in when FileName names none; empty: the process's current folder.
  std::string CurrentFolder;
  // The recent folders of the drop-down, newest first (not owned; null: none).
  const std::vector<std::string>* RecentFolders = nullptr;
  // The default extension of a filter (1-based); unset: DefaultExt for every filter.
  std::function<std::string(int32_t filterIndex)> ExtensionOfFilter;

  // Out.
  std::vector<std::string> Files;  // absolute names, in the order chosen
  std::string InitialFolder;       // set by Execute: ends in "/"

  // Shows the dialog (the Qt view unless a test puts its own): true when files were chosen.
  std::function<bool(TExOpenDialog&)> Run;

  // InitialFolder from FileName and CurrentFolder, then Run. True when a file was chosen; Files
  // and FileName hold it, FilterIndex the filter it was chosen with.
  bool Execute();

  // What the drop-down lists and which of it starts selected (-1: none).
  std::vector<std::string> FolderComboItems() const;
  int FolderComboSelection() const;
  // The label's text (message 710).
  static std::string FoldersLabelText();

  // A folder chosen in the drop-down while the name box holds EditText: the text is kept the
  // first time (up to 260 bytes) and the folder to move to comes back.
  std::string FolderComboClick(const std::string& folder, const std::string& editText);
  // The dialog moved to a folder: the text to put back into the name box, if one was kept.
  bool DoFolderChange(std::string& textToRestore);
  bool HasSavedText() const { return SavedTextFlag_; }

  // The extension of a filter: ExtensionOfFilter's, else DefaultExt.
  std::string FilterExtension(int32_t filterIndex) const;
  // Another file type chosen in a save dialog: the name box's text with that type's extension
  // (only the file-name part; a folder part typed in the box is dropped, as the box shows names).
  std::string TypeChangeText(const std::string& editText, int32_t filterIndex) const;
  // The filter index kept within the list (the first entry for anything outside it).
  int32_t ClampedFilterIndex() const;

 private:
  TFileDialogKind Kind_;
  bool SavedTextFlag_ = false;
  std::string SavedText_;
};

// The save dialog: the same with the save variant of the platform's dialog.
class TExSaveDialog : public TExOpenDialog {
 public:
  TExSaveDialog() : TExOpenDialog(TFileDialogKind::Save) {}
};

// The folder part of a name, with its trailing "/" (empty for a bare name).
std::string FileDialogFolderOf(const std::string& fileName);
