// The outline filter and camera pictures in a window on SDL's offscreen driver. The pictures
// stay in build/artefacts/window_effects/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TempDataDir.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/Shader.h"
#include "Sdl2WindowTest.h"
#include "platform/sdl2/Sdl2Backend.h"
#include "platform/storage/FileIO.h"
#include "presentation/CaptchaRenderTarget.h"
#include "presentation/OutlineFilter.h"

namespace tl {
namespace {

struct Rgb {
  int r, g, b;
  int Distance(Rgb o) const { return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b); }
};
const Rgb kBackground{0, 0, 77}, kGreen{0, 200, 0};

class WindowEffectsTest : public Sdl2WindowTest {
 protected:
  void SetUp() override {
    OpenWindow();
    // Looking along +z, 96 pixels a unit, the origin in the middle of the 540 × 960 screen.
    camGo = GameObject::Create("Main Camera");
    camGo->set_tag("MainCamera");
    cam = camGo->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 5.0f;
    cam->backgroundColor = Color(0.0f, 0.0f, 0.3f);
    camGo->transform()->set_position(Vector3(0, 0, -10));
  }
  static std::filesystem::path Dir() {
    auto d = std::filesystem::path(TL_BINARY_DIR) / "artefacts" / "window_effects";
    std::filesystem::create_directories(d);
    return d;
  }
  ScreenPixels Frame(const std::string& name) {
    backend->StepFixed(1.0 / 60.0);
    std::optional<ScreenPixels> p = ScreenCapture::CapturePixels();
    EXPECT_TRUE(p.has_value());
    if (!p) return {};
    FileIO::WriteAllBytes((Dir() / (name + ".png")).string(), ScreenCapture::EncodePng(*p));
    return *p;
  }
  // The pixel `dx`, `dy` screen pixels away (right, down) from world point (x, y).
  static Rgb At(const ScreenPixels& p, float x, float y, int dx = 0, int dy = 0) {
    std::uint32_t v = p.At(static_cast<int>(270 + x * 96) + dx, static_cast<int>(480 - y * 96) + dy);
    return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255),
            static_cast<int>((v >> 8) & 255)};
  }
  Ref<GameObject> Cube(const char* name, Vector3 at, float size, int layer, Color color) {
    auto go = GameObject::Create(name);
    go->set_layer(layer);
    go->transform()->set_position(at);
    go->transform()->set_localScale(Vector3(size, size, size));
    go->AddComponent<MeshFilter>()->sharedMesh = Mesh::Cube();
    auto r = go->AddComponent<MeshRenderer>();
    auto m = Material::Create(name, Shader::Find("Unlit/Color"));
    m->SetColor(color);
    r->set_sharedMaterial(m);
    return go;
  }

  LogCapture logs;
  Ref<GameObject> camGo;
  Ref<Camera> cam;
};

TEST_F(WindowEffectsTest, TheOutlineGlowsAroundObjectsOfItsLayersOnly) {
  const Color green(0, 200 / 255.0f, 0);
  Cube("Outlined", {-1.2f, 0, 0}, 1.25f, 9, green);
  Cube("Plain", {1.2f, 0, 0}, 1.25f, 0, green);
  auto filter = camGo->AddComponent<OutlineFilter>();
  filter->outlineLayer = 1 << 9;
  filter->width = 6.0f;
  filter->color = Color(1, 0.5f, 0, 1);
  filter->cutOut = 1.0f;
  ScreenPixels p = Frame("outline");
  // Each cube spans 120 pixels; 5 pixels outside its left and top edges lies the glow.
  const float half = 0.625f;
  for (auto [dx, dy] : {std::pair{-5, 0}, {0, -5}}) {
    Rgb glow = At(p, -1.2f - (dx ? half : 0), (dy ? half : 0), dx, dy);
    EXPECT_GT(glow.r, 90) << dx << "," << dy;
    EXPECT_GT(glow.r, 2 * glow.g - 10) << "orange over the background";
    EXPECT_LE(At(p, 1.2f + (dx ? half : 0), (dy ? half : 0), -dx, dy).Distance(kBackground), 6)
        << "no glow around the other layer";
  }
  // The objects themselves keep their colour (the glow is cut out of them), far away nothing.
  EXPECT_LE(At(p, -1.2f, 0).Distance(kGreen), 8);
  EXPECT_LE(At(p, 1.2f, 0).Distance(kGreen), 8);
  EXPECT_LE(At(p, -1.2f, 3).Distance(kBackground), 6);

  // Switched off, the picture is the camera's own again.
  filter->set_enabled(false);
  p = Frame("outline_off");
  EXPECT_LE(At(p, -1.2f - half, 0, -6, 0).Distance(kBackground), 6);
}

