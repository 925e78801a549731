/*
 * Decodes sound files into float samples and mirrors the engine's audio sources onto OpenAL ones.
 * Open makes an OpenAL context current, then installs an output and the decoder. Each Sync of that
 * output compares every source with what OpenAL was last given, and frees the voices and buffers
 * no longer needed. Close undoes this in reverse, since the output's OpenAL calls need the
 * context.
 */
#include "platform/sdl2/Sdl2Audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Debug.h"

namespace tl {

// Reads the whole file at once as interleaved floats: 1000 stereo frames give 2000 samples. A file
// that cannot be opened, has more than two channels or ends early throws AudioDecodeError.
AudioData Sdl2Audio::Decode(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) throw AudioDecodeError(path + ": " + sf_strerror(nullptr));
  AudioData d;
  d.frequency = info.samplerate;
  d.channels = info.channels;
  if (info.channels < 1 || info.channels > 2 || info.samplerate < 1 || info.frames < 0) {
    sf_close(f);
    throw AudioDecodeError(path + ": unsupported channel count or rate");
  }
  d.samples.resize(static_cast<std::size_t>(info.frames) * info.channels);
  sf_count_t got = sf_readf_float(f, d.samples.data(), info.frames);
  int err = sf_error(f);
  sf_close(f);
  if (err != SF_ERR_NO_ERROR || got < info.frames)
    throw AudioDecodeError(path + ": truncated or damaged (" + std::to_string(got) + " of " +
                           std::to_string(info.frames) + " frames)");
  d.frames = got;
  return d;
}

namespace {

// What an OpenAL source was last given. SyncOne compares generation and clip with the live source
// to decide whether playback must start over; clip is compared by address and owns nothing.
struct Mirror {
  ALuint source = 0;
  std::uint32_t generation = ~0u;
  const AudioData* clip = nullptr;
  bool seen = false;
};

class OpenAlOutput : public AudioOutput {
 public:
  ~OpenAlOutput() override { Clear(); }

  // Marks and sweeps: a mirror whose source is not in the list loses its voice. Voices go before
  // buffers because OpenAL refuses to delete a buffer still attached to a source.
  void Sync(const std::vector<AudioSource*>& sources) override {
    for (auto& [s, m] : mirrors_) m.seen = false;
    for (AudioSource* s : sources) SyncOne(*s);
    for (auto it = mirrors_.begin(); it != mirrors_.end();) {
      if (it->second.seen) {
        ++it;
        continue;
      }
      alSourceStop(it->second.source);
      alDeleteSources(1, &it->second.source);
      it = mirrors_.erase(it);
    }
    // Buffers of clips that are gone (no source refers to them and the clip object died).
    for (auto it = buffers_.begin(); it != buffers_.end();) {
      if (it->second.owner.expired()) {
        bool used = false;
        for (auto& [s, m] : mirrors_) used |= m.clip == it->first;
        if (!used) {
          alDeleteBuffers(1, &it->second.buffer);
          it = buffers_.erase(it);
          continue;
        }
      }
      ++it;
    }
  }
  std::string Describe() const override { return "OpenAL Soft"; }

  void Clear() {
    for (auto& [s, m] : mirrors_) {
      alSourceStop(m.source);
      alDeleteSources(1, &m.source);
    }
    mirrors_.clear();
    for (auto& [c, b] : buffers_) alDeleteBuffers(1, &b.buffer);
    buffers_.clear();
  }
  int sources() const { return static_cast<int>(mirrors_.size()); }
  int buffers() const { return static_cast<int>(buffers_.size()); }

 private:
  // The weak owner lets the samples die with their clip; its expiry tells Sync that the buffer may
  // go.
  struct Buffer {
    ALuint buffer = 0;
    std::weak_ptr<const AudioData> owner;
  };

  // Converts the samples to 16 bits once and reuses that buffer for later sources with the same
  // data. Returns 0, and caches nothing, when there are no samples.
  ALuint BufferOf(const std::shared_ptr<const AudioData>& data) {
    auto it = buffers_.find(data.get());
    if (it != buffers_.end()) return it->second.buffer;
    if (data->samples.empty()) return 0;  // only its length is known
    // Values are clamped before scaling so that loud samples cannot wrap round: 0.5 becomes 16384,
    // and 1.7 becomes 32767.
    std::vector<std::int16_t> pcm(data->samples.size());
    for (std::size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(data->samples[i], -1.0f, 1.0f) * 32767.0f));
    ALuint b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, data->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), data->frequency);
    buffers_[data.get()] = Buffer{b, data};
    return b;
  }

  void SyncOne(AudioSource& s) {
    Mirror& m = mirrors_[&s];
    m.seen = true;
    if (!m.source) {
      // Clears any older error, so that the check below speaks only of alGenSources.
      alGetError();
      alGenSources(1, &m.source);
      if (alGetError() != AL_NO_ERROR) {  // out of voices: this one stays silent
        // Without a mirror, the next Sync asks for a voice again. The reference m is dead from
        // here on.
        mirrors_.erase(&s);
        return;
      }
    }
    const AudioData* clip = s.clip ? s.clip->data().get() : nullptr;
    alSourcef(m.source, AL_GAIN, s.AudibleVolume());
    float pitch = s.pitch();
    // Keeps the pitch above zero for OpenAL: -1 becomes 0.01. The test for `want` below keeps such
    // a source from being started.
    alSourcef(m.source, AL_PITCH, std::max(pitch, 0.01f));
    alSourcei(m.source, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
    ALint state = AL_STOPPED;
    alGetSourcei(m.source, AL_SOURCE_STATE, &state);
    bool restart = m.generation != s.generation() || m.clip != clip;
    if (restart) {
      // OpenAL does not let the buffer of a playing or paused source change, so it is stopped and
      // detached first.
      alSourceStop(m.source);
      alSourcei(m.source, AL_BUFFER, 0);
      m.clip = clip;
      m.generation = s.generation();
      if (clip) {
        ALuint b = BufferOf(s.clip->data());
        if (b) {
          alSourcei(m.source, AL_BUFFER, static_cast<ALint>(b));
          alSourcef(m.source, AL_SEC_OFFSET, s.time());
        }
      }
      // The state read above is out of date after the stop.
      state = AL_STOPPED;
    }
    bool want = s.isPlaying() && pitch > 0.0f && clip;
    if (want && state != AL_PLAYING) {
      // A clip that ended by itself is not played again: only a restart or a resume plays.
      if (restart || state == AL_PAUSED || state == AL_INITIAL) alSourcePlay(m.source);
    } else if (s.isPaused() && state == AL_PLAYING) {
      alSourcePause(m.source);
    } else if (!s.isPlaying() && !s.isPaused() && state == AL_PLAYING && s.loop) {
      // A loop would never end by itself; this branch leaves a sound that does not loop to run
      // out.
      alSourceStop(m.source);
    }
  }

  std::unordered_map<AudioSource*, Mirror> mirrors_;
  std::unordered_map<const AudioData*, Buffer> buffers_;
};

}  // namespace

