// The window's own sound: the real binary mixes through OpenAL Soft into a wave file (its "wave"
// output), and the file is listened to: the stage's music and the purchase are heard, and with
// music and effects switched off in the saved settings nothing is.
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "WindowReplay.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/storage/DataPath.h"

namespace tl {
namespace {

class WindowSound : public WindowReplayTest {
 protected:
  WindowSound() : WindowReplayTest("window_sound") {}
  void SetUp() override {
    WindowReplayTest::SetUp();
    mix = (dir / "mix.wav").string();
    const std::string conf = (dir / "alsoft.conf").string();
    std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\n"
                           "frequency = 22050\n[wave]\nfile = "
                        << mix << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
  }
  void TearDown() override { unsetenv("ALSOFT_CONF"); }

  // The loudest 50 ms stretch of the mix (RMS, full scale 1) and the seconds it covers.
  struct Heard {
    double seconds = 0.0;
    double loudest = 0.0;
  };
  Heard Listen() {
    Heard h;
    AudioData d = AudioClip::DecodeBuiltIn(mix);
    if (d.frequency <= 0 || d.channels <= 0) return h;
    h.seconds = static_cast<double>(d.frames) / d.frequency;
    const std::int64_t w = d.frequency / 20;
    for (std::int64_t i = 0; i + w <= d.frames; i += w) {
      double sum = 0.0;
      for (std::int64_t k = 0; k < w; ++k) {
        const float v = d.samples[static_cast<std::size_t>((i + k) * d.channels)];
        sum += static_cast<double>(v) * v;
      }
      h.loudest = std::max(h.loudest, std::sqrt(sum / static_cast<double>(w)));
    }
    return h;
  }
  std::string mix;
};

TEST_F(WindowSound, TheStageIsHeardAndSwitchedOffSoundIsSilent) {
  const std::string script = "seconds 1\nbuy\nseconds 1\nstate\nquit\n";
  Session on = Launch(Args(script));
  ASSERT_EQ(on.exitCode, 0);
  ASSERT_EQ(on.answers.size(), 5u);
  const Json& state = on.answers[3];
  EXPECT_EQ(state["scene"], "Main") << state.dump();
  EXPECT_LT(state["coins"].get<int>(), 20) << "the purchase (and its sound) happened";
  Heard loud = Listen();
  ASSERT_GT(loud.seconds, 0.5) << "the wave output wrote no sound";
  EXPECT_GT(loud.loudest, 0.02) << "the game's mix is silent";

  // The same run with both switches off in the saved settings.
  std::filesystem::remove(mix);
  DataPath::SetOverride((dir / "data").string());
  PomeloStorageManager::Reset();
  PomeloStorageManager::Save(PomeloStorageFilename::Settings_Data, "EnabledBGM", false);
  PomeloStorageManager::Save(PomeloStorageFilename::Settings_Data, "EnabledSE", false);
  PomeloStorageManager::Checkpoint();
  PomeloStorageManager::Reset();
  Session off = Launch(Args(script));
  ASSERT_EQ(off.exitCode, 0);
  Heard quiet = Listen();
  ASSERT_GT(quiet.seconds, 0.5) << "the wave output wrote no sound";
  EXPECT_LT(quiet.loudest, 0.001) << "switched-off music or effects were heard";
}

}  // namespace
}  // namespace tl
