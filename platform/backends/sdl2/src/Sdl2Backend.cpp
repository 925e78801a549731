#include "platform/sdl2/Sdl2Backend.h"

#include <SDL.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "FontCache.h"
#include "GlRenderer.h"
#include "GlTargets.h"
#include "Renderer3D.h"
#include "TextureUpload.h"
#include "UIRenderer.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/StartupTrace.h"
#include "platform/input/InputInjector.h"
#include "platform/render/GUI.h"
#include "platform/render/Graphics.h"
#include "platform/render/Screen.h"
#include "platform/render/ScreenCapture.h"
#include "platform/sdl2/Sdl2Host.h"
#include "platform/storage/DataPath.h"
#include "platform/ui/UI.h"

namespace tl {

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

KeyCode ToKeyCode(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_ESCAPE:
      return KeyCode::Escape;
    case SDLK_RETURN:
      return KeyCode::Return;
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_DELETE:
      return KeyCode::Delete;
    case SDLK_UP:
      return KeyCode::UpArrow;
    case SDLK_DOWN:
      return KeyCode::DownArrow;
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    case SDLK_LSHIFT:
      return KeyCode::LeftShift;
    case SDLK_LCTRL:
      return KeyCode::LeftControl;
    default:
      return KeyCode::None;
  }
}

}  // namespace

struct Sdl2Backend::Impl {
  Sdl2Options options;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<sdl2::GlRenderer> gl;
  std::unique_ptr<sdl2::FontCache> fonts;
  std::unique_ptr<sdl2::Renderer3D> world;
  std::unique_ptr<sdl2::UIRenderer> ui;
  std::unique_ptr<sdl2::TextureUploads> uploads;
  std::unique_ptr<sdl2::GlTargets> targets;  // render textures
  Sdl2Audio audio;
  int renderCallback = 0;
  int overlayCallback = 0;
  bool frameOpen = false;  // world and UI drawn, the overlay pass not yet
  bool videoInited = false;
  int screenW = 0, screenH = 0;  // the size the screen was last given
  float renderScale = 1.0f;
  Sdl2FrameTimes times;
  double drawMsThisFrame = 0.0;
  int frames = 0;
  Clock::time_point lastFrame{};
  Clock::time_point nextDue{};
  bool pointerDown = false;
  bool scriptedDown = false;  // pressed state of the scripted mouse

