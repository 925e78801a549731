// Render targets without a window: temporary targets, image effects on a camera, the outline
// filter's passes (recorded by a device that draws nothing), a camera picture into a texture and
// hidden materials.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/LayerMask.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Screen.h"
#include "presentation/CaptchaRenderTarget.h"
#include "presentation/OutlineFilter.h"
#include "presentation/ShaderExtensions.h"

namespace tl::test {
namespace {

// Remembers what was asked of it, in order, and draws nothing.
class RecordingDevice : public RenderDevice {
 public:
  // One flat record serves both kinds of call, and the fields that a call has no use for keep
  // their defaults. The target pointers own nothing. Tests compare them by address and read sizes
  // through them after the temporaries were released, so they count on the targets staying
  // allocated.
  struct Call {
    std::string what;  // "render" or "blit"
    const RenderTexture* source = nullptr;
    const RenderTexture* target = nullptr;
    // Empty when a render has no replacement shader or a blit has no material, which is how the
    // tests recognise a plain copy of the picture.
    std::string shader;  // replacement or material shader
    int cullingMask = 0;
    Color clear;
    Vector4 offsets;
    const Texture* glow = nullptr;
    Color glowColor;
    float cutOut = 0.0f;
  };
  std::vector<Call> calls;

  // Copies the camera's values at the moment of the call, because the filter may set the same
  // camera up differently before a test looks. `source` stays null for a render.
  void Render(const Camera& camera, RenderTexture& target, const Shader* replacement,
              std::string_view) override {
    Call c;
    c.what = "render";
    c.target = &target;
    c.shader = replacement ? replacement->name() : "";
    c.cullingMask = camera.cullingMask;
    c.clear = camera.backgroundColor;
    calls.push_back(c);
  }
  // A null material means a plain copy and leaves the shader name and all properties at their
  // defaults. The properties are copied and not looked up later, since a pass that reuses the
  // material with other values, such as new `_Offsets`, would overwrite them.
  void Blit(const RenderTexture& source, RenderTexture& destination,
            const Material* m) override {
    Call c;
    c.what = "blit";
    c.source = &source;
    c.target = &destination;
    if (m) {
      c.shader = m->shader() ? m->shader()->name() : "";
      c.offsets = m->GetVector("_Offsets");
      c.glow = m->GetTexture("_GlowTex").get();
      c.glowColor = m->GetColor("_GlowColor");
      c.cutOut = m->GetFloat("_CutOut");
    }
    calls.push_back(c);
  }
  // Nothing was ever drawn, so there are no pixels to hand back and the output vector is left
  // untouched.
  bool Read(const RenderTexture&, int, int, int, int, std::vector<std::uint8_t>&) override {
    return false;
  }
};

class RenderTargetsTest : public EngineFixture {
 protected:
  // A unit cube at `at` on `layer`.
  static Ref<GameObject> Cube(Vector3 at, int layer) {
    // The mesh filter gives the shape and the renderer makes it drawable. The name matters too:
    // the test of the prepared mask finds the object again as "Cube" to destroy it.
    auto go = GameObject::Create("Cube");
    go->set_layer(layer);
    go->transform()->set_position(at);
    go->AddComponent<MeshFilter>()->sharedMesh = Mesh::Cube();
    go->AddComponent<MeshRenderer>();
    return go;
  }
  // The recording device is a local of the test body and is already gone when this runs. The
  // current device is therefore cleared first, so that nothing in the engine's teardown can reach
  // a dangling pointer.
  void TearDown() override {
    RenderDevice::SetCurrent(nullptr);
    EngineFixture::TearDown();
  }
};

TEST_F(RenderTargetsTest, TemporaryTargetsAreReusedByKindAndRefuseBadSizes) {
  // The pool is shared by the whole process, so the counts are checked relative to what was in use
  // at the start.
  const int before = RenderTexture::temporariesInUse();
  auto a = RenderTexture::GetTemporary(64, 32, 16, RenderTextureFormat::R8);
  auto b = RenderTexture::GetTemporary(64, 32, 16, RenderTextureFormat::R8);
  // The first target is still held, so an equal request has to get a second one.
  EXPECT_NE(a, b);
  EXPECT_EQ(RenderTexture::temporariesInUse(), before + 2);
  RenderTexture::ReleaseTemporary(a);
  RenderTexture::ReleaseTemporary(a);  // twice: counted once
  // Same size, depth and format as the released target, so the pool gives that very object back.
  EXPECT_EQ(RenderTexture::GetTemporary(64, 32, 16, RenderTextureFormat::R8), a);
  EXPECT_NE(RenderTexture::GetTemporary(64, 32, 0, RenderTextureFormat::R8), a) << "other depth";
  // Two taken is +2, the one counted release makes it +1, the reused target +2 and the one with
  // another depth +3. Had the second release counted as well, this would be +2.
  EXPECT_EQ(RenderTexture::temporariesInUse(), before + 3);
  // Each tuple spoils one argument and keeps the others valid: a width of zero, a height of 20000,
  // a depth of 8.
  for (auto [w, h, d] : {std::tuple{0, 8, 0}, {8, 20000, 0}, {8, 8, 8}})
    EXPECT_THROW(RenderTexture(w, h, d), std::invalid_argument) << w << " " << h << " " << d;
}

TEST_F(RenderTargetsTest, ImageEffectsRunInOrderThroughATemporaryAndStopWhenRemoved) {
  auto cam = GameObject::Create("Camera")->AddComponent<Camera>();
  auto src = std::make_shared<RenderTexture>(8, 8), dst = std::make_shared<RenderTexture>(8, 8);
  // Source and target of each effect as addresses, in the order in which the effects ran.
  std::vector<std::pair<const RenderTexture*, const RenderTexture*>> seen;
  auto record = [&](const std::shared_ptr<RenderTexture>& s, const std::shared_ptr<RenderTexture>& d) {
    seen.emplace_back(s.get(), d.get());
  };
  // The returned id is the handle for removing this one effect later; the same function is
  // registered twice, so the function could not tell the two apart.
  int first = cam->AddImageEffect(record);
  cam->AddImageEffect(record);
  const int before = RenderTexture::temporariesInUse();
  cam->RunImageEffects(src, dst);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, src.get());
  // The chain is src to temporary to dst: what the first effect wrote is what the second one
  // reads, and only the last writes the real destination.
  EXPECT_EQ(seen[0].second, seen[1].first);
  EXPECT_NE(seen[0].second, dst.get());
  EXPECT_EQ(seen[1].second, dst.get());
  EXPECT_EQ(RenderTexture::temporariesInUse(), before) << "the temporary went back";
  cam->RemoveImageEffect(first);
  seen.clear();
  cam->RunImageEffects(src, dst);
  // With one effect left no step in between is needed, and it reads the source itself.
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, src.get());
}

