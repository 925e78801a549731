/*
 * Drives the phone's vibrator and asks the current activity for screen sizes, orientation and
 * clock, through host objects looked up by name. A vibration type selects an effect name and a
 * length, and both go to one routine that picks the vibrate call suited to the device's API level.
 * Nothing is cached: the player class, the activity and the version are fetched anew at each use.
 */
#include "sound/NativeUtils.h"

#include "platform/core/Debug.h"
#include "platform/host/HostBridge.h"
#include "platform/host/PhoneHost.h"

namespace tl {

namespace {
HostObject CurrentActivity(const HostObject& player) {
  return player.GetStatic("currentActivity").AsObject("currentActivity");
}
}  // namespace

// None and any number without a case fall to the default and do nothing.
void NativeUtils::PlayVibration(VibrationType type) {
  switch (type) {
    case VibrationType::Once: PlayVibrationOnce(); break;
    case VibrationType::OnceStrong: PlayVibrationOnceStrong(); break;
    case VibrationType::OnceWeak: PlayVibrationOnceWeak(); break;
    case VibrationType::DoubleStrong: PlayVibrationDoubleStrong(); break;
    case VibrationType::DoubleWeak: PlayVibrationDoubleWeak(); break;
    case VibrationType::Triple: PlayVibrationTriple(); break;
    default: break;
  }
}

// Each of these pairs an effect name with a length in milliseconds. Where the device plays the
// named effect the length goes unused; it counts on older devices and for one-shots.
void NativeUtils::PlayVibrationOnce() { _VibrationAndroid(vEffectClick, 20); }
void NativeUtils::PlayVibrationOnceStrong() { _VibrationAndroid(vEffectHClick, 50); }
void NativeUtils::PlayVibrationOnceWeak() { _VibrationAndroid(vEffectTick, 10); }
void NativeUtils::PlayVibrationDoubleStrong() { _VibrationAndroid(vEffectDClick, 80); }
void NativeUtils::PlayVibrationDoubleWeak() { _VibrationAndroid(vEffectOneShot, 100); }
void NativeUtils::PlayVibrationTriple() { _VibrationAndroid(vEffectOneShot, 200); }

void NativeUtils::_VibrationAndroid(const std::string& effectType, std::int64_t msec) {
  // Each HostObject gives its reference back when it goes out of scope, error or not.
  HostRuntime& rt = HostRuntime::Current();
  HostObject player = rt.FindClass(PhoneHost::kPlayerClass);
  HostObject activity = CurrentActivity(player);
  HostObject vibrator = activity.Call("getSystemService", {"vibrator"}).AsObject("vibrator service");
  // Below level 26 the platform has no VibrationEffect class, so the plain call with a length is
  // used, and the return must come before the class is looked up.
  if (androidOSVersion() < 26) {
    vibrator.Call("vibrate", {msec});
    return;
  }
  HostObject effectClass = rt.FindClass(PhoneHost::kEffectClass);
  HostObject effect;
  // Predefined effects exist from level 29. Once on level 28 therefore becomes a 20 ms one-shot at
  // the default amplitude, while on 29 it plays the effect named by vEffectClick. vEffectOneShot
  // only selects the other branch and is not looked up here as a constant.
  if (effectType != vEffectOneShot && androidOSVersion() >= 29) {
    std::int32_t id = effectClass.GetStatic(effectType).AsInt(effectType);
    effect = effectClass.CallStatic("createPredefined", {id}).AsObject("createPredefined");
  } else {
    std::int32_t amplitude = effectClass.GetStatic("DEFAULT_AMPLITUDE").AsInt("DEFAULT_AMPLITUDE");
    effect = effectClass.CallStatic("createOneShot", {msec, amplitude}).AsObject("createOneShot");
  }
  vibrator.Call("vibrate", {effect});
}

std::int32_t NativeUtils::androidOSVersion() {
  HostObject version = HostRuntime::Current().FindClass(PhoneHost::kVersionClass);
  return version.GetStatic("SDK_INT").AsInt("SDK_INT");
}

std::int32_t NativeUtils::getAndroidApiLevel() {
  std::int32_t level = androidOSVersion();
  Debug::Log("Android API level: " + std::to_string(level));
  return level;
}

float NativeUtils::ActivityFloat(const char* method) {
  HostObject player = HostRuntime::Current().FindClass(PhoneHost::kPlayerClass);
  HostObject activity = CurrentActivity(player);
  return activity.Call(method).AsFloat(method);
}

void NativeUtils::ActivityCall(const char* method) {
  HostObject player = HostRuntime::Current().FindClass(PhoneHost::kPlayerClass);
  HostObject activity = CurrentActivity(player);
  activity.Call(method);
}

// The cast drops the fraction: 1079.6 becomes 1079.
std::int32_t NativeUtils::getHeight() { return static_cast<std::int32_t>(ActivityFloat("getHeightPixels")); }
std::int32_t NativeUtils::getWidth() { return static_cast<std::int32_t>(ActivityFloat("getWidthPixels")); }
std::int32_t NativeUtils::getPointHeight() { return static_cast<std::int32_t>(ActivityFloat("getPointHeight")); }
std::int32_t NativeUtils::getPointWidth() { return static_cast<std::int32_t>(ActivityFloat("getPointWidth")); }
void NativeUtils::forceOrientationLandscape() { ActivityCall("forceOrientationLandscape"); }
void NativeUtils::forceOrientationPortrait() { ActivityCall("forceOrientationPortrait"); }

std::int64_t NativeUtils::systemClockTime() {
  HostObject player = HostRuntime::Current().FindClass(PhoneHost::kPlayerClass);
  HostObject activity = CurrentActivity(player);
  // Whole-number division drops the remainder, so 1999 gives 1.
  return activity.Call("elapsedRealtime").AsLong("elapsedRealtime") / 1000;
}

}  // namespace tl