  void SyncScreen() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (w < 1 || h < 1) return;
    if (w != screenW || h != screenH) {
      screenW = w;
      screenH = h;
      // The drawing resolution follows at the render scale the game chose.
      Screen::SetSurfaceSize(w, h);
    }
  }

  // The frame is drawn at the screen's size (which the game may have set below the window's)
  // times the render scale, and scaled onto the window when shown.
  void FrameSize(int& w, int& h) const {
    w = std::max(1, static_cast<int>(std::lround(Screen::width() * renderScale)));
    h = std::max(1, static_cast<int>(std::lround(Screen::height() * renderScale)));
  }

  // Where the frame lands in the window (window coordinates, top-left origin): the screen
  // scaled to fit, centred.
  void Letterbox(float& x, float& y, float& k) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    float sw = static_cast<float>(std::max(Screen::width(), 1)),
          sh = static_cast<float>(std::max(Screen::height(), 1));
    k = std::min(ww / sw, wh / sh);
    if (k <= 0.0f) k = 1.0f;
    x = (ww - sw * k) * 0.5f;
    y = (wh - sh * k) * 0.5f;
  }

  void DrawFrame(const RenderFrame& frame) {
    auto t0 = Clock::now();
    int w = 1, h = 1;
    FrameSize(w, h);
    gl->BeginFrame(w, h);
    ui->Collect();
    world->Draw(frame, *fonts, w, h);
    float kx = static_cast<float>(w) / std::max(Screen::width(), 1),
          ky = static_cast<float>(h) / std::max(Screen::height(), 1);
    ui->Draw(*fonts, w, h, kx, ky);
    frameOpen = true;
    drawMsThisFrame += Ms(Clock::now() - t0);
  }

  // After the engine's overlay pass (OnGUI): its textures over everything, then the backend's
  // own overlay passes; the frame is complete after this.
  void FinishFrame(const std::vector<GuiDrawCommand>& gui) {
    if (!frameOpen) return;
    frameOpen = false;
    auto t0 = Clock::now();
    const float kx = static_cast<float>(gl->frameWidth()) / std::max(Screen::width(), 1);
    const float ky = static_cast<float>(gl->frameHeight()) / std::max(Screen::height(), 1);
    sdl2::QuadBatch& quads = gl->quads();
    for (const GuiDrawCommand& c : gui) {
      const GLuint tex = c.texture ? uploads->Get(*c.texture) : 0;
      if (!tex) continue;
      if (const sdl2::Rgba8* one = uploads->SolidColor(*c.texture)) {
        // A plain texture (a fade): the same colours as sampled, without the sampling.
        const Color texel(one->r / 255.0f, one->g / 255.0f, one->b / 255.0f, one->a / 255.0f);
        quads.Solid(c.position.x * kx, c.position.y * ky, c.position.width * kx,
                    c.position.height * ky, sdl2::Rgba8::From(c.color * texel));
        continue;
      }
      quads.Textured(tex, c.position.x * kx, c.position.y * ky, c.position.width * kx,
                     c.position.height * ky, 0.0f, 0.0f, 1.0f, 1.0f, sdl2::Rgba8::From(c.color));
    }
    gl->RunOverlayPasses();
    gl->EndFrame();
    fonts->EndFrame();
    uploads->EndFrame();
    // Benchmarks wait for the GPU so that the drawing is measured here.
    if (options.finishFrames) glFinish();
    times.triangles = world->trianglesDrawn();
    times.drawCalls = gl->drawCalls();
    times.scenes = gl->scenes();
    times.meshUploads = world->meshUploads();
    drawMsThisFrame += Ms(Clock::now() - t0);
  }

  std::string SaveShot() {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string path;
    try {
      path = DataPath::PersistentDataPath() + "/Screenshot-" + stamp + "-" +
             std::to_string(frames) + ".png";
    } catch (const std::exception& e) {
      Debug::LogError(std::string("Screenshot: no data directory: ") + e.what());
      return {};
    }
    if (!ScreenCapture::CaptureScreenshot(path)) return {};
    Debug::Log("Screenshot saved to " + path);
    return path;
  }

  std::optional<ScreenPixels> ReadPixels() {
    if (!gl) return std::nullopt;
    ScreenPixels p;
    if (!gl->ReadFrame(p.width, p.height, p.rgba)) {
      Debug::LogError("Screen capture: the frame cannot be read back");
      return std::nullopt;
    }
    return p;
  }

  void PollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          Application::Quit();
          break;
        case SDL_MOUSEMOTION:
          InputInjector::SetPointer(
              ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)),
              pointerDown);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          if (e.button.button == SDL_BUTTON_LEFT) {
            pointerDown = e.type == SDL_MOUSEBUTTONDOWN;
            InputInjector::SetPointer(
                ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                pointerDown);
          }
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          if (e.key.repeat) break;
          KeyCode k = ToKeyCode(e.key.keysym.sym);
          if (k == KeyCode::None) break;
          if (e.type == SDL_KEYDOWN)
            InputInjector::KeyDown(k);
          else
            InputInjector::KeyUp(k);
          break;
        }
        case SDL_WINDOWEVENT:
          switch (e.window.event) {
            // Losing the focus is the app going to the background, as on a phone.
            case SDL_WINDOWEVENT_FOCUS_GAINED:
              Application::SetFocused(true);
              Application::SetPaused(false);
              break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
              Application::SetFocused(false);
              Application::SetPaused(true);
              break;
            case SDL_WINDOWEVENT_MINIMIZED:
              Application::SetPaused(true);
              break;
            case SDL_WINDOWEVENT_RESTORED:
              Application::SetPaused(false);
              break;
            default:
              break;
          }
          break;
        default:
          break;
      }
    }
  }

  // Mouse events arrive in window coordinates (top-left origin); the screen is the letterboxed
  // frame in them, with y up.
  Vector2 ToScreen(float x, float y) const {
    float ox, oy, k;
    Letterbox(ox, oy, k);
    return {(x - ox) / k, static_cast<float>(Screen::height()) - (y - oy) / k};
  }

  void Frame(double delta) {
    PollEvents();
    SyncScreen();
    drawMsThisFrame = 0.0;
    auto t0 = Clock::now();
    Engine::Instance().Step(delta);
    FinishFrame({});  // a frame whose overlay pass did not run
    auto t1 = Clock::now();
    if (frames == 0) StartupTrace::Mark("first-step");
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    gl->Present(dw, dh);
    SDL_GL_SwapWindow(window);
    if (frames == 0) {
      StartupTrace::Mark("first-swap");
      // Start-up measurements stop here instead of waiting out a whole session.
      if (StartupTrace::Enabled() && std::getenv("TIERLANE_STARTUP_EXIT")) std::_Exit(0);
    }
    auto t2 = Clock::now();
    times.frameSeconds = delta;
    times.drawMs = drawMsThisFrame;
    times.logicMs = Ms(t1 - t0) - drawMsThisFrame;
    times.presentMs = Ms(t2 - t1);
    ++frames;
  }
};

