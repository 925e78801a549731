/*
 * Keeps the playback clock of the audio sources, apart from any sound output. Each source lists
 * itself on construction; a frame-start system advances them all, and an end-of-frame system
 * passes the list to the installed output, if any. Positions therefore move and clips end even
 * with no output installed.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioOutput.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"

namespace tl {

namespace {
std::vector<AudioSource*>& Sources() {
  static std::vector<AudioSource*> list;
  return list;
}
std::shared_ptr<AudioOutput>& Output() {
  static std::shared_ptr<AudioOutput> out;
  return out;
}

// Adds the two systems once per engine generation; when the generation changes, the next new
// source or Install adds them again.
void EnsureSystems() {
  static std::uint64_t generation = 0;
  static bool registered = false;
  Engine& engine = Engine::Instance();
  if (registered && generation == engine.generation()) return;
  registered = true;
  generation = engine.generation();
  // Uses unscaled time, so slowing or stopping game time does not slow the audio clock.
  engine.AddSystem(EnginePhase::FrameStart, "AudioClock",
                   [] { AudioSource::AdvanceAll(Time::unscaledDeltaTime()); }, -50);
  engine.AddSystem(EnginePhase::EndOfFrame, "AudioOutput", [] {
    if (auto& out = Output()) out->Sync(Sources());
  }, 100);
}

// NaN is caught first because clamp would pass it through.
float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

void AudioOutput::Install(std::shared_ptr<AudioOutput> output) {
  Output() = std::move(output);
  EnsureSystems();
}
AudioOutput* AudioOutput::Current() { return Output().get(); }

void AudioMixerGroup::set_volume(float v) { volume_ = Clamp01(v); }
float AudioMixerGroup::EffectiveVolume() const {
  float v = volume_;
  int depth = 0;
  // Multiplies in the parents' volumes: 0.5 under 0.5 gives 0.25. The limit of 16 parents ends the
  // walk if groups form a loop.
  for (const AudioMixerGroup* g = parent_.Get(); g && depth < 16; g = g->parent_.Get(), ++depth) v *= g->volume_;
  return v;
}

AudioSource::AudioSource() {
  EnsureSystems();
  Sources().push_back(this);
}
// Copies the settings but not the playback state, and lists the copy as a source of its own.
AudioSource::AudioSource(const AudioSource& other)
    : Behaviour(other), clip(other.clip), loop(other.loop), mute(other.mute),
      outputAudioMixerGroup(other.outputAudioMixerGroup), volume_(other.volume_), pitch_(other.pitch_) {
  EnsureSystems();
  Sources().push_back(this);
}
AudioSource::~AudioSource() {
  auto& s = Sources();
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
}

const std::vector<AudioSource*>& AudioSource::All() { return Sources(); }

void AudioSource::set_volume(float v) { volume_ = Clamp01(v); }
void AudioSource::set_pitch(float p) { pitch_ = std::isnan(p) ? 1.0f : std::clamp(p, 0.0f, 3.0f); }

void AudioSource::set_time(float seconds) {
  // Without a clip the length is 0, so any time asked for becomes 0.
  double len = clip ? clip->length() : 0.0;
  position_ = std::clamp(static_cast<double>(std::isnan(seconds) ? 0.0f : seconds), 0.0, len);
  // Play, Stop and set_time raise this; Advance does not, so normal progress and loop wraps leave
  // it unchanged.
  ++generation_;
}

void AudioSource::Play() {
  if (!clip) return;
  // From the start, unless a position was set while stopped.
  if (playing_) position_ = 0.0;
  // A stopped source set to 2 seconds starts there, unless the clip is no longer than that. Play
  // on a paused source restarts it, as playing_ is still true.
  if (position_ >= clip->length()) position_ = 0.0;
  playing_ = true;
  paused_ = false;
  ++generation_;
}
void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  position_ = 0.0;
  ++generation_;
}
void AudioSource::Pause() {
  if (playing_) paused_ = true;
}
void AudioSource::UnPause() { paused_ = false; }

float AudioSource::AudibleVolume() const {
  if (mute) return 0.0f;
  float g = outputAudioMixerGroup ? outputAudioMixerGroup->EffectiveVolume() : 1.0f;
  return volume_ * g;
}

void AudioSource::Advance(double seconds) {
  if (!isPlaying()) return;
  if (!clip || clip->length() <= 0.0f) {
    playing_ = false;
    return;
  }
  double len = clip->length();
  position_ += seconds * pitch_;
  if (position_ >= len) {
    if (loop) {
      // Keeps the overshoot: in a 2-second clip, 2.25 becomes 0.25. A step longer than the clip
      // also lands inside it.
      position_ = std::fmod(position_, len);
    } else {
      position_ = 0.0;
      playing_ = false;
    }
  }
}

void AudioSource::AdvanceAll(double seconds) {
  if (seconds <= 0.0) return;
  // Copy: nothing here adds or removes sources, but keep the walk safe against it.
  std::vector<AudioSource*> list = Sources();
  for (AudioSource* s : list) s->Advance(seconds);
}

}  // namespace tl
