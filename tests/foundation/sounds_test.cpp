/*
 * Plays the sounds of a scheme for program events through a fake player and checks which wave each
 * event plays, when the manager stops, beeps or stays silent, how temporary wave files are made
 * and removed, and how scheme and settings files are bounded and read. Each test writes a scheme
 * container built from helper elements into a fresh temporary folder and makes a TSoundManager
 * whose environment points at the fixture's fake player, a beep option read through a lambda and a
 * settings file that is not loaded. A played wave is identified by reading back the temporary file
 * the player got, as each sample has distinct bytes. Message boxes are checked through the
 * scripted dialogs member, which records each box and supplies the answers set by the test.
 */
#include "foundation/sounds.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/sound_player_fake.h"
#include "foundation/file_utils.h"
#include "foundation/messages.h"
#include "tests/foundation/container_maker.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

using namespace qmtest;
namespace fs = std::filesystem;

// Read in binary, so the bytes compare exactly with the wave that was packed.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Distinct contents let a played temporary file be traced to the sample it came from.
const std::string kStartWave = WaveBytes("start-1");
const std::string kStartWave2 = WaveBytes("start-2");
const std::string kExitWave = WaveBytes("exit");
const std::string kErrorWave = WaveBytes("error");

// A scheme with two sounds for START (the later counts), one for EXIT and the error box, a sound
// for a name no event has, a sound without its wave, and an element that is no sound.
std::string SampleScheme() {
  // Event names compare without regard to case: "exit" plays for evExit, and "Start" is the later
  // sound for START.
  return Container(dpkSoundScheme, Elements({
                                       Element("AUTHORINFO", "tests"),
                                       SoundElement("START", kStartWave),
                                       SoundElement("exit", kExitWave),
                                       SoundElement("NO_SUCH_EVENT", WaveBytes("x")),
                                       SoundElement("COPY", ""),
                                       SoundElement("Start", kStartWave2),
                                       Element("EVENT", "ERRORMSG"),
                                       SoundElement("ERRORMSG", kErrorWave),
                                   }));
}

class Sounds : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own folder with the sample scheme written into it.
    Dir = MakeTempSubdir("sounds");
    SchemeFile = WriteFile("scheme.qsn", SampleScheme());
  }

  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = Dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::unique_ptr<TSoundManager> MakeManager(const std::string& scheme) {
    TSoundEnvironment env;
    env.Player = &Player;
    // The lambda reads MsgBeep on each call, so a test can change the option after the manager is
    // made.
    env.MsgBeep = [this] { return MsgBeep; };
    env.SettingsFileName = Dir + "/settings.qsd";
    // The settings file is not read; the scheme is set directly on the manager's settings after
    // construction.
    env.DontLoadSettings = true;
    auto m = std::make_unique<TSoundManager>(std::move(env));
    m->Settings.SchemeFileName = scheme;
    return m;
  }

  // What the last played file holds.
  std::string LastPlayedWave() const {
    const auto files = Player.PlayedFiles();
    // Empty when nothing has been played.
    return files.empty() ? std::string() : ReadWhole(files.back());
  }

  std::string Dir, SchemeFile;
  // Each manager keeps a pointer to Player and must be destroyed before the fixture.
  TFakeSoundPlayer Player;
  TScriptedDialogs Dialogs;
  // The beep option for message boxes without a sound; one test turns it off partway through.
  bool MsgBeep = true;
};

