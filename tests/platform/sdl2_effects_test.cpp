// Particles, lines, trails and meshes that change every frame, drawn by the window on SDL's
// offscreen driver. Each test keeps its pictures in build/artefacts/sdl2_effects/.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "GlRenderer.h"
#include "TempDataDir.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Screen.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/Shader.h"
#include "Sdl2WindowTest.h"
#include "platform/sdl2/Sdl2Backend.h"
#include "platform/storage/FileIO.h"

namespace tl {
namespace {

struct Rgb {
  int r, g, b;
  int Distance(Rgb o) const { return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b); }
};

const Rgb kBackground{0, 0, 77};

class Sdl2EffectsTest : public Sdl2WindowTest {
 protected:
  void SetUp() override {
    OpenWindow();
    // Looking along +z, 10 units high over the 960 pixels: 96 pixels a unit, the origin at the
    // middle of the screen.
    auto go = GameObject::Create("Main Camera");
    go->set_tag("MainCamera");
    cam = go->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 5.0f;
    cam->backgroundColor = Color(0.0f, 0.0f, 0.3f);
    go->transform()->set_position(Vector3(0, 0, -10));
  }

  // Steps one frame, keeps the picture as `name`.png and returns it.
  ScreenPixels Frame(const std::string& name) {
    backend->StepFixed(1.0 / 60.0);
    std::optional<ScreenPixels> p = ScreenCapture::CapturePixels();
    EXPECT_TRUE(p.has_value());
    if (!p) return {};
    const std::filesystem::path dir =
        std::filesystem::path(TL_BINARY_DIR) / "artefacts" / "sdl2_effects";
    std::filesystem::create_directories(dir);
    FileIO::WriteAllBytes((dir / (name + ".png")).string(), ScreenCapture::EncodePng(*p));
    return *p;
  }
  // The pixel at world point (x, y) on the z = 0 plane.
  static Rgb At(const ScreenPixels& p, float x, float y) {
    int px = static_cast<int>(270 + x * 96), py = static_cast<int>(480 - y * 96);
    std::uint32_t v = p.At(px, py);
    return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255),
            static_cast<int>((v >> 8) & 255)};
  }

  // A system that emits nothing by itself; particles come from Emit, standing still.
  Ref<ParticleSystem> MakeSystem(const char* name, Vector3 at, Color color, float size) {
    auto go = GameObject::Create(name);
    go->transform()->set_position(at);
    auto ps = go->AddComponent<ParticleSystem>();
    go->AddComponent<ParticleSystemRenderer>();
    ps->main.startLifetime = 100.0f;
    ps->main.startSpeed = 0.0f;
    ps->main.startSize = size;
    ps->main.startColor = color;
    ps->emission.rateOverTime = 0.0f;
    return ps;
  }

  LogCapture logs;
  Ref<Camera> cam;
};

TEST_F(Sdl2EffectsTest, ParticlesAreCameraFacingSpotsDrawnOncePerSystemBySortingOrder) {
  auto red = MakeSystem("Red", {-1.5f, 2, 0}, Color(1, 0, 0), 1.0f);
  auto green = MakeSystem("Green", {1.5f, 2, 0}, Color(0, 1, 0), 1.0f);
  red->Emit(1);
  green->Emit(1);
  ScreenPixels p = Frame("particles_spots");
  EXPECT_LE(At(p, -1.5f, 2).Distance({255, 0, 0}), 6);
  EXPECT_LE(At(p, 1.5f, 2).Distance({0, 255, 0}), 6);
  // Round: the corners of the quad stay clear, the rim is softened.
  EXPECT_LE(At(p, -1.5f + 0.45f, 2 + 0.45f).Distance(kBackground), 6);
  EXPECT_LE(At(p, 0, 2).Distance(kBackground), 6);

  // Overlapping systems: the higher sorting order is drawn on top, whatever the distance.
  red->transform()->set_position({0, -2, 5});
  green->transform()->set_position({0, -2, 0});
  red->Clear();
  green->Clear();
  red->Emit(1);
  green->Emit(1);
  red->GetComponent<ParticleSystemRenderer>()->sortingOrder = 1;
  p = Frame("particles_sorted");
  EXPECT_LE(At(p, 0, -2).Distance({255, 0, 0}), 6) << "sorting order wins over distance";
  red->GetComponent<ParticleSystemRenderer>()->sortingOrder = 0;
  p = Frame("particles_by_distance");
  EXPECT_LE(At(p, 0, -2).Distance({0, 255, 0}), 6) << "then the nearer one on top";

  // Many particles of one system cost one draw call more than none.
  backend->StepFixed(1.0 / 60.0);
  const int before = backend->renderer()->drawCalls();
  auto many = MakeSystem("Many", {0, 0, 0}, Color(1, 1, 1, 0.5f), 0.1f);
  many->main.maxParticles = 5000;
  many->main.startSpeed = 1.0f;
  many->Emit(2000);
  backend->StepFixed(1.0 / 60.0);
  backend->StepFixed(1.0 / 60.0);
  EXPECT_EQ(backend->renderer()->drawCalls(), before + 1);
}

