#pragma once
// The phone classes a host offers, over a device that does the work: the OS level
// ("android.os.Build$VERSION" "SDK_INT"), the host player class with its current activity, the
// activity's display, orientation and clock methods, its sharing methods ("postTwitterOrFacebook"
// with bool twitter, message, an unused text and the image path; "createChooser" with message and
// image path; both answered with a host message "OnShareManagerResult"), its "vibrator" system
// service, and
// "android.os.VibrationEffect" with its effect constants, createPredefined and createOneShot.
// The headless host and the desktop host are devices behind the same classes.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/host/HostBridge.h"
#include "platform/host/HostShare.h"

namespace tl {

// One vibration as the vibrator received it.
struct HostVibration {
  enum class Kind { Legacy, OneShot, Predefined };
  Kind kind = Kind::Legacy;
  std::int64_t milliseconds = 0;  // Legacy and OneShot
  std::int32_t amplitude = 0;     // OneShot (-1: the default amplitude)
  std::int32_t effect = 0;        // Predefined: the effect constant
  int frame = 0;                  // engine frame at which it arrived
  // "vibrate 200 ms", "one-shot 50 ms", "predefined EFFECT_HEAVY_CLICK".
  std::string ToString() const;
};

class HostDevice {
 public:
  virtual ~HostDevice() = default;

  virtual int SdkLevel() const { return sdkLevel_; }
  void SetSdkLevel(int level) { sdkLevel_ = level; }

  virtual float HeightPixels() = 0;
  virtual float WidthPixels() = 0;
  virtual float PointHeight() = 0;
  virtual float PointWidth() = 0;
  virtual void ForceOrientation(bool landscape) = 0;
  // Milliseconds of a clock that does not follow changes of the wall clock.
  virtual std::int64_t ElapsedRealtime() = 0;
  // Called for every vibration after it was recorded.
  virtual void Vibrate(const HostVibration& vibration) {}

  // A post or share chooser from the game; returns the answer sent back to it ("0" for
  // success, a HostShareAnswer code otherwise). The base records the request and answers with
  // shareAnswer (tests set it); the desktop host writes the post into the data directory.
  virtual std::string Share(const HostShare& share);
  const std::vector<HostShare>& shares() const { return shares_; }
  std::string shareAnswer = HostShareAnswer::kSuccess;

  // The last vibrations received, oldest first (at most 16).
  const std::deque<HostVibration>& recentVibrations() const { return recent_; }
  void ClearVibrations() { recent_.clear(); }
  void Receive(HostVibration vibration);

  // A current Android level, the default of every host.
  static constexpr int kDefaultSdkLevel = 34;

 private:
  int sdkLevel_ = kDefaultSdkLevel;
  std::deque<HostVibration> recent_;
  std::vector<HostShare> shares_;

 protected:
  void RecordShare(const HostShare& share) { shares_.push_back(share); }
};

class PhoneHost {
 public:
  // Names the game uses to reach the host.
  static constexpr const char* kPlayerClass = "tierlane.host.HostPlayer";
  static constexpr const char* kActivityClass = "tierlane.host.HostActivity";
  static constexpr const char* kVersionClass = "android.os.Build$VERSION";
  static constexpr const char* kVibratorClass = "android.os.Vibrator";
  static constexpr const char* kEffectClass = "android.os.VibrationEffect";
  // The scene object the share answers are addressed to, and the method.
  static constexpr const char* kShareAnswerObject = "ShareManager";
  static constexpr const char* kShareAnswerMethod = "OnShareManagerResult";

  // Effect constants as the OS numbers them.
  static constexpr std::int32_t EFFECT_CLICK = 0;
  static constexpr std::int32_t EFFECT_DOUBLE_CLICK = 1;
  static constexpr std::int32_t EFFECT_TICK = 2;
  static constexpr std::int32_t EFFECT_HEAVY_CLICK = 5;
  static constexpr std::int32_t DEFAULT_AMPLITUDE = -1;
  static const char* EffectName(std::int32_t effect);  // "EFFECT_CLICK"; "" when unknown

  // Defines the phone classes in `runtime` over `device` (which the runtime then keeps).
  static void Define(HostRuntime& runtime, std::shared_ptr<HostDevice> device);
  // A runtime with the phone classes over `device`.
  static std::shared_ptr<HostRuntime> Make(std::shared_ptr<HostDevice> device);
  // The device behind the current runtime's phone classes (nullptr when it has none).
  static HostDevice* CurrentDevice();
};

// The headless host: display answers from the engine's Screen (points are pixels at 160 per
// inch of its DPI), a forced orientation swaps the screen size when it disagrees, the clock is
// the engine's real clock (deterministic under the headless backend) unless one is set, and
// vibrations are only recorded.
class HeadlessHostDevice : public HostDevice {
 public:
  float HeightPixels() override;
  float WidthPixels() override;
  float PointHeight() override;
  float PointWidth() override;
  void ForceOrientation(bool landscape) override;
  std::int64_t ElapsedRealtime() override;

  // Replaces the clock (milliseconds).
  void SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
  int orientationForcings = 0;

 private:
  std::function<std::int64_t()> clock_;
};

}  // namespace tl