TEST_F(Sounds, EventsPlayTheirSchemeSoundFromPrivateTempFiles) {
  auto m = MakeManager(SchemeFile);
  m->HandleEvent(evStart);
  EXPECT_EQ(LastPlayedWave(), kStartWave2);  // the later of two sounds for one event
  m->HandleEvent(evExit);
  EXPECT_EQ(LastPlayedWave(), kExitWave);
  const auto files = Player.PlayedFiles();
  ASSERT_EQ(files.size(), 2u);
  // Every unpacked wave lies in the temp folder, its path beginning with GetTempDir().
  for (const std::string& f : files) EXPECT_EQ(f.rfind(GetTempDir(), 0), 0u) << f;
  m->HandleEvent(evStart);
  EXPECT_EQ(Player.PlayedFiles().back(), files[0]);  // unpacked once

  // A name without an event and a sound without a wave never play; the scheme stays valid.
  const size_t before = Player.PlayedFiles().size();
  m->HandleEvent(evCopy);
  m->HandleEvent(evPaste);
  EXPECT_EQ(Player.PlayedFiles().size(), before);
  ASSERT_NE(m->Scheme(), nullptr);
  EXPECT_TRUE(m->Scheme()->Valid());
  EXPECT_TRUE(m->HasSound(evExit));
  EXPECT_FALSE(m->HasSound(evCopy));
  // The scheme's odd elements raise no message box.
  EXPECT_TRUE(Dialogs.Boxes.empty());

  m->DeleteTempWaveFiles();
  for (const std::string& f : files) EXPECT_FALSE(fs::exists(f)) << f;
  m->HandleEvent(evExit);  // unpacked again after the idle clean-up
  const std::string again = Player.PlayedFiles().back();
  EXPECT_TRUE(fs::exists(again));
  m.reset();
  // Destroying the manager deletes the wave it still held and stops the player last.
  EXPECT_FALSE(fs::exists(again));
  EXPECT_EQ(Player.Calls.back().What, "stop");
}

TEST_F(Sounds, DisabledEventsAndSilenceNest) {
  auto m = MakeManager(SchemeFile);
  // A disabled event gives neither its sound nor a message beep.
  m->Settings.DisabledEvents = {evErrorMsg};
  m->HandleEvent(evErrorMsg);  // no sound, no beep
  EXPECT_TRUE(Player.Calls.empty());

  // DisableSounds nests: two calls need two EnableSounds before anything plays, so the START in
  // between is silent.
  m->DisableSounds();
  m->DisableSounds();
  m->HandleEvent(evStart);
  m->EnableSounds();
  m->HandleEvent(evStart);
  EXPECT_TRUE(Player.Calls.empty());
  m->EnableSounds();
  m->HandleEvent(evStart);
  // Only the START after the second enable played.
  EXPECT_EQ(Player.PlayedFiles().size(), 1u);
}

TEST_F(Sounds, MessageBoxesWithoutASoundBeepWhenTheOptionSaysSo) {
  auto m = MakeManager(SchemeFile);
  struct Case {
    int32_t event;
    TBeepKind beep;
  };
  // Each message-box event without a sound of its own beeps with the matching kind: warning,
  // information, question.
  const Case cases[] = {{evWarningMsg, TBeepKind::Warning},
                        {evInformationMsg, TBeepKind::Information},
                        {evConfirmationMsg, TBeepKind::Question}};
  for (const Case& c : cases) {
    Player.Calls.clear();
    m->HandleEvent(c.event);
    ASSERT_EQ(Player.Calls.size(), 1u) << c.event;
    EXPECT_EQ(Player.Calls[0].What, "beep");
    EXPECT_EQ(Player.Calls[0].Beep, c.beep);
  }
  Player.Calls.clear();
  m->HandleEvent(evErrorMsg);  // has a sound of its own: played, no beep
  EXPECT_EQ(LastPlayedWave(), kErrorWave);
  // With the option off, message boxes without a sound are silent too.
  MsgBeep = false;
  Player.Calls.clear();
  m->HandleEvent(evWarningMsg);
  m->HandleEvent(evSaveDoc);  // no sound, and no beep for other events ever
  EXPECT_TRUE(Player.Calls.empty());
}

