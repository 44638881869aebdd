/*
 * Parses the program's parameters into a list of words, each a file or a switch, with file names
 * made absolute against the start directory. It then answers queries about switches, their values
 * and the start mode. Switch names come from two parallel tables of short and long names indexed
 * by TCommandLineSwitch, and a third table in the same order holds each switch's help text for the
 * usage screen. Switches from FirstValuedSwitch onward take the following parameter as their
 * value.
 */
#include "shell/startup/command_line.h"

#include <algorithm>
#include <filesystem>

// Both name tables are indexed by switch number, so their order must match the enum: entry 12 is
// Associate and entry 18 is SessionName.
const char* const SwitchShortNames[CommandLineSwitchCount] = {
    "p", "st", "n", "r", "m", "nsp", "dls", "lsi", "lsr", "dss", "ssi", "ssr",
    "assoc", "sfn", "tsfn", "ssfn", "fplfn", "iscs", "sn"};
const char* const SwitchLongNames[CommandLineSwitchCount] = {
    "Print", "SystemTray", "DontCreateNewDoc", "Restored", "Maximized", "NoSplash",
    "DontLoadSettings", "LoadSettingsFromIni", "LoadSettingsFromReg", "DontSaveSettings",
    "SaveSettingsToIni", "SaveSettingsToReg", "Associate", "SettingsFileName",
    "ToolbarSettingsFileName", "SoundSettingsFileName", "FormatPaletteFileName",
    "InstallSpellChecker", "SessionName"};

namespace {

// Only ASCII letters are case-folded; bytes of 128 and above, as in UTF-8, must match exactly.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = a[i], y = b[i];
    if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
  }
  return true;
}

// The switch of a bare name, and whether it matched the short form.
TCommandLineSwitch LookUpName(std::string_view name, bool& shortForm) {
  // Switches are tried in enum order, short name before long, so the first match wins; shortForm
  // is left untouched when nothing matches.
  for (int i = 0; i < CommandLineSwitchCount; ++i) {
    if (SameText(name, SwitchShortNames[i])) {
      shortForm = true;
      return TCommandLineSwitch(i);
    }
    if (SameText(name, SwitchLongNames[i])) {
      shortForm = false;
      return TCommandLineSwitch(i);
    }
  }
  return swNone;
}

std::string_view StripPrefix(std::string_view arg) {
  // Only one prefix is removed, so "---x" becomes "-x", which matches no name.
  if (arg.substr(0, 2) == "--") return arg.substr(2);
  if (!arg.empty() && (arg[0] == '-' || arg[0] == '/')) return arg.substr(1);
  return arg;
}

// This relies on enum order: the five switches from SettingsFileName to InstallSpellChecker name
// files, while Associate and SessionName do not.
bool NamesFile(TCommandLineSwitch sw) { return sw >= swSettingsFileName && sw <= swInstallSpellChecker; }

// The usual words of a terminal's help request; none of them is a switch name of the program.
bool IsHelpWord(std::string_view arg) {
  // Only words starting with "-" count, so "/?" is not a help request; "help" is compared without
  // case, but "h" and "?" must match exactly.
  if (arg.empty() || arg[0] != '-') return false;
  const std::string_view name = StripPrefix(arg);
  return SameText(name, "help") || name == "h" || name == "?";
}

// What each switch's value is and does, in switch order, for the usage text.
struct TSwitchHelp {
  const char* Value;
  const char* Text;
};
// This table must follow the enum order like the name tables; an empty Value means the switch
// takes none.
const TSwitchHelp SwitchHelp[CommandLineSwitchCount] = {
    {"", "print the named files instead of opening them"},
    {"", "start with the main window hidden in the system tray"},
    {"", "make no new document when no file is named"},
    {"", "start with the main window in its normal size"},
    {"", "start with the main window maximised"},
    {"", "show no splash window"},
    {"", "start with the default settings, read nothing"},
    {"", "read the settings from the INI file"},
    {"", "read the settings from the per-user settings store"},
    {"", "write no settings at the end"},
    {"", "write the settings to the INI file"},
    {"", "write the settings to the per-user settings store"},
    {"EXTENSIONS", "open files with these extensions in Quillmar, then end"},
    {"FILE", "the INI settings file"},
    {"FILE", "the toolbar settings file"},
    {"FILE", "the sound settings file"},
    {"FILE", "the format palette file"},
    {"FILE", "add the spell-check system that FILE describes, then end"},
    {"NAME", "the session: its name is in the title, files go to its running instance"},
};


}  // namespace

TCommandLineSwitch GetSwitchIndex(std::string_view arg) {
  bool shortForm = false;
  // The short/long flag that LookUpName fills is discarded here.
  return LookUpName(StripPrefix(arg), shortForm);
}

