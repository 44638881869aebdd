// A document, a folder of spell-check systems and the test driver, with scripted message boxes
// and spelling-dialog answers, for the spell-check tests.
#pragma once
#include <deque>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "foundation/message_boxes.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "editor/spell_check.h"
#include "tests/document/format_fixture.h"
#include "tests/support/scripted_dialogs.h"

namespace fs = std::filesystem;

class SpellCheckFixture : public FormatFixture {
 public:
  // Each instance works in its own temporary folder, named from the process id and a counter that
  // rises with every construction, so no two fixtures share files. The folder is emptied first, so
  // files left there by an earlier run under the same name cannot leak into a test.
  SpellCheckFixture() {
    static int counter = 0;
    Root = fs::temp_directory_path() / ("qm_spell_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::remove_all(Root);
    fs::create_directories(Root / "SpellCheck" / "Lex");
    fs::create_directories(Root / "SpellCheck" / "Bin");
    // realpath gives the driver's full path, which description files then name. When realpath
    // fails it returns null and the path is used as given; std::free on that null is allowed.
    char* real = ::realpath(QM_TEST_SPELL_DRIVER, nullptr);
    DriverPath = real ? real : QM_TEST_SPELL_DRIVER;
    std::free(real);
    Library = ::dlopen(DriverPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Configure and GetLog are the two exports of the test driver that the tests use, one to
    // script its behaviour and one to read what it was asked.
    Configure = reinterpret_cast<void (*)(const char*)>(::dlsym(Library, "TestDriver_Configure"));
    GetLog = reinterpret_cast<int32_t (*)(char*, int32_t)>(::dlsym(Library, "TestDriver_GetLog"));
    Configure("");
    // 0x01BE is 446 in decimal, the number the driver's SetOptions log line shows.
    Options.Options.SpellCheck.Flags = 0x01BE;
    SC_Settings = new TSC_Settings;
    // Tests that need other words call WriteLexicon with this same name, which replaces the file.
    WriteLexicon("words.lex", {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "don't", "well-known",
                               "see", "now", "www", "example", "com", "c", "d", "well", "known", "ray", "one", "two"});
  }
  // The body runs before the members are destroyed, so FreeSpellCheckGlobals still sees the
  // options and folder overrides while it releases systems and writes back changed descriptions.
  // Only then is the library handle closed. The error_code form of remove_all keeps a failed
  // delete from throwing out of the destructor.
  ~SpellCheckFixture() {
    FreeSpellCheckGlobals();
    if (Library) ::dlclose(Library);
    std::error_code ec;
    fs::remove_all(Root, ec);
  }

  // The trailing slash matters: tests compare a system's FileName with Folder() plus the file
  // name.
  std::string Folder() const { return (Root / "SpellCheck").string() + "/"; }

  void WriteLexicon(const std::string& name, const std::vector<std::string>& words) {
    std::ofstream out(Root / "SpellCheck" / "Lex" / name, std::ios::binary);
    for (const std::string& w : words) out << w << "\n";
  }
  // A description file in the systems folder; Driver empty: the test driver by its full path.
  void WriteSystem(const std::string& name, uint32_t language, const std::vector<std::string>& fixed = {"words.lex"},
                   const std::vector<std::string>& editable = {}, std::string driver = "") {
    if (driver.empty()) driver = DriverPath;
    std::ofstream out(Root / "SpellCheck" / name, std::ios::binary);
    // The file uses CRLF line ends and the sections General, Fixed Lexicons and Editable Lexicons.
    // Each list has a Count line, then entries numbered from 1.
    out << "[General]\r\nLanguage=" << language << "\r\nDescription=System " << name << "\r\nDriver=" << driver
        << "\r\n\r\n[Fixed Lexicons]\r\nCount=" << fixed.size() << "\r\n";
    for (size_t i = 0; i < fixed.size(); ++i) out << "Lexicon" << i + 1 << "=" << fixed[i] << "\r\n";
    out << "\r\n[Editable Lexicons]\r\nCount=" << editable.size() << "\r\n";
    for (size_t i = 0; i < editable.size(); ++i) out << "Lexicon" << i + 1 << "=" << editable[i] << "\r\n";
  }
  // The old globals are freed first, so systems loaded from an earlier list do not survive into
  // the new one.
  void Install(const std::string& list) {
    FreeSpellCheckGlobals();
    SC_Settings = new TSC_Settings;
    SC_Settings->SetSystemList(list);
  }

  // The driver's log is copied into a 1 MiB buffer and read as a C string up to its first zero
  // byte.
  std::string Log() const {
    std::vector<char> buf(1 << 20);
    GetLog(buf.data(), int32_t(buf.size()));
    return buf.data();
  }
  // The log lines that begin with Prefix, without it.
  std::vector<std::string> LogLines(const std::string& prefix) const {
    std::vector<std::string> lines;
    const std::string log = Log();
    size_t pos = 0;
    while (pos < log.size()) {
      // If the last line has no newline, it is still taken, running to the end of the log.
      size_t end = log.find('\n', pos);
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(pos, end - pos);
      if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line.substr(prefix.size()));
      pos = end + 1;
    }
    return lines;
  }
  // The words the driver was asked about (language 1033).
  std::vector<std::string> Checked() const { return LogLines("CheckText 1033 "); }

  // The numbers of the messages shown, in order.
  std::vector<int32_t> Messages() const { return Boxes.Numbers(); }

  // The spelling dialog: every request is kept, answers come from the script (then "keep").
  struct TAnswer {
    int Answer = scaKeep;
    std::string Replacement;
    bool AutocorrectAll = false;  // the Autocorrect All button
  };
  std::vector<TSpellCheckWordRequest> Requests;
  std::deque<TAnswer> Answers;
  // Each request is recorded before it is answered, so tests can check the order of words even
  // after the script runs out. AutocorrectAll is set on the manager before the answer returns, so
  // the rest of the run sees it.
  int Dialog(const TSpellCheckWordRequest& request, std::string& replacement) {
    Requests.push_back(request);
    if (Answers.empty()) return scaKeep;
    const TAnswer a = Answers.front();
    Answers.pop_front();
    replacement = a.Replacement;
    if (a.AutocorrectAll) GetSpellCheckManager()->AutocorrectAll = true;
    return a.Answer;
  }
  std::vector<std::string> AskedWords() const {
    std::vector<std::string> words;
    for (const auto& r : Requests) words.push_back(r.Word);
    return words;
  }

  void Check() { GetSpellCheckManager()->CheckDocument(*Doc); }

  fs::path Root;
  std::string DriverPath;
  void* Library = nullptr;
  void (*Configure)(const char*) = nullptr;
  int32_t (*GetLog)(char*, int32_t) = nullptr;
  TScriptedDialogs Boxes;
  TOptionsHolder Options;
  // These members come after Options and Boxes, so they are installed once those exist. They are
  // destroyed in reverse order, so each service is restored before the objects its lambda points
  // at are gone.
  TScopedOverride<TOptionsHolder*> OptionsInstalled{OptionsHolder, &Options};
  TScopedOverride<std::function<std::vector<std::string>()>> FoldersInstalled{
      SpellCheckServices().SystemFolders, [this] { return std::vector<std::string>{Folder()}; }};
  TScopedOverride<std::function<int(const TSpellCheckWordRequest&, std::string&)>> DialogInstalled{
      SpellCheckServices().ShowSpellCheckDialog,
      [this](const TSpellCheckWordRequest& r, std::string& replacement) { return Dialog(r, replacement); }};
};
