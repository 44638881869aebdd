/*
 * Holds the toolbar layout in a TToolbarSettings object and moves it between memory, a built-in
 * table and an INI text file. SetDefaults fills every toolbar from the DefaultToolbar table.
 * LoadFromFile parses the file through TIniDocument, and SaveToFile writes every key back out;
 * each command list is packed by CommandListToHex and unpacked by CommandListFromHex.
 * LoadToolbarSettingsAtStart loads the file or falls back to the defaults, then checks the stored
 * command-set version and, for older settings, lets a caller-supplied question choose between the
 * defaults and the loaded toolbars. ToolbarSettingsFilePath picks where the file lives.
 */
#include "shell/toolbars/toolbar_settings.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "platform/file_system.h"
#include "platform/files.h"
#include "foundation/dialog_services.h"
#include "foundation/file_utils.h"
#include "foundation/ini_file.h"
#include "foundation/message_numbers.h"
#include "foundation/options.h"
#include "foundation/settings_storage.h"
#include "editor/command_ids.h"
#include "shell/toolbars/toolbar_commands.h"

namespace {

// A short name keeps the default lists below readable; each S entry is a separator, and
// CommandListToHex writes it as "7FFFFFFF".
constexpr int32_t S = ToolbarSeparator;
// Used by ToolbarSettingsFilePath when the switch value gives no usable file name.
constexpr const char* DefaultFileName = "Quillmar.qts";
constexpr const char* GeneralSection = "General Settings";
constexpr const char* PluginSection = "Image Plugins";
constexpr int32_t MsgRestoreDefaultToolbars = msgToolbarCommandsHaveChanged;
// No settings file of ours comes near this; a larger one is not read.
constexpr int64_t MaxFileSize = 1 << 20;
// More image sets than anyone uses.
constexpr int32_t MaxImagePlugins = 64;

// The key of an image set: the character 65 + index ("A", "B", ...) as long as those stay distinct
// when keys are compared without case (up to "`"); past them, from "a" on, which would meet "A"
// again, the index itself.
std::string ImagePluginKey(int32_t index) {
  // Example: index 0 gives "A", index 31 gives "`" (65 + 31 = 96), and index 32 gives "32".
  // SaveToFile and LoadFromFile both build their keys here, so the keys they use agree.
  constexpr int32_t singleCharacterKeys = 32;
  return index < singleCharacterKeys ? std::string(1, static_cast<char>('A' + index)) : std::to_string(index);
}

// Indexed by toolbar number. The order must match the rows of DefaultToolbar, because LoadFromFile
// and SaveToFile pair section i with Toolbars[i].
const char* const SectionNames[ToolbarCount] = {"STANDARD", "FORMATTING", "EXTENDED", "PREVIEW"};

// One built-in toolbar: whether it shows in the normal view and in the preview, plus its main and
// alternative command lists.
struct TDefaultToolbar {
  bool Visible, VisiblePreview;
  std::initializer_list<int32_t> Commands, Alternative;
};

// The index must lie in 0..ToolbarCount-1; nothing checks the range. The table is a function-local
// static, built on the first call.
const TDefaultToolbar& DefaultToolbar(int32_t index) {
  // Rows follow SectionNames. The first three toolbars show in the normal view and stay hidden in
  // preview; the preview toolbar is the reverse and has the same list in both sets.
  static const TDefaultToolbar Defaults[ToolbarCount] = {
      {true, false,
       {cmd::NewDoc, cmd::OpenDoc, cmd::SaveDoc, cmd::SaveDocAs, S, cmd::Preview, cmd::PrintDoc, cmd::EmailDoc,
        cmd::SpellCheck, S, cmd::Undo, cmd::Redo, cmd::Cut, cmd::Copy, cmd::Paste, cmd::Find, cmd::FindNext,
        cmd::ReplaceNext, S, cmd::SpecialSymbols, cmd::ZoomPreset, S, cmd::HelpContents, cmd::BrowseUrl, S,
        cmd::SwitchToolbarCommandSet},
       {cmd::NewDoc, cmd::OpenDoc, cmd::CloseDoc, cmd::CloseAllDocs, cmd::SaveAllDocs, cmd::PageSettings,
        cmd::Preview, cmd::EmailAllDocs, cmd::SpellCheck, S, cmd::UndoAll, cmd::RedoAll, cmd::Delete,
        cmd::PasteAsPlainText, cmd::FindNext, S, cmd::SpecialSymbols, cmd::HideAll, cmd::Cascade, cmd::TileHor,
        cmd::TileVer, cmd::MinimizeAll, cmd::UndoMinimizeAll, S, cmd::DocStatistics, cmd::Settings, cmd::HelpContents,
        cmd::BrowseUrl, S, cmd::SwitchToolbarCommandSet}},
      {true, false,
       {cmd::StyleByName, cmd::FontName, cmd::FontSize, cmd::Bold, cmd::Italic, cmd::Underline, cmd::Superscript,
        cmd::Subscript, cmd::Highlight, cmd::FontColor, S, cmd::LeftAlign, cmd::CenteredAlign, cmd::RightAlign,
        cmd::JustifiedAlign, cmd::LineSpacing1, cmd::LineSpacing15, cmd::LineSpacing2, cmd::Bullet, S},
       {cmd::Bold, cmd::Italic, cmd::Underline, cmd::Strikethrough, S, cmd::LeftAlign, cmd::CenteredAlign,
        cmd::RightAlign, cmd::JustifiedAlign, S, cmd::DeformatFont, cmd::ShrinkFontSize, cmd::GrowFontSize,
        cmd::CompressText, cmd::ExpandText, cmd::OffsetUp, cmd::OffsetDown, S, cmd::DeformatPar, cmd::SpaceBefore,
        cmd::SpaceAfter, cmd::SpaceBeforeAfter, cmd::DecreaseLeftIndent, cmd::IncreaseLeftIndent,
        cmd::IncreaseOutdent, cmd::DecreaseOutdent, S, cmd::FontFormat, cmd::ParFormat, cmd::Tabs, cmd::StyleList,
        cmd::UpdateStyle, S}},
      {true, false,
       {cmd::CopyFontFormat, cmd::PasteFontFormat, cmd::CopyParFormat, cmd::PasteParFormat, S, cmd::Caps, cmd::Small,
        cmd::InvertCapitals, S, cmd::JoinPars, cmd::SplitPars, S, cmd::QuickDate, cmd::QuickTime, cmd::InsertSymbol,
        cmd::InsertFile, cmd::InsertPicture, cmd::SaveSelection, cmd::SavePicture, S, cmd::EasyHand,
        cmd::FormatByTemplate, S, cmd::HotCalcIdentList, cmd::Calculate, cmd::DocStatistics, S},
       {cmd::Caps, cmd::Small, cmd::InvertCapitals, S, cmd::AppendToClippyBank, cmd::CutToClippyBank,
        cmd::ClearClippyBank, cmd::PasteClippyBank, cmd::ViewClippyBank, S, cmd::QuickDate, cmd::QuickTime,
        cmd::InsertSymbol, S, cmd::QuickKeyLayout, cmd::KeyLayout, S, cmd::SortAZ, cmd::SortZA, S, cmd::ZoomOnePage,
        cmd::ZoomTwoPages, cmd::ZoomPageWidth, cmd::ZoomTextWidth, cmd::Zoom100, S, cmd::PageMarginBorders,
        cmd::Ruler, S}},
      {false, true,
       {cmd::Preview, cmd::PrintDoc, cmd::SaveDoc, S, cmd::ZoomOnePage, cmd::ZoomWholePage, cmd::ZoomTwoPages,
        cmd::ZoomPageWidth, cmd::ZoomTextWidth, cmd::Zoom100, cmd::ZoomPreset, cmd::MagnifyingGlass, cmd::EasyHand, S,
        cmd::SpecialSymbols, cmd::PageMarginBorders, cmd::Ruler, S, cmd::ShrinkPageCount, S},
       {cmd::Preview, cmd::PrintDoc, cmd::SaveDoc, S, cmd::ZoomOnePage, cmd::ZoomWholePage, cmd::ZoomTwoPages,
        cmd::ZoomPageWidth, cmd::ZoomTextWidth, cmd::Zoom100, cmd::ZoomPreset, cmd::MagnifyingGlass, cmd::EasyHand, S,
        cmd::SpecialSymbols, cmd::PageMarginBorders, cmd::Ruler, S, cmd::ShrinkPageCount, S}},
  };
  return Defaults[index];
}

// Gives the value of one hex digit in either case, or -1, which CommandListFromHex takes to mean a
// bad group.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A missing key and an unparsable value both give the default. Any other integer counts as true
// when it is nonzero, so "2" reads as true and "0" as false.
bool ReadBoolValue(const TIniDocument& doc, const char* section, const char* key, bool defaultValue) {
  std::string text;
  int32_t v = defaultValue ? 1 : 0;
  if (doc.ReadValue(section, key, text) && !ParseIniInteger(text, v)) v = defaultValue ? 1 : 0;
  return v != 0;
}

// True only when the file system reports success and the path is a regular file. A directory or a
// missing path gives false.
bool IsFile(const std::string& path) {
  sysfiles::TFileInfo info;
  return sysfiles::FileSystem().Info(path, info, true) == 0 && info.Kind == sysfiles::TFileKind::Regular;
}

}  // namespace

