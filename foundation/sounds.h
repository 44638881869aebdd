// Sounds of program events: the user's sound scheme (a container file of compressed waves, one
// per event name) played by the sound manager, which is the program's event handler.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound_player.h"
#include "foundation/container_file.h"
#include "foundation/events.h"

// The most bytes one wave may unpack to (some 95 s of CD sound; an event's sound is a few
// seconds), and the most a scheme's waves may take in the temporary folder at once: a small
// scheme file must not fill the disk, nor keep the program busy writing.
constexpr int64_t MaxWaveSize = int64_t(16) << 20;
constexpr int64_t MaxUnpackedWaveSize = int64_t(64) << 20;
// An event's name in a scheme is a word of the event table; a longer one is not read and names no
// event.
constexpr int64_t MaxSchemeEventNameLength = 255;

// The user's choices, kept in a small INI file.
class TSoundSettings {
 public:
  std::string SchemeFileName;  // empty: no scheme
  std::vector<int32_t> DisabledEvents;
  bool Modified = false;  // to be saved at exit

  void Clear();
  void Assign(const TSoundSettings& source);
  bool IsDisabled(int32_t eventId) const;
  // False (and the settings cleared) when the file cannot be read.
  bool LoadFromFile(const std::string& fileName);
  bool SaveToFile(const std::string& fileName) const;
};

class TSoundScheme;

// One "SOUND" element of a scheme.
class TSoundSample {
 public:
  TSoundSample(TSoundScheme& scheme, const TDPElement& element);
  ~TSoundSample();
  TSoundSample(const TSoundSample&) = delete;
  TSoundSample& operator=(const TSoundSample&) = delete;

  // False when the element's nested list is damaged.
  bool ReadOk() const { return ReadOk_; }
  const std::string& EventName() const { return EventName_; }
  int32_t EventId() const { return EventId_; }  // -1: unknown name or no wave

  // The wave unpacked into a file of the private temporary folder, made on the first call; empty
  // when it cannot be unpacked (and later calls do not try again). A wave is a RIFF file of at
  // most MaxWaveSize bytes as its header declares; nothing is written beyond what it declares.
  std::string GetWaveFileName();
  void DeleteWaveFile();

 private:
  TSoundScheme& Scheme_;
  TDPElementList Elements_;
  const TDPElement* Wave_ = nullptr;
  std::string WaveFile_;
  int64_t WaveSize_ = 0;
  std::string EventName_;
  int32_t EventId_ = -1;
  bool ReadOk_ = false;
  bool UnpackFailed_ = false;
};

class TSoundScheme {
 public:
  // An empty name makes the valid empty scheme; otherwise the resolved file is read.
  explicit TSoundScheme(const std::string& fileName);
  ~TSoundScheme();
  TSoundScheme(const TSoundScheme&) = delete;
  TSoundScheme& operator=(const TSoundScheme&) = delete;

  bool Valid() const { return Valid_; }
  int32_t SampleCount() const { return static_cast<int32_t>(Samples_.size()); }
  TSoundSample& Sample(int32_t index) { return *Samples_[static_cast<size_t>(index)]; }
  // The last sample of the event; -1 when none.
  int32_t IndexOfEvent(int32_t eventId) const;
  bool HasSound(int32_t eventId) const;
  // Empty when the scheme has no playable sound for the event.
  std::string GetWaveFileName(int32_t eventId);
  void DeleteTempFiles();
  // The container the scheme was read from; none for the empty scheme.
  const TDataPlugin* Plugin() const { return Plugin_.get(); }
  // The bytes its unpacked waves take now, and the most they may take.
  int64_t UnpackedBytes() const { return UnpackedBytes_; }
  int64_t UnpackLimit = MaxUnpackedWaveSize;

 private:
  friend class TSoundSample;
  int64_t UnpackedBytes_ = 0;
  std::unique_ptr<TDataPlugin> Plugin_;
  std::vector<std::unique_ptr<TSoundSample>> Samples_;
  bool Valid_ = false;
};

// What the sound manager needs from the program around it.
struct TSoundEnvironment {
  ISoundPlayer* Player = nullptr;        // none: silence
  std::function<bool()> MsgBeep;         // the option that beeps message boxes without a sound
  std::string SettingsFileName;          // read at start-up
  std::string SaveSettingsFileName;      // written at exit when changed; empty: the same file
  bool DontLoadSettings = false;
  bool DontSaveSettings = false;
};

class TSoundManager : public TEventHandler {
 public:
  // Registers with the program's event manager when that exists, then loads the settings file
  // (unless told not to); a missing or bad file leaves the settings cleared.
  explicit TSoundManager(TSoundEnvironment env);
  // Saves changed settings (unless told not to), stops any sound and frees the scheme.
  ~TSoundManager() override;

  void HandleEvent(int32_t eventId) override;

  // Makes the scheme of Settings.SchemeFileName; a damaged one is reported and silence used.
  void LoadScheme();
  void FreeScheme();
  // They nest: two DisableSounds need two EnableSounds.
  void EnableSounds() { --SilenceCount; }
  void DisableSounds() { ++SilenceCount; }

  bool HasSound(int32_t eventId);
  bool IsTypingSoundEnabled() const { return !Settings.IsDisabled(evTypeDefaultKey); }
  bool PlayWaveFile(const std::string& fileName);
  void DeleteTempWaveFiles();

  TSoundEnvironment& Environment() { return Env_; }
  TSoundScheme* Scheme() { return Scheme_.get(); }

  int32_t SilenceCount = 0;
  TSoundSettings Settings;
  bool Async = true;           // cleared around the exit event so that it plays to its end
  bool NoInterrupt = false;    // the next sound neither stops nor waits for the one playing
  bool SchemeLoaded = false;

 private:
  TSoundEnvironment Env_;
  std::unique_ptr<TSoundScheme> Scheme_;
};

// The program's sound manager, or none.
extern TSoundManager* SoundManager;

// A warning's sound just fired plays to its end: the next event's sound neither stops it nor
// waits for it (the program's sound manager's NoInterrupt; nothing without a manager).
void LetSoundFinish();

// While it lives the program's sound manager is silent (the events still fire).
class TSoundsMuted {
 public:
  TSoundsMuted();
  ~TSoundsMuted();
  TSoundsMuted(const TSoundsMuted&) = delete;
  TSoundsMuted& operator=(const TSoundsMuted&) = delete;

 private:
  TSoundManager* Manager_;
};