TEST_F(Sounds, NoInterruptNeitherStopsNorWaitsAndIsClearedByAPlay) {
  auto m = MakeManager(SchemeFile);
  m->HandleEvent(evStart);
  // An ordinary play is a stop followed by an asynchronous play without NoStop.
  ASSERT_EQ(Player.Calls.size(), 2u);
  EXPECT_EQ(Player.Calls[0].What, "stop");  // an ordinary sound cuts the one playing
  EXPECT_FALSE(Player.Calls[1].Flags.NoStop);
  EXPECT_TRUE(Player.Calls[1].Flags.Async);

  Player.Calls.clear();
  m->NoInterrupt = true;
  m->HandleEvent(evExit);  // the start sound still plays: refused, and the flag stays
  ASSERT_EQ(Player.Calls.size(), 1u);
  EXPECT_EQ(Player.Calls[0].What, "play");
  // No stop comes before it, and NoStop asks the player not to cut the sound still playing.
  EXPECT_TRUE(Player.Calls[0].Flags.NoStop);
  EXPECT_TRUE(m->NoInterrupt);

  // Once the player has finished, the same play succeeds and clears NoInterrupt.
  Player.FinishSound();
  m->HandleEvent(evExit);
  EXPECT_EQ(Player.Playing, Player.PlayedFiles().back());
  EXPECT_FALSE(m->NoInterrupt);

  m->Async = false;  // as around the exit event
  m->HandleEvent(evExit);
  // Async false gives a synchronous play.
  EXPECT_FALSE(Player.Calls.back().Flags.Async);
}

// A scheme's texts are bounded: an event name longer than any event's is not read, and the author
// text is cut, so a huge one costs neither the time nor the memory of reading it.
TEST_F(Sounds, OverlongEventNamesAndAuthorTextsAreNotReadWhole) {
  // The author text is 1 MiB, one event name is "EXIT" followed by 1 MiB of blanks, and a second
  // sound has plain "EXIT".
  const std::string file = WriteFile(
      "long.qsn", Container(dpkSoundScheme, Elements({Element("AUTHORINFO", std::string(1 << 20, 'a')),
                                                      SoundElement("EXIT" + std::string(1 << 20, ' '), kExitWave),
                                                      SoundElement("EXIT", kExitWave)})));
  TSoundScheme scheme(file);
  ASSERT_TRUE(scheme.Valid());
  ASSERT_EQ(scheme.SampleCount(), 2);
  // The overlong name is left unread, giving an empty name and event id -1, while the sample still
  // counts.
  EXPECT_TRUE(scheme.Sample(0).EventName().empty());
  EXPECT_EQ(scheme.Sample(0).EventId(), -1);
  EXPECT_EQ(scheme.Sample(1).EventName(), "EXIT");
  // The author text is cut to exactly MaxAuthorInfoLength characters.
  EXPECT_EQ(scheme.Plugin()->GetAuthorInfo().size(), size_t(MaxAuthorInfoLength));
}

TEST_F(Sounds, DamagedSchemeIsReportedOnceAndSilenced) {
  // The scheme's one SOUND element holds a malformed header.
  const std::string bad = WriteFile("bad.qsn", Container(dpkSoundScheme, Element("SOUND", RawHeader(90, 0, "EVENT"))));
  for (TMsgAnswer answer : {TMsgAnswer::Yes, TMsgAnswer::No}) {
    Dialogs.Boxes.clear();
    Dialogs.Answers = {answer};
    auto m = MakeManager(bad);
    m->HandleEvent(evStart);
    m->HandleEvent(evExit);
    // Two events, yet box 7460 is shown once, with the file name as its argument and Yes and No
    // buttons.
    ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{7460});
    EXPECT_EQ(Dialogs.Boxes[0].Args, std::vector<std::string>{bad});
    EXPECT_EQ(Dialogs.Boxes[0].Buttons, TMsgButtons::YesNo);
    EXPECT_TRUE(Player.PlayedFiles().empty());
    // No clears the scheme name and marks the settings modified; Yes leaves both as they were.
    EXPECT_EQ(m->Settings.SchemeFileName, answer == TMsgAnswer::No ? "" : bad);
    EXPECT_EQ(m->Settings.Modified, answer == TMsgAnswer::No);
  }
}

