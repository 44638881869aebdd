/*
 * Tests the command-line parser: matching a word to a switch, sorting words into files, switches
 * and switch values, detecting a help request, and the usage text. Parse takes the words and a
 * start directory, against which relative files and file-valued switches are made absolute. The
 * tests then read Files, StartMode, HasSwitch, GetSwitchValue, FindSwitchParam and AsksForHelp
 * from the parsed object, and a second Parse on the same object starts afresh.
 */
#include "shell/startup/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// For every switch, three spellings give its index: the short name in upper case after a slash,
// the long name in lower case after a hyphen, and the long name after two hyphens. A word must
// equal a name exactly, so -Printer, a lone hyphen and a slash path give swNone.
TEST(CommandLine, GetSwitchIndexMatchesEitherFormWithoutRegardToCase) {
  for (int i = 0; i < CommandLineSwitchCount; ++i) {
    std::string upperShort = SwitchShortNames[i], lowerLong = SwitchLongNames[i];
    for (char& ch : upperShort) ch = char(std::toupper(ch));
    for (char& ch : lowerLong) ch = char(std::tolower(ch));
    EXPECT_EQ(GetSwitchIndex("/" + upperShort), i) << upperShort;
    EXPECT_EQ(GetSwitchIndex("-" + lowerLong), i) << lowerLong;
    EXPECT_EQ(GetSwitchIndex("--" + std::string(SwitchLongNames[i])), i);
  }
  EXPECT_EQ(GetSwitchIndex("/SN"), swSessionName);
  EXPECT_EQ(GetSwitchIndex("-sessionname"), swSessionName);
  EXPECT_EQ(GetSwitchIndex("-Printer"), swNone);
  EXPECT_EQ(GetSwitchIndex("-"), swNone);
  EXPECT_EQ(GetSwitchIndex("/home/u/x.rtf"), swNone);
}

// One parse case: the words, the absolute files expected from /start/dir, the start mode, every
// switch expected present, and the expected session value.
struct TParseCase {
  const char* Name;
  std::vector<std::string> Params;
  std::vector<std::string> Files;
  TStartMode Mode;
  std::vector<TCommandLineSwitch> Present;
  std::string Session;  // value of SessionName ("<none>" when absent)
};

// Files keep their order. From /start/dir, ../c.txt becomes /start/c.txt and ./d becomes
// /start/dir/d. Print mode needs a file, so -p alone gives smNoFiles with swPrint still present. A
// valued switch takes the next word even when it looks like a switch. After a lone --, every word
// is a file, so -p and a second -- become relative files while /P stays absolute.
TEST(CommandLine, ParseTable) {
  const std::vector<TParseCase> cases = {
      {"nothing", {}, {}, smNoFiles, {}, "<none>"},
      {"relative and absolute files", {"a.rtf", "/abs/b.rtf", "../c.txt", "./d"},
       {"/start/dir/a.rtf", "/abs/b.rtf", "/start/c.txt", "/start/dir/d"}, smOpenFiles, {}, "<none>"},
      {"print short upper after slash", {"/P", "a.rtf"}, {"/start/dir/a.rtf"}, smPrintFiles, {swPrint}, "<none>"},
      {"print long lower after hyphen", {"a.rtf", "-print"}, {"/start/dir/a.rtf"}, smPrintFiles, {swPrint}, "<none>"},
      {"print without files", {"-p"}, {}, smNoFiles, {swPrint}, "<none>"},
      {"a name that only begins with a switch is no switch", {"-Printer", "a.rtf"}, {"/start/dir/a.rtf"},
       smOpenFiles, {}, "<none>"},
      {"slash word that is not exactly a switch is a file", {"/p2", "/Print.rtf"}, {"/p2", "/Print.rtf"},
       smOpenFiles, {}, "<none>"},
      {"double hyphen long form", {"--SystemTray", "--nsp"}, {}, smNoFiles, {swSystemTray, swNoSplash}, "<none>"},
      {"valued switch takes the next word", {"-sn", "Work", "a.rtf"}, {"/start/dir/a.rtf"}, smOpenFiles,
       {swSessionName}, "Work"},
      {"value may look like a switch", {"-sn", "-p", "x"}, {"/start/dir/x"}, smOpenFiles, {swSessionName}, "-p"},
      {"valued switch as last word yields the default and no file", {"a", "/SessionName"}, {"/start/dir/a"},
       smOpenFiles, {swSessionName}, ""},
      {"file after an unknown switch is kept", {"-nosuch", "a.rtf"}, {"/start/dir/a.rtf"}, smOpenFiles, {},
       "<none>"},
      {"double hyphen alone ends the switches", {"-m", "--", "-p", "--", "/P"},
       {"/start/dir/-p", "/start/dir/--", "/P"}, smOpenFiles, {swMaximized}, "<none>"},
      {"lone hyphen is an unknown switch", {"-", "a"}, {"/start/dir/a"}, smOpenFiles, {}, "<none>"},
      {"empty words are skipped", {"", "a"}, {"/start/dir/a"}, smOpenFiles, {}, "<none>"},
  };
  for (const TParseCase& c : cases) {
    TCommandLine cl;
    cl.Parse(c.Params, "/start/dir");
    EXPECT_EQ(cl.Files(), c.Files) << c.Name;
    EXPECT_EQ(cl.StartMode(), c.Mode) << c.Name;
    // Every switch index is checked, so a switch set by mistake fails just as one left out does.
    for (int i = 0; i < CommandLineSwitchCount; ++i) {
      const bool want = std::find(c.Present.begin(), c.Present.end(), TCommandLineSwitch(i)) != c.Present.end();
      EXPECT_EQ(cl.HasSwitch(TCommandLineSwitch(i)), want) << c.Name << " switch " << i;
    }
    // An empty expected value stands for a switch that was present with no word after it, whose
    // lookup still returns the caller's default.
    EXPECT_EQ(cl.GetSwitchValue(swSessionName, "<none>"), c.Session == "" ? "<none>" : c.Session) << c.Name;
  }
}