// An index out of range gives an empty name instead of reading past the array.
const char* ToolbarSectionName(int32_t index) {
  return index >= 0 && index < ToolbarCount ? SectionNames[index] : "";
}

// Copies the whole object, both command lists included.
void TSingleToolbarSettings::Assign(const TSingleToolbarSettings& source) { *this = source; }

// The separator is accepted first; after that comes a linear search through every category's
// commands, and an id found in no category is rejected.
bool IsToolbarCommand(int32_t id) {
  if (id == ToolbarSeparator) return true;
  for (int32_t c = 0; c < ToolbarCategoryCount; ++c) {
    const auto list = ToolbarCategoryCommands(c);
    if (std::find(list.begin(), list.end(), id) != list.end()) return true;
  }
  return false;
}

// Each id becomes 8 hex digits from its unsigned bit pattern, highest nibble first: 10 gives
// "0000000A", the separator gives "7FFFFFFF" and -1 gives "FFFFFFFF". An empty list gives an empty
// string.
std::string CommandListToHex(const std::vector<int32_t>& ids) {
  static const char Digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(ids.size() * 8);
  for (const int32_t id : ids) {
    const auto v = static_cast<uint32_t>(id);
    for (int shift = 28; shift >= 0; shift -= 4) text += Digits[(v >> shift) & 0xF];
  }
  return text;
}