TEST_F(Sounds, DamagedWaveIsSilentAndLeavesNoFile) {
  // Halving the deflated stream cuts it partway through, so inflation cannot finish.
  std::string truncated = Deflated(WaveBytes(std::string(3000, 'a') + "tail"));
  truncated.resize(truncated.size() / 2);
  const std::string scheme = WriteFile(
      "waves.qsn", Container(dpkSoundScheme, Elements({Element("SOUND", Element("EVENT", "START") +
                                                                            Element("WAVE", "not zlib at all")),
                                                       Element("SOUND", Element("EVENT", "EXIT") +
                                                                            Element("WAVE", truncated)),
                                                       SoundElement("COPY", kExitWave)})));
  auto m = MakeManager(scheme);
  m->HandleEvent(evStart);
  m->HandleEvent(evExit);
  // Asking for START again stays silent as well.
  m->HandleEvent(evStart);
  EXPECT_TRUE(Player.PlayedFiles().empty());
  m->HandleEvent(evCopy);  // the others still play
  EXPECT_EQ(LastPlayedWave(), kExitWave);
  size_t waves = 0;
  for (const auto& entry : fs::directory_iterator(GetTempDir()))
    if (entry.path().extension() == ".wav") ++waves;
  // Only COPY's wave was written; a failed unpack leaves no file behind.
  EXPECT_EQ(waves, 1u);
}

TEST_F(Sounds, UnpackedWavesOfASchemeStayWithinItsLimit) {
  // big is a wave of just over 20000 bytes and huge one of just over 40000, against a limit of
  // 30000.
  const std::string big = WaveBytes(std::string(20000, 'b'));
  const std::string huge = WaveBytes(std::string(40000, 'h'));
  const std::string scheme = WriteFile(
      "budget.qsn", Container(dpkSoundScheme, Elements({SoundElement("START", big), SoundElement("EXIT", big),
                                                       SoundElement("COPY", huge)})));
  auto m = MakeManager(scheme);
  // LoadScheme is called first so that Scheme() exists before the limit is set.
  m->LoadScheme();
  m->Scheme()->UnpackLimit = 30000;
  const auto waves = [] {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(GetTempDir()))
      if (entry.path().extension() == ".wav") ++n;
    return n;
  };
  const size_t before = waves();
  m->HandleEvent(evStart);
  ASSERT_EQ(Player.PlayedFiles().size(), 1u);
  // After the first play only START's bytes count toward the limit.
  EXPECT_EQ(m->Scheme()->UnpackedBytes(), int64_t(big.size()));
  m->HandleEvent(evExit);  // would pass the limit beside the first
  m->HandleEvent(evCopy);  // passes it alone
  EXPECT_EQ(Player.PlayedFiles().size(), 1u);
  EXPECT_EQ(waves(), before + 1);
  m->DeleteTempWaveFiles();
  // Deleting the temporary waves resets the count to zero.
  EXPECT_EQ(m->Scheme()->UnpackedBytes(), 0);
  m->HandleEvent(evExit);  // fits now
  m->HandleEvent(evCopy);
  ASSERT_EQ(Player.PlayedFiles().size(), 2u);
  // EXIT fits alone and plays; COPY still passes the limit on its own and stays silent, so the
  // last wave played is big.
  EXPECT_EQ(LastPlayedWave(), big);
}