TEST(CommandLine, SwitchValues) {
  TCommandLine cl;
  cl.Parse({"-SessionName", "Long", "-sn", "Short", "-sfn", "my.ini", "-assoc", "txt_rtf", "/ssfn", "/abs/s.qsd",
            "-iscs", "../sc.qsc"},
           "/start/dir");
  // -SessionName Long and -sn Short both name the session, and the short form's value is returned.
  EXPECT_EQ(cl.GetSwitchValue(swSessionName, ""), "Short") << "the short form is searched first";
  EXPECT_EQ(cl.GetSwitchValue(swSettingsFileName, ""), "/start/dir/my.ini") << "file values are made absolute";
  EXPECT_EQ(cl.GetSwitchValue(swAssociate, ""), "txt_rtf") << "the extension list stays as given";
  EXPECT_EQ(cl.GetSwitchValue(swSoundSettingsFileName, ""), "/abs/s.qsd");
  EXPECT_EQ(cl.GetSwitchValue(swInstallSpellChecker, ""), "/start/sc.qsc");
  EXPECT_EQ(cl.GetSwitchValue(swToolbarSettingsFileName, "dflt"), "dflt");
  EXPECT_TRUE(cl.Files().empty());
  // Names match without regard to case, and the result is the index of the word after the switch:
  // -sn at word 2 gives 3, -SessionName at word 0 gives 1, and an absent switch gives 0.
  EXPECT_EQ(cl.FindSwitchParam("sn"), 3);
  EXPECT_EQ(cl.FindSwitchParam("SESSIONNAME"), 1);
  EXPECT_EQ(cl.FindSwitchParam("p"), 0);

  TCommandLine session;
  session.Parse({"-sn", "Work"}, "/start");
  // A session name is text, so from /start, Work stays Work rather than becoming /start/Work.
  EXPECT_EQ(session.GetSwitchValue(swSessionName, ""), "Work") << "a text value is no path";
}

// Help counts only when a hyphen word names it exactly. After --, as a switch's value, after a
// slash, or as a longer name, the word is not a help request.
TEST(CommandLine, HelpIsAskedOnlyBySwitchWords) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Params;
    bool Help;
  };
  const std::vector<TCase> cases = {
      {"double hyphen", {"--help"}, true},
      {"single hyphen, any case", {"a.rtf", "-HELP"}, true},
      {"short forms", {"-h"}, true},
      {"question mark", {"-?"}, true},
      {"after the end of the switches it is a file", {"--", "--help"}, false},
      {"as a switch's value it is the value", {"-sn", "--help"}, false},
      {"a slash word is a path", {"/h"}, false},
      {"a longer name is another switch", {"-helpme"}, false},
      {"nothing", {}, false},
  };
  for (const TCase& c : cases) {
    TCommandLine cl;
    cl.Parse(c.Params, "/start");
    EXPECT_EQ(cl.AsksForHelp(), c.Help) << c.Name;
  }
  TCommandLine again;
  again.Parse({"-h"}, "/start");
  again.Parse({"a.rtf"}, "/start");
  EXPECT_FALSE(again.AsksForHelp()) << "a new parse forgets the old request";
}

// The usage text must open with the program name passed in, list every switch as "-short, -long",
// mention --help, and contain only printable ASCII and newlines.
TEST(CommandLine, UsageNamesEverySwitchInBothForms) {
  const std::string usage = CommandLineUsage("quillmar");
  EXPECT_EQ(usage.rfind("Usage: quillmar ", 0), 0u) << usage;
  for (int i = 0; i < CommandLineSwitchCount; ++i)
    EXPECT_NE(usage.find(std::string("-") + SwitchShortNames[i] + ", -" + SwitchLongNames[i]), std::string::npos)
        << SwitchLongNames[i];
  EXPECT_NE(usage.find("--help"), std::string::npos);
  for (unsigned char ch : usage) EXPECT_TRUE(ch == '\n' || (ch >= 32 && ch < 127)) << int(ch);
}

}  // namespace
