// What the window draws of the UI widgets: colour markup run by run (a transparent run keeps the
// line's width), filled images and raw images whose texture repeats, and a canvas drawn by a
// camera behind its world.
#include <gtest/gtest.h>

#include <vector>

#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"
#include "platform/render/ScreenCapture.h"
#include "Sdl2WindowTest.h"
#include "platform/sdl2/Sdl2Backend.h"
#include "platform/texture/Texture2D.h"
#include "platform/ui/UI.h"

namespace tl {
namespace {

struct Rgb {
  int r, g, b;
};

Rgb PixelAt(const ScreenPixels& p, int x, int yUp) {
  std::uint32_t v = p.At(x, p.height - 1 - yUp);
  return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255),
          static_cast<int>((v >> 8) & 255)};
}
bool Near(Rgb a, Rgb b, int tolerance = 60) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= tolerance;
}

class Sdl2WidgetsTest : public Sdl2WindowTest {
 protected:
  void SetUp() override {
    OpenWindow();
    Ref<GameObject> cam = GameObject::Create("Main Camera");
    cam->set_tag("MainCamera");
    cam->AddComponent<Camera>()->backgroundColor = Color(0, 0, 0, 1);
    canvas = UI::CreateCanvas("Canvas", Vector2(540, 960));  // one canvas unit per pixel
  }
  ScreenPixels Frame() {
    backend->StepFixed(1.0 / 60.0);
    std::optional<ScreenPixels> p = ScreenCapture::CapturePixels();
    EXPECT_TRUE(p.has_value());
    return p ? *p : ScreenPixels{};
  }
  // Columns (screen x) of a band of rows holding pixels near `c`: first and last, -1 when none.
  struct Span {
    int first, last;
  };
  static Span Extent(const ScreenPixels& p, int y0, int y1, Rgb c) {
    int first = -1, last = -1;
    for (int x = 0; x < p.width; ++x)
      for (int y = y0; y < y1; ++y)
        if (Near(PixelAt(p, x, y), c)) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return Span{first, last};
  }
  Ref<Text> Line(const std::string& s) {
    Ref<Text> t = UI::Create<Text>("Line", canvas->transform());
    t->text = s;
    t->fontSize = 48;
    t->alignment = TextAnchor::MiddleCenter;
    t->color = Color::white();
    t->rectTransform()->sizeDelta = {520, 100};
    return t;
  }

  LogCapture logs;
  Ref<Canvas> canvas;
};

TEST_F(Sdl2WidgetsTest, ColourRunsAreDrawnInTheirColoursAndATransparentRestKeepsTheWidth) {
  Ref<Text> t = Line("HHHH<color=#ff0000ff>HHHH</color>");
  ScreenPixels p = Frame();
  auto white = Extent(p, 455, 505, {255, 255, 255});
  auto red = Extent(p, 455, 505, {255, 0, 0});
  ASSERT_GE(white.first, 0);
  ASSERT_GE(red.first, 0);
  EXPECT_LT(white.last, red.first) << "white first, then red";
  EXPECT_NEAR(white.first + red.last, 540, 12) << "the whole line centred";

  // The same line revealed up to its middle: the first half stands where it stood.
  t->text = "HHHH<color=#ffffff00>HHHH</color>";
  ScreenPixels q = Frame();
  auto shown = Extent(q, 455, 505, {255, 255, 255});
  EXPECT_NEAR(shown.first, white.first, 1);
  EXPECT_NEAR(shown.last, white.last, 1);
  EXPECT_EQ(Extent(q, 455, 505, {255, 0, 0}).first, -1);
}

