/*
 * Defines the phone's classes on a HostRuntime and turns calls on them into calls on a HostDevice.
 * A caller reads the current activity, asks it for sizes, orientation, time, shares or the
 * vibrator, and passes the vibrator either a duration or an effect object built by the effect
 * class. Vibrations are converted to a HostVibration and handed to the device, while the answer to
 * a share travels back as a host message. The headless device at the end answers from the engine's
 * own screen and clock.
 */
#include "platform/host/PhoneHost.h"

#include <cmath>

#include "platform/core/Time.h"
#include "platform/render/Screen.h"

namespace tl {

namespace {
constexpr std::size_t kRecentVibrations = 16;
constexpr const char* kDeviceKey = "phone-device";

// Reads back the fields that createPredefined and createOneShot store. The kind decides which
// others exist, and they are dereferenced without a check, so a new kind needs its own branch here
// and its fields set at creation.
HostVibration FromEffect(const HostObject& effect) {
  HostVibration v;
  const HostValue* kind = effect.Field("kind");
  if (!kind) throw HostError("vibrate: not a vibration effect: " + effect.Description());
  if (kind->AsString("effect kind") == "predefined") {
    v.kind = HostVibration::Kind::Predefined;
    v.effect = effect.Field("effect")->AsInt("effect id");
  } else {
    v.kind = HostVibration::Kind::OneShot;
    v.milliseconds = effect.Field("milliseconds")->AsLong("effect duration");
    v.amplitude = effect.Field("amplitude")->AsInt("effect amplitude");
  }
  return v;
}

void NoArgs(const std::string& what, const HostArgs& args) {
  if (!args.empty()) throw HostError(what + " takes no arguments");
}
}  // namespace

std::string HostVibration::ToString() const {
  switch (kind) {
    case Kind::Legacy: return "vibrate " + std::to_string(milliseconds) + " ms";
    case Kind::OneShot: return "one-shot " + std::to_string(milliseconds) + " ms";
    case Kind::Predefined: {
      const char* name = PhoneHost::EffectName(effect);
      // An effect without a name prints as its number. The temporary string behind c_str() lives
      // until the end of the full expression, by which time its text has been copied.
      return std::string("predefined ") + (*name ? name : std::to_string(effect).c_str());
    }
  }
  return "";
}

// The answer is whatever shareAnswer holds, so it can be set before the share is made.
std::string HostDevice::Share(const HostShare& share) {
  RecordShare(share);
  return shareAnswer;
}

// Stamps the frame, then stores the vibration before passing it on, so the device sees the stamped
// entry. With 16 entries held, a new one pushes out the oldest.
void HostDevice::Receive(HostVibration vibration) {
  vibration.frame = Time::frameCount();
  recent_.push_back(vibration);
  while (recent_.size() > kRecentVibrations) recent_.pop_front();
  Vibrate(recent_.back());
}

const char* PhoneHost::EffectName(std::int32_t effect) {
  switch (effect) {
    case EFFECT_CLICK: return "EFFECT_CLICK";
    case EFFECT_DOUBLE_CLICK: return "EFFECT_DOUBLE_CLICK";
    case EFFECT_TICK: return "EFFECT_TICK";
    case EFFECT_HEAVY_CLICK: return "EFFECT_HEAVY_CLICK";
    default: return "";
  }
}

void PhoneHost::Define(HostRuntime& runtime, std::shared_ptr<HostDevice> device) {
  // The functions below capture this plain pointer, so they count on the attached device living as
  // long as the runtime does.
  HostDevice* dev = device.get();
  runtime.Attach(kDeviceKey, device);

  // The getter runs on each read, so a changed SDK level shows at once.
  runtime.DefineClass(kVersionClass).StaticField("SDK_INT", [dev](HostRuntime&) {
    return HostValue(static_cast<std::int32_t>(dev->SdkLevel()));
  });

  // Each read makes a new activity object. Fields set on one would not show on the next, but their
  // methods all act on the same device.
  runtime.DefineClass(kPlayerClass).StaticField("currentActivity", [](HostRuntime& rt) {
    return HostValue(rt.NewObject(kActivityClass, "the host activity"));
  });

  auto& activity = runtime.DefineClass(kActivityClass);
  // Registers a getter without arguments for each size. The stored function keeps the name as a
  // pointer, so it has to be a string literal. Calling through a pointer to a virtual member still
  // picks the device's override.
  auto floatMethod = [&activity](const char* name, float (HostDevice::*get)(), HostDevice* d) {
    activity.InstanceMethod(name, [d, get, name](HostRuntime&, const HostObject&, const HostArgs& a) {
      NoArgs(name, a);
      return HostValue((d->*get)());
    });
  };
  floatMethod("getHeightPixels", &HostDevice::HeightPixels, dev);
  floatMethod("getWidthPixels", &HostDevice::WidthPixels, dev);
  floatMethod("getPointHeight", &HostDevice::PointHeight, dev);
  floatMethod("getPointWidth", &HostDevice::PointWidth, dev);
  activity.InstanceMethod("forceOrientationLandscape",
                          [dev](HostRuntime&, const HostObject&, const HostArgs& a) {
                            NoArgs("forceOrientationLandscape", a);
                            dev->ForceOrientation(true);
                            return HostValue();
                          });
  activity.InstanceMethod("forceOrientationPortrait",
                          [dev](HostRuntime&, const HostObject&, const HostArgs& a) {
                            NoArgs("forceOrientationPortrait", a);
                            dev->ForceOrientation(false);
                            return HostValue();
                          });
  // The share methods return nothing to their caller. The code is queued here and reaches
  // receivers when messages are next delivered, even though the device has already answered.
  auto answer = [](const std::string& code) {
    HostMessages::Post({PhoneHost::kShareAnswerObject, PhoneHost::kShareAnswerMethod, code});
  };
  activity.InstanceMethod("postTwitterOrFacebook",
                          [dev, answer](HostRuntime&, const HostObject&, const HostArgs& a) {
                            if (a.size() != 4)
                              throw HostError("postTwitterOrFacebook takes 4 arguments");
                            // The arguments are read in full before the device is called, so one
                            // of the wrong kind throws with nothing shared and no answer posted.
                            HostShare s;
                            s.kind = a[0].AsBool("postTwitterOrFacebook isTwitter")
                                         ? HostShare::Kind::Twitter
                                         : HostShare::Kind::Facebook;
                            s.message = a[1].AsString("postTwitterOrFacebook message");
                            // The value is not used; the call only insists that it is a string.
                            a[2].AsString("postTwitterOrFacebook third argument");
                            s.imagePath = a[3].AsString("postTwitterOrFacebook image path");
                            answer(dev->Share(s));
                            return HostValue();
                          });
  activity.InstanceMethod("createChooser",
                          [dev, answer](HostRuntime&, const HostObject&, const HostArgs& a) {
                            if (a.size() != 2) throw HostError("createChooser takes 2 arguments");
                            HostShare s;
                            s.kind = HostShare::Kind::Chooser;
                            s.message = a[0].AsString("createChooser message");
                            s.imagePath = a[1].AsString("createChooser image path");
                            answer(dev->Share(s));
                            return HostValue();
                          });
  activity.InstanceMethod("elapsedRealtime", [dev](HostRuntime&, const HostObject&, const HostArgs& a) {
    NoArgs("elapsedRealtime", a);
    return HostValue(static_cast<std::int64_t>(dev->ElapsedRealtime()));
  });
  activity.InstanceMethod("getSystemService", [](HostRuntime& rt, const HostObject&, const HostArgs& a) {
    if (a.size() != 1) throw HostError("getSystemService takes the service name");
    // The reference leads into the argument list, which outlives this function's body.
    const std::string& name = a[0].AsString("getSystemService name");
    if (name != "vibrator") throw HostError("host system service not found: " + name);
    return HostValue(rt.NewObject(kVibratorClass, "the vibrator"));
  });

  runtime.DefineClass(kVibratorClass)
      .InstanceMethod("vibrate", [dev](HostRuntime&, const HostObject&, const HostArgs& a) {
        if (a.size() != 1) throw HostError("vibrate takes one argument");
        // One method serves both forms, told apart by the kind of the argument: an object must be
        // an effect, and a number is a duration. The int 50 thus becomes a legacy vibration of 50
        // ms, since AsLong also takes ints.
        if (std::holds_alternative<HostObject>(a[0].v)) {
          dev->Receive(FromEffect(a[0].AsObject("vibrate effect")));
        } else {
          HostVibration v;
          v.kind = HostVibration::Kind::Legacy;
          v.milliseconds = a[0].AsLong("vibrate milliseconds");
          dev->Receive(v);
        }
        return HostValue();
      });

  auto& effect = runtime.DefineClass(kEffectClass);
  effect.StaticField("EFFECT_CLICK", [](HostRuntime&) { return HostValue(EFFECT_CLICK); })
      .StaticField("EFFECT_DOUBLE_CLICK", [](HostRuntime&) { return HostValue(EFFECT_DOUBLE_CLICK); })
      .StaticField("EFFECT_TICK", [](HostRuntime&) { return HostValue(EFFECT_TICK); })
      .StaticField("EFFECT_HEAVY_CLICK", [](HostRuntime&) { return HostValue(EFFECT_HEAVY_CLICK); })
      .StaticField("DEFAULT_AMPLITUDE", [](HostRuntime&) { return HostValue(DEFAULT_AMPLITUDE); })
      .StaticMethod("createPredefined", [](HostRuntime& rt, const HostArgs& a) {
        if (a.size() != 1) throw HostError("createPredefined takes the effect id");
        // Any int is accepted. An id that EffectName does not know still makes an effect and
        // prints as its number.
        std::int32_t id = a[0].AsInt("createPredefined effect id");
        // The description is what the call log prints for this object when it is later passed to
        // vibrate.
        HostObject e = rt.NewObject(kEffectClass,
                                    "VibrationEffect.createPredefined(" + std::to_string(id) + ")");
        rt.SetField(e, "kind", "predefined");
        rt.SetField(e, "effect", id);
        return HostValue(std::move(e));
      })
      .StaticMethod("createOneShot", [](HostRuntime& rt, const HostArgs& a) {
        if (a.size() != 2) throw HostError("createOneShot takes the duration and the amplitude");
        std::int64_t ms = a[0].AsLong("createOneShot milliseconds");
        std::int32_t amp = a[1].AsInt("createOneShot amplitude");
        // Checked before the object is made, so 0 or a negative duration throws and leaves no
        // effect behind.
        if (ms <= 0) throw HostError("createOneShot: the duration must be positive");
        HostObject e = rt.NewObject(kEffectClass, "VibrationEffect.createOneShot(" +
                                                      std::to_string(ms) + ", " +
                                                      std::to_string(amp) + ")");
        rt.SetField(e, "kind", "one-shot");
        // Stored as a long and the amplitude as an int, the kinds FromEffect asks for. A duration
        // of 40 given as an int has been widened by then.
        rt.SetField(e, "milliseconds", ms);
        rt.SetField(e, "amplitude", amp);
        return HostValue(std::move(e));
      });
}

std::shared_ptr<HostRuntime> PhoneHost::Make(std::shared_ptr<HostDevice> device) {
  auto runtime = std::make_shared<HostRuntime>();
  Define(*runtime, std::move(device));
  return runtime;
}

HostDevice* PhoneHost::CurrentDevice() {
  // The cast relies on Define having attached the device under this key as a HostDevice pointer.
  // Current() may build the default host if none is installed.
  return static_cast<HostDevice*>(HostRuntime::Current().Attached(kDeviceKey));
}

// ---- headless device ----

namespace {
// Converts pixels to points of 1/160 inch: 1080 pixels at 480 dpi give 1080 * 160 / 480 = 360.
// When the screen reports no dpi, one pixel counts as one point.
float PointsOf(int pixels) {
  float dpi = Screen::dpi();
  return dpi > 0.0f ? static_cast<float>(pixels) * 160.0f / dpi : static_cast<float>(pixels);
}
}  // namespace

// The display is the screen's surface (a lowered render resolution does not shrink it).
float HeadlessHostDevice::HeightPixels() { return static_cast<float>(Screen::surfaceHeight()); }
float HeadlessHostDevice::WidthPixels() { return static_cast<float>(Screen::surfaceWidth()); }
float HeadlessHostDevice::PointHeight() { return PointsOf(Screen::surfaceHeight()); }
float HeadlessHostDevice::PointWidth() { return PointsOf(Screen::surfaceWidth()); }

void HeadlessHostDevice::ForceOrientation(bool landscape) {
  // Counts each request, including one for the orientation already in force.
  ++orientationForcings;
  // The orientation setting reshapes the surface when its shape disagrees.
  Screen::SetOrientation(landscape ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait);
}

std::int64_t HeadlessHostDevice::ElapsedRealtime() {
  // A clock that has been set replaces engine time. Otherwise seconds are turned into whole
  // milliseconds by rounding down, so 2.0007 s gives 2000.
  if (clock_) return clock_();
  return static_cast<std::int64_t>(std::floor(Time::realtimeSinceStartupAsDouble() * 1000.0));
}

}  // namespace tl
