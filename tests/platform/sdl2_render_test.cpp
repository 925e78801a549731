// The window backend on SDL's offscreen driver: a synthetic scene is drawn, captured through the
// engine's screen capture and checked where it matters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "GlRenderer.h"
#include "TempDataDir.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Screen.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/Shader.h"
#include "Sdl2WindowTest.h"
#include "platform/sdl2/Sdl2Backend.h"
#include "platform/storage/FileIO.h"
#include "platform/ui/TextMesh.h"
#include "platform/ui/UI.h"

namespace tl {
namespace {

struct Rgb {
  int r, g, b;
};

// A colour under `layers` coats of black at opacity `alpha`, each rounded to whole levels.
Rgb Darkened(Rgb c, float alpha, int layers = 1) {
  for (int i = 0; i < layers; ++i)
    c = {static_cast<int>(c.r * (1 - alpha) + 0.5f), static_cast<int>(c.g * (1 - alpha) + 0.5f),
         static_cast<int>(c.b * (1 - alpha) + 0.5f)};
  return c;
}

Rgb PixelAt(const ScreenPixels& p, float screenX, float screenY) {
  // Screen points have y up; captured rows go from the top.
  int x = static_cast<int>(screenX), y = p.height - 1 - static_cast<int>(screenY);
  std::uint32_t v = p.At(x, y);
  return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255),
          static_cast<int>((v >> 8) & 255)};
}

// Pixels in a screen rectangle whose colour is close to `c`.
int CountNear(const ScreenPixels& p, Rect area, Rgb c, int tolerance = 40) {
  int n = 0;
  for (int y = static_cast<int>(area.yMin()); y < static_cast<int>(area.yMax()); ++y)
    for (int x = static_cast<int>(area.xMin()); x < static_cast<int>(area.xMax()); ++x) {
      if (x < 0 || y < 0 || x >= p.width || y >= p.height) continue;
      Rgb q = PixelAt(p, static_cast<float>(x), static_cast<float>(y));
      if (std::abs(q.r - c.r) + std::abs(q.g - c.g) + std::abs(q.b - c.b) <= tolerance) ++n;
    }
  return n;
}

class Sdl2RenderTest : public Sdl2WindowTest {
 protected:

  void SetUp() override {
    OpenWindow();
  }

  Ref<Camera> MakeCamera() {
    Ref<GameObject> go = GameObject::Create("Main Camera");
    go->set_tag("MainCamera");
    Ref<Camera> cam = go->AddComponent<Camera>();
    cam->backgroundColor = Color(0.0f, 0.0f, 0.3f);
    go->transform()->set_position(Vector3(0.0f, 9.0f, -5.0f));
    go->transform()->LookAt(Vector3(0.0f, 0.0f, 3.0f));
    return cam;
  }

  Ref<MeshRenderer> MakeSolid(const std::string& name, std::shared_ptr<Mesh> mesh, Color color,
                              Vector3 pos, Vector3 scale, const char* shader = nullptr) {
    Ref<GameObject> go = GameObject::Create(name);
    go->transform()->set_position(pos);
    go->transform()->set_localScale(scale);
    go->AddComponent<MeshFilter>()->sharedMesh = std::move(mesh);
    Ref<MeshRenderer> r = go->AddComponent<MeshRenderer>();
    auto mat = Material::Create(name, shader ? Shader::Find(shader) : nullptr);
    mat->SetColor(color);
    r->set_sharedMaterial(mat);
    return r;
  }

  ScreenPixels Frame() {
    backend->StepFixed(1.0 / 60.0);
    std::optional<ScreenPixels> p = ScreenCapture::CapturePixels();
    EXPECT_TRUE(p.has_value());
    return p ? *p : ScreenPixels{};
  }

  LogCapture logs;
};

TEST_F(Sdl2RenderTest, WindowAnswersTheScreenQueriesAtPortraitSize) {
  EXPECT_EQ(Screen::width(), 540);
  EXPECT_EQ(Screen::height(), 960);
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 540, 960));
  ScreenPixels p = Frame();
  EXPECT_EQ(p.width, 540);
  EXPECT_EQ(p.height, 960);
}

TEST_F(Sdl2RenderTest, SolidsStandWhereTheCameraProjectsThemAndTheGroundFillsTheView) {
  Ref<Camera> cam = MakeCamera();
  // The ground reaches behind the camera: it must be clipped, not dropped.
  Ref<MeshRenderer> ground = MakeSolid("Ground", Mesh::Plane(), Color(0.5f, 0.5f, 0.5f),
                                       Vector3(0, 0, 0), Vector3(4, 1, 1.6f), "Unlit/Color");
  ground->sharedMaterial()->renderQueue = 1000;
  Vector3 redAt(-2.0f, 0.5f, 1.0f), greenAt(2.0f, 0.5f, 4.0f);
  MakeSolid("Red", Mesh::Cube(), Color(1, 0, 0), redAt, Vector3(1, 1, 1), "Unlit/Color");
  MakeSolid("Green", Mesh::Sphere(), Color(0, 1, 0), greenAt, Vector3(1, 1, 1), "Unlit/Color");
  ScreenPixels p = Frame();

  Vector3 red = cam->WorldToScreenPoint(redAt), green = cam->WorldToScreenPoint(greenAt);
  Rgb r = PixelAt(p, red.x, red.y), g = PixelAt(p, green.x, green.y);
  EXPECT_GT(r.r, 200);
  EXPECT_LT(r.g + r.b, 60);
  EXPECT_GT(g.g, 200);
  EXPECT_LT(g.r + g.b, 60);
  // Red is left of centre and nearer (lower on screen) than green.
  EXPECT_LT(red.x, 270.0f);
  EXPECT_GT(green.x, 270.0f);
  // The bottom row shows the ground (it starts behind the camera).
  Rgb bottom = PixelAt(p, 270.0f, 2.0f);
  EXPECT_NEAR(bottom.r, 128, 3);
  EXPECT_NEAR(bottom.b, 128, 3);
  // Away from all objects and the ground: the camera's background.
  Rgb sky = PixelAt(p, 270.0f, 955.0f);
  EXPECT_EQ(sky.b, 77);
  // The ground without the depth buffer, then the solids with it: two framebuffers in turn.
  EXPECT_EQ(backend->lastFrame().scenes, 2);
}

