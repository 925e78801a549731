#pragma once
// Sound output of the window backend: clips (WAV or OGG files) played on mixer channels.
// Without an audio device (or with SDL_AUDIODRIVER=dummy) it still opens and keeps time.
#include <memory>
#include <string>

namespace tl {

class Sdl2Audio {
 public:
  Sdl2Audio();
  ~Sdl2Audio();
  Sdl2Audio(const Sdl2Audio&) = delete;
  Sdl2Audio& operator=(const Sdl2Audio&) = delete;

  // Opens the audio device; false (with a warning in the log) when there is none.
  bool Open();
  void Close();
  bool isOpen() const;

  // Plays a clip file (loaded once and kept); returns the channel, or -1 when the clip cannot be
  // loaded or no channel is free. Volume is 0 ... 1.
  int Play(const std::string& clipPath, float volume = 1.0f, bool loop = false);
  void Stop(int channel);
  void StopAll();
  void Pause(int channel);
  void Resume(int channel);
  bool IsPlaying(int channel) const;
  void SetVolume(int channel, float volume);
  int loadedClipCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tl
