#pragma once
// A sound player on an object. Its playback position is a clock of its own that advances with the
// engine's unscaled frame time × pitch while it plays (at the start of each frame), so a clip
// that does not loop stops once its length has passed: deterministic under the headless backend,
// and the state the window backend makes heard. A source without a clip never plays.
#include <cstdint>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixerGroup.h"
#include "platform/core/Behaviour.h"

namespace tl {

class AudioSource : public Behaviour {
 public:
  AudioSource();
  AudioSource(const AudioSource& other);
  ~AudioSource() override;

  Ref<AudioClip> clip;
  bool loop = false;
  bool mute = false;
  Ref<AudioMixerGroup> outputAudioMixerGroup;

  float volume() const { return volume_; }
  void set_volume(float v);  // clamped to 0 … 1 (NaN: 0)
  float pitch() const { return pitch_; }
  void set_pitch(float p);  // clamped to 0 … 3 (NaN: 1)

  // Seconds into the clip.
  float time() const { return static_cast<float>(position_); }
  void set_time(float seconds);

  void Play();     // from the start (or from a position set while stopped)
  void Stop();     // back to the start
  void Pause();
  void UnPause();
  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return paused_; }

  // The gain the listener hears: 0 when muted, else volume × the group's gain.
  float AudibleVolume() const;
  // Grows whenever playback restarts or jumps (Play, Stop, set_time): backends resynchronise.
  std::uint32_t generation() const { return generation_; }

  // Every live source, in creation order (backends walk it each frame).
  static const std::vector<AudioSource*>& All();
  // Advances every playing source by `seconds` × pitch (the engine does this each frame).
  static void AdvanceAll(double seconds);

 private:
  void Advance(double seconds);
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  double position_ = 0.0;
  bool playing_ = false;
  bool paused_ = false;
  std::uint32_t generation_ = 0;
};

}  // namespace tl
