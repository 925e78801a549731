// Textures in the window (SDL's offscreen driver): UI images showing sprites, the cross-fade
// material, sprites in the world, the overlay pass above everything and a lowered render scale.
// Each test keeps its picture in build/artefacts/sdl2_texture/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/Debug.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/render/Camera.h"
#include "platform/render/GUI.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Screen.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/Shader.h"
#include "platform/render/SpriteRenderer.h"
#include "Sdl2WindowTest.h"
#include "platform/sdl2/Sdl2Backend.h"
#include "platform/storage/FileIO.h"
#include "platform/texture/Texture2D.h"
#include "platform/ui/UI.h"

namespace tl {
namespace {

// Builds small scenes in a window, advances the backend by one frame and compares single pixels of
// the captured picture with colours worked out by hand. The fixture supplies the window and a
// white-backed camera; a test adds its objects, calls Frame, then reads the result through At and
// Near. Anything changed after Frame needs another Frame before it can be seen. Sample points
// count from the bottom left of a 540 by 960 picture, except where a test lowers the resolution.
// Screen is static state shared between tests, so the fixture resets it on both sides of each one.
struct Rgb {
  int r, g, b;
};

Rgb At(const ScreenPixels& p, int x, int yUp) {
  // Screen coordinates are scaled to the captured picture, multiplying before dividing so that
  // integer division does not lose the position. Rows are stored from the top, hence the flip: in
  // a picture 960 high with an equal screen height, yUp 680 reads row 279. yUp has to stay below
  // Screen::height(), or the row turns negative.
  const std::uint32_t v = p.At(x * p.width / Screen::width(),
                               p.height - 1 - yUp * p.height / Screen::height());
  // Red sits in the top byte, then green, then blue; the lowest byte is dropped, so comparisons
  // look at colour alone.
  return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 255),
          static_cast<int>((v >> 8) & 255)};
}

// The tolerance applies to each channel by itself, not to their sum, so one channel that is far
// off fails the match. Blended colours are given a wider tolerance than plain ones.
bool Near(Rgb a, Rgb b, int tol = 12) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// Left half red, right half blue.
std::shared_ptr<Texture2D> Halves() {
  auto t = Texture2D::Create(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) t->SetPixel(x, y, x < 4 ? Color::red() : Color::blue());
  // Point sampling keeps the seam sharp. Stretched to 200 pixels, each texel is 25 pixels wide,
  // and smoothing would mix red and blue around the middle.
  t->filterMode = FilterMode::Point;
  t->Apply();
  return t;
}

struct Overlay : MonoBehaviour {
  std::shared_ptr<Texture2D> white = Texture2D::Solid(2, 2, Color::white());
  Color color{0, 0, 0, 0.5f};
  void OnGUI() override {
    GUI::SetColor(color);
    GUI::DrawTexture(Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()) / 2), white);
  }
};

class Sdl2TextureTest : public Sdl2WindowTest {
 protected:
  void SetUp() override {
    Screen::Reset();
    Sdl2Options o = WindowOptions();
    o.audio = false;
    OpenWindow(o);
    auto go = GameObject::Create("Main Camera");
    go->set_tag("MainCamera");
    cam = go->AddComponent<Camera>();
    // White makes coverage measurable: a half-clear sprite lifts every channel towards 255, and a
    // pixel nothing has drawn on reads as pure white.
    cam->backgroundColor = Color(1, 1, 1);
    cam->orthographic = true;
    // This is half the visible height, so 10 world units fill the picture from bottom to top.
    cam->orthographicSize = 5.0f;
    // The camera looks along +z from here, so a smaller z is nearer to it.
    go->transform()->set_position(Vector3(0, 0, -10));
  }
  void TearDown() override {
    // The base fixture is taken down first; the reset then keeps a resolution set by one test from
    // reaching the next.
    Sdl2WindowTest::TearDown();
    Screen::Reset();
  }
  // The name becomes the PNG's file name, so two frames with the same name would overwrite each
  // other.
  ScreenPixels Frame(const std::string& name) {
    backend->StepFixed(1.0 / 60.0);
    std::optional<ScreenPixels> p = ScreenCapture::CapturePixels();
    EXPECT_TRUE(p.has_value());
    // GoogleTest's fatal assertions need a void function, so a failed capture is recorded above
    // and an empty picture is returned.
    if (!p) return {};
    const std::filesystem::path dir = std::filesystem::path(TL_BINARY_DIR) / "artefacts" / "sdl2_texture";
    std::filesystem::create_directories(dir);
    FileIO::WriteAllBytes((dir / (name + ".png")).string(), ScreenCapture::EncodePng(*p));
    return *p;
  }
  LogCapture logs;
  Ref<Camera> cam;
};