TEST_F(Sdl2RenderTest, TranslucentFlatOnAMatLooksBlendedWhetherOnItOrOverItsEdge) {
  Ref<Camera> cam = MakeCamera();
  MakeSolid("Mat", Mesh::Plane(), Color(0.2f, 0.8f, 0.2f), Vector3(0, 0, 3), Vector3(0.4f, 1, 0.4f),
            "Unlit/Color");
  // Wholly on the mat, half over its right edge (x = 2), and two that overlap each other.
  const Color shade(0.0f, 0.0f, 0.0f, 0.4f);
  Vector3 on(-1, 0.01f, 3), edge(2, 0.01f, 3), pair(0.8f, 0.01f, 3.6f);
  for (Vector3 at : {on, edge, pair, pair + Vector3(0.5f, 0, 0)})
    MakeSolid("Shadow", Mesh::Plane(), shade, at, Vector3(0.1f, 1, 0.1f), "Unlit/Color");
  ScreenPixels p = Frame();
  const Rgb mat{51, 204, 51}, bg{0, 0, 77};
  auto expectNear = [](Rgb got, Rgb want, const char* where) {
    EXPECT_NEAR(got.r, want.r, 2) << where;
    EXPECT_NEAR(got.g, want.g, 2) << where;
    EXPECT_NEAR(got.b, want.b, 2) << where;
  };
  auto at = [&](Vector3 w) {
    Vector3 s = cam->WorldToScreenPoint(w);
    return PixelAt(p, s.x, s.y);
  };
  const float a = 102.0f / 255.0f;
  expectNear(at(on), Darkened(mat, a), "on the mat");
  expectNear(at(Vector3(-1.45f, 0.01f, 3)), Darkened(mat, a), "near its own edge");
  expectNear(at(Vector3(-1.6f, 0.01f, 3)), mat, "beside it");
  expectNear(at(edge + Vector3(-0.3f, 0, 0)), Darkened(mat, a), "the half on the mat");
  expectNear(at(edge + Vector3(0.3f, 0, 0)), Darkened(bg, a), "the half off the mat");
  expectNear(at(pair + Vector3(0.25f, 0, 0)), Darkened(mat, a, 2), "where two overlap");
  expectNear(at(pair + Vector3(-0.3f, 0, 0)), Darkened(mat, a), "one of the two alone");
}

// Shadows over the seam of two mats, overlapping each other: each part shows the mat under it
// darkened once, or twice where two overlap.
TEST_F(Sdl2RenderTest, OverlappingShadowsAcrossTwoMatsDarkenEachPartByItsLayers) {
  Ref<Camera> cam = MakeCamera();
  MakeSolid("Ground", Mesh::Plane(), Color(0.5f, 0.5f, 0.5f), Vector3(0, -0.01f, 3),
            Vector3(2, 1, 2), "Unlit/Color");
  MakeSolid("Left", Mesh::Plane(), Color(0.2f, 0.8f, 0.2f), Vector3(-1, 0, 3),
            Vector3(0.2f, 1, 0.4f), "Unlit/Color");
  MakeSolid("Right", Mesh::Plane(), Color(0.8f, 0.3f, 0.2f), Vector3(1, 0, 3),
            Vector3(0.2f, 1, 0.4f), "Unlit/Color");
  const Color shade(0.0f, 0.0f, 0.0f, 0.4f);
  // The first crosses the seam at x = 0; they overlap between x = 0.2 and 0.3.
  const Vector3 first(-0.2f, 0.01f, 3), second(0.7f, 0.01f, 3);
  for (Vector3 at : {first, second})
    MakeSolid("Shadow", Mesh::Plane(), shade, at, Vector3(0.1f, 1, 0.1f), "Unlit/Color");
  ScreenPixels p = Frame();
  auto at = [&](float x) {
    Vector3 s = cam->WorldToScreenPoint(Vector3(x, 0.01f, 3));
    return PixelAt(p, s.x, s.y);
  };
  const Rgb left{51, 204, 51}, right{204, 77, 51};
  const float a = 102.0f / 255.0f;
  struct Case {
    float x;
    Rgb want;
    const char* where;
  } cases[] = {
      {-0.9f, left, "left mat beside the shadows"},
      {-0.4f, Darkened(left, a, 1), "first shadow on the left mat"},
      {0.1f, Darkened(right, a, 1), "first shadow on the right mat"},
      {0.25f, Darkened(right, a, 2), "both shadows on the right mat"},
      {0.8f, Darkened(right, a, 1), "second shadow alone"},
      {1.6f, right, "right mat beside the shadows"},
  };
  for (const Case& c : cases) {
    Rgb got = at(c.x);
    EXPECT_NEAR(got.r, c.want.r, 2) << c.where;
    EXPECT_NEAR(got.g, c.want.g, 2) << c.where;
    EXPECT_NEAR(got.b, c.want.b, 2) << c.where;
  }
}

