/*
 * Plays music, effects, loops and voices from audio sources added to the manager's own object. A
 * sound given by path gets its clip from a cache; an effect or voice then either restarts an
 * earlier source, when its cap is reached, or adds a source whose entry goes into a list.
 * LateUpdate takes out ended entries and runs their callbacks. A source's loudness is the product
 * of its own volume, its channel's volume and, during a fade, a factor. Awake has to come before
 * the first play, since it fills in the mixer groups and loads the stored switches and volumes.
 */
#include "sound/SoundManager.h"

#include <algorithm>
#include <memory>

#include "assets/StaticAssetLoader.h"
#include "persistence/PomeloStorageManager.h"
#include "platform/assets/AssetCatalogue.h"
#include "platform/core/Debug.h"
#include "sound/SettingsValues.h"
#include "util/ActionExtensions.h"
#include "util/DeferredCalls.h"

namespace tl {

namespace {
constexpr PomeloStorageFilename kSettings = PomeloStorageFilename::Settings_Data;
// Frames to wait after the app returns before sound resumes; about a third of a second at 60
// frames per second.
constexpr int kResumeFrames = 20;

Task ResumeAfterFrames(SoundManager* manager, std::function<void()> done) {
  for (int i = 0; i < kResumeFrames; ++i) co_await WaitForNextFrame();
  done();
}
}  // namespace

// ---- PlayingAudio ----

SoundManager::PlayingAudio::PlayingAudio(std::string name, Ref<AudioSource> audioSource, float uniqueVolume,
                                         Callback callBack)
    : name(std::move(name)), audioSource(std::move(audioSource)), callBack(std::move(callBack)),
      uniqueVolume(uniqueVolume) {}

// An entry without a source counts as ended, so Reap takes it out.
bool SoundManager::PlayingAudio::IsPlaying() const { return audioSource && audioSource->isPlaying(); }

void SoundManager::PlayingAudio::PlayCallBack() {
  if (callBack) callBack();
  StopDestroy();
}
void SoundManager::PlayingAudio::Stop() {
  if (audioSource) audioSource->Stop();
}
void SoundManager::PlayingAudio::StopDestroy() {
  if (!audioSource) return;
  audioSource->Stop();
  Object::Destroy(Ref<Object>(audioSource));
}
void SoundManager::PlayingAudio::ChangeVolume(float volume) {
  // uniqueVolume stays as given at the start, so repeated channel changes don't compound: 0.5 with
  // channel 0.6 gives 0.3, and back at channel 1 it gives 0.5.
  if (audioSource) audioSource->set_volume(uniqueVolume * volume);
}
void SoundManager::PlayingAudio::ChangeMute(bool mute) {
  if (audioSource) audioSource->mute = mute;
}

// ---- start-up and settings ----

void SoundManager::Awake() {
  if (CheckInstance()) return;
  // Only the groups the scene left empty are made, and those share one master; with all three set,
  // no master is created.
  if (!defaultBGMAudioMixer || !defaultSEAudioMixer || !defaultVoiceAudioMixer) {
    auto master = Object::CreateInstance<AudioMixerGroup>("Master");
    if (!defaultBGMAudioMixer) defaultBGMAudioMixer = Object::CreateInstance<AudioMixerGroup>("BGM", master);
    if (!defaultSEAudioMixer) defaultSEAudioMixer = Object::CreateInstance<AudioMixerGroup>("SE", master);
    if (!defaultVoiceAudioMixer) defaultVoiceAudioMixer = Object::CreateInstance<AudioMixerGroup>("Voice", master);
  }
  enabledBGM = SettingsValues::LoadBool("EnabledBGM", true);
  enabledSE = SettingsValues::LoadBool("EnabledSE", true);
  enabledVoice = SettingsValues::LoadBool("EnabledVoice", true);
  // The value the field already holds is the default for a missing or unusable entry.
  bgmVolume = SettingsValues::LoadVolume("VolumeBGM", bgmVolume);
  seVolume = SettingsValues::LoadVolume("VolumeSE", seVolume);
  voiceVolume = SettingsValues::LoadVolume("VolumeVoice", voiceVolume);
}

void SoundManager::OnDestroy() { SceneSingleton<SoundManager>::OnDestroy(); }

float SoundManager::GetVolume(SoundType type) const {
  if (type == SoundType::Voice) return voiceVolume;
  if (type == SoundType::BGM) return bgmVolume;
  return seVolume;
}
bool SoundManager::IsEnabled(SoundType type) const {
  if (type == SoundType::Voice) return enabledVoice;
  if (type == SoundType::BGM) return enabledBGM;
  return enabledSE;
}
// Changes only the flag in memory: nothing is saved, and it takes effect on sources started later.
void SoundManager::EnabledSound(SoundType type, bool enabled) {
  if (type == SoundType::Voice) enabledVoice = enabled;
  else if (type == SoundType::BGM) enabledBGM = enabled;
  else enabledSE = enabled;
}

void SoundManager::SaveEnabledBGM(bool enabled) {
  PomeloStorageManager::Save(kSettings, "EnabledBGM", enabled);
  enabledBGM = enabled;
  if (bgmSource) bgmSource->mute = !enabledBGM;
}
void SoundManager::SaveEnabledSE(bool enabled) {
  PomeloStorageManager::Save(kSettings, "EnabledSE", enabled);
  enabledSE = enabled;
  for (auto& p : seSourceList) p->ChangeMute(!enabledSE);
}

void SoundManager::SaveVolumeBGM() { SaveVolumeBGM(bgmVolume); }
void SoundManager::SaveVolumeSE() { SaveVolumeSE(seVolume); }
void SoundManager::SaveVolumeVoice() { SaveVolumeVoice(voiceVolume); }

// Volumes are kept within 0 … 1 wherever they come from, so what is saved reads back as it was.
void SoundManager::SaveVolumeBGM(float volume) {
  // Clamped before saving, so 1.3 is stored and applied as 1. NaN becomes 0, the fallback
  // ClampVolume uses when none is given.
  volume = SettingsValues::ClampVolume(volume);
  PomeloStorageManager::Save(kSettings, "VolumeBGM", volume);
  ChangeVolumeBGM(volume);
}
void SoundManager::SaveVolumeSE(float volume) {
  volume = SettingsValues::ClampVolume(volume);
  PomeloStorageManager::Save(kSettings, "VolumeSE", volume);
  ChangeVolumeSE(volume);
}
void SoundManager::SaveVolumeVoice(float volume) {
  volume = SettingsValues::ClampVolume(volume);
  PomeloStorageManager::Save(kSettings, "VolumeVoice", volume);
  ChangeVolumeVoice(volume);
}

void SoundManager::ChangeVolumeBGM(float volume) {
  bgmVolume = SettingsValues::ClampVolume(volume);
  if (!bgmSource) return;
  float v = uniqueBGMVolume * bgmVolume;
  bgmSource->set_volume(v);
  bgmSource->mute = v <= 0.0f;
}
void SoundManager::ChangeVolumeUniqueBGM(float volume) {
  // Held apart from bgmVolume so that either can change without losing the other; this one is
  // neither clamped nor saved.
  uniqueBGMVolume = volume;
  if (bgmSource) bgmSource->set_volume(bgmVolume * uniqueBGMVolume);
}
void SoundManager::ChangeVolumeSE(float volume) {
  seVolume = SettingsValues::ClampVolume(volume);
  for (auto& p : seSourceList) p->ChangeVolume(seVolume);
  for (auto& [path, p] : seLoopSourceDic) p->ChangeVolume(seVolume);
}
void SoundManager::ChangeVolumeVoice(float volume) {
  voiceVolume = SettingsValues::ClampVolume(volume);
  for (auto& p : voiceSourceList) p->ChangeVolume(voiceVolume);
}
void SoundManager::ChangeVolume(SoundType type, float volume) {
  if (type == SoundType::Voice) ChangeVolumeVoice(volume);
  else if (type == SoundType::BGM) ChangeVolumeBGM(volume);
  else ChangeVolumeSE(volume);
}

// ---- clips and sources ----

Ref<AudioClip> SoundManager::LoadAudioClip(const std::string& filePath, SoundType) {
  auto it = audioClipDict.find(filePath);
  if (it != audioClipDict.end()) return it->second;
  // The loader logs a failure (with the address) once; the result, found or not, is kept so the
  // path is not tried again.
  Ref<AudioClip> clip = ComponentAssetExtensions::LoadAsset<AudioClip>(*this, filePath);
  audioClipDict.emplace(filePath, clip);
  return clip;
}

Ref<AudioSource> SoundManager::CreateAudioSource(const Ref<AudioClip>& clip, float volume, float pitch,
                                                 bool mute, const Ref<AudioMixerGroup>& group) {
  // The source stays on the manager's object until StopDestroy removes it. Clip, volume, pitch and
  // mute are set before Play so that the sound starts with them.
  Ref<AudioSource> s = gameObject()->AddComponent<AudioSource>();
  s->Stop();
  s->clip = clip;
  s->set_volume(volume);
  s->set_pitch(pitch);
  s->mute = mute;
  s->Play();
  s->outputAudioMixerGroup = group;
  return s;
}

SoundManager::PlayingAudio* SoundManager::FindCountOverPlayingAudio(
    const std::string& clipName, int maxCount, const std::vector<std::shared_ptr<PlayingAudio>>& list) {
  if (maxCount <= 0) return nullptr;
  int count = 0;
  for (const auto& p : list) {
    if (p->name != clipName) continue;
    // With a cap of 2 and a list of A, B, A, the second A reaches the cap and the first A is
    // returned. Names are compared, so clips from different paths that share a name also share the
    // cap.
    if (++count >= maxCount) {
      for (const auto& q : list)
        if (q->name == clipName) return q.get();
    }
  }
  return nullptr;
}

// ---- music ----

void SoundManager::PlayBGM(const std::string& filePath, float volume, bool loop) {
  if (bgmFilePath.find(filePath) != std::string::npos) return;
  bgmFilePath = filePath;
  PlayBGM(LoadAudioClip(filePath, SoundType::BGM), volume, loop);
}

void SoundManager::PlayBGM(const Ref<AudioClip>& clip, float volume, bool loop) {
  if (!bgmSource) bgmSource = gameObject()->AddComponent<AudioSource>();
  if (bgmSource->clip == clip) return;
  uniqueBGMVolume = volume;
  // Otherwise a later UnPauseTimeBGM could seek the new clip to the old clip's position.
  pauseTime = 0.0f;
  bgmSource->set_time(0.0f);
  bgmSource->Stop();
  bgmSource->clip = clip;
  bgmSource->loop = loop;
  bgmSource->set_volume(bgmVolume * uniqueBGMVolume);
  bgmSource->mute = !enabledBGM;
  bgmSource->Play();
  bgmSource->outputAudioMixerGroup = defaultBGMAudioMixer;
}

void SoundManager::ChangeFadeBGM(const std::string& filePath, float interval, float volume, bool loop) {
  if (bgmFilePath.find(filePath) != std::string::npos) return;
  // With no path stored the music starts at once, without either fade.
  if (bgmFilePath.empty()) {
    PlayBGM(filePath, volume, loop);
    return;
  }
  // The new clip is read and decoded on the loader thread while the old one fades out, so
  // the play at the end of the fade finds it ready instead of waiting for the decode.
  std::shared_ptr<AssetHandle> early;
  // Skipped for a path already in the cache, failures included, and for one the catalogue doesn't
  // hold. The handle is shared because a std::function needs copyable captures; its deleter
  // releases the load even when the callback is destroyed without having run.
  if (!audioClipDict.count(filePath) && AssetCatalogue::Contains(filePath))
    early.reset(new AssetHandle(AssetCatalogue::LoadAssetAsync(filePath, "AudioClip")),
                [](AssetHandle* h) {
                  h->Release();
                  delete h;
                });
  // The interval is split in half: 2 seconds give 1 second out and 1 second in. The handle is held
  // until PlayBGM has fetched the clip, then let go. Both fades act on effects, loops and voices
  // too.
  FadeOut(interval * 0.5f, [this, filePath, interval, volume, loop, early]() mutable {
    PlayBGM(filePath, volume, loop);
    early.reset();
    FadeIn(interval * 0.5f, ActionExtensions::EmptyAction);
  });
}

void SoundManager::PauseBGM() {
  if (bgmSource) bgmSource->Pause();
}
void SoundManager::UnPauseBGM() {
  if (bgmSource) bgmSource->UnPause();
}
void SoundManager::PauseTimeBGM() {
  if (!bgmSource) return;
  pauseTime = bgmSource->time();
  bgmSource->Pause();
}
void SoundManager::UnPauseTimeBGM() {
  if (!bgmSource) return;
  bgmSource->UnPause();
  bgmSource->set_time(pauseTime);
}
void SoundManager::ReplayBGM() {
  if (!bgmSource) return;
  bgmSource->Stop();
  bgmSource->Play();
}
void SoundManager::StopBGM() {
  if (!bgmSource) return;
  // Path and clip are both cleared; a value left behind would make PlayBGM take the same music for
  // already playing and return.
  bgmFilePath.clear();
  bgmSource->Stop();
  bgmSource->clip = nullptr;
}
void SoundManager::ChangeBGMAudioMixerGroup(const Ref<AudioMixerGroup>& group) {
  if (bgmSource) bgmSource->outputAudioMixerGroup = group;
}
void SoundManager::ResetBGMAudioMixerGroup() {
  if (bgmSource) bgmSource->outputAudioMixerGroup = defaultBGMAudioMixer;
}

// ---- effects and voices ----

void SoundManager::PlayOne(const Ref<AudioClip>& clip, Callback callBack, int maxCount, float volume,
                           float pitch, bool voice) {
  // Nothing is started without a clip or while isPausing is set. A voice's callback still runs, at
  // once and inside this call, so that what waits for the voice can go on; an effect's callback is
  // dropped.
  if (!clip || isPausing) {
    if (voice && callBack) callBack();
    return;
  }
  auto& list = voice ? voiceSourceList : seSourceList;
  // At the cap no source is added: the earliest entry of that name starts over with the volume,
  // pitch and callback it was created with.
  if (PlayingAudio* over = FindCountOverPlayingAudio(clip->name(), maxCount, list)) {
    if (over->audioSource) {
      over->audioSource->Stop();
      over->audioSource->Play();
    }
    return;
  }
  float channel = voice ? voiceVolume : seVolume;
  bool mute = voice ? !enabledVoice : !enabledSE;
  Ref<AudioSource> s = CreateAudioSource(clip, channel * volume, pitch, mute,
                                         voice ? defaultVoiceAudioMixer : defaultSEAudioMixer);
  // The entry keeps the sound's own volume, without the channel's, as ChangeVolume and Fade
  // multiply the channel in again.
  list.push_back(std::make_shared<PlayingAudio>(clip->name(), s, volume,
                                                callBack ? std::move(callBack) : ActionExtensions::EmptyAction));
}

void SoundManager::PlaySE(const std::string& filePath, int maxCount, float volume, float pitch) {
  PlayOne(LoadAudioClip(filePath, SoundType::SE), ActionExtensions::EmptyAction, maxCount, volume, pitch, false);
}
void SoundManager::PlaySE(const Ref<AudioClip>& clip, int maxCount, float volume, float pitch) {
  PlayOne(clip, ActionExtensions::EmptyAction, maxCount, volume, pitch, false);
}
void SoundManager::PlaySE(const std::string& filePath, Callback callBack, int maxCount, float volume) {
  PlayOne(LoadAudioClip(filePath, SoundType::SE), std::move(callBack), maxCount, volume, 1.0f, false);
}
void SoundManager::PlaySE(const Ref<AudioClip>& clip, Callback callBack, int maxCount, float volume, float pitch) {
  PlayOne(clip, std::move(callBack), maxCount, volume, pitch, false);
}
void SoundManager::PlayVoice(const std::string& filePath, int maxCount, float volume, float pitch) {
  PlayOne(LoadAudioClip(filePath, SoundType::Voice), ActionExtensions::EmptyAction, maxCount, volume, pitch, true);
}
void SoundManager::PlayVoice(const Ref<AudioClip>& clip, int maxCount, float volume, float pitch) {
  PlayOne(clip, ActionExtensions::EmptyAction, maxCount, volume, pitch, true);
}
void SoundManager::PlayVoice(const std::string& filePath, Callback callBack, int maxCount, float volume) {
  PlayOne(LoadAudioClip(filePath, SoundType::Voice), std::move(callBack), maxCount, volume, 1.0f, true);
}
void SoundManager::PlayVoice(const Ref<AudioClip>& clip, Callback callBack, int maxCount, float volume,
                             float pitch) {
  PlayOne(clip, std::move(callBack), maxCount, volume, pitch, true);
}

Ref<AudioSource> SoundManager::PlaySELoop(const std::string& filePath, float volume, float pitch) {
  auto it = seLoopSourceDic.find(filePath);
  // One loop per path: a second call returns the source already there and ignores the new volume
  // and pitch.
  if (it != seLoopSourceDic.end()) return it->second->audioSource;
  Ref<AudioClip> clip = LoadAudioClip(filePath, SoundType::SE);
  if (!clip) return {};
  Ref<AudioSource> s = CreateAudioSource(clip, seVolume * volume, pitch, !enabledSE, defaultSEAudioMixer);
  s->loop = true;
  // Kept out of the lists that Reap goes through, so a loop lasts until StopSELoop or StopAll ends
  // it.
  seLoopSourceDic.emplace(filePath, std::make_shared<PlayingAudio>(clip->name(), s, volume,
                                                                   ActionExtensions::EmptyAction));
  return s;
}

void SoundManager::Reap(std::vector<std::shared_ptr<PlayingAudio>>& list) {
  // Runs backwards so that erasing an entry doesn't shift those still to be visited.
  for (std::size_t i = list.size(); i-- > 0;) {
    // A callback may have shortened the list: with five effects, if the last one's callback calls
    // StopSE, i is 3 while the size is 0.
    if (i >= list.size() || list[i]->IsPlaying()) continue;
    // Out of the list first: the callback may play or stop sounds.
    std::shared_ptr<PlayingAudio> p = std::move(list[i]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    p->PlayCallBack();
  }
}

void SoundManager::LateUpdate() {
  Reap(seSourceList);
  Reap(voiceSourceList);
}

void SoundManager::StopSE() {
  // Callbacks of entries stopped this way are not run; PlayCallBack is reached only from Reap.
  for (auto& p : seSourceList) p->StopDestroy();
  seSourceList.clear();
}
void SoundManager::StopVoice() {
  for (auto& p : voiceSourceList) p->StopDestroy();
  voiceSourceList.clear();
}
void SoundManager::StopSELoop() {
  for (auto& [path, p] : seLoopSourceDic) p->StopDestroy();
  seLoopSourceDic.clear();
}
void SoundManager::StopSELoop(const std::string& filePath) {
  auto it = seLoopSourceDic.find(filePath);
  if (it == seLoopSourceDic.end()) return;
  it->second->StopDestroy();
  seLoopSourceDic.erase(it);
}
void SoundManager::StopAll() {
  StopBGM();
  StopSE();
  StopSELoop();
  StopVoice();
}
void SoundManager::StopAllFade(float interval) {
  FadeOut(interval, [this] { StopAll(); });
}

// ---- fades and the background ----

void SoundManager::FadeIn(float duration, Callback callback) {
  // Squaring makes the rise slow at first: at t = 0.5 the factor is 0.25. FadeOut mirrors it, with
  // 0.75 there.
  Fade(duration, [](float t) { return std::min(t * t, 1.0f); }, std::move(callback));
}
void SoundManager::FadeOut(float duration, Callback callback) {
  Fade(duration, [](float t) { return 1.0f - std::min(t * t, 1.0f); }, std::move(callback));
}
void SoundManager::Fade(float duration, std::function<float(float)> factor, Callback callback) {
  DeferredCalls::CallLerpSmooth(
      Ref<MonoBehaviour>(this), duration,
      [this, factor = std::move(factor)](float t) {
        // Lists and channel volumes are read at each step, so sounds started mid-fade join in and
        // a volume change counts. The channel fields stay untouched: channel 0.8, factor 0.25 and
        // own volume 0.5 give 0.1.
        float f = factor(t);
        if (bgmSource) bgmSource->set_volume(bgmVolume * f * uniqueBGMVolume);
        for (auto& p : seSourceList)
          if (p->audioSource) p->audioSource->set_volume(p->uniqueVolume * f * seVolume);
        for (auto& [path, p] : seLoopSourceDic)
          if (p->audioSource) p->audioSource->set_volume(p->uniqueVolume * f * seVolume);
        for (auto& p : voiceSourceList)
          if (p->audioSource) p->audioSource->set_volume(p->uniqueVolume * f * voiceVolume);
      },
      callback ? std::move(callback) : ActionExtensions::EmptyAction);
}

void SoundManager::OnApplicationPause(bool paused) {
  if (paused) {
    // Without a music source nothing is marked as paused, so the return has nothing to undo.
    if (!bgmSource) return;
    isPause = true;
    bgmSource->set_volume(0.0f);
    bgmSource->Pause();
    isPausing = true;
    return;
  }
  if (!isPause) return;
  // Cleared at once, while isPausing stays set through the wait, so PlayOne goes on refusing new
  // effects and voices until the frames have passed.
  isPause = false;
  StartCoroutine(ResumeAfterFrames(this, [this] {
    isPausing = false;
    UnPauseBGM();
    // The music's volume was set to 0 on pausing; this brings it back over one second.
    FadeIn(1.0f, ActionExtensions::EmptyAction);
  }));
}

}  // namespace tl
