#pragma once
// The bridge to the phone host: the OS level, the vibrator in the styles of VibrationType, and
// the host activity's display size, forced orientation and monotonic clock. Every call looks the
// host objects up again and releases each reference it took before returning, also when a host
// call fails (the HostError then reaches the caller). The entry points of other platforms do
// nothing here.
#include <cstdint>
#include <string>

#include "sound/VibrationType.h"

namespace tl {

class NativeUtils {
 public:
  static inline const std::string vEffectOneShot = "EFFECT_DEFAULT_AMPLITUDE";
  static inline const std::string vEffectClick = "EFFECT_CLICK";
  static inline const std::string vEffectDClick = "EFFECT_DOUBLE_CLICK";
  static inline const std::string vEffectHClick = "EFFECT_HEAVY_CLICK";
  static inline const std::string vEffectTick = "EFFECT_TICK";

  static void PlayVibration(VibrationType type);
  static void PlayVibrationOnce();
  static void PlayVibrationOnceStrong();
  static void PlayVibrationOnceWeak();
  static void PlayVibrationDoubleStrong();
  static void PlayVibrationDoubleWeak();
  static void PlayVibrationTriple();

  static std::int32_t getAndroidApiLevel();
  static std::int32_t getHeight();
  static std::int32_t getWidth();
  static std::int32_t getPointHeight();
  static std::int32_t getPointWidth();
  static void forceOrientationLandscape();
  static void forceOrientationPortrait();
  // Whole seconds of the host's monotonic clock.
  static std::int64_t systemClockTime();

  // Entry points of other platforms: nothing here.
  static bool enableReviewWindow() { return false; }
  static void reviewWindow(const std::string& appid) {}
  static void InitNotification() {}
  static void RegisterNotification() {}
  static void ScheduleNotification(int triggerInSeconds, const std::string& title,
                                   const std::string& message, int id) {}
  static void CancelAllNotifications() {}
  static void ShowAlert(const std::string& title, const std::string& message) {}
  static void PlayVibrationShortStrongOne() {}
  static void PlayVibrationShortStrongTwo() {}
  static void PlayVibrationShortWeakOne() {}
  static void PlayVibrationShortWeakTwo() {}
  static void PlayVibrationShortWeakThree() {}
  static void SetupHapticEngine() {}
  static void PlayHapticEngine(float intensity, float sharpness, float duration, float sustained) {}
  static void PlayHapticEngine(float intensity, float sharpness, float duration, float sustained,
                               int eventCount, float interval) {}

 private:
  static void _VibrationAndroid(const std::string& effectType, std::int64_t msec = 100);
  static std::int32_t androidOSVersion();
  static float ActivityFloat(const char* method);
  static void ActivityCall(const char* method);
};

}  // namespace tl