// Reverses CommandListToHex. For example, "0000000A7FFFFFFF12" gives 10 and a separator; the final
// "12" is not a full group and is dropped.
std::vector<int32_t> CommandListFromHex(const std::string& text) {
  std::vector<int32_t> ids;
  // Reading stops at MaxToolbarCommands ids even when more groups follow.
  for (size_t pos = 0; pos + 8 <= text.size() && ids.size() < MaxToolbarCommands; pos += 8) {
    uint32_t v = 0;
    bool ok = true;
    // The loop ends at the first non-hex digit; ok then stays false and the whole group is
    // dropped. Later groups are still read at their own 8-character positions.
    for (size_t i = 0; i < 8 && ok; ++i) {
      const int d = HexValue(text[pos + i]);
      ok = d >= 0;
      v = v << 4 | static_cast<uint32_t>(d < 0 ? 0 : d);
    }
    // An id this version does not know is kept (a newer version's file keeps its buttons); the
    // toolbars show nothing for it.
    if (ok) ids.push_back(static_cast<int32_t>(v));
  }
  return ids;
}

// Leaves ImagePlugins and Modified as they are. It sets the version to the current one, so
// LoadToolbarSettingsAtStart asks no question after falling back here.
void TToolbarSettings::SetDefaults() {
  CommandSet_Version = CurrentCommandSetVersion;
  FlatButtons = true;
  LargeButtons = false;
  DropDownMenus = true;
  ComboBoxHints = true;
  for (int32_t i = 0; i < ToolbarCount; ++i) {
    const TDefaultToolbar& d = DefaultToolbar(i);
    TSingleToolbarSettings& t = Toolbars[static_cast<size_t>(i)];
    t.Visible = d.Visible;
    t.Visible_Preview = d.VisiblePreview;
    t.Commands.assign(d.Commands.begin(), d.Commands.end());
    t.AlternativeCommands.assign(d.Alternative.begin(), d.Alternative.end());
  }
}

// The self-check skips the copy when source and target are the same object. CommandSet_Version and
// Modified are not copied.
void TToolbarSettings::Assign(const TToolbarSettings& source) {
  if (&source == this) return;
  FlatButtons = source.FlatButtons;
  LargeButtons = source.LargeButtons;
  DropDownMenus = source.DropDownMenus;
  ComboBoxHints = source.ComboBoxHints;
  ImagePlugins = source.ImagePlugins;
  for (size_t i = 0; i < Toolbars.size(); ++i) Toolbars[i].Assign(source.Toolbars[i]);
}

