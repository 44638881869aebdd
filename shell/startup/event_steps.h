// Start-up and shut-down steps of the event manager, the sound manager and help: made first and
// freed last, the program start and exit events, and the hooks that route the engine's, the
// commands' and the editor's events to the event manager.
#pragma once
#include <string>

#include "shell/startup/startup.h"

class ISoundPlayer;
struct TDialogRequest;

void RegisterEventSteps(TStartupRegistry& registry);

struct TEventStepServices {
  // The player the sound manager is made with (tests); null: the Qt player.
  ISoundPlayer* SoundPlayer = nullptr;
};
TEventStepServices& EventStepServices();

// The help commands' entries in the dialog table: a help context, and the contents or the index.
bool ShowHelpTopic(TDialogRequest& request);
bool ShowHelpContents(TDialogRequest& request);

// Where the sound settings are read: the user's copy first, then the program's; and where they
// are written (the user's data folder). Name is the file-name part of the switch's value.
std::string SoundSettingsFileToRead(const std::string& name);
std::string SoundSettingsFileToWrite(const std::string& name);
// Writes the sound manager's settings (the cleared ones without a manager) under the file name
// Name, where they are written; false when the file could not be written.
bool SaveSoundSettingsAs(const std::string& name);