// The opening thread writes device and context without a lock, so Open and Close join it before
// reading them.
struct Sdl2Audio::Impl {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::shared_ptr<OpenAlOutput> output;
  std::thread opening;  // BeginOpen's work, joined by Open and Close

  // Without sound hardware ALSA can only fail, and it prints a page of errors while it does: try
  // the sound server and fall back to OpenAL Soft's silent output instead (unless told
  // otherwise). Called on the main thread, before any thread reads the environment.
  static void ChooseDrivers() {
    if (!std::getenv("ALSOFT_DRIVERS") && !std::getenv("ALSOFT_CONF") &&
        ::access("/dev/snd", F_OK) != 0)
      setenv("ALSOFT_DRIVERS", "pulse,null", 0);
  }
  // The device and its context; both null when there is no device, the context null when the
  // device cannot be used.
  void OpenDevice() {
    device = alcOpenDevice(nullptr);
    if (device) context = alcCreateContext(device, nullptr);
  }
  void Join() {
    if (opening.joinable()) opening.join();
  }
};

Sdl2Audio::Sdl2Audio() : impl_(std::make_shared<Impl>()) {}
Sdl2Audio::~Sdl2Audio() { Close(); }

void Sdl2Audio::BeginOpen() {
  if (impl_->device || impl_->opening.joinable()) return;
  Impl::ChooseDrivers();
  try {
    // The thread holds a plain pointer to Impl; the destructor's Close joins it before Impl can
    // go.
    impl_->opening = std::thread([impl = impl_.get()] { impl->OpenDevice(); });
  } catch (const std::system_error&) {
    // No thread to be had: Open opens the device itself.
  }
}

// May be called again after a failure: it then tries the device afresh. OpenAL Soft's silent
// output counts as success, so sources are still mirrored there.
bool Sdl2Audio::Open() {
  if (impl_->output) return true;
  if (impl_->opening.joinable())
    impl_->Join();
  else if (!impl_->device) {
    Impl::ChooseDrivers();
    impl_->OpenDevice();
  }
  if (!impl_->device) {
    Debug::LogWarning("Audio: no sound device; the game runs silent");
    return false;
  }
  if (!impl_->context || !alcMakeContextCurrent(impl_->context)) {
    Debug::LogWarning("Audio: the sound device cannot be used; the game runs silent");
    Close();
    return false;
  }
  impl_->output = std::make_shared<OpenAlOutput>();
  AudioOutput::Install(impl_->output);
  AudioClip::SetDecoder(&Sdl2Audio::Decode);
  if (deviceName() == "No Output")
    Debug::LogWarning("Audio: no sound device; the game runs silent");
  else
    Debug::Log("Audio: " + deviceName());
  return true;
}

// Can be called repeatedly, also after a half-finished Open, as each handle is reset once
// released. The context goes before its device, which cannot be closed while it has one.
void Sdl2Audio::Close() {
  impl_->Join();
  if (impl_->output) {
    // Leaves an output that someone else has installed since in place.
    if (AudioOutput::Current() == impl_->output.get()) AudioOutput::Install(nullptr);
    impl_->output->Clear();
    impl_->output.reset();
    AudioClip::SetDecoder(nullptr);
  }
  if (impl_->context) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(impl_->context);
    impl_->context = nullptr;
  }
  if (impl_->device) {
    alcCloseDevice(impl_->device);
    impl_->device = nullptr;
  }
}

bool Sdl2Audio::isOpen() const { return impl_->device != nullptr; }

// Prefers the fuller name of the extension, else the plain specifier; empty without a device.
std::string Sdl2Audio::deviceName() const {
  if (!impl_->device) return "";
  const ALCchar* n = nullptr;
  if (alcIsExtensionPresent(impl_->device, "ALC_ENUMERATE_ALL_EXT"))
    n = alcGetString(impl_->device, ALC_ALL_DEVICES_SPECIFIER);
  if (!n) n = alcGetString(impl_->device, ALC_DEVICE_SPECIFIER);
  return n ? n : "";
}
int Sdl2Audio::sourceCount() const { return impl_->output ? impl_->output->sources() : 0; }
int Sdl2Audio::bufferCount() const { return impl_->output ? impl_->output->buffers() : 0; }

}  // namespace tl