TEST_F(RenderTargetsTest, OutlineMasksOnlyItsLayersInFlatColourThenBlursAndLaysTheHaloOver) {
  RecordingDevice device;
  RenderDevice::SetCurrent(&device);
  auto camGo = GameObject::Create("Merge Camera");
  camGo->transform()->set_position({1, 2, 3});
  auto cam = camGo->AddComponent<Camera>();
  // Every layer is on, so the check near the end can tell whether the filter narrowed this
  // camera's mask or only that of its second camera.
  cam->cullingMask = ~0;
  cam->fieldOfView = 40.0f;
  auto filter = camGo->AddComponent<OutlineFilter>();
  // A mask and not an index: bit 9 stands for the layer that the cube is put on below.
  filter->outlineLayer = 1 << 9;
  filter->width = 2.0f;
  filter->cutOut = 0.5f;
  // Width, cut-out and colour are given values of their own, so the checks on the recorded passes
  // show that these settings arrive there.
  filter->color = Color(1, 0.8f, 0.2f, 1);

  // Made when created: the disabled second camera under the camera, the shaders and materials.
  ASSERT_TRUE(filter->renderTextureCamera);
  EXPECT_EQ(filter->renderTextureCamera->gameObject()->name(), "OutlineRendererTextureCamera");
  // As a child of the filter's object the second camera belongs to that object's hierarchy.
  EXPECT_EQ(filter->renderTextureCamera->transform()->parent().Get(), camGo->transform().Get());
  // Kept disabled so that it does not draw in the normal camera loop; the filter asks for its one
  // picture itself.
  EXPECT_FALSE(filter->renderTextureCamera->enabled());
  EXPECT_EQ(filter->flatColorShader->name(), "Hidden/POMELOLib/Outline/FlatColor");
  EXPECT_EQ(filter->haloMaterial->shader()->name(), "Hidden/POMELOLib/Outline/Halo");
  EXPECT_EQ(filter->blurMaterial->hideFlags, HideFlags::HideAndDontSave);
  // Adding the component is enough to register the effect with the camera on the same object.
  EXPECT_TRUE(cam->hasImageEffects());
  // Five units in front of the camera, which stands at z = 3. Without a renderer of the layer in
  // view the filter would be passed over and only a copy recorded.
  Cube({1, 2, 8}, 9);

  auto src = std::make_shared<RenderTexture>(540, 960, 24), dst = std::make_shared<RenderTexture>(540, 960);
  // Taken before the effect runs, to show at the end that every temporary was given back.
  const int before = RenderTexture::temporariesInUse();
  cam->RunImageEffects(src, dst);
  const auto& c = device.calls;
  // Copy, mask, two blurs and halo. The checks below go by index, so a wrong count has to stop the
  // test here.
  ASSERT_EQ(c.size(), 5u);
  // 1. The picture as it is.
  EXPECT_EQ(c[0].what, "blit");
  EXPECT_EQ(c[0].source, src.get());
  EXPECT_EQ(c[0].target, dst.get());
  EXPECT_EQ(c[0].shader, "");
  // 2. The mask: only the outline layer, every object flat, on opaque black, one channel.
  EXPECT_EQ(c[1].what, "render");
  EXPECT_EQ(c[1].cullingMask, 1 << 9);
  EXPECT_EQ(c[1].shader, "Hidden/POMELOLib/Outline/FlatColor");
  // The background has to be black so that only the flat objects leave a mark in the mask.
  EXPECT_EQ(c[1].clear, Color(0, 0, 0, 1));
  // The mask is known only by the address that the device saw; later passes are checked against
  // it.
  const RenderTexture* mask = c[1].target;
  EXPECT_EQ(mask->width(), 540);
  EXPECT_EQ(mask->height(), 960);
  EXPECT_EQ(mask->format(), RenderTextureFormat::R8);
  // The mask is rendered from geometry and needs depth, unlike the blur targets, which are only
  // blitted into and are expected to have none.
  EXPECT_EQ(mask->depth(), 16);
  // The second camera took the first one's settings and place.
  EXPECT_EQ(filter->renderTextureCamera->fieldOfView, 40.0f);
  EXPECT_EQ(filter->renderTextureCamera->transform()->position(), Vector3(1, 2, 3));
  EXPECT_EQ(cam->cullingMask, ~0) << "the first camera keeps its own mask";
  // 3, 4. Blurred down the screen, then across it, offsets scaled to 1920 pixels high.
  EXPECT_EQ(c[2].source, mask);
  EXPECT_EQ(c[2].shader, "Hidden/POMELOLib/Outline/Blur");
  // The offset is the width times the height over 1920: 2 * 960 / 1920 = 1, in y only.
  EXPECT_EQ(c[2].offsets, Vector4(0, 2.0f * 960 / 1920, 0, 0));
  // The second blur continues from the result of the first, so the two one-way passes add up to a
  // blur in both directions.
  EXPECT_EQ(c[3].source, c[2].target);
  EXPECT_EQ(c[3].offsets, Vector4(2.0f * Screen::height() / 1920, 0, 0, 0));
  EXPECT_EQ(c[2].target->depth(), 0);
  // The blur works at the size of the screen, whose height also scales the offset of the second
  // pass.
  EXPECT_EQ(c[2].target->height(), Screen::height());
  // 5. The halo over the copied picture, with the sharp mask, colour and cut-out.
  EXPECT_EQ(c[4].source, c[3].target);
  // The halo is drawn onto the target that the first blit filled, so that copy has to come before
  // it.
  EXPECT_EQ(c[4].target, dst.get());
  EXPECT_EQ(c[4].shader, "Hidden/POMELOLib/Outline/Halo");
  // The sharp mask goes in beside the blurred one, which is the source of the blit, so the shader
  // has both at hand.
  EXPECT_EQ(c[4].glow, mask);
  EXPECT_EQ(c[4].glowColor, Color(1, 0.8f, 0.2f, 1));
  EXPECT_EQ(c[4].cutOut, 0.5f);
  EXPECT_EQ(RenderTexture::temporariesInUse(), before) << "all three temporaries released";
  // The mask went back to the pool, so the second camera must not go on holding it as its target.
  EXPECT_FALSE(filter->renderTextureCamera->targetTexture);

  // Registration follows the enabled state in both directions, not only the creation of the
  // component.
  filter->set_enabled(false);
  EXPECT_FALSE(cam->hasImageEffects());
  filter->set_enabled(true);
  EXPECT_TRUE(cam->hasImageEffects());
}

