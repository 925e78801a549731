// Plays clips through OpenAL Soft into a file (its "wave" output) and listens to the result.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "AudioFixtures.h"
#include "EngineFixture.h"
#include "TempDataDir.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/sdl2/Sdl2Audio.h"

namespace tl {
namespace {

// Sets OpenAL Soft up to write its mix to a wave file in a temporary directory, and measures the
// sound found there. Run lets time pass while the file fills, and AudibleRuns reads the file after
// the audio is closed.
class Sdl2AudioTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    out = dir.File("mix.wav");
    // The temporary stream closes at the end of the statement, so the settings are fully on disk
    // before the variable below points to them.
    std::ofstream(dir.File("alsoft.conf")) << "[general]\ndrivers = wave\nchannels = mono\n"
                                              "sample-type = int16\nfrequency = 22050\n[wave]\nfile = "
                                           << out << "\n";
    // Must be set before a test opens the audio, or the library would not pick up the wave driver.
    setenv("ALSOFT_CONF", dir.File("alsoft.conf").c_str(), 1);
  }
  // Frames of 1/60 s paced in real time, as the window runs them (the file is written in real time).
  void Run(double seconds) {
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      backend.Step();
      // Each deadline follows from the last one and not from the present time, so a slow step is
      // made up for and the delay does not add up. 0.8 seconds makes 48 steps.
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
    }
  }
  // Lengths in seconds of the audible stretches of the file (5 ms windows above a tenth of its peak).
  std::vector<double> AudibleRuns() {
    AudioData d = AudioClip::DecodeBuiltIn(out);
    // One two-hundredth of a second: 110 frames at 22050 Hz.
    const int w = d.frequency / 200;
    std::vector<float> rms;
    float peak = 0.0f;
    // A last piece shorter than a window is dropped.
    for (std::int64_t i = 0; i + w <= d.frames; i += w) {
      double sum = 0.0;
      // Reads only the first channel of each frame.
      for (int k = 0; k < w; ++k) sum += d.samples[(i + k) * d.channels] * d.samples[(i + k) * d.channels];
      rms.push_back(static_cast<float>(std::sqrt(sum / w)));
      peak = std::max(peak, rms.back());
    }
    std::vector<double> runs;
    int len = 0;
    for (float r : rms) {
      // Measured against the loudest window, so the result does not depend on the volume. In a
      // silent file the peak is 0, nothing is above it and no run is found.
      if (r > 0.1f * peak) {
        ++len;
      } else if (len) {
        // One or two loud windows are taken for a click; a run needs at least three, about 15 ms.
        if (len > 2) runs.push_back(len * 0.005);
        len = 0;
      }
    }
    // A sound that lasts to the end of the file has no quiet window after it to close its run.
    if (len > 2) runs.push_back(len * 0.005);
    return runs;
  }

  test::TempDataDir dir{false};
  std::string out;
};

TEST_F(Sdl2AudioTest, PlayedClipsAreHeardForTheirLengthAndMutedOnesNotAtAll) {
  Sdl2Audio audio;
  ASSERT_TRUE(audio.Open()) << "OpenAL Soft's wave output did not open";
  test::WriteWav(dir.File("tone.wav"), 0.4, 22050, 440.0);
  auto clip = Object::CreateInstance<AudioClip>("tone", AudioClip::Decode(dir.File("tone.wav")));
  ASSERT_TRUE(clip->hasSamples());
  Ref<GameObject> go = GameObject::Create("Speaker");
  auto silentGroup = Object::CreateInstance<AudioMixerGroup>("Off");
  silentGroup->set_volume(0.0f);

  auto play = [&](float pitch, bool mute, Ref<AudioMixerGroup> group) {
    // Every play adds a new source to the same object, so the four plays make four sources.
    auto s = go->AddComponent<AudioSource>();
    s->clip = clip;
    s->set_pitch(pitch);
    s->mute = mute;
    s->outputAudioMixerGroup = group;
    s->Play();
    return s;
  };
  Run(0.3);
  play(1.0f, false, {});
  // Longer than the 0.4 second tone, so silence separates the plays and they do not merge into one
  // run.
  Run(0.8);
  play(1.0f, true, {});        // muted
  Run(0.8);
  play(1.0f, false, silentGroup);  // a group switched off
  Run(0.8);
  play(2.0f, false, {});
  Run(0.8);
  EXPECT_EQ(audio.sourceCount(), 4);
  // All four sources play the same clip and share a single buffer.
  EXPECT_EQ(audio.bufferCount(), 1);
  // Closed before measuring, so that the output file is finished.
  audio.Close();

  std::vector<double> runs = AudibleRuns();
  ASSERT_EQ(runs.size(), 2u) << "expected the first and the last play only";
  EXPECT_NEAR(runs[0], 0.4, 0.05);
  EXPECT_NEAR(runs[1], 0.2, 0.04);  // pitch 2: half the length
}

