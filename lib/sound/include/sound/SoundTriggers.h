#pragma once
// Components that turn animation events, control use, activation schedules, timeline clips and
// animator state notifications into sounds and vibrations, through SoundManager::Instance() and
// VibrationManager::Instance(). Every path, count and time comes from the scene.
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/MonoBehaviour.h"
#include "sound/EventList.h"
#include "sound/VibrationType.h"

namespace tl {

class AnimationEventReceiver : public MonoBehaviour, public IAnimationEventHandler {
 public:
  struct FilenameArray {
    std::vector<std::string> stringArray;
    // One element chosen uniformly with the engine's random generator.
    std::string GetRandom() const;
  };

  AnimationEventReceiver();
  void Awake() override;
  bool OnAnimationEvent(const AnimationEvent& e) override;

  void OnEvent1();
  void OnEvent2();
  void OnEvent3();
  void OnEventArray(int index);
  void OnRandomInt();
  void OnPlaySE(const std::string& filename);
  void OnPlaySEMaxCount(const AnimationEvent& e);
  void OnPlaySEVolume(const AnimationEvent& e);
  void OnPlayRandomSE(int index);
  void OnPlayVoice(const std::string& filename);
  void OnPlayVoiceMaxCount(const AnimationEvent& e);
  void OnPlayVoiceVolume(const AnimationEvent& e);
  void OnPlayRandomVoice(int index);
  void OnPlayVibrationOnce();
  void OnPlayVibrationOnceStrong();
  void OnPlayVibrationOnceWeak();
  void OnPlayVibrationDoubleStrong();
  void OnPlayVibrationDoubleWeak();
  void OnPlayVibrationTriple();
  void DestroyObject();
  void DisableObject();

  int randomIntMin = 0;
  int randomIntMax = 0;
  std::vector<FilenameArray> randomPlaySEFilenames;
  std::vector<FilenameArray> randomPlayVoiceFilenames;
  EventList<> onEvent1;
  EventList<> onEvent2;
  EventList<> onEvent3;
  std::vector<EventList<>> eventArray;

 private:
  Ref<Animator> animator;
  int randomIntHash;
};

class ButtonEventReceiver : public MonoBehaviour {
 public:
  void Awake() override;
  void OnClick();

  std::string onClickPlaySEFilename;
  std::vector<std::string> randomPlaySEFilenames;
  std::vector<std::string> randomPlayVoiceFilenames;
  VibrationType vibrationType = VibrationType::None;
};

class ToggleEventReceiver : public MonoBehaviour {
 public:
  void Awake() override;
  void OnValueChanged(bool on);

  std::string onClickPlaySEFilename;
  VibrationType vibrationType = VibrationType::None;
};

class SliderEventReceiver : public MonoBehaviour {
 public:
  void Awake() override;
  void OnValueChanged(float value);

  std::string onClickPlaySEFilename;
};

struct SEInfo {
  float delay = 0.0f;
  float time = 0.0f;
  float interval = 0.0f;
  std::string filename;
  int maxCount = 0;

  float Delay() const { return delay; }
  float Time() const { return time; }
  float Interval() const { return interval; }
  const std::string& Filename() const { return filename; }
  int MaxCount() const { return maxCount; }
};

// Plays its list of effects each time its object becomes active.
class PlaySE : public MonoBehaviour {
 public:
  void OnEnable() override;
  void OnDestroy() override;

  std::vector<SEInfo> seInfoArray;
  bool isDestroyed = false;
};

// A minimal timeline clip and its runtime behaviour: the effect plays when the playhead enters
// the clip; the graph's start and stop, a pause and the frame preparation do nothing.
class PlaySETimelineBehaviour {
 public:
  void PlaySEFilename(std::string f) { playSEFilename = std::move(f); }
  const std::string& PlaySEFilename() const { return playSEFilename; }
  void OnGraphStart() {}
  void OnGraphStop() {}
  void OnBehaviourPlay();
  void OnBehaviourPause() {}
  void PrepareFrame() {}

 private:
  std::string playSEFilename;
};

class PlaySETimelineClip {
 public:
  std::shared_ptr<PlaySETimelineBehaviour> CreatePlayable() const;
  std::string playSEFilename;
};

// Forwards an animator state's notifications to event lists.
class SMBEventReceiver : public StateMachineBehaviour {
 public:
  void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override { onStateEnter.Invoke(); }
  void OnStateExit(Animator&, const AnimatorStateInfo&, int) override { onStateExit.Invoke(); }
  void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override { onStateUpdate.Invoke(); }
  void OnStateMove(Animator&, const AnimatorStateInfo&, int) { onStateMove.Invoke(); }
  void OnStateIK(Animator&, const AnimatorStateInfo&, int) { onStateIK.Invoke(); }
  std::shared_ptr<StateMachineBehaviour> Clone() const override {
    return std::make_shared<SMBEventReceiver>(*this);
  }

  EventList<> onStateEnter, onStateExit, onStateUpdate, onStateMove, onStateIK;
};

}  // namespace tl