TEST_F(RenderTargetsTest, OutlinePreparedBeforeThePictureUsesItsMaskInThatFrameOnly) {
  RecordingDevice device;
  RenderDevice::SetCurrent(&device);
  auto camGo = GameObject::Create("Merge Camera");
  auto cam = camGo->AddComponent<Camera>();
  auto filter = camGo->AddComponent<OutlineFilter>();
  filter->outlineLayer = 1 << 9;
  Cube({0, 0, 5}, 9);
  auto src = std::make_shared<RenderTexture>(540, 960, 24), dst = std::make_shared<RenderTexture>(540, 960);
  const int before = RenderTexture::temporariesInUse();

  // Ahead of the picture: the mask and the blur down the screen; then the copy, the blur across
  // and the halo over the mask drawn ahead.
  cam->PrepareImageEffects(540, 960);
  // Only the mask and the first blur are done ahead; neither needs the finished picture.
  ASSERT_EQ(device.calls.size(), 2u);
  EXPECT_EQ(device.calls[0].what, "render");
  // The width was left at its default here, and 0.5 is what a width of 1 gives: 1 * 960 / 1920.
  EXPECT_EQ(device.calls[1].offsets, Vector4(0, 0.5f, 0, 0));
  const RenderTexture* mask = device.calls[0].target;
  cam->RunImageEffects(src, dst);
  // Three more calls and not five: the prepared mask and blur are picked up instead of being drawn
  // again.
  ASSERT_EQ(device.calls.size(), 5u);
  EXPECT_EQ(device.calls[2].source, src.get());
  // The blur across starts from the target that was prepared before the picture.
  EXPECT_EQ(device.calls[3].source, device.calls[1].target);
  EXPECT_EQ(device.calls[3].offsets, Vector4(0.5f, 0, 0, 0));
  EXPECT_EQ(device.calls[4].glow, mask);
  // The prepared temporaries live on between the two calls and are given back once the effect has
  // used them.
  EXPECT_EQ(RenderTexture::temporariesInUse(), before);

  // Prepared in an earlier frame, or for another size: drawn again in the effect.
  for (int size : {540, 270}) {
    cam->PrepareImageEffects(size, 960);
    // Only the first round moves on a frame, so its preparation is of the right size but too old.
    // The second stays in the same frame and fails on its width of 270 against a source of 540.
    if (size == 540) backend.Step();
    // Drops the calls of the preparation, so that the five counted below all come from the effect
    // itself.
    device.calls.clear();
    cam->RunImageEffects(src, dst);
    ASSERT_EQ(device.calls.size(), 5u) << size;
    EXPECT_EQ(device.calls[1].what, "render") << size;
    // The new mask takes its size from the source picture, also after a preparation for 270.
    EXPECT_EQ(device.calls[1].target->width(), 540) << size;
    // A preparation that was not used must still return its targets, or each such frame would
    // leave some behind.
    EXPECT_EQ(RenderTexture::temporariesInUse(), before) << size;
  }
  // Nothing to outline: nothing prepared.
  GameObject::DestroyImmediate(GameObject::Find("Cube"));
  device.calls.clear();
  // With the cube gone no renderer of the layer is left, so the preparation ends before it draws
  // or takes anything.
  cam->PrepareImageEffects(540, 960);
  EXPECT_TRUE(device.calls.empty());
}

