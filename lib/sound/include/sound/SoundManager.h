#pragma once
// The one component through which sound is played: music on one kept source, effects and
// voices each on a source of their own until they end (reaped after the frame's updates, with
// their callbacks), looping effects by path; channel volumes and switches kept in
// Settings_Data; clips cached by path (a failed load is remembered, and reported once in the log
// with its address); caps per clip name; fades of all channels together; the music silenced while
// the app is in the background.
//
// Output groups: music goes to defaultBGMAudioMixer, effects and loops to defaultSEAudioMixer,
// voices to defaultVoiceAudioMixer (made under one master group when the scene sets none).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixerGroup.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Task.h"
#include "sound/SoundType.h"
#include "util/SceneSingleton.h"

namespace tl {

class SoundManager : public SceneSingleton<SoundManager> {
 public:
  using Callback = std::function<void()>;

  class PlayingAudio {
   public:
    PlayingAudio(std::string name, Ref<AudioSource> audioSource, float uniqueVolume, Callback callBack);
    const std::string& Name() const { return name; }
    bool IsPlaying() const;
    void PlayCallBack();
    void Stop();
    void StopDestroy();
    void ChangeVolume(float volume);
    void ChangeMute(bool mute);

    std::string name;
    Ref<AudioSource> audioSource;
    Callback callBack;
    float uniqueVolume = 1.0f;
  };

  void Awake() override;
  void LateUpdate() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

  // Settings and volume.
  float GetVolume(SoundType type) const;
  bool IsEnabled(SoundType type) const;
  void EnabledSound(SoundType type, bool enabled);
  void SaveEnabledBGM(bool enabled);
  void SaveEnabledSE(bool enabled);
  void SaveVolumeBGM();
  void SaveVolumeSE();
  void SaveVolumeVoice();
  void SaveVolumeBGM(float volume);
  void SaveVolumeSE(float volume);
  void SaveVolumeVoice(float volume);
  void ChangeVolumeBGM(float volume);
  void ChangeVolumeUniqueBGM(float volume);
  float UniqueBGMVolume() const { return uniqueBGMVolume; }
  void ChangeVolumeSE(float volume);
  void ChangeVolumeVoice(float volume);
  void ChangeVolume(SoundType type, float volume);

  // Music.
  void PlayBGM(const std::string& filePath, float volume = 1.0f, bool loop = true);
  void PlayBGM(const Ref<AudioClip>& clip, float volume = 1.0f, bool loop = true);
  void ChangeFadeBGM(const std::string& filePath, float interval, float volume = 1.0f, bool loop = true);
  void PauseBGM();
  void UnPauseBGM();
  void PauseTimeBGM();
  void UnPauseTimeBGM();
  void ReplayBGM();
  void StopBGM();
  void ChangeBGMAudioMixerGroup(const Ref<AudioMixerGroup>& group);
  void ResetBGMAudioMixerGroup();

  // Effects, loops and voices.
  void PlaySE(const std::string& filePath, int maxCount = 0, float volume = 1.0f, float pitch = 1.0f);
  void PlaySE(const Ref<AudioClip>& clip, int maxCount = 0, float volume = 1.0f, float pitch = 1.0f);
  void PlaySE(const std::string& filePath, Callback callBack, int maxCount = 0, float volume = 1.0f);
  void PlaySE(const Ref<AudioClip>& clip, Callback callBack, int maxCount = 0, float volume = 1.0f,
              float pitch = 1.0f);
  void PlayVoice(const std::string& filePath, int maxCount = 0, float volume = 1.0f, float pitch = 1.0f);
  void PlayVoice(const Ref<AudioClip>& clip, int maxCount = 0, float volume = 1.0f, float pitch = 1.0f);
  void PlayVoice(const std::string& filePath, Callback callBack, int maxCount = 0, float volume = 1.0f);
  void PlayVoice(const Ref<AudioClip>& clip, Callback callBack, int maxCount = 0, float volume = 1.0f,
                 float pitch = 1.0f);
  Ref<AudioSource> PlaySELoop(const std::string& filePath, float volume = 1.0f, float pitch = 1.0f);
  void StopSE();
  void StopVoice();
  void StopSELoop();
  void StopSELoop(const std::string& filePath);
  void StopAll();
  void StopAllFade(float interval);

  // For the driver, tests and the settings panel.
  const std::string& BgmFilePath() const { return bgmFilePath; }
  const Ref<AudioSource>& BgmSource() const { return bgmSource; }
  const std::vector<std::shared_ptr<PlayingAudio>>& SeSources() const { return seSourceList; }
  const std::vector<std::shared_ptr<PlayingAudio>>& VoiceSources() const { return voiceSourceList; }
  const std::map<std::string, std::shared_ptr<PlayingAudio>>& SeLoops() const { return seLoopSourceDic; }
  bool IsPausing() const { return isPausing; }
  float PauseTime() const { return pauseTime; }

  // Scene-set values.
  Ref<AudioMixerGroup> defaultBGMAudioMixer;
  Ref<AudioMixerGroup> defaultSEAudioMixer;
  Ref<AudioMixerGroup> defaultVoiceAudioMixer;
  float bgmVolume = 1.0f;
  float seVolume = 1.0f;
  float voiceVolume = 1.0f;

 private:
  Ref<AudioClip> LoadAudioClip(const std::string& filePath, SoundType type);
  Ref<AudioSource> CreateAudioSource(const Ref<AudioClip>& clip, float volume, float pitch, bool mute,
                                     const Ref<AudioMixerGroup>& group);
  static PlayingAudio* FindCountOverPlayingAudio(const std::string& clipName, int maxCount,
                                                 const std::vector<std::shared_ptr<PlayingAudio>>& list);
  void PlayOne(const Ref<AudioClip>& clip, Callback callBack, int maxCount, float volume, float pitch,
               bool voice);
  void FadeIn(float duration, Callback callback);
  void FadeOut(float duration, Callback callback);
  void Fade(float duration, std::function<float(float)> factor, Callback callback);
  void Reap(std::vector<std::shared_ptr<PlayingAudio>>& list);

  std::string bgmFilePath;
  Ref<AudioSource> bgmSource;
  float uniqueBGMVolume = 0.0f;
  std::vector<std::shared_ptr<PlayingAudio>> seSourceList;
  std::map<std::string, std::shared_ptr<PlayingAudio>> seLoopSourceDic;
  std::vector<std::shared_ptr<PlayingAudio>> voiceSourceList;
  float pauseTime = 0.0f;
  bool enabledBGM = true;
  bool enabledSE = true;
  bool enabledVoice = true;
  std::map<std::string, Ref<AudioClip>> audioClipDict;
  bool isPause = false;
  bool isPausing = false;
};

}  // namespace tl