Sdl2Backend::Sdl2Backend(Sdl2Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

Sdl2Backend::~Sdl2Backend() {
  Close();
}

bool Sdl2Backend::DisplayAvailable() {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* s = std::getenv(v);
    if (s && *s) return true;
  }
  return false;
}

namespace {

// Asks for an OpenGL ES 3.0 context, or (`es` false) a desktop OpenGL 3.3 core one. The frame is
// drawn into a framebuffer of its own with a depth buffer, so the window needs none.
void RequestContext(bool es) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
}

// libepoxy looks for a current GLX context before every GL function it resolves, by asking
// whether libGL.so.1 is loaded (without loading it). On an EGL context that library is not
// loaded, and each miss makes the dynamic loader search its cache and paths again: hundreds of
// misses, about 15 ms of the first frame. With the library loaded the first answer is kept.
void PreloadGlxLibrary() {
  static void* handle = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
  (void)handle;  // kept for the process's life; without it epoxy works as before, only slower
}

// Mesa's drivers are one shared file under several names (a hard link per driver), with LLVM
// behind it: tens of milliseconds of mapping and relocating. Its file is known before the window
// exists, so it is loaded ahead; Mesa's own dlopen then finds it loaded. Only where it is the
// driver that will run: the shared file of all drivers, or the software driver with no GPU
// render node.
std::string MesaDriverFile() {
  std::string dirs;
  if (const char* env = std::getenv("LIBGL_DRIVERS_PATH"); env && *env)
    dirs = env;
  else
    dirs = "/usr/lib/x86_64-linux-gnu/dri:/usr/lib64/dri:/usr/lib/dri";
  const bool renderNode = ::access("/dev/dri/renderD128", F_OK) == 0;
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string file = dirs.substr(start, end - start) + "/swrast_dri.so";
    struct stat st {};
    if (end > start && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      return st.st_nlink > 1 || !renderNode ? file : std::string();
    start = end + 1;
  }
  return {};
}

// Joined when the window opens, or at exit when none was opened.
struct JoinedThread {
  std::thread thread;
  ~JoinedThread() {
    if (thread.joinable()) thread.join();
  }
};

std::thread& DriverLoader() {
  static JoinedThread loader;
  return loader.thread;
}

void WaitForDriverLoader() {
  std::thread& loader = DriverLoader();
  if (loader.joinable()) loader.join();
}

}  // namespace

