#include "platform/sdl2/Sdl2Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "platform/core/Debug.h"

namespace tl {

struct Sdl2Audio::Impl {
  bool open = false;
  std::unordered_map<std::string, Mix_Chunk*> clips;
};

namespace {
int ToMixVolume(float v) {
  if (std::isnan(v)) v = 0.0f;
  return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
}  // namespace

Sdl2Audio::Sdl2Audio() : impl_(std::make_unique<Impl>()) {}
Sdl2Audio::~Sdl2Audio() {
  Close();
}

bool Sdl2Audio::Open() {
  if (impl_->open) return true;
  // Without sound hardware ALSA can only fail, and it prints a page of errors while it does:
  // try the sound servers and fall back to the silent driver instead.
  if (!std::getenv("SDL_AUDIODRIVER") && ::access("/dev/snd", F_OK) != 0)
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "pulseaudio,pipewire,dummy");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Debug::LogWarning(std::string("Audio: no audio device: ") + SDL_GetError());
    return false;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Debug::LogWarning(std::string("Audio: cannot open the mixer: ") + Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_AllocateChannels(32);
  impl_->open = true;
  return true;
}

void Sdl2Audio::Close() {
  if (!impl_->open) return;
  Mix_HaltChannel(-1);
  for (auto& [path, chunk] : impl_->clips) Mix_FreeChunk(chunk);
  impl_->clips.clear();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  impl_->open = false;
}

bool Sdl2Audio::isOpen() const {
  return impl_->open;
}

int Sdl2Audio::Play(const std::string& clipPath, float volume, bool loop) {
  if (!impl_->open) return -1;
  Mix_Chunk*& chunk = impl_->clips[clipPath];
  if (!chunk) {
    chunk = Mix_LoadWAV(clipPath.c_str());
    if (!chunk) {
      Debug::LogWarning("Audio: cannot load " + clipPath + ": " + Mix_GetError());
      impl_->clips.erase(clipPath);
      return -1;
    }
  }
  int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel >= 0) Mix_Volume(channel, ToMixVolume(volume));
  return channel;
}

void Sdl2Audio::Stop(int channel) {
  if (impl_->open && channel >= 0) Mix_HaltChannel(channel);
}
void Sdl2Audio::StopAll() {
  if (impl_->open) Mix_HaltChannel(-1);
}
void Sdl2Audio::Pause(int channel) {
  if (impl_->open && channel >= 0) Mix_Pause(channel);
}
void Sdl2Audio::Resume(int channel) {
  if (impl_->open && channel >= 0) Mix_Resume(channel);
}
bool Sdl2Audio::IsPlaying(int channel) const {
  return impl_->open && channel >= 0 && Mix_Playing(channel) && !Mix_Paused(channel);
}
void Sdl2Audio::SetVolume(int channel, float volume) {
  if (impl_->open && channel >= 0) Mix_Volume(channel, ToMixVolume(volume));
}
int Sdl2Audio::loadedClipCount() const {
  return static_cast<int>(impl_->clips.size());
}

}  // namespace tl