TEST_F(WindowEffectsTest, TheOutlineCostsNoSceneWithNothingToOutlineAndLeavesTheFrameWhole) {
  const Color green(0, 200 / 255.0f, 0);
  Cube("Plain", {1.2f, 0, 0}, 1.25f, 0, green);
  auto outlined = Cube("Outlined", {-1.2f, 0, 0}, 1.25f, 9, green);
  outlined->SetActive(false);
  auto filter = camGo->AddComponent<OutlineFilter>();
  filter->outlineLayer = 1 << 9;
  filter->width = 6.0f;
  filter->color = Color(1, 0.5f, 0, 1);
  filter->set_enabled(false);
  Frame("scenes_off");
  const int off = backend->lastFrame().scenes;
  filter->set_enabled(true);
  Frame("scenes_nothing_outlined");
  EXPECT_EQ(backend->lastFrame().scenes, off) << "no mask, blur or halo";
  outlined->SetActive(true);
  ScreenPixels p = Frame("scenes_outlined");
  // The mask and its first blur ahead of the frame, and the halo (with the last blur in its
  // pass) after the camera's solids, with whatever is drawn without depth after them (in the
  // game, the UI): the frame is not left in the middle.
  EXPECT_EQ(backend->lastFrame().scenes, off + 3);
  EXPECT_GT(At(p, -1.2f - 0.625f, 0, -5, 0).r, 60) << "the glow is there";
}

TEST_F(WindowEffectsTest, CaptchaToTextureHoldsWhatTheCameraSees) {
  Cube("Red", {0, 0, 0}, 2.0f, 0, Color(1, 0, 0));
  backend->StepFixed(1.0 / 60.0);
  auto captcha = camGo->AddComponent<CaptchaRenderTarget>();
  // A square target over a 10-unit view: the 2-unit cube covers the middle fifth.
  auto tex = captcha->CaptchaToTexture(100, 100, 24, false, false, TextureFormat::RGBA32);
  ASSERT_TRUE(tex);
  FileIO::WriteAllBytes((Dir() / "captcha.png").string(), tex->EncodeToPNG());
  auto px = [&](int x, int y) {
    Color32 c = tex->GetPixel32(x, y);
    return Rgb{c.r, c.g, c.b};
  };
  EXPECT_LE(px(50, 50).Distance({255, 0, 0}), 6);
  EXPECT_LE(px(58, 42).Distance({255, 0, 0}), 6);
  EXPECT_LE(px(30, 50).Distance(kBackground), 6);
  EXPECT_LE(px(2, 97).Distance(kBackground), 6);
  EXPECT_EQ(px(2, 97).r, 0);
  EXPECT_FALSE(cam->targetTexture);
  // The screen still shows the camera.
  ScreenPixels p = Frame("after_captcha");
  EXPECT_LE(At(p, 0, 0).Distance({255, 0, 0}), 6);
}

TEST_F(WindowEffectsTest, ReplacementTagDrawsOnlyObjectsOfItsKinds) {
  Cube("Solid", {-1.5f, 0, 0}, 2.0f, 0, Color(1, 0, 0));
  auto glass = Cube("Glass", {1.5f, 0, 0}, 2.0f, 0, Color(0, 0, 1));
  glass->GetComponent<MeshRenderer>()->sharedMaterial()->SetShader(Shader::Find("Particles/Alpha"));
  auto opaqueOnly = std::make_shared<Shader>("Test/OpaqueOnly", Shader::Tags{{"RenderType", "Opaque"}});
  auto target = std::make_shared<RenderTexture>(108, 192, 16);
  // The target's pixel at world point (x, y): the view is 10 units high, 5.625 wide.
  auto at = [&](const std::string& tag, float x, float y) {
    cam->targetTexture = target;
    cam->RenderWithShader(opaqueOnly, tag);
    cam->targetTexture = nullptr;
    std::vector<std::uint8_t> rgba;
    const int px = static_cast<int>(54 + x * 19.2f), py = static_cast<int>(96 + y * 19.2f);
    EXPECT_TRUE(RenderDevice::current().Read(*target, px, py, 1, 1, rgba));
    return rgba.size() == 4 ? Rgb{rgba[0], rgba[1], rgba[2]} : Rgb{-1, -1, -1};
  };
  const Rgb white{255, 255, 255};
  EXPECT_LE(at("", -1.5f, 0).Distance(white), 6) << "no tag: everything, flat";
  EXPECT_LE(at("", 1.5f, 0).Distance(white), 6);
  EXPECT_LE(at("RenderType", -1.5f, 0).Distance(white), 6) << "an opaque object";
  EXPECT_LE(at("RenderType", 1.5f, 0).Distance(kBackground), 6) << "a transparent one is left out";
  EXPECT_LE(at("Queue", -1.5f, 0).Distance(kBackground), 6) << "a tag no object has";
}

}  // namespace
}  // namespace tl