TEST_F(Sdl2AudioTest, TheDecoderReadsClipsAndRefusesBrokenOnes) {
  test::WriteWav(dir.File("ok.wav"), 0.25, 8000);
  AudioData d = Sdl2Audio::Decode(dir.File("ok.wav"));
  // 0.25 seconds at 8000 Hz are 2000 frames.
  EXPECT_EQ(d.frames, 2000);
  EXPECT_EQ(d.frequency, 8000);
  std::ifstream in(dir.File("ok.wav"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // 60 bytes hold the start of the file and hardly any sound. The decoder may return the little
  // there is or throw; if it throws, the message must name the file.
  dir.Write("cut.wav", bytes.substr(0, 60));
  dir.Write("text.ogg", "not a sound at all");
  EXPECT_THROW(Sdl2Audio::Decode(dir.File("text.ogg")), AudioDecodeError);
  EXPECT_THROW(Sdl2Audio::Decode(dir.File("missing.wav")), AudioDecodeError);
  try {
    AudioData c = Sdl2Audio::Decode(dir.File("cut.wav"));
    EXPECT_LT(c.frames, 2000);  // what was there, never more
  } catch (const AudioDecodeError& e) {
    EXPECT_NE(std::string(e.what()).find("cut.wav"), std::string::npos);
  }
}

// The headless clock reads only a clip's length from its headers; it must agree with what the
// full decoder finds, for WAV and Ogg Vorbis, and refuse a cut or foreign file as the decoder does.
TEST_F(Sdl2AudioTest, TheLengthReaderAgreesWithTheDecoderAndRefusesBrokenFiles) {
  test::WriteWav(dir.File("ok.wav"), 0.25, 8000);
  {
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(dir.File("ok.ogg").c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(f) << sf_strerror(nullptr);
    // One and a half seconds, 33075 frames.
    std::vector<float> tone(22050 * 3 / 2);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(0.125f * static_cast<float>(i));
    ASSERT_EQ(sf_writef_float(f, tone.data(), static_cast<sf_count_t>(tone.size())),
              static_cast<sf_count_t>(tone.size()));
    // Closing writes out what the encoder still holds; the file is complete only after this.
    sf_close(f);
  }
  for (const char* name : {"ok.wav", "ok.ogg"}) {
    SCOPED_TRACE(name);
    // With false the length, rate and channels are filled in, but samples stays empty.
    AudioData length = AudioClip::DecodeBuiltIn(dir.File(name), false);
    AudioData full = Sdl2Audio::Decode(dir.File(name));
    EXPECT_EQ(length.frames, full.frames);
    EXPECT_EQ(length.frequency, full.frequency);
    EXPECT_EQ(length.channels, full.channels);
    EXPECT_TRUE(length.samples.empty());
    // Both files have one channel, so there is one sample for each frame.
    EXPECT_EQ(full.samples.size(), static_cast<std::size_t>(full.frames));
  }
  // Vorbis codes sound in blocks, yet the length must be the exact number of frames written,
  // without padding.
  EXPECT_EQ(AudioClip::DecodeBuiltIn(dir.File("ok.ogg"), false).frames, 22050 * 3 / 2);

  std::ifstream wav(dir.File("ok.wav"), std::ios::binary), ogg(dir.File("ok.ogg"), std::ios::binary);
  const std::string wavBytes((std::istreambuf_iterator<char>(wav)), {});
  const std::string oggBytes((std::istreambuf_iterator<char>(ogg)), {});
  // The header still announces the full length, so ten missing bytes must be noticed although no
  // samples are decoded.
  dir.Write("cut.wav", wavBytes.substr(0, wavBytes.size() - 10));
  dir.Write("cut.ogg", oggBytes.substr(0, oggBytes.size() / 2));
  // Starts with the mark of an Ogg page, so checking those four letters alone is not enough.
  dir.Write("text.ogg", "OggS and then no page at all");
  for (const char* name : {"cut.wav", "cut.ogg", "text.ogg", "missing.wav"}) {
    SCOPED_TRACE(name);
    try {
      AudioClip::DecodeBuiltIn(dir.File(name), false);
      // Reached only when nothing was thrown. It records the failure and goes on, so the remaining
      // files are tried as well.
      ADD_FAILURE() << "read without an error";
    } catch (const AudioDecodeError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace tl
