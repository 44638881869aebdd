// A sound player that plays nothing: it records each request, and a sound "plays" until the test
// ends it, so the rules about stopping and not interrupting can be checked without a sound card.
#pragma once
#include <string>
#include <vector>

#include "platform/sound_player.h"

class TFakeSoundPlayer : public ISoundPlayer {
 public:
  struct TCall {
    std::string What;  // "play", "stop" or "beep"
    std::string FileName;
    TPlayFlags Flags;
    TBeepKind Beep = TBeepKind::Warning;
  };

  bool PlayWaveFile(const std::string& fileName, TPlayFlags flags) override;
  void Stop() override;
  bool IsPlaying() override { return !Playing.empty(); }
  void MessageBeep(TBeepKind kind) override;

  // Ends the sound playing, as if it had run to its end.
  void FinishSound() { Playing.clear(); }
  std::vector<std::string> PlayedFiles() const;

  std::vector<TCall> Calls;
  std::string Playing;  // the file playing now, empty when silent
  bool Fails = false;   // every play fails
};
