// What describes the four toolbars: per toolbar its visibility in the normal and the preview view
// and its two command lists, the button look, the image sets in use, and the ".qts" file they are
// kept in (an INI file written by our own INI store).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A list entry that stands for a separator.
constexpr int32_t ToolbarSeparator = 2147483647;
// The command vocabulary the settings of this version are made for.
constexpr int32_t CurrentCommandSetVersion = 67111;
// More entries than any toolbar can show; a hand-made file cannot make a list longer.
constexpr size_t MaxToolbarCommands = 256;

enum TToolbarIndex : int32_t { tbStandard = 0, tbFormatting = 1, tbExtended = 2, tbPreview = 3 };
constexpr int32_t ToolbarCount = 4;

enum class TCommandSet : uint8_t { cstMain = 0, cstAlternative = 1 };

// The INI section of a toolbar: "STANDARD", "FORMATTING", "EXTENDED", "PREVIEW".
const char* ToolbarSectionName(int32_t index);

class TToolbarSettings;

class TSingleToolbarSettings {
 public:
  bool Visible = true;
  bool Visible_Preview = true;
  std::vector<int32_t> Commands;             // the main set
  std::vector<int32_t> AlternativeCommands;  // the alternative set

  // The list shown for a command set.
  std::vector<int32_t>& CurrentCommands(TCommandSet set) {
    return set == TCommandSet::cstAlternative ? AlternativeCommands : Commands;
  }
  const std::vector<int32_t>& CurrentCommands(TCommandSet set) const {
    return set == TCommandSet::cstAlternative ? AlternativeCommands : Commands;
  }
  void Assign(const TSingleToolbarSettings& source);
  bool operator==(const TSingleToolbarSettings&) const = default;
};

// Whether an id may stand on a toolbar (a separator or a command of the toolbar vocabulary).
bool IsToolbarCommand(int32_t id);

// The id list as the file keeps it: 8 upper-case hex digits per id, no separator between them.
std::string CommandListToHex(const std::vector<int32_t>& ids);
// Read case-insensitively, length div 8 ids (a trailing partial group is ignored); a group that is
// not hex and entries beyond MaxToolbarCommands are dropped. Ids no toolbar of this version holds
// are kept, so that they are saved again; the toolbars show no button for them.
std::vector<int32_t> CommandListFromHex(const std::string& text);

class TToolbarSettings {
 public:
  TToolbarSettings() { SetDefaults(); }

  int32_t CommandSet_Version = CurrentCommandSetVersion;
  bool FlatButtons = true;
  bool LargeButtons = false;
  bool DropDownMenus = true;
  bool ComboBoxHints = true;
  std::vector<std::string> ImagePlugins;  // the image sets in use, in order
  std::array<TSingleToolbarSettings, ToolbarCount> Toolbars;
  bool Modified = false;

  // The built-in toolbars and flags; the image-set list is left as it is.
  void SetDefaults();
  // Copies the flags, the image-set list and every toolbar; not the version nor Modified.
  void Assign(const TToolbarSettings& source);
  // False (and nothing changed) when the file cannot be read or is no settings file (binary data,
  // none of our keys); a value that is missing takes its default (a missing command list the
  // built-in toolbar's), a version that is missing counts as older than any.
  bool LoadFromFile(const std::string& fileName);
  // Rebuilds the whole file; false when it could not be written.
  bool SaveToFile(const std::string& fileName) const;
  // The number of toolbars visible in the normal view (Preview false) or the preview.
  int32_t VisibleCount(bool preview) const;
  // Everything equal, the version and Modified included.
  bool operator==(const TToolbarSettings&) const = default;
  // The toolbar's visibility in the view.
  bool IsVisibleIn(int32_t index, bool preview) const {
    return preview ? Toolbars[index].Visible_Preview : Toolbars[index].Visible;
  }
};

// Where the toolbar settings are kept: the file-name part of the switch value (empty: the default
// "Quillmar.qts") in the program's folder when the program runs portable (its options INI lies
// beside it), else in the user's configuration folder.
std::string ToolbarSettingsFilePath(const std::string& switchValue);

// Start-up loading: the defaults when DontLoad is set, the file is missing or cannot be read; then,
// for settings made for an older command vocabulary, AskRestoreDefaults (message 7550 with Yes and
// No) decides: Yes gives the defaults, No keeps the toolbars and stores the current version;
// Modified is set either way. Without a question the toolbars are kept.
void LoadToolbarSettingsAtStart(TToolbarSettings& settings, const std::string& fileName, bool dontLoad,
                                const std::function<bool()>& askRestoreDefaults);
// Message 7550 through the dialog services: true for Yes.
bool AskRestoreDefaultToolbars();
