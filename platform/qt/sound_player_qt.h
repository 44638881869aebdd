// Wave files played through Qt Multimedia's sound effects; the beeps through the desktop's bell.
#pragma once
#include <memory>

#include "platform/sound_player.h"

class TQtSoundPlayer : public ISoundPlayer {
 public:
  // Needs the application object; plays nothing until asked.
  TQtSoundPlayer();
  ~TQtSoundPlayer() override;

  bool PlayWaveFile(const std::string& fileName, TPlayFlags flags) override;
  void Stop() override;
  bool IsPlaying() override;
  void MessageBeep(TBeepKind kind) override;

  // The longest a synchronous play waits for its sound to end.
  int SyncTimeoutMs = 15000;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl_;
};