// A mat drawn between shadows of one colour (above two overlapping ones, below two others)
// covers the lower ones where they meet, and the upper ones darken it.
TEST_F(Sdl2RenderTest, MatBetweenShadowsCoversTheLowerOnesAndIsDarkenedByTheUpperOnes) {
  Ref<Camera> cam = MakeCamera();
  MakeSolid("Ground", Mesh::Plane(), Color(0.5f, 0.5f, 0.5f), Vector3(0, 0, 3), Vector3(2, 1, 2),
            "Unlit/Color");
  const Color shade(0.0f, 0.0f, 0.0f, 0.4f);
  // Each shadow is 0.6 wide, the mat 2 (from x = -0.4 to 1.6).
  for (float x : {-1.0f, -0.5f})
    MakeSolid("Low shadow", Mesh::Plane(), shade, Vector3(x, 0.01f, 3), Vector3(0.06f, 1, 0.06f),
              "Unlit/Color");
  MakeSolid("Mat", Mesh::Plane(), Color(0.2f, 0.8f, 0.2f), Vector3(0.6f, 0.02f, 3),
            Vector3(0.2f, 1, 0.2f), "Unlit/Color");
  for (float x : {0.8f, 1.1f})
    MakeSolid("High shadow", Mesh::Plane(), shade, Vector3(x, 0.03f, 3), Vector3(0.06f, 1, 0.06f),
              "Unlit/Color");
  ScreenPixels p = Frame();
  auto at = [&](float x, float y) {
    Vector3 s = cam->WorldToScreenPoint(Vector3(x, y, 3));
    return PixelAt(p, s.x, s.y);
  };
  const Rgb ground{128, 128, 128}, mat{51, 204, 51};
  const float a = 102.0f / 255.0f;
  struct Case {
    float x, y;
    Rgb want;
    const char* where;
  } cases[] = {
      {-1.1f, 0.01f, Darkened(ground, a, 1), "a low shadow alone"},
      {-0.75f, 0.01f, Darkened(ground, a, 2), "the low shadows overlapping"},
      {-0.3f, 0.02f, mat, "the mat over a low shadow"},
      {0.2f, 0.02f, mat, "the mat alone"},
      {0.6f, 0.03f, Darkened(mat, a, 1), "a high shadow on the mat"},
      {0.95f, 0.03f, Darkened(mat, a, 2), "the high shadows overlapping on the mat"},
  };
  for (const Case& c : cases) {
    Rgb got = at(c.x, c.y);
    EXPECT_NEAR(got.r, c.want.r, 2) << c.where;
    EXPECT_NEAR(got.g, c.want.g, 2) << c.where;
    EXPECT_NEAR(got.b, c.want.b, 2) << c.where;
  }
}

