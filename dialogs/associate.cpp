#include "dialogs/associate.h"

#include <sstream>

#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/shell_utils.h"
#include "foundation/dialog_services.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/settings_storage.h"
#include "dialogs/format_palette.h"

namespace {

constexpr int MsgRefusedType = msgFilesWithExtensionStart;  // the extension belongs to files that start programs

// The user's folders may not exist yet in a fresh account.
void MakeFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return;
  sysfiles::MakeFolders(sysfiles::FileSystem(), path.substr(0, slash));
}

TAssociateServices MakeServices() {
  TAssociateServices s;
  s.RegisterDocumentKinds = [] { desktop::RegisterDocumentKinds(); };
  s.AssociateExtension = [](const std::string& ext) { return desktop::AssociateExtension(ext); };
  s.SaveOptions = [](const std::string& fileName) {
    TSetFileWritten w;
    if (!OptionsHolder) return w;
    TSettingsSwitches switches;
    switches.SettingsFileName = fileName;
    // Where the launcher's -SettingsFileName makes the program read it.
    w.Path = OptionsHolder->IniFileName(switches);
    MakeFolderOf(w.Path);
    TCarefullIniFile ini(w.Path, true);
    w.Ok = OptionsHolder->WriteSettings(OptionsHolder->Options, ini);
    return w;
  };
  // The palette is made on first use when the program has none yet, and saved as a copy.
  s.SaveFormatPalette = [](const std::string& fileName) {
    TSetFileWritten w{PaletteFilePath(fileName), false};
    w.Ok = !w.Path.empty() && GetFormatPalette().SaveTo(w.Path);
    return w;
  };
  s.DesktopFolder = [] { return sysfiles::DesktopFolder(); };
  s.ProgramFile = [] { return desktop::DesktopEnvironment().ProgramFile; };
  s.WorkingFolder = [] { return sysfiles::ProgramFolder(); };
  return s;
}

// A character no name of the set may hold: one that file names or launchers of the original
// platform refuse, the typographic quotes of its code page, and every control character, which
// would start a key of its own in the desktop entry.
bool IsBadNameChar(unsigned char c) {
  static constexpr std::string_view Refused = "\"*/:<>?\\|";
  return c < 0x20 || c == 0x7F || Refused.find(char(c)) != std::string_view::npos || c == 132 || c == 147 ||
         c == 171 || c == 187;
}

std::string ShownChar(unsigned char c) {
  if (c >= 0x20 && c != 0x7F) return std::string(1, char(c));
  static const char Hex[] = "0123456789ABCDEF";
  return std::string("#$") + Hex[c >> 4] + Hex[c & 15];
}

// Writes one file of the set; a file that could not be written is reported (240) by its path.
void WriteSetFile(const TSetFileWriter& writer, const std::string& name) {
  const TSetFileWritten w = writer ? writer(name) : TSetFileWritten{name, false};
  if (!w.Ok) ShowMsgBoxUtf8(msgCannotCreateFile, {w.Path.empty() ? name : w.Path}, TMsgKind::Error);
}

}  // namespace

TAssociateServices& AssociateServices() {
  static TAssociateServices services = MakeServices();
  return services;
}

std::vector<std::string> TAssociateModel::Items() const {
  std::vector<std::string> items;
  std::stringstream list(LoadMsg(msgCodDocDotIni));
  for (std::string item; std::getline(list, item, ',');)
    if (!item.empty()) items.push_back(item);
  return items;
}

int TAssociateModel::Associate() {
  if (Extension.empty()) {
    ShowMsgBox(msgPleaseSpecifyFileExtension, {}, TMsgKind::Information);
    return msgPleaseSpecifyFileExtension;
  }
  if (ShowMsgBox(msgAreYouSureYouWantQuillmar, {Extension}, TMsgKind::Confirmation, TMsgButtons::YesNo) != TMsgAnswer::Yes) return msgAreYouSureYouWantQuillmar;
  const TAssociateServices& s = AssociateServices();
  try {
    if (s.RegisterDocumentKinds) s.RegisterDocumentKinds();
    if (s.AssociateExtension && s.AssociateExtension(Extension) == desktop::TAssociateResult::Refused) {
      ShowMsgBox(MsgRefusedType, {Extension}, TMsgKind::Warning);
      return MsgRefusedType;
    }
  } catch (const desktop::TDesktopListRefused& refused) {
    desktop::ShowListRefused(refused);
    return refused.Message;
  } catch (const desktop::TDesktopError& e) {
    ShowMsgBoxLines(msgException, {std::string(e.what())}, TMsgKind::Error);
    return msgException;
  }
  return msgAreYouSureYouWantQuillmar;
}

TDlgError TPersonalSettingsModel::Validate() {
  if (Name.size() > MaxNameLength) Name.resize(MaxNameLength);
  BadChar_.clear();
  if (Name.empty()) return {840, {}, 0, -1, TMsgKind::Information};
  for (unsigned char c : Name) {
    if (!IsBadNameChar(c)) continue;
    BadChar_ = ShownChar(c);
    return {860, {BadChar_}, 0};
  }
  return {};
}

std::string TPersonalSettingsModel::SetName() const { return FormatMsg(msgQuillmar, {Name}); }

std::string TPersonalSettingsModel::SetFileName() const {
  return codepage::ToUtf8(SetName(), codepage::CP_WINDOWS_1252);
}

std::string TPersonalSettingsModel::LauncherArguments() const {
  const std::string n = SetFileName();
  const std::string session = codepage::ToUtf8(Name, codepage::CP_WINDOWS_1252);
  // Quotes group the names with their blanks; a valid name holds no quote of its own.
  return "-LoadSettingsFromIni -SaveSettingsToIni -SettingsFileName \"" + n + ".ini\" -ToolbarSettingsFileName \"" +
         n + ".qts\" -SoundSettingsFileName \"" + n + ".qsd\" -FormatPaletteFileName \"" + n +
         ".fpl\" -SessionName \"" + session + "\"";
}

bool TPersonalSettingsModel::Create() {
  if (const TDlgError error = Validate()) {
    ShowDlgError(error);
    return false;
  }
  const TAssociateServices& s = AssociateServices();
  // File names and launchers are UTF-8, whatever page the dialog's text is in.
  const std::string n = SetFileName();
  // A file that cannot be written is reported; the rest of the set is still written.
  WriteSetFile(s.SaveOptions, n + ".ini");
  WriteSetFile(s.SaveToolbarSettings, n + ".qts");
  WriteSetFile(s.SaveSoundSettings, n + ".qsd");
  WriteSetFile(s.SaveFormatPalette, n + ".fpl");
  const std::string desktopFolder = s.DesktopFolder ? s.DesktopFolder() : std::string();
  // A launcher that cannot be made is skipped: the settings files are there all the same.
  if (!desktopFolder.empty() && s.ProgramFile)
    CreateShortcut(desktopFolder + n + ".lnk", s.ProgramFile(), LauncherArguments(),
                   s.WorkingFolder ? s.WorkingFolder() : std::string());
  if (s.MinimizeApplication) s.MinimizeApplication();
  return true;
}

void ShowAssociateForm() {
  TAssociateModel model;
  if (AssociateServices().ShowAssociateForm) AssociateServices().ShowAssociateForm(model);
}

void CreatePersonalSettings() {
  TPersonalSettingsModel model;
  if (AssociateServices().ShowPersonalSettingsForm) AssociateServices().ShowPersonalSettingsForm(model);
}