TEST_F(Sdl2TextureTest, ImagesShowTheirSpriteAndTheBlendMixesTwoTextures) {
  auto canvas = UI::CreateCanvas("Canvas", {540, 960});
  auto image = UI::Create<Image>("Picture", canvas->transform());
  image->rectTransform()->sizeDelta = Vector2(200, 200);
  // Offsets count from the canvas centre, so the picture is centred on (270, 680) and spans x 170
  // to 370. Sample x 200 falls in texel column 1, red, and x 340 in column 6, blue.
  image->rectTransform()->anchoredPosition = Vector2(0, 200);
  image->sprite = Sprite::Create(Halves(), Rect(0, 0, 8, 8), Vector2(0.5f, 0.5f));
  auto blended = UI::Create<Image>("Blend", canvas->transform());
  blended->rectTransform()->sizeDelta = Vector2(200, 200);
  blended->rectTransform()->anchoredPosition = Vector2(0, -200);
  blended->sprite = image->sprite;
  blended->material = Material::Create("blend", Shader::Find("Sprites/TexLerp"));
  // The sprite itself is red and blue, so the grey expected below can only come from the
  // material's own two textures.
  blended->material->SetTexture("_MainTex", Texture2D::Solid(4, 4, Color::black()));
  blended->material->SetTexture("_SubTex", Texture2D::Solid(4, 4, Color::white()));
  blended->material->SetFloat("_TexLerp", 0.5f);
  // Mixed with a clear texture, the picture itself turns half clear: the colours and the
  // coverage of both textures are mixed, not one picture laid over the other.
  auto clearing = UI::Create<Image>("BlendToClear", canvas->transform());
  clearing->rectTransform()->sizeDelta = Vector2(200, 100);
  clearing->rectTransform()->anchoredPosition = Vector2(0, -380);
  clearing->sprite = image->sprite;
  clearing->material = Material::Create("blendToClear", Shader::Find("Sprites/TexLerp"));
  clearing->material->SetTexture("_MainTex", Texture2D::Solid(4, 4, Color::red()));
  clearing->material->SetTexture("_SubTex", Texture2D::Solid(4, 4, Color(0, 0, 1, 0)));
  // Halfway, red and clear blue give (0.5, 0, 0.5) with alpha 0.5. Over white, red and blue come
  // to 0.5 × 0.5 + 0.5 = 0.75, about 191, and green to 0.5, about 128.
  clearing->material->SetFloat("_TexLerp", 0.5f);
  ScreenPixels p = Frame("images");
  EXPECT_TRUE(Near(At(p, 200, 680), {255, 0, 0})) << At(p, 200, 680).r;
  EXPECT_TRUE(Near(At(p, 340, 680), {0, 0, 255}));
  EXPECT_TRUE(Near(At(p, 270, 280), {128, 128, 128}, 20)) << At(p, 270, 280).r;
  // (0.5, 0, 0.5) at coverage 0.5 over the white background.
  const Rgb half = At(p, 270, 100);
  EXPECT_TRUE(Near(half, {191, 128, 191}, 20)) << half.r << " " << half.g << " " << half.b;
  // A texture changed and applied shows the new pixels next frame.
  auto t = std::static_pointer_cast<Texture2D>(image->sprite->texture());
  // Only the four red columns are overwritten, so the sample at x 200 must turn from red to green.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) t->SetPixel(x, y, Color::green());
  t->Apply();
  p = Frame("images_applied");
  EXPECT_TRUE(Near(At(p, 200, 680), {0, 255, 0}));
}

TEST_F(Sdl2TextureTest, SpritesStandInTheWorldOnTheirPivot) {
  auto go = GameObject::Create("Sprite");
  auto r = go->AddComponent<SpriteRenderer>();
  // Eight texels at 4 per unit make 2 units, and pivot (0, 0) puts the lower left corner on the
  // object's position. The colour seam is therefore one unit to the right, at x 366.
  r->sprite = Sprite::Create(Halves(), Rect(0, 0, 8, 8), Vector2(0.0f, 0.0f), 4.0f);  // 2 × 2 units
  go->transform()->set_position(Vector3(0, 0, 0));
  ScreenPixels p = Frame("world_sprite");
  // 96 pixels per unit (960 / 10): the sprite spans x 270 … 462, y 480 … 672.
  EXPECT_TRUE(Near(At(p, 300, 560), {255, 0, 0}));
  EXPECT_TRUE(Near(At(p, 430, 560), {0, 0, 255}));
  EXPECT_TRUE(Near(At(p, 250, 560), {255, 255, 255}));  // left of the pivot: background
  EXPECT_TRUE(Near(At(p, 300, 460), {255, 255, 255}));  // below it
}

