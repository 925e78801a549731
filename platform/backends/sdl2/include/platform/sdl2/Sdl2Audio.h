#pragma once
// Sound output of the window backend on OpenAL Soft: every AudioSource of the engine is mirrored
// onto an OpenAL source after each frame (clip, gain from its volume, mute and mixer group, pitch,
// looping, position, play, pause and stop), and clips are decoded with libsndfile (WAV, Ogg
// Vorbis, FLAC). Without a sound device it writes one line to the log and the game runs silent
// on the engine's own audio clock.
#include <memory>
#include <string>

namespace tl {

class Sdl2Audio {
 public:
  Sdl2Audio();
  ~Sdl2Audio();
  Sdl2Audio(const Sdl2Audio&) = delete;
  Sdl2Audio& operator=(const Sdl2Audio&) = delete;

  // Opens the default device (or the one OpenAL Soft's configuration names) and starts mirroring;
  // false, with one warning in the log, when there is none.
  bool Open();
  // Starts opening the device on a thread of its own (the sound server's answer and the mixer's
  // set-up take a few milliseconds that the window's start can use); Open finishes it.
  void BeginOpen();
  void Close();
  bool isOpen() const;
  // The device's name ("" when closed).
  std::string deviceName() const;
  // OpenAL sources and clip buffers held at the moment.
  int sourceCount() const;
  int bufferCount() const;

  // The libsndfile decoder (also used by the engine's clip loads while the device is open).
  static struct AudioData Decode(const std::string& path);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace tl