TEST_F(RenderTargetsTest, OutlineRunsOnlyWhileARendererOfItsLayersIsInView) {
  RecordingDevice device;
  RenderDevice::SetCurrent(&device);
  auto camGo = GameObject::Create("Merge Camera");
  auto cam = camGo->AddComponent<Camera>();  // at the origin, looking along +z, 60 degrees
  auto filter = camGo->AddComponent<OutlineFilter>();
  filter->outlineLayer = 1 << 9;
  // Stays for the whole test, so a refused case shows that the layer decides and not an empty
  // scene.
  Cube({0, 0, 5}, 0);  // in view, but of another layer

  struct Case {
    const char* what;
    Vector3 at;
    bool enabled = true, active = true;
    int cullingMask = ~0;
    bool expected;
  };
  // For the second case take a 540 by 960 shape and 60 degrees from top to bottom. At depth 5 half
  // the view's width is 5 * tan 30 * 0.5625, about 1.62, so the centre at x = 2 is outside. At the
  // cube's far side, depth 5.5, it is about 1.79, which takes in the corner at x = 1.5.
  const Case cases[] = {
      {"in view", {0, 0, 5}, true, true, ~0, true},
      {"centre outside, a corner inside the right edge", {2.0f, 0, 5}, true, true, ~0, true},
      {"beside the view", {6, 0, 5}, true, true, ~0, false},
      {"behind the camera", {0, 0, -5}, true, true, ~0, false},
      {"beyond the far plane", {0, 0, 2000}, true, true, ~0, false},
      {"renderer disabled", {0, 0, 5}, false, true, ~0, false},
      {"object inactive", {0, 0, 5}, true, false, ~0, false},
      {"layer left out by the camera", {0, 0, 5}, true, true, ~(1 << 9), false},
  };
  auto src = std::make_shared<RenderTexture>(64, 64, 24), dst = std::make_shared<RenderTexture>(64, 64);
  for (const Case& c : cases) {
    // One cube per case, destroyed at the end of the round; a cube left over would make the later
    // refusals fail.
    auto go = Cube(c.at, 9);
    go->GetComponent<MeshRenderer>()->set_enabled(c.enabled);
    go->SetActive(c.active);
    cam->cullingMask = c.cullingMask;
    EXPECT_EQ(filter->HasAnythingToOutline(), c.expected) << c.what;
    // The camera puts the question to its effects, so with this filter alone both answers have to
    // agree.
    EXPECT_EQ(cam->needsImageEffects(), c.expected) << c.what;
    device.calls.clear();
    cam->RunImageEffects(src, dst);
    if (c.expected) {
      EXPECT_EQ(device.calls.size(), 5u) << c.what;
    } else {
      // Passed over: the picture is copied as it is, and no mask is drawn.
      ASSERT_EQ(device.calls.size(), 1u) << c.what;
      EXPECT_EQ(device.calls[0].what, "blit");
      EXPECT_EQ(device.calls[0].shader, "") << c.what;
    }
    GameObject::DestroyImmediate(go);
  }
  // An effect without a test of its own always runs.
  cam->AddImageEffect([](const std::shared_ptr<RenderTexture>&, const std::shared_ptr<RenderTexture>&) {});
  // The last cube is gone and the last case left layer 9 out of the culling mask, so the outline
  // filter still declines. The answer can only come from the effect just added.
  EXPECT_TRUE(cam->needsImageEffects());
}