// Long slanted flats (lanes in perspective, opaque and translucent) are filled without gaps or
// spill: every pixel well inside the projected outline has the flat's colour, every pixel well
// outside has the background's, in every row the flat spans.
TEST_F(Sdl2RenderTest, LongSlantedFlatsAreFilledWholeInEveryRow) {
  Ref<Camera> cam = MakeCamera();
  cam->transform()->set_position(Vector3(0.0f, 12.0f, -6.0f));
  cam->transform()->LookAt(Vector3(0.0f, 0.0f, 8.0f));
  struct Lane {
    Ref<MeshRenderer> r;
    Rgb inside;
  };
  const Rgb bg{0, 0, 77};
  std::vector<Lane> lanes;
  for (int i = 0; i < 3; ++i) {
    float x = -3.0f + 3.0f * static_cast<float>(i);
    bool translucent = i == 1;
    Color c = translucent ? Color(1.0f, 0.8f, 0.2f, 0.5f)
                          : i == 0 ? Color(0.9f, 0.3f, 0.1f) : Color(0.1f, 0.7f, 0.3f);
    Ref<MeshRenderer> r = MakeSolid("Lane", Mesh::Plane(), c, Vector3(x, 0, 8),
                                    Vector3(0.09f, 1, 1.6f), "Unlit/Color");
    r->transform()->set_rotation(Quaternion::Euler(0.0f, -10.0f + 10.0f * i, 0.0f));
    Rgb inside = translucent ? Rgb{128, 102, 64} : i == 0 ? Rgb{230, 77, 26} : Rgb{26, 179, 77};
    lanes.push_back({r, inside});
  }
  ScreenPixels p = Frame();
  ASSERT_EQ(p.width, 540);
  for (const Lane& lane : lanes) {
    // The outline on screen, in captured pixel coordinates (rows from the top).
    std::vector<Vector2> corners;
    for (Vector3 local : {Vector3(-5, 0, -5), Vector3(5, 0, -5), Vector3(5, 0, 5),
                          Vector3(-5, 0, 5)}) {
      Vector3 s = cam->WorldToScreenPoint(lane.r->transform()->TransformPoint(local));
      corners.emplace_back(s.x, static_cast<float>(p.height) - s.y);
    }
    // Signed distance of a point into the convex outline (negative outside).
    auto into = [&](float x, float y) {
      float d = 1e9f, turn = 0.0f;
      for (int e = 0; e < 4; ++e) {
        Vector2 a = corners[e], b = corners[(e + 1) % 4];
        turn += (b.x - a.x) * (corners[(e + 2) % 4].y - a.y) -
                (b.y - a.y) * (corners[(e + 2) % 4].x - a.x);
      }
      for (int e = 0; e < 4; ++e) {
        Vector2 a = corners[e], b = corners[(e + 1) % 4];
        float len = std::hypot(b.x - a.x, b.y - a.y);
        float side = ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) / len;
        d = std::min(d, turn > 0 ? side : -side);
      }
      return d;
    };
    float top = 1e9f, bottom = -1e9f;
    for (const Vector2& c : corners) top = std::min(top, c.y), bottom = std::max(bottom, c.y);
    ASSERT_GT(bottom - top, 300.0f) << "a long lane on screen";
    int insidePixels = 0, wrong = 0;
    for (int y = std::max(0, static_cast<int>(top) - 3);
         y < std::min(p.height, static_cast<int>(bottom) + 3); ++y)
      for (int x = 0; x < p.width; ++x) {
        float d = into(x + 0.5f, y + 0.5f);
        if (std::fabs(d) < 1.5f) continue;  // the edge itself may go either way
        std::uint32_t v = p.At(x, y);
        Rgb got{static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255),
                static_cast<int>((v >> 8) & 255)};
        Rgb want = d > 0 ? lane.inside : bg;
        if (d > 0) ++insidePixels;
        // Outside: only this lane's colour is wrong there (its neighbours may be near).
        bool ok = d > 0 ? std::abs(got.r - want.r) + std::abs(got.g - want.g) +
                                  std::abs(got.b - want.b) <= 6
                        : std::abs(got.r - lane.inside.r) + std::abs(got.g - lane.inside.g) +
                                  std::abs(got.b - lane.inside.b) > 6;
        if (!ok && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " (" << d << " px in) is " << got.r
                        << "," << got.g << "," << got.b;
      }
    EXPECT_GT(insidePixels, 5000);
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(Sdl2RenderTest, NearerSolidCoversFartherOneAndLightShadesTheFaces) {
  Ref<Camera> cam = MakeCamera();
  Vector3 far(0, 0.5f, 6.0f), nearP(0, 0.5f, 3.0f);
  // Created nearest first: the painter's order must come from depth, not creation.
  MakeSolid("Near", Mesh::Cube(), Color(1, 1, 1), nearP, Vector3(1.5f, 1.5f, 1.5f));
  MakeSolid("Far", Mesh::Cube(), Color(0, 0, 1), far, Vector3(6, 6, 1), "Unlit/Color");
  ScreenPixels p = Frame();
  Vector3 s = cam->WorldToScreenPoint(nearP + Vector3(0, 0.75f, 0));  // top face of the white cube
  Rgb top = PixelAt(p, s.x, s.y);
  EXPECT_GT(top.r, 120);
  EXPECT_EQ(top.r, top.b);  // lit white, not the blue behind
  Vector3 f = cam->WorldToScreenPoint(nearP + Vector3(0, 0, -0.76f));  // front face
  Rgb front = PixelAt(p, f.x, f.y - 4.0f);
  EXPECT_NE(front.r, top.r);  // faces turned differently to the light differ
}

TEST_F(Sdl2RenderTest, ChangingTierColourAndSizeChangesTheDrawnSolid) {
  Ref<Camera> cam = MakeCamera();
  Vector3 at(0, 0.5f, 2.0f);
  Ref<MeshRenderer> unit = MakeSolid("Unit", Mesh::Capsule(12, 3), Color(0.2f, 0.6f, 1.0f), at,
                                     Vector3(0.4f, 0.4f, 0.4f), "Unlit/Color");
  Vector3 c = cam->WorldToScreenPoint(at);
  Rect around(c.x - 80, c.y - 80, 160, 160);
  ScreenPixels before = Frame();
  int small = CountNear(before, around, {51, 153, 255});
  EXPECT_GT(small, 50);
  // The next tier: another colour, a larger body.
  unit->sharedMaterial()->SetColor(Color(1.0f, 0.6f, 0.1f));
  unit->transform()->set_localScale(Vector3(0.6f, 0.6f, 0.6f));
  ScreenPixels after = Frame();
  EXPECT_EQ(CountNear(after, around, {51, 153, 255}), 0);
  EXPECT_GT(CountNear(after, around, {255, 153, 26}), small * 3 / 2);
}

TEST_F(Sdl2RenderTest, LabelsAndGaugesFaceTheScreenAboveTheirObjects) {
  Ref<Camera> cam = MakeCamera();
  Ref<GameObject> label = GameObject::Create("Label");
  label->transform()->set_position(Vector3(0, 1.5f, 2.0f));
  Ref<TextMesh> t = label->AddComponent<TextMesh>();
  t->text = "Lv.8";
  t->anchor = TextAnchor::MiddleCenter;
  t->characterSize = 0.1f;
  t->fontSize = 48;
  t->color = Color(1, 1, 0);
  Ref<MeshRenderer> bar = MakeSolid("Gauge", nullptr, Color(0, 1, 0), Vector3(0, 0.5f, 2.0f),
                                    Vector3(1.0f, 0.15f, 1.0f), "Sprites/Gauge");
  bar->sharedMaterial()->SetFloat("_Value1", 0.25f);
  ScreenPixels p = Frame();
  Vector3 l = cam->WorldToScreenPoint(label->transform()->position());
  EXPECT_GT(CountNear(p, Rect(l.x - 40, l.y - 15, 80, 30), {255, 255, 0}, 60), 60);
  Vector3 g = cam->WorldToScreenPoint(Vector3(0, 0.5f, 2.0f));
  Vector3 gRight = cam->WorldToScreenPoint(Vector3(0.5f, 0.5f, 2.0f));
  float half = gRight.x - g.x;
  Rgb filled = PixelAt(p, g.x - half * 0.8f, g.y);
  Rgb empty = PixelAt(p, g.x + half * 0.5f, g.y);
  EXPECT_GT(filled.g, 200);
  EXPECT_LT(empty.g, 60);
}

TEST_F(Sdl2RenderTest, LabelsAreHiddenWhereANearerBodyCoversThemButNotByTheGroundUnderThem) {
  Ref<Camera> cam = MakeCamera();
  Ref<MeshRenderer> ground = MakeSolid("Ground", Mesh::Plane(), Color(0.2f, 0.5f, 0.2f),
                                       Vector3(0, 0, 3), Vector3(3, 1, 3), "Unlit/Color");
  ground->sharedMaterial()->renderQueue = 1000;
  auto label = [&](Vector3 at) {
    Ref<GameObject> go = GameObject::Create("Label");
    go->transform()->set_position(at);
    Ref<TextMesh> t = go->AddComponent<TextMesh>();
    t->text = "8888";
    t->anchor = TextAnchor::MiddleCenter;
    t->characterSize = 0.1f;
    t->fontSize = 48;
    t->color = Color(1, 1, 0);
    return t;
  };
  // A label far up the field, the left half of it behind a tall red wall; another on the ground.
  const Vector3 far(0, 1.5f, 6.0f), low(2.5f, 0.1f, 1.0f);
  label(far);
  label(low);
  MakeSolid("Wall", Mesh::Cube(), Color(1, 0, 0), Vector3(-1.0f, 1.75f, 4.0f),
            Vector3(2.0f, 3.5f, 0.4f), "Unlit/Color");
  ScreenPixels p = Frame();
  const Rgb yellow{255, 255, 0};
  const Vector3 f = cam->WorldToScreenPoint(far);
  // The wall's edge runs through the label's middle on screen: left of it only red shows.
  const Vector3 edge = cam->WorldToScreenPoint(Vector3(0.0f, 3.0f, 4.2f));
  ASSERT_GT(edge.x, f.x - 6.0f);
  ASSERT_LT(edge.x, f.x + 6.0f);
  EXPECT_EQ(CountNear(p, Rect(f.x - 60, f.y - 15, 52, 30), yellow, 60), 0) << "hidden by the wall";
  EXPECT_GT(CountNear(p, Rect(edge.x + 4, f.y - 15, 56, 30), yellow, 60), 40) << "in the open";
  EXPECT_GT(CountNear(p, Rect(f.x - 60, f.y - 15, 52, 30), {255, 0, 0}, 30), 500);
  // The ground label keeps its lower half: the ground under it does not cut into it.
  const Vector3 l = cam->WorldToScreenPoint(low);
  const int upper = CountNear(p, Rect(l.x - 50, l.y, 100, 16), yellow, 60);
  const int lower = CountNear(p, Rect(l.x - 50, l.y - 16, 100, 16), yellow, 60);
  EXPECT_GT(upper, 40);
  EXPECT_GT(lower, upper / 2);
}

TEST_F(Sdl2RenderTest, UiPanelsButtonsAndTextAreDrawnOverTheWorld) {
  MakeCamera();
  Ref<Canvas> canvas = UI::CreateCanvas("Canvas", Vector2(1080, 1920));
  Ref<Image> panel = UI::Create<Image>("Panel", canvas->transform());
  Ref<RectTransform> rt = panel->rectTransform();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 0.3f};
  rt->sizeDelta = {0, 0};
  panel->color = Color(0.1f, 0.7f, 0.2f);
  Ref<Button> buy = UI::CreateButton("Buy", panel->transform(), "Buy 15");
  buy->GetComponent<Image>()->color = Color(1.0f, 0.8f, 0.0f);
  buy->GetComponent<RectTransform>()->sizeDelta = {400, 200};
  ScreenPixels p = Frame();
  // Panel colour at its left edge, button colour around its label, label pixels inside it.
  EXPECT_GT(CountNear(p, Rect(10, 20, 40, 40), {26, 179, 51}), 1500);
  Rect button = buy->GetComponent<RectTransform>()->screenRect();
  EXPECT_NEAR(button.center().x, 270.0f, 1.0f);
  Rgb inside = PixelAt(p, button.x + 12, button.center().y);
  EXPECT_GT(inside.r, 230);
  EXPECT_GT(inside.g, 180);
  Rgb textColour{0, 0, 0};
  Ref<Text> label = buy->GetComponentInChildren<Text>();
  ASSERT_TRUE(label);
  Color lc = label->drawColor();
  textColour = {static_cast<int>(lc.r * 255), static_cast<int>(lc.g * 255),
                static_cast<int>(lc.b * 255)};
  Rect middle(button.center().x - 60, button.center().y - 20, 120, 40);
  EXPECT_GT(CountNear(p, middle, textColour, 60), 40);
  // Nothing drawn against depth: the whole frame in one framebuffer.
  EXPECT_EQ(backend->lastFrame().scenes, 1);
}

