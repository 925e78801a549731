#include "platform/sdl2/Sdl2Backend.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "FontCache.h"
#include "Renderer3D.h"
#include "UIRenderer.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/input/InputInjector.h"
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
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<sdl2::FontCache> fonts;
  std::unique_ptr<sdl2::Renderer3D> world;
  std::unique_ptr<sdl2::UIRenderer> ui;
  Sdl2Audio audio;
  int renderCallback = 0;
  bool videoInited = false;
  bool screenshotPending = false;
  int screenW = 0, screenH = 0;  // the size the screen was last given
  Sdl2FrameTimes times;
  double drawMsThisFrame = 0.0;
  int frames = 0;
  Clock::time_point lastFrame{};
  Clock::time_point nextDue{};
  bool pointerDown = false;
  bool scriptedDown = false;  // pressed state of the scripted mouse

  void SyncScreen() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    if (w < 1 || h < 1) return;
    if (w != screenW || h != screenH) {
      screenW = w;
      screenH = h;
      Screen::SetResolution(w, h, false);
    }
    // Drawing happens in screen pixels, also when the game changed the screen size itself.
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(renderer, &lw, &lh);
    if (lw != Screen::width() || lh != Screen::height())
      SDL_RenderSetLogicalSize(renderer, Screen::width(), Screen::height());
  }

  void DrawFrame(const RenderFrame& frame) {
    auto t0 = Clock::now();
    int w = Screen::width(), h = Screen::height();
    world->Draw(frame, *fonts, w, h);
    ui->Draw(*fonts, w, h, 1.0f, 1.0f);
    fonts->EndFrame();
    // The renderer batches its commands: rasterise them now so the drawing is measured here.
    SDL_RenderFlush(renderer);
    times.triangles = world->trianglesDrawn();
    drawMsThisFrame += Ms(Clock::now() - t0);
    if (screenshotPending) {
      screenshotPending = false;
      SaveShot();
    }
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
    if (!renderer) return std::nullopt;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    ScreenPixels p;
    p.width = w;
    p.height = h;
    p.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    // Read the whole output, whatever the logical size.
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(renderer, &lw, &lh);
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    SDL_RenderSetViewport(renderer, nullptr);
    int rc =
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, p.rgba.data(), w * 4);
    if (lw > 0 && lh > 0) SDL_RenderSetLogicalSize(renderer, lw, lh);
    if (rc != 0) {
      Debug::LogError(std::string("Screen capture: ") + SDL_GetError());
      return std::nullopt;
    }
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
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
          if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F12) screenshotPending = true;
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

  // Mouse events arrive in the renderer's logical coordinates (screen pixels, top-left origin).
  Vector2 ToScreen(float x, float y) const { return {x, static_cast<float>(Screen::height()) - y}; }

  void Frame(double delta) {
    PollEvents();
    SyncScreen();
    drawMsThisFrame = 0.0;
    auto t0 = Clock::now();
    Engine::Instance().Step(delta);
    auto t1 = Clock::now();
    SDL_RenderPresent(renderer);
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

void Sdl2Backend::Open() {
  Impl& m = *impl_;
  if (m.window) return;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("cannot start the video system: ") + SDL_GetError());
  m.videoInited = true;
  int w = m.options.width, h = m.options.height;
  if (w < 1 || h < 1) throw std::invalid_argument("window size must be at least 1 x 1");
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
  Uint32 flags =
      (m.options.resizable ? SDL_WINDOW_RESIZABLE : 0) | (m.options.hidden ? SDL_WINDOW_HIDDEN : 0);
  // Show the software renderer's pixels directly instead of through an OpenGL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  m.window = SDL_CreateWindow(m.options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                              SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!m.window) {
    std::string err = SDL_GetError();
    Close();
    throw std::runtime_error("cannot open a window: " + err);
  }
  SDL_SetWindowMinimumSize(m.window, 180, 320);
  m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_SOFTWARE);
  if (!m.renderer) {
    std::string err = SDL_GetError();
    Close();
    throw std::runtime_error("cannot make a software renderer: " + err);
  }
  m.fonts = std::make_unique<sdl2::FontCache>(m.renderer);
  m.world = std::make_unique<sdl2::Renderer3D>(m.renderer);
  m.ui = std::make_unique<sdl2::UIRenderer>(m.renderer);
  m.screenW = m.screenH = 0;
  m.SyncScreen();
  if (m.options.audio) m.audio.Open();
  sdl2::InstallDesktopHost(m.window, m.options.hostSdkLevel);
  m.renderCallback =
      Graphics::AddRenderCallback([this](const RenderFrame& f) { impl_->DrawFrame(f); });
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
    ScreenCapture::SetSource({});
  }
  m.audio.Close();
  if (m.window) sdl2::UninstallDesktopHost();
  m.fonts.reset();
  m.world.reset();
  m.ui.reset();
  if (m.renderer) SDL_DestroyRenderer(m.renderer);
  if (m.window) SDL_DestroyWindow(m.window);
  m.renderer = nullptr;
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
  m.times.drawMs = m.drawMsThisFrame;
}

void Sdl2Backend::PushMouse(Vector2 p, bool pressed) {
  Impl& m = *impl_;
  if (!m.window) throw std::logic_error("Sdl2Backend::PushMouse before Open");
  int wx = 0, wy = 0;
  SDL_RenderLogicalToWindow(m.renderer, p.x, static_cast<float>(Screen::height()) - p.y, &wx, &wy);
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

}  // namespace tl