void Sdl2Backend::BeginLoadingGlDriver() {
  std::thread& loader = DriverLoader();
  if (loader.joinable()) return;
  try {
    loader = std::thread([] {
      PreloadGlxLibrary();
      // The same flags as Mesa's loader, so that its own dlopen only finds the file loaded.
      if (std::string file = MesaDriverFile(); !file.empty()) {
        void* driver = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
        (void)driver;  // kept loaded for the process's life, as Mesa keeps it
      }
      StartupTrace::Mark("gl-driver-loaded");
    });
  } catch (const std::system_error&) {
    // No thread to be had: Open loads the driver itself.
  }
}

void Sdl2Backend::Open() {
  Impl& m = *impl_;
  if (m.window) return;
  int w = m.options.width, h = m.options.height;
  if (w < 1 || h < 1) throw std::invalid_argument("window size must be at least 1 x 1");
  // The sound device opens while the window and its OpenGL context are made.
  if (m.options.audio) m.audio.BeginOpen();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw Sdl2OpenError(std::string("cannot start the video system: ") + SDL_GetError());
  m.videoInited = true;
  // The fonts need no context: they open while the driver may still be loading.
  m.fonts = std::make_unique<sdl2::FontCache>();
  WaitForDriverLoader();
  PreloadGlxLibrary();
  StartupTrace::Mark("sdl-video");
  SDL_Rect usable;
  // Off-screen drivers have no real display to fit.
  const char* driver = SDL_GetCurrentVideoDriver();
  bool offscreen =
      driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (m.options.fitToDisplay && !offscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
      usable.w > 0 && usable.h > 0) {
    double k = std::min({1.0, 0.95 * usable.w / w, 0.92 * usable.h / h});
    w = std::max(1, static_cast<int>(w * k));
    h = std::max(1, static_cast<int>(h * k));
  }
  Uint32 flags = SDL_WINDOW_OPENGL | (m.options.resizable ? SDL_WINDOW_RESIZABLE : 0) |
                 (m.options.hidden ? SDL_WINDOW_HIDDEN : 0);
  // OpenGL ES 3.0 first (what phones have, and a subset of desktop OpenGL that Mesa serves
  // too), a desktop core context where no ES one can be made.
  std::string failures;
  bool es = true;
  for (bool tryEs : {true, false}) {
    RequestContext(tryEs);
    m.window = SDL_CreateWindow(m.options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!m.window) {
      std::string err = SDL_GetError();
      Close();
      throw Sdl2OpenError("cannot open an OpenGL window: " + err);
    }
    m.context = SDL_GL_CreateContext(m.window);
    if (m.context && SDL_GL_MakeCurrent(m.window, m.context) == 0) {
      es = tryEs;
      break;
    }
    failures += std::string(failures.empty() ? "" : "; ") +
                (tryEs ? "OpenGL ES 3.0: " : "OpenGL 3.3 core: ") + SDL_GetError();
    if (m.context) SDL_GL_DeleteContext(m.context);
    m.context = nullptr;
    SDL_DestroyWindow(m.window);
    m.window = nullptr;
  }
  if (!m.context) {
    Close();
    throw Sdl2OpenError("no OpenGL context can be made (" + failures + ")");
  }
  StartupTrace::Mark("gl-context");
  SDL_SetWindowMinimumSize(m.window, 180, 320);
  // Frames are paced by Step, not by the display.
  SDL_GL_SetSwapInterval(0);
  try {
    m.gl = std::make_unique<sdl2::GlRenderer>(es);
  } catch (const std::exception& e) {
    Close();
    throw Sdl2OpenError(std::string("the OpenGL driver cannot run the renderer: ") + e.what());
  }
  StartupTrace::Mark("gl-renderer");
  static bool logged = false;
  if (!logged) {
    logged = true;
    Debug::Log("Window: drawing with OpenGL: " + m.gl->Describe());
  }
  m.world = std::make_unique<sdl2::Renderer3D>(*m.gl);
  m.ui = std::make_unique<sdl2::UIRenderer>(*m.gl);
  m.uploads = std::make_unique<sdl2::TextureUploads>(*m.gl);
  m.world->SetTextureUploads(m.uploads.get());
  m.targets = std::make_unique<sdl2::GlTargets>(*m.gl, *m.world);
  m.uploads->renderTextures = [t = m.targets.get()](const Texture& x) { return t->TextureOf(x); };
  m.ui->SetTextureUploads(m.uploads.get());
  m.world->drawBackdrop = [&m](const Camera& camera, int w, int h) {
    m.ui->DrawCamera(*m.fonts, camera, w, h);
  };
  StartupTrace::Mark("renderers");
  // A forced orientation turns the window.
  Screen::SetHost({[this](int, int) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    if (ww != wh) SDL_SetWindowSize(impl_->window, wh, ww);
  }});
  m.screenW = m.screenH = 0;
  m.SyncScreen();
  if (m.options.audio) m.audio.Open();
  StartupTrace::Mark("audio-open");
  sdl2::InstallDesktopHost(m.window, m.options.hostSdkLevel);
  m.renderCallback =
      Graphics::AddRenderCallback([this](const RenderFrame& f) { impl_->DrawFrame(f); });
  m.overlayCallback =
      GUI::AddOverlayCallback([this](const std::vector<GuiDrawCommand>& l) { impl_->FinishFrame(l); });
  ScreenCapture::SetSource([this] { return impl_->ReadPixels(); });
  Application::SetFocused(true);
  m.lastFrame = Clock::now();
  m.nextDue = m.lastFrame;
}