TEST_F(Sdl2RenderTest, TranslucentShadedPanelBlendsItsLipAndFaceWithoutHoles) {
  MakeCamera();  // nothing in the world: the panel lies over the background colour
  Ref<Canvas> canvas = UI::CreateCanvas("Canvas", Vector2(1080, 1920));
  Ref<Image> panel = UI::Create<Image>("Badge", canvas->transform());
  panel->rectTransform()->sizeDelta = {400, 200};
  panel->color = Color(1.0f, 0.5f, 0.0f, 0.5f);
  const Rgb bg{0, 0, 77};
  auto over = [](Rgb src, Rgb dst, float a) {
    return Rgb{static_cast<int>(src.r * a + dst.r * (1 - a)),
               static_cast<int>(src.g * a + dst.g * (1 - a)),
               static_cast<int>(src.b * a + dst.b * (1 - a))};
  };
  auto expectNear = [](Rgb got, Rgb want, const char* where) {
    EXPECT_NEAR(got.r, want.r, 3) << where;
    EXPECT_NEAR(got.g, want.g, 3) << where;
    EXPECT_NEAR(got.b, want.b, 3) << where;
  };
  for (Rgb face : {Rgb{255, 128, 0}, Rgb{0, 255, 255}}) {
    panel->color = Color(face.r / 255.0f, face.g / 255.0f, face.b / 255.0f, 0.5f);
    ScreenPixels p = Frame();
    const float a = 128.0f / 255.0f;
    Rgb lip = over({face.r * 3 / 4, face.g * 3 / 4, face.b * 3 / 4}, bg, a);
    Rgb top = over(face, lip, a);  // the face lies over the lip, both blended
    Rect rc = panel->rectTransform()->screenRect();
    expectNear(PixelAt(p, rc.center().x, rc.center().y), top, "face");
    expectNear(PixelAt(p, rc.center().x, rc.y + 2), lip, "lip");
    expectNear(PixelAt(p, rc.x + 30, rc.yMax() - 3), top, "near the top edge");
    // Inside the rounded outline no pixel is left in the background colour.
    Rect inner(rc.x + 12, rc.y + 1, rc.width - 24, rc.height - 2);
    EXPECT_EQ(CountNear(p, inner, bg, 6), 0);
    Rect side(rc.x + 1, rc.y + 12, rc.width - 2, rc.height - 24);
    EXPECT_EQ(CountNear(p, side, bg, 6), 0);
    // Outside it the background is untouched.
    EXPECT_EQ(CountNear(p, Rect(rc.x - 8, rc.y, 6, rc.height), bg, 2), 6 * static_cast<int>(rc.height));
  }
}

