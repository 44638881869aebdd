/*
 * Every request is recorded in Calls before it is acted on. An asynchronous play stays in Playing
 * until Stop or FinishSound clears it.
 */
#include "platform/fake/sound_player_fake.h"

bool TFakeSoundPlayer::PlayWaveFile(const std::string& fileName, TPlayFlags flags) {
  Calls.push_back({"play", fileName, flags, TBeepKind::Warning});
  // With NoStop set, the play is refused while another sound plays, but the refused call is still
  // recorded.
  if (Fails || (flags.NoStop && !Playing.empty())) return false;
  // A synchronous play has ended when the call returns.
  Playing = flags.Async ? fileName : std::string();
  return true;
}

void TFakeSoundPlayer::Stop() {
  Calls.push_back({"stop", {}, {}, TBeepKind::Warning});
  Playing.clear();
}

void TFakeSoundPlayer::MessageBeep(TBeepKind kind) { Calls.push_back({"beep", {}, {}, kind}); }

std::vector<std::string> TFakeSoundPlayer::PlayedFiles() const {
  std::vector<std::string> files;
  for (const TCall& c : Calls)
    if (c.What == "play") files.push_back(c.FileName);
  return files;
}
