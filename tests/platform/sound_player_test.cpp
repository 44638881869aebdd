/*
 * Tests reading a wave file's play time from its header chunks, and that the Qt player refuses a
 * file that is not a wave or does not exist, without starting playback.
 */
#include "platform/sound_player.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/qt/sound_player_qt.h"
#include "tests/foundation/container_maker.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace {

TEST(WaveFiles, DurationFromTheFormatAndDataChunks) {
  using qmtest::Le32;
  // 4000 one-byte samples at 8000 bytes a second give the 500 ms expected below.
  const std::string wave = qmtest::WaveBytes(std::string(4000, '\x80'));  // 8000 bytes a second
  // An odd-sized chunk before the format is padded to an even size.
  const std::string padded =
      "RIFF" + Le32(0) + "WAVE" + "LIST" + Le32(3) + "abc" + std::string(1, '\0') + wave.substr(12);
  struct Case {
    const char* what;
    std::string head;
    int64_t ms;
  };
  const Case cases[] = {
      {"plain", wave, 500},
      {"padded chunk first", padded, 500},
      {"cut before the data chunk", wave.substr(0, 30), -1},
      {"not a wave", std::string("RIFF\0\0\0\0AVI LIST", 16), -1},
      {"empty", "", -1},
  };
  // -1 marks any header the duration cannot be read from, including an empty one.
  for (const Case& c : cases) EXPECT_EQ(WaveDurationMs(c.head), c.ms) << c.what;
}

TEST(QtSoundPlayer, RefusesWhatIsNoWaveWithoutPlaying) {
  qmtest::EnsureQtApp();
  const std::string dir = qmtest::MakeTempSubdir("qt_sound");
  std::ofstream(dir + "/text.wav") << "not a wave file";
  TQtSoundPlayer player;
  EXPECT_FALSE(player.PlayWaveFile(dir + "/text.wav", {}));
  EXPECT_FALSE(player.PlayWaveFile(dir + "/missing.wav", {}));
  EXPECT_FALSE(player.IsPlaying());
  // Stop is still called on a player that never started, and it must cope with that.
  player.Stop();
}

}  // namespace