TEST_F(Sdl2RenderTest, JapaneseTextFallsBackToTheJapaneseFont) {
  MakeCamera();
  Ref<Canvas> canvas = UI::CreateCanvas("Canvas", Vector2(1080, 1920));
  Ref<Text> t = UI::Create<Text>("Title", canvas->transform());
  t->text = "ステージ";
  t->fontSize = 80;
  t->alignment = TextAnchor::MiddleCenter;
  t->color = Color(1, 1, 1);
  t->rectTransform()->sizeDelta = {800, 200};
  ScreenPixels p = Frame();
  // Without the fallback the glyphs would be empty boxes: check for many white pixels.
  EXPECT_GT(CountNear(p, Rect(120, 430, 300, 100), {255, 255, 255}, 30), 400);
}

TEST_F(Sdl2RenderTest, MouseEventsOfTheWindowReachTheEngineAsThePointer) {
  MakeCamera();
  backend->PushMouse(Vector2(100, 200), true);
  backend->StepFixed(1.0 / 60.0);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_FLOAT_EQ(Input::mousePosition().x, 100.0f);
  EXPECT_FLOAT_EQ(Input::mousePosition().y, 200.0f);
  backend->PushMouse(Vector2(150, 260), true);
  backend->StepFixed(1.0 / 60.0);
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FLOAT_EQ(Input::mousePosition().y, 260.0f);
  backend->PushMouse(Vector2(150, 260), false);
  backend->StepFixed(1.0 / 60.0);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  backend->PushKey(KeyCode::Escape, true);
  backend->StepFixed(1.0 / 60.0);
  EXPECT_TRUE(Input::GetKeyDown(Input::backKey));
  backend->PushKey(KeyCode::Escape, false);
  backend->StepFixed(1.0 / 60.0);
  EXPECT_FALSE(Input::GetKey(Input::backKey));
}

TEST_F(Sdl2RenderTest, ScreenshotIsAPngOfTheDrawnFrame) {
  test::TempDataDir dir;
  MakeCamera();
  MakeSolid("Red", Mesh::Cube(), Color(1, 0, 0), Vector3(0, 0.5f, 2), Vector3(2, 2, 2),
            "Unlit/Color");
  ScreenPixels drawn = Frame();
  std::string path = backend->SaveScreenshot();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.rfind(dir.Path() + "/Screenshot-", 0), 0u) << path;
  std::optional<ScreenPixels> read = ScreenCapture::DecodePng(FileIO::ReadAllBytes(path));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 540);
  EXPECT_EQ(read->height, 960);
  EXPECT_EQ(read->rgba, drawn.rgba);
  // A path that cannot be written is reported, not passed off as saved.
  EXPECT_FALSE(ScreenCapture::CaptureScreenshot(dir.Path() + "/no/such/dir/x.png"));
  EXPECT_GE(logs.Count(LogLevel::Error), 1u);
}