// Every check that can reject the file runs before any member is written, so a false return leaves
// the object unchanged.
bool TToolbarSettings::LoadFromFile(const std::string& fileName) {
  std::string bytes;
  if (!ReadFileBytes(fileName, bytes, MaxFileSize)) return false;
  // Binary data, or a file with none of our sections, is not a settings file at all.
  if (bytes.find('\0') != std::string::npos) return false;
  const TIniDocument doc(bytes);
  std::string text;
  // The file counts as ours when any one of these keys exists: the version key in the general
  // section, or any of the four keys in any toolbar section. The || skips further lookups once one
  // key is found.
  bool ours = doc.ReadValue(GeneralSection, "CommandSet_Version", text);
  for (const char* section : SectionNames)
    for (const char* key : {"Commands", "AlternativeCommands", "Visible", "Visible_Preview"})
      ours = ours || doc.ReadValue(section, key, text);
  if (!ours) return false;
  // A missing or unparsable version stays 0, which is below CurrentCommandSetVersion, so
  // LoadToolbarSettingsAtStart will offer to restore the defaults.
  CommandSet_Version = 0;
  if (doc.ReadValue(GeneralSection, "CommandSet_Version", text) && !ParseIniInteger(text, CommandSet_Version))
    CommandSet_Version = 0;
  FlatButtons = ReadBoolValue(doc, GeneralSection, "FlatButtons", true);
  LargeButtons = ReadBoolValue(doc, GeneralSection, "LargeButtons", false);
  DropDownMenus = ReadBoolValue(doc, GeneralSection, "DropDownMenus", true);
  ComboBoxHints = ReadBoolValue(doc, GeneralSection, "ComboBoxHints", true);

  // The list is rebuilt from the file, so earlier entries do not survive a successful load.
  ImagePlugins.clear();
  int32_t count = 0;
  if (doc.ReadValue(PluginSection, "Count", text) && !ParseIniInteger(text, count)) count = 0;
  // A negative count reads nothing, and a count above 64 reads only the first 64 keys.
  count = std::clamp(count, 0, MaxImagePlugins);
  // Missing or empty keys are skipped. With Count=3 and an empty "B", for example, the list holds
  // only the values of "A" and "C".
  for (int32_t i = 0; i < count; ++i)
    if (doc.ReadValue(PluginSection, ImagePluginKey(i), text) && !text.empty()) ImagePlugins.push_back(text);

  for (int32_t i = 0; i < ToolbarCount; ++i) {
    TSingleToolbarSettings& t = Toolbars[static_cast<size_t>(i)];
    const char* section = SectionNames[i];
    // A missing visibility key reads as true in both views for every toolbar.
    t.Visible = ReadBoolValue(doc, section, "Visible", true);
    t.Visible_Preview = ReadBoolValue(doc, section, "Visible_Preview", true);
    // A list the file does not hold (a file cut short) is the built-in one; an empty value is an
    // empty toolbar.
    const TDefaultToolbar& d = DefaultToolbar(i);
    if (doc.ReadValue(section, "Commands", text))
      t.Commands = CommandListFromHex(text);
    else
      t.Commands.assign(d.Commands.begin(), d.Commands.end());
    if (doc.ReadValue(section, "AlternativeCommands", text))
      t.AlternativeCommands = CommandListFromHex(text);
    else
      t.AlternativeCommands.assign(d.Alternative.begin(), d.Alternative.end());
  }
  return true;
}

