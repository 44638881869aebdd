// The command line: switches, the files it names and the start mode they give.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum TCommandLineSwitch : uint8_t {
  swPrint = 0,
  swSystemTray,
  swDontCreateNewDoc,
  swRestored,
  swMaximized,
  swNoSplash,
  swDontLoadSettings,
  swLoadSettingsFromIni,
  swLoadSettingsFromReg,
  swDontSaveSettings,
  swSaveSettingsToIni,
  swSaveSettingsToReg,
  swAssociate,                // from here on a switch takes the next word as its value
  swSettingsFileName,
  swToolbarSettingsFileName,
  swSoundSettingsFileName,
  swFormatPaletteFileName,
  swInstallSpellChecker,
  swSessionName,
  swNone = 255,
};

constexpr int CommandLineSwitchCount = 19;
constexpr int FirstValuedSwitch = swAssociate;

extern const char* const SwitchShortNames[CommandLineSwitchCount];
extern const char* const SwitchLongNames[CommandLineSwitchCount];

enum TStartMode : uint8_t { smNoFiles = 0, smOpenFiles = 1, smPrintFiles = 2 };

// The switch named by Arg without regard to case, with one leading "--", "-" or "/" removed
// (short name tested before long name for each switch); swNone when there is none.
TCommandLineSwitch GetSwitchIndex(std::string_view arg);

// One parsed command line. Words after "-" or "--" are switches (unknown ones are passed over);
// a word after "/" is a switch only when the rest is exactly a switch name, so absolute paths
// stay files; "--" alone ends the switches; a valued switch takes the next word whatever it is.
class TCommandLine {
 public:
  // Params excludes the program name. Files are made absolute against StartDir, as are the values
  // of the switches that name files; the Associate list and the session name stay as given.
  void Parse(const std::vector<std::string>& params, const std::string& startDir);

  const std::vector<std::string>& Files() const { return Files_; }
  TStartMode StartMode() const;

  bool HasSwitch(TCommandLineSwitch sw) const;
  // The value of the first occurrence of the short form, else of the long form; Default when the
  // switch is absent or is the last word.
  std::string GetSwitchValue(TCommandLineSwitch sw, const std::string& defaultValue) const;
  // 1-based position of the first switch word that names Name (either form); 0 when none.
  int FindSwitchParam(std::string_view name) const;
  // A switch word asked for the usage text ("-h", "-?", "--help"): the run prints it and ends.
  bool AsksForHelp() const { return AsksForHelp_; }
  // The run only registers file associations or a spell checker and ends, so it shows no window.
  bool NeedsNoWindow() const { return HasSwitch(swAssociate) || HasSwitch(swInstallSpellChecker); }

 private:
  struct TWord {
    std::string Text;
    int Position = 0;  // 1-based index among the parameters
    TCommandLineSwitch Switch = swNone;  // for a switch word
    bool IsSwitchWord = false;
    bool ShortForm = false;
    bool HasValue = false;
    std::string Value;
  };
  std::vector<TWord> Words_;
  std::vector<std::string> Files_;
  bool AsksForHelp_ = false;
};

// The text that "--help" prints, plain ASCII: how to start ProgramName and every switch.
std::string CommandLineUsage(const std::string& programName);

// A file name made absolute against Dir, its "." and ".." parts resolved by name (links are not
// followed, so the name the user gave is kept).
std::string MakeAbsoluteFileName(const std::string& name, const std::string& dir);