TEST_F(Sdl2EffectsTest, ParticlesPartlyOutOfViewOrHugeAreDrawnWhole) {
  // The view reaches 2.81 units right of the middle: this spot's centre is out of it, its left
  // part in. A point sprite would vanish whole; the visible part must stay.
  auto edge = MakeSystem("Edge", {3.0f, 2, 0}, Color(1, 0, 0), 1.0f);
  edge->Emit(1);
  // Far bigger than a point sprite may be (768 pixels), and a small one beside it in the same
  // system, both shown.
  auto huge = MakeSystem("Huge", {0, -2, 0}, Color(0, 1, 0), 8.0f);
  huge->Emit(1);
  huge->main.startSize = 0.5f;
  huge->transform()->set_position({-2, 3.5f, 0});
  huge->Emit(1);
  ScreenPixels p = Frame("particles_edge_huge");
  EXPECT_LE(At(p, 2.7f, 2).Distance({255, 0, 0}), 6) << "the part of the spot in view";
  EXPECT_LE(At(p, 2.4f, 2).Distance(kBackground), 6) << "and no more of it";
  EXPECT_LE(At(p, 0, -2 + 1.5f).Distance({0, 255, 0}), 6);
  EXPECT_LE(At(p, -2.5f, -2).Distance({0, 255, 0}), 30) << "the huge spot is round and wide";
  EXPECT_LE(At(p, -2, 3.5f).Distance({0, 255, 0}), 6) << "the small one beside it";
}

TEST_F(Sdl2EffectsTest, ParticleColourMaterialTextureAndAdditiveBlending) {
  auto tinted = MakeSystem("Tinted", {-1.5f, 0, 0}, Color(1, 1, 1), 1.0f);
  auto mat = Material::Create("tint", Shader::Find("Particles/Alpha"));
  mat->SetColor(Color(0, 1, 1));
  tinted->GetComponent<ParticleSystemRenderer>()->set_sharedMaterial(mat);
  tinted->Emit(1);
  // Additive: a dim red spot over the blue background leaves the blue in.
  auto added = MakeSystem("Added", {1.5f, 0, 0}, Color(0.5f, 0, 0), 1.0f);
  added->GetComponent<ParticleSystemRenderer>()->set_sharedMaterial(
      Material::Create("add", Shader::Find("Particles/Additive")));
  added->Emit(1);
  ScreenPixels p = Frame("particles_materials");
  EXPECT_LE(At(p, -1.5f, 0).Distance({0, 255, 255}), 6);
  EXPECT_LE(At(p, 1.5f, 0).Distance({128, 0, 77}), 6);
}

TEST_F(Sdl2EffectsTest, LinesAndTrailsAreStripsOfTheirWidthAndColourGradient) {
  auto go = GameObject::Create("Line");
  auto line = go->AddComponent<LineRenderer>();
  line->SetPositions({{-2, 3, 0}, {2, 3, 0}});
  line->set_startWidth(0.5f);
  line->set_endWidth(0.5f);
  line->set_startColor(Color(1, 0, 0));
  line->set_endColor(Color(0, 0, 1));
  // A particle moving right leaves a trail behind it.
  auto ps = MakeSystem("Trail", {-2, -2, 0}, Color(1, 1, 0), 0.4f);
  ps->trails.enabled = true;
  ps->trails.lifetime = 10.0f;
  ps->trails.minVertexDistance = 0.1f;
  ps->Emit(1);
  const_cast<Particle&>(ps->particles()[0]).velocity = Vector3(6, 0, 0);
  for (int i = 0; i < 30; ++i) backend->StepFixed(1.0 / 60.0);
  ScreenPixels p = Frame("line_and_trail");
  // The line: 48 pixels wide, red to blue along it.
  Rgb left = At(p, -1.9f, 3), mid = At(p, 0, 3), right = At(p, 1.9f, 3);
  EXPECT_GT(left.r, 230);
  EXPECT_LT(left.b, 30);
  EXPECT_GT(right.b, 230);
  EXPECT_LT(right.r, 30);
  EXPECT_NEAR(mid.r, 128, 8);
  EXPECT_LE(At(p, 0, 3.2f).Distance(mid), 6);
  EXPECT_LE(At(p, 0, 3.3f).Distance(kBackground), 6);
  // The particle went about 3 units; its trail is yellow behind it, fading to the oldest end.
  const float head = ps->particles()[0].position.x;
  EXPECT_NEAR(head, 1.0f, 0.2f);
  EXPECT_GT(At(p, head - 0.5f, -2).r, 200);
  EXPECT_GT(At(p, -1.0f, -2).r, 20);
  EXPECT_LE(At(p, -1.0f, -1.5f).Distance(kBackground), 6);
}

TEST_F(Sdl2EffectsTest, AMeshMarkedDynamicIsDrawnAsItChangesEachFrame) {
  auto mesh = std::make_shared<Mesh>();
  mesh->MarkDynamic();
  auto go = GameObject::Create("Wave");
  go->AddComponent<MeshFilter>()->sharedMesh = mesh;
  auto r = go->AddComponent<MeshRenderer>();
  auto mat = Material::Create("wave", Shader::Find("Unlit/Color"));
  mat->SetColor(Color(1, 1, 0));
  r->set_sharedMaterial(mat);
  for (float x : {-1.5f, 1.5f}) {
    // A square of 1 unit around (x, 0), facing the camera (clockwise seen from it).
    mesh->SetVertices({{x - 0.5f, -0.5f, 0}, {x - 0.5f, 0.5f, 0}, {x + 0.5f, 0.5f, 0}, {x + 0.5f, -0.5f, 0}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    mesh->RecalculateBounds();
    ScreenPixels p = Frame(x < 0 ? "dynamic_mesh_left" : "dynamic_mesh_right");
    EXPECT_LE(At(p, x, 0).Distance({255, 255, 0}), 6) << x;
    EXPECT_LE(At(p, -x, 0).Distance(kBackground), 6) << x;
  }
}

}  // namespace
}  // namespace tl