TEST_F(Sdl2WidgetsTest, FilledImagesShowTheirFillAndRawImagesRepeatTheirTexture) {
  Ref<Image> bar = UI::Create<Image>("Bar", canvas->transform());
  bar->rectTransform()->sizeDelta = {400, 40};
  bar->rectTransform()->anchoredPosition = {0, 200};
  bar->color = Color(0, 1, 0, 1);
  bar->type = Image::Type::Filled;
  bar->fillMethod = Image::FillMethod::Horizontal;
  bar->fillAmount = 0.25f;

  auto tex = Texture2D::Create(2, 1);
  tex->SetPixel(0, 0, Color::red());
  tex->SetPixel(1, 0, Color::blue());
  tex->Apply();
  tex->filterMode = FilterMode::Point;
  tex->wrapMode = TextureWrapMode::Repeat;
  Ref<RawImage> raw = UI::Create<RawImage>("Strip", canvas->transform());
  raw->rectTransform()->sizeDelta = {400, 40};
  raw->rectTransform()->anchoredPosition = {0, -200};
  raw->texture = tex;
  raw->uvRect = Rect(0, 0, 2, 1);  // the texture twice across
  ScreenPixels p = Frame();

  // Bar: x 70 … 470, y 660 … 700; filled a quarter from the left.
  EXPECT_TRUE(Near(PixelAt(p, 120, 680), {0, 255, 0}));
  EXPECT_TRUE(Near(PixelAt(p, 300, 680), {0, 0, 0}));
  // Strip: x 70 … 470, y 260 … 300: red, blue, red, blue.
  const int xs[] = {95, 195, 295, 395};
  const Rgb want[] = {{255, 0, 0}, {0, 0, 255}, {255, 0, 0}, {0, 0, 255}};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(PixelAt(p, xs[i], 280), want[i])) << i;

  // Scrolled by half a texel: the stripes move along.
  raw->uvRect = Rect(0.5f, 0, 2, 1);
  ScreenPixels q = Frame();
  EXPECT_TRUE(Near(PixelAt(q, 95, 280), {0, 0, 255}));
}

TEST_F(Sdl2WidgetsTest, RadialFillCoversItsShareOfTheTurnFromItsOrigin) {
  Ref<Image> dial = UI::Create<Image>("Dial", canvas->transform());
  dial->rectTransform()->sizeDelta = {200, 200};  // x 170 … 370, y 380 … 580
  dial->color = Color(1, 1, 0, 1);
  dial->type = Image::Type::Filled;
  dial->fillMethod = Image::FillMethod::Radial360;
  dial->fillOrigin = 2;  // from the top
  dial->fillClockwise = true;
  dial->fillAmount = 0.25f;
  ScreenPixels p = Frame();
  const Rgb yellow{255, 255, 0}, black{0, 0, 0};
  // A quarter clockwise from the top: the upper-right quadrant only.
  EXPECT_TRUE(Near(PixelAt(p, 320, 530), yellow));
  EXPECT_TRUE(Near(PixelAt(p, 220, 530), black));
  EXPECT_TRUE(Near(PixelAt(p, 320, 430), black));
  EXPECT_TRUE(Near(PixelAt(p, 220, 430), black));
  dial->fillAmount = 0.75f;
  ScreenPixels q = Frame();
  EXPECT_TRUE(Near(PixelAt(q, 320, 530), yellow));
  EXPECT_TRUE(Near(PixelAt(q, 320, 430), yellow));
  EXPECT_TRUE(Near(PixelAt(q, 220, 430), yellow));
  EXPECT_TRUE(Near(PixelAt(q, 220, 530), black)) << "the last quarter is open";
  // A corner pixel is filled too: the fan reaches the rectangle's edge, not a circle.
  EXPECT_TRUE(Near(PixelAt(q, 366, 384), yellow));
}