TEST_F(RenderTargetsTest, CaptchaToTextureHoldsOneRenderingOfTheCamera) {
  auto go = GameObject::Create("Shot");
  auto cam = go->AddComponent<Camera>();
  // Alpha is zero on purpose: the colour has to arrive in a format that has no alpha.
  cam->backgroundColor = Color(1, 0, 0, 0);  // drawn opaque
  auto captcha = go->AddComponent<CaptchaRenderTarget>();
  // This test puts nothing in front of the camera, so the texture should hold the background
  // alone.
  auto tex = captcha->CaptchaToTexture(16, 8, 24, false, false, TextureFormat::RGB24);
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 16);
  EXPECT_EQ(tex->height(), 8);
  EXPECT_EQ(tex->format(), TextureFormat::RGB24);
  EXPECT_EQ(tex->GetPixel32(0, 0).r, 255);
  // The corner opposite to the one checked above, so the fill has to reach across the whole 16 by
  // 8 picture.
  EXPECT_EQ(tex->GetPixel32(15, 7).g, 0);
  EXPECT_GT(tex->version(), 1u) << "applied";
  EXPECT_FALSE(cam->targetTexture) << "the camera draws to its own target again";
  // The active target is global state; left set, it would redirect whatever is read or drawn next.
  EXPECT_FALSE(RenderTexture::active());

  auto lone = GameObject::Create("No camera")->AddComponent<CaptchaRenderTarget>();
  // Without a camera on the object there is nothing to render, and the answer is null instead of
  // an exception.
  EXPECT_EQ(lone->CaptchaToTexture(4, 4, 0, false, false, TextureFormat::RGBA32), nullptr);
}

TEST(ShaderExtensionsTest, HiddenMaterialsAreOfTheShaderAndNeverSaved) {
  auto m = ShaderExtensions::CreateHiddenMaterial(Shader::Find("Unlit/Color"));
  EXPECT_EQ(m->shader(), Shader::Find("Unlit/Color"));
  EXPECT_EQ(m->hideFlags, HideFlags::HideAndDontSave);
  // A plain material as the counterpart: the flags come from the helper and are not the default.
  EXPECT_EQ(Material().hideFlags, HideFlags::None);
}

}  // namespace
}  // namespace tl::test
