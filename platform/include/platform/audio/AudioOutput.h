#pragma once
// What makes the sources heard. The headless engine has none (the clocks alone); the window
// backend installs one that mirrors every source onto the sound device after each frame.
#include <memory>
#include <string>
#include <vector>

namespace tl {

class AudioSource;

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Called at the end of every frame with the live sources.
  virtual void Sync(const std::vector<AudioSource*>& sources) = 0;
  // The app went to the background or came back.
  virtual void SetPaused(bool paused) {}
  virtual std::string Describe() const = 0;

  static void Install(std::shared_ptr<AudioOutput> output);
  static AudioOutput* Current();  // nullptr when none is installed
};

}  // namespace tl