// Builds a fresh document, so the written file holds only the keys written below, whatever the old
// file held.
bool TToolbarSettings::SaveToFile(const std::string& fileName) const {
  TIniDocument doc;
  // Booleans are stored as "1" and "0", which ReadBoolValue reads back.
  const auto flag = [](bool b) { return b ? "1" : "0"; };
  doc.WriteRaw(GeneralSection, "CommandSet_Version", std::to_string(CommandSet_Version));
  doc.WriteRaw(GeneralSection, "FlatButtons", flag(FlatButtons));
  doc.WriteRaw(GeneralSection, "LargeButtons", flag(LargeButtons));
  doc.WriteRaw(GeneralSection, "DropDownMenus", flag(DropDownMenus));
  doc.WriteRaw(GeneralSection, "ComboBoxHints", flag(ComboBoxHints));
  // Only names that read back as written (no line breaks), and no more than the letters hold.
  std::vector<std::string> plugins;
  // The count and the keys both come from the filtered list, so the keys run on from "A" without
  // gaps and match what LoadFromFile reads.
  for (const std::string& p : ImagePlugins)
    if (!p.empty() && TSettingsStorage::IsStorableText(p) && static_cast<int32_t>(plugins.size()) < MaxImagePlugins)
      plugins.push_back(p);
  doc.WriteRaw(PluginSection, "Count", std::to_string(plugins.size()));
  for (size_t i = 0; i < plugins.size(); ++i)
    doc.WriteRaw(PluginSection, ImagePluginKey(int32_t(i)), TIniDocument::QuoteIfNeeded(plugins[i]));
  for (int32_t i = 0; i < ToolbarCount; ++i) {
    const TSingleToolbarSettings& t = Toolbars[static_cast<size_t>(i)];
    const char* section = SectionNames[i];
    doc.WriteRaw(section, "Visible", flag(t.Visible));
    doc.WriteRaw(section, "Visible_Preview", flag(t.Visible_Preview));
    doc.WriteRaw(section, "Commands", CommandListToHex(t.Commands));
    doc.WriteRaw(section, "AlternativeCommands", CommandListToHex(t.AlternativeCommands));
  }
  // Creates the parent folder first; a path with no slash, or only a leading one, gets none. The
  // error_code overload keeps a failure here from throwing, and WriteFileAtomically's result alone
  // decides the return value.
  const size_t slash = fileName.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    std::error_code ec;
    std::filesystem::create_directories(fileName.substr(0, slash), ec);
  }
  return WriteFileAtomically(fileName, doc.Text());
}

// Each toolbar is counted through IsVisibleIn, so the preview flag decides which visibility field
// is read.
int32_t TToolbarSettings::VisibleCount(bool preview) const {
  int32_t n = 0;
  for (int32_t i = 0; i < ToolbarCount; ++i) n += IsVisibleIn(i, preview) ? 1 : 0;
  return n;
}

// Example: "../../x.qts" and "C:\dir\x.qts" both give "x.qts", while "dir/", ".", ".." or an empty
// value give DefaultFileName.
std::string ToolbarSettingsFilePath(const std::string& switchValue) {
  const size_t slash = switchValue.find_last_of("/\\");
  std::string name = slash == std::string::npos ? switchValue : switchValue.substr(slash + 1);
  // Only the file-name part counts, so the switch cannot point the program elsewhere.
  if (name.empty() || name == "." || name == "..") name = DefaultFileName;
  const std::string program = sysfiles::ProgramFolder();
  // The program folder is used when it holds the options INI; otherwise the file goes under the
  // user's configuration folder in "quillmar/".
  if (!program.empty() && IsFile(program + TOptionsHolder::DefaultIniName)) return program + name;
  return sysfiles::ConfigHomeFolder() + "quillmar/" + name;
}

void LoadToolbarSettingsAtStart(TToolbarSettings& settings, const std::string& fileName, bool dontLoad,
                                const std::function<bool()>& askRestoreDefaults) {
  // The order of the tests matters. With dontLoad set, the file is never examined; a missing path
  // or a failed load also ends in SetDefaults.
  if (dontLoad || !IsFile(fileName) || !settings.LoadFromFile(fileName)) settings.SetDefaults();
  // After SetDefaults the version equals the current one, so only a file loaded with an older or
  // missing version reaches the question.
  if (settings.CommandSet_Version < CurrentCommandSetVersion) {
    // An empty std::function counts as No: the loaded toolbars stay, and only the version is
    // raised.
    if (askRestoreDefaults && askRestoreDefaults())
      settings.SetDefaults();
    else
      settings.CommandSet_Version = CurrentCommandSetVersion;
    // Set in both branches, since either the toolbars or the version now differ from what the file
    // held.
    settings.Modified = true;
  }
}

bool AskRestoreDefaultToolbars() {
  // Only an explicit Yes returns true; any other answer keeps the loaded toolbars in
  // LoadToolbarSettingsAtStart.
  return ShowMsgBox(MsgRestoreDefaultToolbars, {}, TMsgKind::Confirmation, TMsgButtons::YesNo) == TMsgAnswer::Yes;
}