TEST_F(Sdl2WidgetsTest, HalfAndQuarterTurnFillsTurnAboutAnEdgeOrACorner) {
  Ref<Image> dial = UI::Create<Image>("Dial", canvas->transform());
  dial->rectTransform()->sizeDelta = {200, 200};  // x 170 … 370, y 380 … 580
  dial->color = Color(1, 1, 0, 1);
  dial->type = Image::Type::Filled;
  struct Point {
    int x, y;
    bool filled;
  };
  struct Case {
    const char* what;
    Image::FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    std::vector<Point> points;
  };
  const Case cases[] = {
      // About the bottom edge's middle (270, 380), from the left, an eighth of a turn upwards.
      {"half turn from the bottom", Image::FillMethod::Radial180, 0, true, 0.25f,
       {{180, 400, true}, {230, 390, true}, {175, 570, false}, {260, 560, false}, {320, 400, false}}},
      // About the top edge's middle (270, 580), from the left, an eighth of a turn downwards.
      {"half turn from the top", Image::FillMethod::Radial180, 2, false, 0.25f,
       {{180, 570, true}, {230, 575, true}, {175, 390, false}, {260, 400, false}, {320, 570, false}}},
      // About the bottom-left corner, from straight up to the diagonal.
      {"quarter turn about the bottom-left", Image::FillMethod::Radial90, 0, true, 0.5f,
       {{200, 560, true}, {260, 560, true}, {200, 400, false}, {360, 400, false}}},
      // About the top-right corner, from the left to the diagonal.
      {"quarter turn about the top-right", Image::FillMethod::Radial90, 2, false, 0.5f,
       {{200, 560, true}, {340, 570, true}, {360, 400, false}, {300, 420, false}}},
  };
  const Rgb yellow{255, 255, 0}, black{0, 0, 0};
  for (const Case& c : cases) {
    dial->fillMethod = c.method;
    dial->fillOrigin = c.origin;
    dial->fillClockwise = c.clockwise;
    dial->fillAmount = c.amount;
    ScreenPixels p = Frame();
    for (const Point& pt : c.points)
      EXPECT_TRUE(Near(PixelAt(p, pt.x, pt.y), pt.filled ? yellow : black))
          << c.what << " at " << pt.x << "," << pt.y << (pt.filled ? " is filled" : " is open");
  }
}

}  // namespace
}  // namespace tl

namespace tl {
namespace {

TEST_F(Sdl2WidgetsTest, ACameraCanvasLiesBehindTheWorldAndUnderTheOverlays) {
  Ref<Camera> cam = GameObject::FindWithTag("MainCamera")->GetComponent<Camera>();
  cam->transform()->set_position(Vector3(0, 0, -5));
  cam->transform()->LookAt(Vector3(0, 0, 0));
  Ref<GameObject> cube = GameObject::Create("Cube");
  cube->AddComponent<MeshFilter>()->sharedMesh = Mesh::Cube();
  auto mat = Material::Create("Red", Shader::Find("Unlit/Color"));
  mat->SetColor(Color(1, 0, 0, 1));
  cube->AddComponent<MeshRenderer>()->set_sharedMaterial(mat);

  // A blue backdrop over the whole screen, drawn by the camera, and a green overlay square in
  // the middle; the backdrop's higher sorting order does not lift it over the overlay.
  Ref<Canvas> back = UI::CreateCanvas("Backdrop", Vector2(540, 960), 0.0f, 10);
  back->renderMode = RenderMode::ScreenSpaceCamera;
  back->worldCamera = cam;
  Ref<Image> blue = UI::Create<Image>("Blue", back->transform());
  blue->rectTransform()->StretchToParent();
  blue->type = Image::Type::Filled;  // a plain rectangle, no rounded corners
  blue->color = Color(0, 0, 1, 1);
  Ref<Image> green = UI::Create<Image>("Green", canvas->transform());
  green->rectTransform()->sizeDelta = {20, 20};
  green->type = Image::Type::Filled;
  green->color = Color(0, 1, 0, 1);

  ScreenPixels p = Frame();
  EXPECT_TRUE(Near(PixelAt(p, 20, 20), {0, 0, 255})) << "the backdrop where the world is empty";
  EXPECT_TRUE(Near(PixelAt(p, 270, 520), {255, 0, 0})) << "the cube over the backdrop";
  EXPECT_TRUE(Near(PixelAt(p, 270, 480), {0, 255, 0})) << "the overlay over both";

  // Without its camera the canvas is an overlay: over the cube.
  back->worldCamera = Ref<Camera>();
  ScreenPixels q = Frame();
  EXPECT_TRUE(Near(PixelAt(q, 270, 520), {0, 0, 255}));
  EXPECT_TRUE(Near(PixelAt(q, 20, 20), {0, 0, 255}));
}

}  // namespace
}  // namespace tl