TEST_F(Sdl2RenderTest, ResizingTheWindowResizesTheScreen) {
  backend.reset();
  Sdl2Options o;
  o.hidden = true;
  o.fitToDisplay = false;
  o.width = 360;
  o.height = 640;
  backend = std::make_unique<Sdl2Backend>(o);
  backend->Open();
  EXPECT_EQ(Screen::width(), 360);
  EXPECT_EQ(Screen::height(), 640);
  EXPECT_EQ(Frame().width, 360);
}

TEST_F(Sdl2RenderTest, MeshesAreUploadedOnceAndAgainOnlyWhenTheyChange) {
  MakeCamera();
  auto mesh = Mesh::Cube();
  for (float x : {-1.0f, 0.0f, 1.0f})  // three renderers of one mesh
    MakeSolid("Box", mesh, Color(1, 0, 0), Vector3(x, 0.5f, 3), Vector3(0.5f, 0.5f, 0.5f));
  MakeSolid("Ball", Mesh::Sphere(), Color(0, 1, 0), Vector3(0, 0.5f, 6), Vector3(1, 1, 1));
  Frame();
  const std::uint64_t first = backend->lastFrame().meshUploads;
  EXPECT_EQ(first, 2u);
  Frame();
  Frame();
  EXPECT_EQ(backend->lastFrame().meshUploads, first);
  // Moving a vertex changes what is drawn: one more upload, and the box shows the change.
  for (Vector3& v : mesh->vertices) v.y *= 3.0f;
  mesh->RecalculateBounds();
  Frame();
  EXPECT_EQ(backend->lastFrame().meshUploads, first + 1);
  // Instanced: far fewer draw calls than renderers.
  EXPECT_LE(backend->lastFrame().drawCalls, 3);
}

TEST_F(Sdl2RenderTest, SubdividedPlaneIsDrawnAsOneRectangleUnlessItHasAHole) {
  Ref<Camera> cam = MakeCamera();
  // The plane's 200 triangles tile its square: two triangles show the same.
  MakeSolid("Whole", Mesh::Plane(), Color(0.9f, 0.9f, 0.2f), Vector3(-1.5f, 0, 3),
            Vector3(0.2f, 1, 0.2f), "Unlit/Color");
  // A plane with the two triangles of one cell taken out must keep its hole.
  auto holed = Mesh::Plane();
  const int cell = 5 * 10 + 5;  // row 5, column 5 of the 10 x 10 cells
  holed->triangles.erase(holed->triangles.begin() + cell * 6, holed->triangles.begin() + cell * 6 + 6);
  MakeSolid("Holed", holed, Color(0.9f, 0.2f, 0.9f), Vector3(1.5f, 0, 3), Vector3(0.2f, 1, 0.2f),
            "Unlit/Color");
  ScreenPixels p = Frame();
  EXPECT_EQ(backend->lastFrame().triangles, 2 + 198);
  // Inside the hole (cell centre at local (0.5, 0.5), scaled by 0.2): the background.
  Vector3 hole = cam->WorldToScreenPoint(Vector3(1.5f + 0.1f, 0, 3 + 0.1f));
  Rgb h = PixelAt(p, hole.x, hole.y);
  EXPECT_EQ(h.b, 77);
  EXPECT_LT(h.r + h.g, 10);
  // The same place on the whole plane is filled, and so are its corners' cells.
  for (Vector3 at : {Vector3(-1.5f + 0.1f, 0, 3.1f), Vector3(-1.5f - 0.9f, 0, 3 - 0.9f),
                     Vector3(-1.5f + 0.9f, 0, 3 + 0.9f)}) {
    Vector3 s = cam->WorldToScreenPoint(at);
    Rgb c = PixelAt(p, s.x, s.y);
    EXPECT_GT(c.r, 200);
    EXPECT_GT(c.g, 200);
    EXPECT_LT(c.b, 80);
  }
}

TEST_F(Sdl2RenderTest, LowerRenderScaleDrawsFewerPixelsOfTheSameScene) {
  Ref<Camera> cam = MakeCamera();
  Vector3 at(0, 0.5f, 2);
  MakeSolid("Red", Mesh::Cube(), Color(1, 0, 0), at, Vector3(1, 1, 1), "Unlit/Color");
  EXPECT_THROW(backend->SetRenderScale(0.0f), std::invalid_argument);
  EXPECT_THROW(backend->SetRenderScale(5.0f), std::invalid_argument);
  backend->SetRenderScale(0.5f);
  ScreenPixels p = Frame();
  EXPECT_EQ(p.width, 270);
  EXPECT_EQ(p.height, 480);
  // The screen keeps its size; the picture is the same scene at half the pixels.
  EXPECT_EQ(Screen::width(), 540);
  Vector3 s = cam->WorldToScreenPoint(at);
  Rgb red = PixelAt(p, s.x * 0.5f, s.y * 0.5f);
  EXPECT_GT(red.r, 200);
  EXPECT_LT(red.g + red.b, 60);
  EXPECT_EQ(PixelAt(p, 135, 470).b, 77);  // the background
  backend->SetRenderScale(1.0f);
  EXPECT_EQ(Frame().width, 540);
}