std::string MakeAbsoluteFileName(const std::string& name, const std::string& dir) {
  namespace fs = std::filesystem;
  fs::path p(name);
  // For example, "a/../b.txt" against "/home/u" gives "/home/u/b.txt".
  if (p.is_relative()) p = fs::path(dir) / p;
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

void TCommandLine::Parse(const std::vector<std::string>& params, const std::string& startDir) {
  Words_.clear();
  Files_.clear();
  AsksForHelp_ = false;
  bool switchesEnded = false;
  for (size_t i = 0; i < params.size(); ++i) {
    const std::string& arg = params[i];
    TWord word;
    word.Text = arg;
    // Position is the parameter's index plus one, counting empty parameters and consumed values.
    word.Position = int(i) + 1;
    // An empty parameter is skipped entirely and becomes neither a file nor a switch.
    if (arg.empty()) continue;
    // Only the first "--" ends the switches; a later "--" is treated as a file name.
    if (!switchesEnded && arg == "--") {
      switchesEnded = true;
      continue;
    }
    bool isSwitch = false;
    if (!switchesEnded) {
      // Every "-" word is a switch word even when unknown, so an unknown "-x" is dropped rather
      // than opened as a file.
      if (arg[0] == '-') {
        isSwitch = true;
        word.Switch = LookUpName(StripPrefix(arg), word.ShortForm);
      } else if (arg[0] == '/') {
        word.Switch = LookUpName(StripPrefix(arg), word.ShortForm);
        // A "/" word that names no switch, such as "/home/u/a.txt", stays a file.
        isSwitch = word.Switch != swNone;
      }
    }
    if (!isSwitch) {
      Files_.push_back(MakeAbsoluteFileName(arg, startDir));
      // File words are kept in Words_ as well, with IsSwitchWord false.
      Words_.push_back(std::move(word));
      continue;
    }
    word.IsSwitchWord = true;
    // Help words are recognised only among unknown switches.
    if (word.Switch == swNone && IsHelpWord(arg)) AsksForHelp_ = true;
    // For example, "-sn" "work" stores "work" as the value and skips past it, even when the value
    // starts with "-"; a valued switch in last place gets no value.
    if (word.Switch != swNone && word.Switch >= FirstValuedSwitch && i + 1 < params.size()) {
      word.HasValue = true;
      word.Value = params[++i];
      // Only the file-naming switches have their values made absolute, and an empty value stays
      // empty.
      if (NamesFile(word.Switch) && !word.Value.empty()) word.Value = MakeAbsoluteFileName(word.Value, startDir);
    }
    Words_.push_back(std::move(word));
  }
}

TStartMode TCommandLine::StartMode() const {
  // No files gives smNoFiles, even with -p.
  if (Files_.empty()) return smNoFiles;
  return HasSwitch(swPrint) ? smPrintFiles : smOpenFiles;
}

bool TCommandLine::HasSwitch(TCommandLineSwitch sw) const {
  return std::any_of(Words_.begin(), Words_.end(),
                     [sw](const TWord& w) { return w.IsSwitchWord && w.Switch == sw; });
}

std::string TCommandLine::GetSwitchValue(TCommandLineSwitch sw, const std::string& defaultValue) const {
  // Every short-form occurrence is checked before any long-form one, so "-SessionName a -sn b"
  // yields "b"; a matching switch without a value gives the default.
  for (bool wantShort : {true, false})
    for (const TWord& w : Words_)
      if (w.IsSwitchWord && w.Switch == sw && w.ShortForm == wantShort) return w.HasValue ? w.Value : defaultValue;
  return defaultValue;
}

int TCommandLine::FindSwitchParam(std::string_view name) const {
  for (const TWord& w : Words_)
    if (w.IsSwitchWord && SameText(StripPrefix(w.Text), name)) return w.Position;
  return 0;
}

std::string CommandLineUsage(const std::string& programName) {
  std::string text = "Usage: " + programName + " [SWITCH]... [FILE]...\n"
                     "Opens the FILEs in Quillmar, the word processor (or prints them, with -p).\n\n"
                     "A switch starts with \"-\" or \"--\", or with \"/\" when the rest is exactly its name;\n"
                     "names are compared without regard to case, and \"--\" alone ends the switches.\n\n";
  auto line = [&text](const std::string& names, const char* what) {
    std::string row = "  " + names;
    // Names are padded to column 36; a longer name moves its text to the next line, indented to
    // that column.
    row += row.size() < 36 ? std::string(36 - row.size(), ' ') : std::string("\n") + std::string(36, ' ');
    text += row + what + "\n";
  };
  for (int i = 0; i < CommandLineSwitchCount; ++i) {
    std::string names = std::string("-") + SwitchShortNames[i] + ", -" + SwitchLongNames[i];
    // A value placeholder is appended when the switch takes one, as in "-sn, -SessionName NAME".
    if (*SwitchHelp[i].Value) names += std::string(" ") + SwitchHelp[i].Value;
    line(names, SwitchHelp[i].Text);
  }
  // The help line comes last because it is not in the switch tables.
  line("-h, --help", "show this text and end");
  return text;
}