namespace tl {
namespace {

// The world renderer leaves out the backdrop where opaque ground covers it: wherever the ground
// does not, the backdrop must still show, whatever the ground's turn, size or reach past the
// camera (no pixel of the camera's clear colour), and the ground itself is drawn.
TEST_F(Sdl2WidgetsTest, TheBackdropShowsWhereverTheGroundLeavesItUncovered) {
  Ref<Camera> cam = GameObject::FindWithTag("MainCamera")->GetComponent<Camera>();
  Ref<Canvas> back = UI::CreateCanvas("Backdrop", Vector2(540, 960), 0.0f, 0);
  back->renderMode = RenderMode::ScreenSpaceCamera;
  back->worldCamera = cam;
  Ref<Image> blue = UI::Create<Image>("Blue", back->transform());
  blue->rectTransform()->StretchToParent();
  blue->type = Image::Type::Filled;
  blue->color = Color(0, 0, 1, 1);
  Ref<GameObject> ground = GameObject::Create("Ground");
  ground->AddComponent<MeshFilter>()->sharedMesh = Mesh::Plane();  // 10 x 10, facing up
  auto mat = Material::Create("Red", Shader::Find("Unlit/Color"));
  mat->SetColor(Color(1, 0, 0, 1));
  ground->AddComponent<MeshRenderer>()->set_sharedMaterial(mat);

  struct Case {
    const char* what;
    Vector3 eye, look, turn, scale;
    bool orthographic;
    double minRed, maxRed;  // share of the frame in the ground's colour
  };
  const Case cases[] = {
      {"turned, its far corners in view", {0, 3, -6}, {0, 0, 2}, {0, 30, 0}, {2, 1, 1}, false, 0.3, 0.9},
      {"reaching past the camera", {0, 0.5f, 0}, {0, 0, 5}, {0, 10, 0}, {10, 1, 10}, false, 0.3, 0.7},
      {"seen from below (culled)", {0, -3, -6}, {0, 0, 2}, {0, 0, 0}, {2, 1, 1}, false, 0.0, 0.0},
      {"a small mat", {0, 3, -6}, {0, 0, 0}, {0, 0, 0}, {0.1f, 1, 0.1f}, false, 0.001, 0.1},
      {"from straight above, orthographic", {0, 10, 0}, {0, 0, 0.01f}, {0, 45, 0}, {0.4f, 1, 0.4f}, true, 0.1, 0.6},
  };
  const Rgb red{255, 0, 0}, blueRgb{0, 0, 255};
  for (const Case& c : cases) {
    cam->orthographic = c.orthographic;
    cam->orthographicSize = 5.0f;
    cam->transform()->set_position(c.eye);
    cam->transform()->LookAt(c.look);
    ground->transform()->set_eulerAngles(c.turn);
    ground->transform()->set_localScale(c.scale);
    ScreenPixels p = Frame();
    ASSERT_GT(p.width, 0);
    long reds = 0, others = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const Rgb px = PixelAt(p, x, y);
        if (Near(px, red, 30)) ++reds;
        else if (!Near(px, blueRgb, 30)) ++others;
      }
    const double share = static_cast<double>(reds) / (static_cast<double>(p.width) * p.height);
    EXPECT_EQ(others, 0) << c.what << ": pixels neither ground nor backdrop";
    EXPECT_GE(share, c.minRed) << c.what;
    EXPECT_LE(share, c.maxRed) << c.what;
    if (c.maxRed == 0.0) {
      EXPECT_EQ(reds, 0) << c.what;
    }
  }
}

}  // namespace
}  // namespace tl