void Sdl2Backend::Close() {
  Impl& m = *impl_;
  if (m.renderCallback) {
    Graphics::RemoveRenderCallback(m.renderCallback);
    m.renderCallback = 0;
    GUI::RemoveOverlayCallback(m.overlayCallback);
    m.overlayCallback = 0;
    Screen::ClearHost();
    ScreenCapture::SetSource({});
  }
  m.audio.Close();
  if (m.window) {
    sdl2::UninstallDesktopHost();
  }
  // GL objects go while their context is still there.
  if (m.context && m.window) SDL_GL_MakeCurrent(m.window, m.context);
  m.targets.reset();
  m.fonts.reset();
  m.world.reset();
  m.ui.reset();
  m.uploads.reset();
  m.gl.reset();
  if (m.context) SDL_GL_DeleteContext(m.context);
  if (m.window) SDL_DestroyWindow(m.window);
  m.context = nullptr;
  m.window = nullptr;
  if (m.videoInited) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    m.videoInited = false;
  }
}

bool Sdl2Backend::isOpen() const {
  return impl_->window != nullptr;
}

void Sdl2Backend::Step() {
  Impl& m = *impl_;
  if (!m.window) throw std::logic_error("Sdl2Backend::Step before Open");
  int fps = Application::targetFrameRate();
  if (fps <= 0) fps = 60;
  auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
  auto now = Clock::now();
  if (now < m.nextDue) {
    std::this_thread::sleep_until(m.nextDue);
    now = Clock::now();
  }
  double delta = std::chrono::duration<double>(now - m.lastFrame).count();
  m.lastFrame = now;
  // Keep a steady rhythm; after a long stall start afresh instead of racing to catch up.
  m.nextDue = now - m.nextDue > period ? now + period : m.nextDue + period;
  m.Frame(delta);
}

void Sdl2Backend::StepFixed(double seconds) {
  if (!impl_->window) throw std::logic_error("Sdl2Backend::StepFixed before Open");
  impl_->Frame(seconds);
  impl_->lastFrame = Clock::now();
}

int Sdl2Backend::Run(int maxFrames) {
  int n = 0;
  while (!Application::isQuitting() && (maxFrames <= 0 || n < maxFrames)) {
    Step();
    ++n;
  }
  return n;
}

