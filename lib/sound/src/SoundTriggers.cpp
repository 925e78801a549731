/*
 * Turns animation events, control input, component enabling and timeline playback into sound
 * effects, voices and vibration. Sound and vibration go through the helpers Se, Voice and Vibrate,
 * which look up their manager at the moment of the call, so no trigger keeps a manager of its own.
 * Animation events arrive with a function name that OnAnimationEvent matches to a handler; some
 * handlers instead run listeners, set an animator integer, or destroy or disable the object.
 * Controls subscribe in Awake and react from then on, while PlaySE schedules its whole list anew
 * at each OnEnable.
 */
#include "sound/SoundTriggers.h"

#include <stdexcept>

#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "sound/SoundManager.h"
#include "sound/VibrationManager.h"
#include "util/DeferredCalls.h"

namespace tl {

namespace {
// A scene without the managers (a tool, a test of something else) stays silent without a word.
void Se(const std::string& path, int maxCount = 0, float volume = 1.0f) {
  if (SoundManager::ExistsInstance()) SoundManager::Instance()->PlaySE(path, maxCount, volume);
}
void Voice(const std::string& path, int maxCount = 0, float volume = 1.0f) {
  if (SoundManager::ExistsInstance()) SoundManager::Instance()->PlayVoice(path, maxCount, volume);
}
void Vibrate(VibrationType type) {
  if (VibrationManager::ExistsInstance()) VibrationManager::Instance()->PlayVibration(type);
}
// Builds the path from the leaf upwards by putting each parent's name in front: Button under Panel
// under Canvas grows to "/Canvas/Panel/Button", and the leading slash is then cut. A null
// transform leaves the path empty, and substr(1) on an empty string would throw.
std::string ScenePath(const Transform* t) {
  std::string path;
  for (; t; t = t->parent().Get()) path = "/" + t->gameObject()->name() + path;
  return path.empty() ? path : path.substr(1);
}
}  // namespace

// at() throws std::out_of_range for an index outside the list, so a group needs at least one name.
// With three names the draw has to give 0, 1 or 2.
std::string AnimationEventReceiver::FilenameArray::GetRandom() const {
  return stringArray.at(static_cast<std::size_t>(Random::Range(0, static_cast<int>(stringArray.size()))));
}

AnimationEventReceiver::AnimationEventReceiver() : randomIntHash(Animator::StringToHash("RandomInt")) {}

void AnimationEventReceiver::Awake() { animator = GetComponent<Animator>(); }

// Names must match exactly, case included. True means a handler was found, even if it then did
// nothing, as with an index out of range; false tells the caller that the name is unknown.
bool AnimationEventReceiver::OnAnimationEvent(const AnimationEvent& e) {
  const std::string& f = e.functionName;
  if (f == "OnEvent1") OnEvent1();
  else if (f == "OnEvent2") OnEvent2();
  else if (f == "OnEvent3") OnEvent3();
  else if (f == "OnEventArray") OnEventArray(e.intParameter);
  else if (f == "OnRandomInt") OnRandomInt();
  else if (f == "OnPlaySE") OnPlaySE(e.stringParameter);
  else if (f == "OnPlaySEMaxCount") OnPlaySEMaxCount(e);
  else if (f == "OnPlaySEVolume") OnPlaySEVolume(e);
  else if (f == "OnPlayRandomSE") OnPlayRandomSE(e.intParameter);
  else if (f == "OnPlayVoice") OnPlayVoice(e.stringParameter);
  else if (f == "OnPlayVoiceMaxCount") OnPlayVoiceMaxCount(e);
  else if (f == "OnPlayVoiceVolume") OnPlayVoiceVolume(e);
  else if (f == "OnPlayRandomVoice") OnPlayRandomVoice(e.intParameter);
  else if (f == "OnPlayVibrationOnce") OnPlayVibrationOnce();
  else if (f == "OnPlayVibrationOnceStrong") OnPlayVibrationOnceStrong();
  else if (f == "OnPlayVibrationOnceWeak") OnPlayVibrationOnceWeak();
  else if (f == "OnPlayVibrationDoubleStrong") OnPlayVibrationDoubleStrong();
  else if (f == "OnPlayVibrationDoubleWeak") OnPlayVibrationDoubleWeak();
  else if (f == "OnPlayVibrationTriple") OnPlayVibrationTriple();
  else if (f == "DestroyObject") DestroyObject();
  else if (f == "DisableObject") DisableObject();
  else return false;
  return true;
}

void AnimationEventReceiver::OnEvent1() {
  try {
    onEvent1.Invoke();
  } catch (const std::out_of_range& e) {
    // The scene path tells which object's listener failed. The exception changes type here: a
    // caller catching std::out_of_range no longer sees it, while other exceptions pass through
    // unchanged.
    throw std::runtime_error(ScenePath(transform().Get()) + " " + e.what());
  }
}
void AnimationEventReceiver::OnEvent2() { onEvent2.Invoke(); }
void AnimationEventReceiver::OnEvent3() { onEvent3.Invoke(); }
void AnimationEventReceiver::OnEventArray(int index) {
  if (index >= 0 && index < static_cast<int>(eventArray.size())) eventArray[index].Invoke();
}
void AnimationEventReceiver::OnRandomInt() {
  // Without an Animator found in Awake, the event is ignored.
  if (animator) animator->SetInteger(randomIntHash, Random::Range(randomIntMin, randomIntMax));
}
void AnimationEventReceiver::OnPlaySE(const std::string& filename) { Se(filename); }
void AnimationEventReceiver::OnPlaySEMaxCount(const AnimationEvent& e) { Se(e.stringParameter, e.intParameter); }
void AnimationEventReceiver::OnPlaySEVolume(const AnimationEvent& e) {
  // The 0 is the helper's own default count, so this differs from OnPlaySE in volume only.
  Se(e.stringParameter, 0, e.floatParameter);
}
void AnimationEventReceiver::OnPlayRandomSE(int index) {
  // The index picks a group and GetRandom a name within it. An index outside the groups is
  // ignored.
  if (index >= 0 && index < static_cast<int>(randomPlaySEFilenames.size()))
    Se(randomPlaySEFilenames[index].GetRandom());
}
void AnimationEventReceiver::OnPlayVoice(const std::string& filename) { Voice(filename); }
void AnimationEventReceiver::OnPlayVoiceMaxCount(const AnimationEvent& e) {
  Voice(e.stringParameter, e.intParameter);
}
void AnimationEventReceiver::OnPlayVoiceVolume(const AnimationEvent& e) {
  Voice(e.stringParameter, 0, e.floatParameter);
}
void AnimationEventReceiver::OnPlayRandomVoice(int index) {
  if (index >= 0 && index < static_cast<int>(randomPlayVoiceFilenames.size()))
    Voice(randomPlayVoiceFilenames[index].GetRandom());
}
void AnimationEventReceiver::OnPlayVibrationOnce() { Vibrate(VibrationType::Once); }
void AnimationEventReceiver::OnPlayVibrationOnceStrong() { Vibrate(VibrationType::OnceStrong); }
void AnimationEventReceiver::OnPlayVibrationOnceWeak() { Vibrate(VibrationType::OnceWeak); }
void AnimationEventReceiver::OnPlayVibrationDoubleStrong() { Vibrate(VibrationType::DoubleStrong); }
void AnimationEventReceiver::OnPlayVibrationDoubleWeak() { Vibrate(VibrationType::DoubleWeak); }
void AnimationEventReceiver::OnPlayVibrationTriple() { Vibrate(VibrationType::Triple); }
void AnimationEventReceiver::DestroyObject() { Object::Destroy(Ref<Object>(gameObject())); }
void AnimationEventReceiver::DisableObject() { gameObject()->SetActive(false); }

// ---- controls ----

void ButtonEventReceiver::Awake() {
  if (auto b = GetComponent<Button>()) b->onClick.Subscribe(Ref<Object>(this), [this] { OnClick(); });
}
// The three sound sources are independent: with both lists and the fixed name filled, one click
// requests two sound effects and one voice. The empty checks must come before the draws, because
// operator[] does not check its index. The vibration is requested on every click.
void ButtonEventReceiver::OnClick() {
  if (!randomPlaySEFilenames.empty())
    Se(randomPlaySEFilenames[static_cast<std::size_t>(Random::Range(0, static_cast<int>(randomPlaySEFilenames.size())))]);
  if (!randomPlayVoiceFilenames.empty())
    Voice(randomPlayVoiceFilenames[static_cast<std::size_t>(
        Random::Range(0, static_cast<int>(randomPlayVoiceFilenames.size())))]);
  if (!onClickPlaySEFilename.empty()) Se(onClickPlaySEFilename);
  Vibrate(vibrationType);
}

void ToggleEventReceiver::Awake() {
  if (auto t = GetComponent<Toggle>())
    t->onValueChanged.Subscribe(Ref<Object>(this), [this](bool on) { OnValueChanged(on); });
}
void ToggleEventReceiver::OnValueChanged(bool on) {
  // Switching off is silent, so turning a toggle on and off again gives one sound and one
  // vibration.
  if (!on) return;
  Se(onClickPlaySEFilename);
  Vibrate(vibrationType);
}

void SliderEventReceiver::Awake() {
  if (auto s = GetComponent<Slider>())
    s->onValueChanged.Subscribe(Ref<Object>(this), [this](float v) { OnValueChanged(v); });
}
// Each change notification requests the sound again, whatever the new value, so one drag can
// request it many times.
void SliderEventReceiver::OnValueChanged(float) { Se(onClickPlaySEFilename); }

// ---- schedules ----

void PlaySE::OnEnable() {
  Ref<MonoBehaviour> self(this);
  for (const SEInfo& info : seInfoArray) {
    // The lambda copies info, so later changes to seInfoArray do not reach a call already
    // scheduled.
    DeferredCalls::CallWaitForSeconds(self, info.delay, [this, info, self] {
      // The delay may run out after OnDestroy; the flag then prevents both the single sound and
      // the start of a timer.
      if (isDestroyed) return;
      // An entry with delay 2 and time 0 requests its sound once, two seconds after enabling. With
      // time 3 and interval 1, the same delay is followed by a timer given those two values.
      if (info.time <= 0.0f) {
        Se(info.filename, info.maxCount);
        return;
      }
      DeferredCalls::CallTimer(self, info.time, info.interval, [info](int) { Se(info.filename, info.maxCount); });
    });
  }
}
void PlaySE::OnDestroy() { isDestroyed = true; }

void PlaySETimelineBehaviour::OnBehaviourPlay() { Se(playSEFilename); }

std::shared_ptr<PlaySETimelineBehaviour> PlaySETimelineClip::CreatePlayable() const {
  // Each call makes a new behaviour, so playables created from one clip share no behaviour object.
  auto b = std::make_shared<PlaySETimelineBehaviour>();
  b->PlaySEFilename(playSEFilename);
  return b;
}

}  // namespace tl