TEST_F(Sdl2TextureTest, WorldSpritesHideBehindNearerMeshesAndBlendTheirTwoTextures) {
  // A green cube of 2 units about the origin, between a sprite behind it and one in front.
  auto cube = GameObject::CreatePrimitive(PrimitiveType::Cube);
  // Scaled to 2, the cube reaches from z -1 to 1, which leaves the sprites at z 3 and z -3 clear
  // of it on either side.
  cube->transform()->set_localScale(Vector3(2, 2, 2));
  auto green = Material::Create("green", Shader::Find("Unlit/Color"));
  green->SetColor(Color::green());
  cube->GetComponent<MeshRenderer>()->set_sharedMaterial(green);
  auto sprite = Sprite::Create(Halves(), Rect(0, 0, 8, 8), Vector2(0.0f, 0.0f), 4.0f);
  auto behind = GameObject::Create("Behind");
  behind->AddComponent<SpriteRenderer>()->sprite = sprite;
  behind->transform()->set_position(Vector3(0, -1, 3));
  auto before = GameObject::Create("InFront");
  before->AddComponent<SpriteRenderer>()->sprite = sprite;
  // Spans x 78 to 270 with its seam at 174, the cube's left edge: the red half lies beside the
  // cube and the blue half over it.
  before->transform()->set_position(Vector3(-2, -1, -3));
  // A sprite cross-fading from opaque red into a clear texture, half way.
  auto fading = GameObject::Create("Fading");
  auto fr = fading->AddComponent<SpriteRenderer>();
  fr->sprite = sprite;
  auto blend = Material::Create("blend", Shader::Find("Sprites/TexLerp"));
  blend->SetTexture("_MainTex", Texture2D::Solid(4, 4, Color::red()));
  blend->SetTexture("_SubTex", Texture2D::Solid(4, 4, Color(0, 0, 1, 0)));
  blend->SetFloat("_TexLerp", 0.5f);
  fr->set_sharedMaterial(blend);
  // Covers y 720 to 912, above the cube's top at 576, so only the white background shows through
  // it.
  fading->transform()->set_position(Vector3(-1, 2.5f, 0));

  ScreenPixels p = Frame("world_sprite_depth");
  // 96 pixels per unit about (270, 480): the cube spans x 174 … 366.
  EXPECT_TRUE(Near(At(p, 320, 480), {0, 255, 0})) << "the sprite behind the cube is hidden";
  EXPECT_TRUE(Near(At(p, 420, 480), {0, 0, 255})) << "beside the cube it shows";
  EXPECT_TRUE(Near(At(p, 220, 480), {0, 0, 255})) << "the sprite in front covers the cube";
  EXPECT_TRUE(Near(At(p, 120, 480), {255, 0, 0}));
  const Rgb half = At(p, 270, 800);
  EXPECT_TRUE(Near(half, {191, 128, 191}, 20)) << half.r << " " << half.g << " " << half.b;
  // The renderer still holds this material, so the new value counts from the next frame. At 1 only
  // the second texture remains, and its alpha is 0.
  blend->SetFloat("_TexLerp", 1.0f);
  p = Frame("world_sprite_faded");
  EXPECT_TRUE(Near(At(p, 270, 800), {255, 255, 255})) << "fully faded into the clear texture";
}

TEST_F(Sdl2TextureTest, TheOverlayPassDrawsAboveTheUi) {
  auto canvas = UI::CreateCanvas("Canvas", {540, 960});
  auto panel = UI::Create<Image>("Panel", canvas->transform());
  panel->rectTransform()->StretchToParent();
  panel->color = Color(1, 0, 0);
  GameObject::Create("Overlay")->AddComponent<Overlay>();
  ScreenPixels p = Frame("overlay");
  EXPECT_TRUE(Near(At(p, 270, 700), {128, 0, 0}, 16)) << At(p, 270, 700).r;  // top half, GUI y down
  EXPECT_TRUE(Near(At(p, 270, 200), {255, 0, 0}));
}

TEST_F(Sdl2TextureTest, ALowerRenderScaleDrawsASmallerFrameScaledToTheWindow) {
  GameObject::Create("Overlay")->AddComponent<Overlay>();
  // Half of 540 by 960 in both directions. The capture takes on the smaller size, while the
  // surface width checked last stays at 540.
  Screen::SetResolution(270, 480);
  ScreenPixels p = Frame("render_scale_half");
  EXPECT_EQ(p.width, 270);
  EXPECT_EQ(p.height, 480);
  EXPECT_FLOAT_EQ(Screen::renderScale(), 0.5f);
  EXPECT_TRUE(Near(At(p, 100, 400), {128, 128, 128}, 16));
  EXPECT_EQ(Screen::surfaceWidth(), 540);
}

}  // namespace
}  // namespace tl