void Sdl2Backend::Redraw() {
  Impl& m = *impl_;
  if (!m.window) throw std::logic_error("Sdl2Backend::Redraw before Open");
  m.SyncScreen();
  m.drawMsThisFrame = 0.0;
  m.DrawFrame(Graphics::CollectFrame());
  m.FinishFrame(GUI::DrawList());
  m.times.drawMs = m.drawMsThisFrame;
}

void Sdl2Backend::PushMouse(Vector2 p, bool pressed) {
  Impl& m = *impl_;
  if (!m.window) throw std::logic_error("Sdl2Backend::PushMouse before Open");
  float ox, oy, k;
  m.Letterbox(ox, oy, k);
  int wx = static_cast<int>(std::lround(ox + p.x * k));
  int wy = static_cast<int>(std::lround(oy + (static_cast<float>(Screen::height()) - p.y) * k));
  Uint32 id = SDL_GetWindowID(m.window);
  SDL_Event e{};
  e.motion.type = SDL_MOUSEMOTION;
  e.motion.windowID = id;
  e.motion.x = wx;
  e.motion.y = wy;
  e.motion.state = m.scriptedDown ? SDL_BUTTON_LMASK : 0;
  SDL_PushEvent(&e);
  if (pressed != m.scriptedDown) {
    SDL_Event b{};
    b.button.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    b.button.windowID = id;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    b.button.clicks = 1;
    b.button.x = wx;
    b.button.y = wy;
    SDL_PushEvent(&b);
    m.scriptedDown = pressed;
  }
}

void Sdl2Backend::PushKey(KeyCode key, bool down) {
  Impl& m = *impl_;
  if (!m.window) throw std::logic_error("Sdl2Backend::PushKey before Open");
  SDL_Keycode sym = SDLK_UNKNOWN;
  int k = static_cast<int>(key);
  if (key >= KeyCode::A && key <= KeyCode::Z)
    sym = SDLK_a + (k - static_cast<int>(KeyCode::A));
  else if (key >= KeyCode::Alpha0 && key <= KeyCode::Alpha9)
    sym = SDLK_0 + (k - static_cast<int>(KeyCode::Alpha0));
  else if (key >= KeyCode::F1 && key <= KeyCode::F12)
    sym = SDLK_F1 + (k - static_cast<int>(KeyCode::F1));
  else if (key == KeyCode::Escape)
    sym = SDLK_ESCAPE;
  else if (key == KeyCode::Return)
    sym = SDLK_RETURN;
  else if (key == KeyCode::Space)
    sym = SDLK_SPACE;
  if (sym == SDLK_UNKNOWN) throw std::invalid_argument("PushKey: no window key for this key code");
  SDL_Event e{};
  e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(m.window);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  SDL_PushEvent(&e);
}

const Sdl2FrameTimes& Sdl2Backend::lastFrame() const {
  return impl_->times;
}
int Sdl2Backend::framesStepped() const {
  return impl_->frames;
}
std::string Sdl2Backend::SaveScreenshot() {
  return impl_->SaveShot();
}
Sdl2Audio& Sdl2Backend::audio() {
  return impl_->audio;
}

void Sdl2Backend::SetRenderScale(float scale) {
  if (!(scale > 0.0f) || scale > 4.0f)
    throw std::invalid_argument("render scale must be above 0 and at most 4");
  impl_->renderScale = scale;
}

float Sdl2Backend::renderScale() const {
  return impl_->renderScale;
}

int Sdl2Backend::AddOverlayPass(
    std::function<void(sdl2::QuadBatch&, int frameWidth, int frameHeight)> pass) {
  if (!impl_->gl) throw std::logic_error("Sdl2Backend::AddOverlayPass before Open");
  return impl_->gl->AddOverlayPass(std::move(pass));
}

void Sdl2Backend::RemoveOverlayPass(int id) {
  if (impl_->gl) impl_->gl->RemoveOverlayPass(id);
}

sdl2::GlRenderer* Sdl2Backend::renderer() {
  return impl_->gl.get();
}

}  // namespace tl
