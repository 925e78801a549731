/*
 * Backs the engine's host device interface with an SDL window. InstallDesktopHost wraps the window
 * in a device, sets its SDK level and installs it in HostRuntime; UninstallDesktopHost resets the
 * runtime. A vibration goes two ways: to the rumble of connected game controllers and to a camera
 * shake, which two engine systems apply before the frame is drawn and undo afterwards. The device
 * borrows the window and does not destroy it.
 */
#include "platform/sdl2/Sdl2Host.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/host/HostBridge.h"
#include "platform/host/PhoneHost.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"

namespace tl::sdl2 {

namespace {

// Offsets the main camera while the frame is drawn and puts it back right after, so game code
// never sees the shake.
class ViewShake {
 public:
  // Overlapping requests keep the later end: with a shake running until 10.5 s, a request at 10.2
  // s for 0.12 s changes nothing.
  void Start(double seconds) {
    until_ = std::max(until_, Time::realtimeSinceStartupAsDouble() + seconds);
    Engine& engine = Engine::Instance();
    // Registers once per engine generation. A second pair of systems would run Apply twice, and
    // the second run would save the already shifted position as the one to restore.
    if (generation_ == engine.generation()) return;
    generation_ = engine.generation();
    engine.AddSystem(EnginePhase::Render, "VibrationShake", [this] { Apply(); }, -50);
    engine.AddSystem(EnginePhase::Overlay, "VibrationShakeEnd", [this] { Restore(); }, 0);
  }

 private:
  void Apply() {
    // Cleared first, so that an early return below leaves Restore nothing to undo.
    applied_ = false;
    double now = Time::realtimeSinceStartupAsDouble();
    if (now >= until_) return;
    camera_ = Camera::main();
    if (!camera_) return;
    Ref<Transform> t = camera_->transform();
    saved_ = t->position();
    // The frame number drives the shake, so each axis moves by at most 0.06 units; frame 1 gives
    // about +0.052 in x and -0.058 in y.
    float phase = static_cast<float>(Time::frameCount());
    float a = 0.06f;
    t->set_position(saved_ + Vector3(std::sin(phase * 2.1f) * a, std::cos(phase * 2.9f) * a, 0.0f));
    applied_ = true;
  }
  void Restore() {
    // Uses the camera that Apply moved, even if another has become the main one since.
    if (applied_ && camera_) camera_->transform()->set_position(saved_);
    applied_ = false;
  }

  double until_ = 0.0;
  std::uint64_t generation_ = 0;
  Ref<Camera> camera_;
  Vector3 saved_;
  bool applied_ = false;
};

class DesktopDevice : public HostDevice {
 public:
  // Controllers are looked for at the first rumble: scanning the input devices takes some
  // milliseconds that the window's start need not wait for.
  explicit DesktopDevice(SDL_Window* window) : window_(window) {}
  ~DesktopDevice() override {
    // Controllers must be closed before their subsystem is shut down, which happens only if Rumble
    // managed to start it.
    for (auto* c : open_) SDL_GameControllerClose(c);
    if (controllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  float HeightPixels() override { return static_cast<float>(Size().second); }
  float WidthPixels() override { return static_cast<float>(Size().first); }
  // A point is 1/160 inch: 1920 pixels at 320 dpi are 960 points.
  float PointHeight() override { return Size().second * 160.0f / Dpi(); }
  float PointWidth() override { return Size().first * 160.0f / Dpi(); }

  void ForceOrientation(bool landscape) override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // Swaps the sides only when they contradict the request, so 1280x720 becomes 720x1280 for
    // portrait; a square window stays as it is. The size is read in window units, not pixels,
    // because SDL_SetWindowSize takes those.
    if ((w > h) != landscape && w != h) SDL_SetWindowSize(window_, h, w);
    Debug::Log(std::string("Host: orientation forced to ") + (landscape ? "landscape" : "portrait"));
  }

  // A post goes into a folder of the data directory, its message onto the clipboard.
  std::string Share(const HostShare& share) override {
    RecordShare(share);
    std::string folder;
    const std::string code = HostShareFolder::Write(share, &folder);
    if (code == HostShareAnswer::kSuccess) {
      if (!share.message.empty()) SDL_SetClipboardText(share.message.c_str());
      Debug::Log("Host: " + share.NetworkName() + " post written to " + folder +
                 (share.message.empty() ? "" : " (message copied to the clipboard)"));
    }
    return code;
  }

  std::int64_t ElapsedRealtime() override {
    timespec ts{};
    // This clock also counts time spent suspended. 12 s and 345678901 ns give 12345 ms.
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }

  void Vibrate(const HostVibration& v) override {
    // A predefined effect has no duration of its own: give it the length of its style.
    std::int64_t ms = v.milliseconds;
    if (v.kind == HostVibration::Kind::Predefined)
      ms = v.effect == PhoneHost::EFFECT_HEAVY_CLICK ? 50 : v.effect == PhoneHost::EFFECT_DOUBLE_CLICK ? 80 : 20;
    int rumbled = Rumble(v.kind == HostVibration::Kind::Predefined && v.effect == PhoneHost::EFFECT_TICK
                             ? 0x4000 : 0xC000, static_cast<Uint32>(ms));
    // A 20 ms effect would pass within a frame or two, so the shake lasts at least 0.12 s.
    shake_.Start(std::max(0.12, ms / 1000.0));
    Debug::Log("Host: " + v.ToString() + (rumbled ? " (rumble on " + std::to_string(rumbled) + " controller(s))" : ""));
  }

 private:
  std::pair<int, int> Size() const {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    // A window without a usable pixel size falls back to the engine's screen size.
    if (w <= 0 || h <= 0) return {Screen::width(), Screen::height()};
    return {w, h};
  }
  float Dpi() const {
    float ddpi = 0.0f;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0.0f) return ddpi;
    return 160.0f;  // unknown: one point per pixel
  }
  // Returns how many controllers accepted the rumble, 0 if the subsystem could not start. That
  // start is tried once and its result kept.
  int Rumble(Uint16 strength, Uint32 ms) {
    if (!controllersTried_) {
      controllersTried_ = true;
      controllers_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
    if (!controllers_) return 0;
    SDL_GameControllerUpdate();
    int count = 0;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (!SDL_IsGameController(i)) continue;
      SDL_GameController* c = nullptr;
      // Device indices shift as controllers come and go, while instance ids do not. Matching by id
      // reuses an open handle instead of adding another to open_ at each rumble.
      SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
      for (auto* o : open_)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(o)) == id) c = o;
      if (!c && (c = SDL_GameControllerOpen(i))) open_.push_back(c);
      if (c && SDL_GameControllerRumble(c, strength, strength, ms) == 0) ++count;
    }
    return count;
  }

  SDL_Window* window_;
  bool controllers_ = false, controllersTried_ = false;
  std::vector<SDL_GameController*> open_;
  ViewShake shake_;
};

}  // namespace

std::shared_ptr<HostDevice> InstallDesktopHost(SDL_Window* window, int sdkLevel) {
  auto device = std::make_shared<DesktopDevice>(window);
  device->SetSdkLevel(sdkLevel);
  HostRuntime::Install(PhoneHost::Make(device));
  return device;
}

void UninstallDesktopHost() { HostRuntime::ResetCurrent(); }

}  // namespace tl::sdl2
