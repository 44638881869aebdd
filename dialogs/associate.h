// "File Associations": makes the program the default application for one file extension, and
// "Create Your Own Personal Settings": a named set of settings files with a desktop launcher that
// starts the program on exactly these files.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "foundation/desktop_integration.h"
#include "foundation/dialog_controls.h"

class TAssociateModel;
class TPersonalSettingsModel;

// What a writer of a personal settings set did: the file it wrote, or meant to write, and whether
// it could.
struct TSetFileWritten {
  std::string Path;
  bool Ok = false;
};
using TSetFileWriter = std::function<TSetFileWritten(const std::string& fileName)>;

struct TAssociateServices {
  // The modal views; tests drive the models instead.
  std::function<void(TAssociateModel&)> ShowAssociateForm;
  std::function<bool(TPersonalSettingsModel&)> ShowPersonalSettingsForm;
  std::function<void()> RegisterDocumentKinds;
  std::function<desktop::TAssociateResult(const std::string& extension)> AssociateExtension;
  // The writers of a personal settings set, each given the bare file name (UTF-8); each puts the
  // file where the program started with the set's switches reads such a name, and says whether
  // it could. They show nothing: the dialog reports every file that could not be written.
  TSetFileWriter SaveOptions;
  TSetFileWriter SaveToolbarSettings;
  TSetFileWriter SaveSoundSettings;
  TSetFileWriter SaveFormatPalette;
  // The launcher: the desktop folder, the program and its working folder.
  std::function<std::string()> DesktopFolder;
  std::function<std::string()> ProgramFile;
  std::function<std::string()> WorkingFolder;
  std::function<void()> MinimizeApplication;
};
// Filled with the program's own services; tests replace members.
TAssociateServices& AssociateServices();

class TAssociateModel {
 public:
  // The list of the extension box: message 3540 split at the commas.
  std::vector<std::string> Items() const;
  std::string Extension;
  // The Associate button: 3560 for an empty extension, else the 3580 question and, on Yes, the
  // registration. Returns the message shown last (3560, 3580, 3590 for a refused type, 430 for a
  // file that could not be written).
  int Associate();
};

class TPersonalSettingsModel {
 public:
  static constexpr size_t MaxNameLength = 100;
  std::string Name;
  // The refusal, on the name edit (control 0): 840 for an empty name, 860 for a character a file
  // name or a desktop entry cannot carry (BadChar says which). A name too long is cut first.
  TDlgError Validate();
  std::string BadChar() const { return BadChar_; }
  // "Quillmar (<name>)", the common name of the set's files, as the dialog shows it (Windows-1252,
  // as Name is) and as files and launchers take it (UTF-8).
  std::string SetName() const;
  std::string SetFileName() const;
  // The command-line tail of the launcher, each switch by its long name (UTF-8).
  std::string LauncherArguments() const;
  // OK: validates (showing the refusal), writes the four files (message 240 for each that could
  // not be written) and the launcher, and minimises the program. False: the dialog stays open.
  bool Create();

 private:
  std::string BadChar_;
};

// The entry functions of the two commands.
void ShowAssociateForm();
void CreatePersonalSettings();
