#pragma once
// Drives the engine in a desktop window: a portrait window (540 × 960 by default, resizable),
// frames at Application::targetFrameRate with the measured frame time fed to Engine::Step, the
// mouse as the single pointer and the keyboard through the input injector (Escape is the back
// key, F12 the game's screenshot key), the world and the UI drawn with OpenGL (an
// ES 3.0 context, or desktop 3.3 core where there is no ES one), and sound through the mixer.
// It also runs under SDL's "offscreen" video driver (EGL without a display on Mesa), so tests
// can draw and capture frames without a display.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/input/Input.h"
#include "platform/math/Vector2.h"
#include "platform/sdl2/Sdl2Audio.h"

namespace tl {

namespace sdl2 {
class GlRenderer;
class QuadBatch;
}  // namespace sdl2

// The window or its OpenGL context cannot be made here (no display, no usable driver).
class Sdl2OpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Sdl2Options {
  int width = 540;
  int height = 960;
  std::string title = "Tierlane";
  bool resizable = true;
  bool hidden = false;       // create the window without showing it
  bool fitToDisplay = true;  // shrink (keeping the proportions) to fit a smaller display
  bool audio = true;
  int hostSdkLevel = 34;     // the OS level the desktop host reports (vibration styles)
  // Wait for the GPU to finish each frame before the drawing time is taken (benchmarks only:
  // it stalls the frame).
  bool finishFrames = false;
};

// Where the time of the last frame went, in milliseconds.
struct Sdl2FrameTimes {
  double frameSeconds = 0.0;  // the delta handed to Engine::Step
  double logicMs = 0.0;       // the engine's frame without the drawing
  double drawMs = 0.0;        // world and UI drawing (issuing the GL commands; with
                              // finishFrames, until the GPU is done)
  double presentMs = 0.0;     // showing the frame
  int triangles = 0;
  int drawCalls = 0;
  int scenes = 0;  // runs of drawing into one framebuffer (each change of framebuffer hands the
                   // work so far to a software rasterizer's threads)
  std::uint64_t meshUploads = 0;  // mesh vertex buffers filled since the window opened
};

class Sdl2Backend {
 public:
  explicit Sdl2Backend(Sdl2Options options = {});
  ~Sdl2Backend();
  Sdl2Backend(const Sdl2Backend&) = delete;
  Sdl2Backend& operator=(const Sdl2Backend&) = delete;

  // Opens the window, its OpenGL context, the renderer, the fonts and (when asked) the audio
  // device, sets the screen size and registers the drawing and the screen capture. Throws
  // Sdl2OpenError naming what failed when no window or no usable context can be made. The
  // first window of the process logs the GL renderer and version.
  void Open();
  void Close();
  bool isOpen() const;

  // One frame: window events, Engine::Step with the real time since the previous frame,
  // showing the frame, then waiting until the next frame is due.
  void Step();
  // One frame that lasts exactly `seconds`, without waiting (scripted runs, tests, benchmarks).
  void StepFixed(double seconds);
  // Frames until the window is closed or Application::Quit is called, at most maxFrames
  // (<= 0: no limit). Returns the frame count.
  int Run(int maxFrames = 0);
  // Draws the current state again without a frame of the engine (benchmarks).
  void Redraw();

  const Sdl2FrameTimes& lastFrame() const;
  int framesStepped() const;

  // Queues a mouse event (left button) or a key event as the window would receive it from the
  // player; it is handled with the next frame's window events. Screen points are in pixels with
  // (0, 0) at the bottom-left. Scripted sessions play through these.
  void PushMouse(Vector2 screenPoint, bool pressed);
  void PushKey(KeyCode key, bool down);

  // Saves what is on screen as a PNG in the data directory; returns the path ("" on failure).
  std::string SaveScreenshot();
  Sdl2Audio& audio();

  // The frame is drawn at the screen's size (Screen::width() x height(), which follows the
  // window unless the game sets it) times this scale, then scaled onto the window: below 1 draws
  // fewer pixels. Screen captures have the drawn size. Throws std::invalid_argument outside
  // (0, 4].
  void SetRenderScale(float scale);
  float renderScale() const;
  // Drawing above everything (after the UI) each frame, in frame pixels with the origin at the
  // top-left; returns an id for RemoveOverlayPass. Only after Open.
  int AddOverlayPass(std::function<void(sdl2::QuadBatch&, int frameWidth, int frameHeight)> pass);
  void RemoveOverlayPass(int id);
  // The GL renderer (null while closed): render targets, post-process hooks, textures.
  sdl2::GlRenderer* renderer();

  // Whether a window can be shown here: DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER is set.
  static bool DisplayAvailable();

  // Starts loading the OpenGL driver's libraries on a thread of its own, so that the program's
  // other start-up work runs while the dynamic loader maps and relocates them; Open waits for it
  // before making the context. Only a start-up speed-up: without it (or where the libraries are
  // elsewhere) Open loads the driver itself as before. Call it once, early, before any window.
  static void BeginLoadingGlDriver();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tl
