// Playing wave files and the message beeps, so that the sound manager runs the same over the
// desktop's audio and over a recording fake in tests.
#pragma once
#include <cstdint>
#include <string>

enum class TBeepKind { Warning, Error, Information, Question };

struct TPlayFlags {
  bool Async = true;    // return at once; false waits until the sound has ended
  bool NoStop = false;  // when a sound is playing, play nothing and fail
};

class ISoundPlayer {
 public:
  virtual ~ISoundPlayer() = default;
  // Plays a wave file; false (and nothing changed) when it cannot be played or NoStop refused it.
  virtual bool PlayWaveFile(const std::string& fileName, TPlayFlags flags) = 0;
  // Stops the sound playing, if any, before returning.
  virtual void Stop() = 0;
  virtual bool IsPlaying() = 0;
  virtual void MessageBeep(TBeepKind kind) = 0;
};

// Whether Bytes begin as a RIFF wave file ("RIFF", size, "WAVE").
bool LooksLikeWaveFile(const std::string& bytes);
// How long the wave whose first bytes are Head plays, from its format and data chunks; -1 when
// the head does not tell.
int64_t WaveDurationMs(const std::string& head);