// A small scheme file can inflate to any size: a wave is unpacked only as far as its RIFF header
// declares, and one that declares more than a sound may hold is not unpacked at all.
TEST_F(Sounds, WavesUnpackOnlyWhatTheyDeclareWithinTheBound) {
  const std::string wave = WaveBytes("short");
  // A RIFF size field counts the bytes after the header's first eight, so a wave declaring d is d
  // + 8 bytes long; the zeros that follow set how much data the stream really holds.
  const auto riffOfDeclaredSize = [](uint32_t declared, size_t bytes) {
    return "RIFF" + Le32(declared) + "WAVE" + std::string(bytes, '\0');
  };
  struct Case {
    const char* what;
    std::string stream;   // what the WAVE element inflates to
    std::string played;   // what the temporary file holds; empty: nothing plays
  } cases[] = {
      {"a wave followed by more data", wave + std::string(1 << 20, 'x'), wave},
      {"a wave declaring a gigabyte", riffOfDeclaredSize(uint32_t(1) << 30, size_t(MaxWaveSize) + 4096), ""},
      {"a wave just above the bound", riffOfDeclaredSize(uint32_t(MaxWaveSize) - 7, 100), ""},
      {"no RIFF header", "RIFX" + wave.substr(4), ""},
      {"a header alone", "RIFF", ""},
  };
  const auto waves = [] {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(GetTempDir()))
      if (entry.path().extension() == ".wav") ++n;
    return n;
  };
  // For MaxWaveSize - 7 the wave would total MaxWaveSize + 1 bytes, one past the bound; for the
  // trailing-data case the declared size stops the copy at the end of the wave.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Player.Calls.clear();
    const std::string scheme = WriteFile(
        "bound.qsn", Container(dpkSoundScheme, Element("SOUND", Element("EVENT", "START") +
                                                                   Element("WAVE", Deflated(c.stream)))));
    auto m = MakeManager(scheme);
    const size_t before = waves();
    m->HandleEvent(evStart);
    // None of these cases is reported as a damaged scheme.
    EXPECT_TRUE(Dialogs.Boxes.empty());
    if (c.played.empty()) {
      EXPECT_TRUE(Player.PlayedFiles().empty());
      EXPECT_EQ(waves(), before);
      EXPECT_EQ(m->Scheme()->UnpackedBytes(), 0);
    } else {
      EXPECT_EQ(LastPlayedWave(), c.played);
      // The unpacked byte count equals what was written.
      EXPECT_EQ(m->Scheme()->UnpackedBytes(), int64_t(c.played.size()));
    }
  }
}

TEST_F(Sounds, SettingsFileSkipsMissingEntriesAndSavesWhole) {
  // Count is 3, and entries 0, 2 and 5 are present.
  const std::string file = WriteFile("s.qsd",
                                     "[General Settings]\r\nSoundScheme=My Scheme.qsn\r\n"
                                     "[Disabled Events]\r\nCount=3\r\n0=200\r\n2=220\r\n5=1000\r\n");
  TSoundSettings s;
  ASSERT_TRUE(s.LoadFromFile(file));
  EXPECT_EQ(s.SchemeFileName, "My Scheme.qsn");
  // Entry 1 is missing and skipped; entry 5 lies past Count and is ignored.
  EXPECT_EQ(s.DisabledEvents, (std::vector<int32_t>{200, 220}));

  s.DisabledEvents = {12000};
  // Saving writes the file anew.
  ASSERT_TRUE(s.SaveToFile(file));
  TSoundSettings back;
  ASSERT_TRUE(back.LoadFromFile(file));
  EXPECT_EQ(back.SchemeFileName, "My Scheme.qsn");
  EXPECT_EQ(back.DisabledEvents, (std::vector<int32_t>{12000}));
  EXPECT_EQ(ReadWhole(file).find("220"), std::string::npos);  // the old list is gone

  // A hostile count does not keep the reader busy.
  const std::string huge = WriteFile("huge.qsd", "[Disabled Events]\nCount=2147483647\n1=4200\n");
  ASSERT_TRUE(s.LoadFromFile(huge));
  // Only the one entry present is read, whatever the count claims.
  EXPECT_EQ(s.DisabledEvents, (std::vector<int32_t>{evBold}));

  TSoundSettings none;
  // A missing file leaves the settings empty; the return value is not checked here.
  none.LoadFromFile(Dir + "/missing.qsd");
  EXPECT_TRUE(none.SchemeFileName.empty());
  EXPECT_TRUE(none.DisabledEvents.empty());
}

TEST_F(Sounds, ChangedSettingsAreSavedAtTheEnd) {
  for (bool dontSave : {false, true}) {
    const std::string file = Dir + (dontSave ? "/kept.qsd" : "/saved.qsd");
    {
      TSoundEnvironment env;
      env.Player = &Player;
      env.SettingsFileName = file;
      env.DontSaveSettings = dontSave;
      TSoundManager m(std::move(env));
      m.Settings.SchemeFileName = "chosen.qsn";
      // Destroying the manager at the end of this scope writes the modified settings to the file
      // unless DontSaveSettings is set.
      m.Settings.Modified = true;
    }
    // The file exists only when saving was allowed.
    EXPECT_EQ(fs::exists(file), !dontSave);
    if (dontSave) continue;
    TSoundSettings back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.SchemeFileName, "chosen.qsn");
  }
}

}  // namespace