// The window shows the drawn frame: pixel for pixel at the same size, and scaled to fit with
// black bars beside it when the window's proportions differ.
TEST_F(Sdl2RenderTest, WindowShowsTheFramePixelForPixelOrScaledToFit) {
  Ref<Camera> cam = MakeCamera();
  Vector3 at(-1.0f, 0.5f, 2);
  MakeSolid("Red", Mesh::Cube(), Color(1, 0, 0), at, Vector3(1, 1, 1), "Unlit/Color");
  MakeSolid("Green", Mesh::Sphere(), Color(0, 1, 0), Vector3(1.5f, 0.5f, 4), Vector3(1, 1, 1),
            "Unlit/Color");
  const ScreenPixels frame = Frame();
  ASSERT_EQ(frame.width, 540);
  ASSERT_EQ(frame.height, 960);
  auto shown = [&](int windowW, int windowH) {
    backend->renderer()->Present(windowW, windowH);
    std::vector<std::uint8_t> px(540 * 960 * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 540, 960, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;  // rows from the bottom
  };
  const std::vector<std::uint8_t> same = shown(540, 960);
  int differing = 0;
  for (int y = 0; y < 960; ++y)
    for (int x = 0; x < 540; ++x)
      for (int c = 0; c < 3; ++c)
        differing += same[(static_cast<std::size_t>(y) * 540 + x) * 4 + c] !=
                     frame.rgba[(static_cast<std::size_t>(959 - y) * 540 + x) * 4 + c];
  EXPECT_EQ(differing, 0);

  // A window half as tall: the frame at half size in the middle of the bottom half.
  const std::vector<std::uint8_t> half = shown(540, 480);
  auto rgb = [&](int x, int y) {
    const std::uint8_t* q = &half[(static_cast<std::size_t>(y) * 540 + x) * 4];
    return Rgb{q[0], q[1], q[2]};
  };
  for (int x : {10, 130, 410, 530}) {
    Rgb bar = rgb(x, 240);
    EXPECT_EQ(bar.r + bar.g + bar.b, 0) << x;
  }
  Vector3 s = cam->WorldToScreenPoint(at);
  Rgb red = rgb(135 + static_cast<int>(s.x * 0.5f), static_cast<int>(s.y * 0.5f));
  EXPECT_GT(red.r, 200);
  EXPECT_LT(red.g + red.b, 60);
  EXPECT_EQ(rgb(270, 470).b, 77);  // the background near the top of the picture
}

// A camera with a target size draws into its own framebuffer, not onto the screen.
TEST_F(Sdl2RenderTest, CameraWithATargetDrawsIntoItsFramebuffer) {
  MakeCamera();
  Ref<GameObject> go = GameObject::Create("Target Camera");
  Ref<Camera> cam = go->AddComponent<Camera>();
  cam->backgroundColor = Color(0.0f, 1.0f, 0.0f);
  cam->targetWidth = 64;
  cam->targetHeight = 32;
  cam->depth = 5;  // after the main camera: would cover it if it drew on the screen
  go->transform()->set_position(Vector3(0, 0.5f, -3));
  MakeSolid("Red", Mesh::Cube(), Color(1, 0, 0), Vector3(0, 0.5f, 0), Vector3(1, 1, 1),
            "Unlit/Color");
  ScreenPixels screen = Frame();
  EXPECT_EQ(CountNear(screen, Rect(0, 0, 540, 960), {0, 255, 0}, 10), 0);
  const sdl2::GlFramebuffer* target = backend->renderer()->FindTarget(cam.Get());
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->width, 64);
  EXPECT_EQ(target->height, 32);
  std::vector<std::uint8_t> px(64 * 32 * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target->fbo);
  glReadPixels(0, 0, 64, 32, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  auto at = [&](int x, int y) { return &px[(y * 64 + x) * 4]; };
  EXPECT_EQ(at(1, 1)[1], 255);    // the target camera's background in a corner
  EXPECT_GT(at(32, 16)[0], 200);  // the cube in the middle
  EXPECT_LT(at(32, 16)[1], 40);
}

// The post-process hook gets the camera's picture and draws the frame from it; the overlay pass
// draws above the UI.
TEST_F(Sdl2RenderTest, PostProcessAndOverlayPassDrawOverTheCameraPicture) {
  Ref<Camera> cam = MakeCamera();
  Ref<Canvas> canvas = UI::CreateCanvas("Canvas", Vector2(1080, 1920));
  Ref<Image> panel = UI::Create<Image>("Panel", canvas->transform());
  panel->rectTransform()->sizeDelta = {400, 200};
  panel->color = Color(1.0f, 1.0f, 1.0f);
  int sourceBlue = -1;
  backend->renderer()->SetPostProcess(
      cam.Get(), [&](sdl2::GlRenderer& gl, const sdl2::GlFramebuffer& source,
                     sdl2::GlFramebuffer* destination) {
        std::uint8_t px[4] = {};
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source.fbo);
        glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        sourceBlue = px[2];
        gl.Blit(source, destination);
        gl.BindTarget(destination);
        gl.quads().Solid(0, 0, 100, 100, {255, 0, 255, 255});  // top-left corner
      });
  backend->AddOverlayPass([](sdl2::QuadBatch& quads, int w, int h) {
    quads.Solid(w * 0.5f - 10, h * 0.5f - 10, 20, 20, {0, 0, 0, 255});  // over the panel
  });
  ScreenPixels p = Frame();
  EXPECT_EQ(sourceBlue, 77);
  Rgb corner = PixelAt(p, 50, 910);
  EXPECT_EQ(corner.r, 255);
  EXPECT_EQ(corner.g, 0);
  EXPECT_EQ(PixelAt(p, 270, 480).r, 0);     // the overlay over the panel's middle
  EXPECT_EQ(PixelAt(p, 270 + 60, 480).r, 255);  // the panel beside it
  EXPECT_EQ(PixelAt(p, 400, 100).b, 77);    // the camera's picture elsewhere
}

}  // namespace
}  // namespace tl
