/*
 * Turns the file dialog's inputs into what the view needs and takes its results back. Execute
 * picks the folder to open in, clears the kept name text and the chosen files, runs the Run hook,
 * then copies the first chosen file and a clamped filter index back. The folder drop-down calls
 * FolderComboClick before a move, which keeps the name text once, and DoFolderChange after it,
 * which hands that text back and clears it. Filters are parsed from the "|"-separated text each
 * time they are needed.
 */
#include "dialogs/file_dialogs.h"

#include <climits>

#include "platform/files.h"
#include "foundation/messages.h"

namespace {

// Keeps empty pieces: "a||b" gives "a", "", "b", a trailing separator gives an empty last piece,
// and an empty text gives one empty piece.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Only spaces are trimmed, not tabs; a text of spaces alone gives an empty string.
std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Exactly one "/" at the end; the rest, letter case included, stays as the file system has it.
std::string WithSlash(std::string folder) {
  // An empty folder stays empty, so Execute can tell that a bare file name names no folder and
  // fall back.
  if (folder.empty()) return folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.back() != '/') folder += '/';
  return folder;
}

// A lone "/" is kept, so the root still compares equal to itself.
std::string WithoutSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The platform's working folder ending in "/", or "/" when it gives none.
std::string ProcessFolder() {
  const std::string cwd = sysfiles::WorkingFolder();
  return cwd.empty() ? std::string("/") : WithSlash(cwd);
}

}  // namespace

// Pieces are taken two at a time, name then patterns: "Text|*.txt;*.asc|" gives Text with two
// patterns, and the empty name after the trailing "|" is skipped.
std::vector<TFileFilter> ParseFileFilter(const std::string& filter) {
  std::vector<TFileFilter> filters;
  const std::vector<std::string> parts = Split(filter, '|');
  for (size_t i = 0; i < parts.size(); i += 2) {
    TFileFilter f;
    f.Name = parts[i];
    if (f.Name.empty()) continue;
    if (i + 1 < parts.size())
      for (const std::string& p : Split(parts[i + 1], ';'))
        if (const std::string t = Trimmed(p); !t.empty()) f.Patterns.push_back(t);
    // A name whose pattern piece is missing, empty or all spaces matches everything.
    if (f.Patterns.empty()) f.Patterns.push_back("*");
    filters.push_back(std::move(f));
  }
  return filters;
}

// Everything up to and including the last "/": "/home/a.txt" gives "/home/", and "a.txt" gives "".
std::string FileDialogFolderOf(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

bool TExOpenDialog::Execute() {
  // The folder in FileName wins, then CurrentFolder, then the process's working folder.
  InitialFolder = WithSlash(FileDialogFolderOf(FileName));
  if (InitialFolder.empty()) InitialFolder = CurrentFolder.empty() ? ProcessFolder() : WithSlash(CurrentFolder);
  // Reset on every run, so text kept during an earlier run is never put back.
  SavedTextFlag_ = false;
  SavedText_.clear();
  Files.clear();
  // A missing Run hook, a cancelled run or an empty Files list gives false and leaves FileName and
  // FilterIndex as they were.
  if (!Run || !Run(*this) || Files.empty()) return false;
  FileName = Files.front();
  FilterIndex = ClampedFilterIndex();
  return true;
}

std::vector<std::string> TExOpenDialog::FolderComboItems() const {
  return RecentFolders ? *RecentFolders : std::vector<std::string>();
}

// Trailing slashes are ignored on both sides, so "/a/b/" selects an entry stored as "/a/b"; the
// first such entry wins.
int TExOpenDialog::FolderComboSelection() const {
  if (!RecentFolders || InitialFolder.empty()) return -1;
  const std::string wanted = WithoutSlash(InitialFolder);
  for (size_t i = 0; i < RecentFolders->size(); ++i)
    if (WithoutSlash((*RecentFolders)[i]) == wanted) return int(i);
  return -1;
}

std::string TExOpenDialog::FoldersLabelText() { return LoadMsg(msgFolders); }

// While a text is already kept, later clicks keep nothing new, so the first text survives until
// DoFolderChange takes it.
std::string TExOpenDialog::FolderComboClick(const std::string& folder, const std::string& editText) {
  if (!SavedTextFlag_) {
    SavedText_ = editText.substr(0, MaxSavedFileNameText);
    SavedTextFlag_ = true;
  }
  return folder;
}

// Gives the kept text back once and clears the flag; when nothing is kept, textToRestore is left
// untouched.
bool TExOpenDialog::DoFolderChange(std::string& textToRestore) {
  if (!SavedTextFlag_) return false;
  textToRestore = SavedText_;
  SavedTextFlag_ = false;
  return true;
}

std::string TExOpenDialog::FilterExtension(int32_t filterIndex) const {
  return ExtensionOfFilter ? ExtensionOfFilter(filterIndex) : DefaultExt;
}

// For example, "dir/report.txt" with extension "pdf" gives "report.pdf" and "notes" gives
// "notes.pdf"; ".profile" stays as it is, and an empty extension gives the bare name.
std::string TExOpenDialog::TypeChangeText(const std::string& editText, int32_t filterIndex) const {
  const size_t slash = editText.rfind('/');
  std::string name = slash == std::string::npos ? editText : editText.substr(slash + 1);
  const std::string ext = FilterExtension(filterIndex);
  if (name.empty() || ext.empty()) return name;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  else if (dot == 0) return name;  // a hidden file's name is all name
  return name + "." + ext;
}

// Filter is parsed on each call; with an empty Filter the count is 0 and the result is 1.
int32_t TExOpenDialog::ClampedFilterIndex() const {
  const int32_t count = int32_t(ParseFileFilter(Filter).size());
  return FilterIndex >= 1 && FilterIndex <= count ? FilterIndex : 1;
}
