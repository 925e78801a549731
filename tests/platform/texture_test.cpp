// Textures, the PNG codec, sprites, sprite renderers, materials' textures and the overlay pass.
#include <gtest/gtest.h>

#include <cstring>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/render/GUI.h"
#include "platform/render/Material.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/texture/PngCodec.h"
#include "platform/texture/Sprite.h"
#include "platform/texture/Texture2D.h"

namespace tl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Computes the CRC-32 that PNG chunks use, one bit at a time. The term 0u - (c & 1u) is all ones
// when the low bit is set and zero otherwise, so the polynomial is mixed in without a branch.
// Empty input gives 0.
std::uint32_t Crc(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xffffffffu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// A PNG whose header claims w × h (valid CRC), followed by the bytes of `sample` after its own
// header, so only the size differs.
Bytes WithSize(Bytes png, std::uint32_t w, std::uint32_t h) {
  // Writes big-endian, as PNG requires; the narrowing to a byte keeps the low eight bits. 16385
  // (0x4001) becomes 00 00 40 01.
  auto put = [&](std::size_t at, std::uint32_t v) {
    png[at] = v >> 24;
    png[at + 1] = v >> 16;
    png[at + 2] = v >> 8;
    png[at + 3] = v;
  };
  // After the 8-byte signature come the chunk length at 8, the type at 12, width at 16, height at
  // 20 and the CRC at 29. The CRC covers type and data, 4 + 13 = 17 bytes, and must be computed
  // after both sizes are written. The input needs at least 33 bytes.
  put(16, w);
  put(20, h);
  put(29, Crc(&png[12], 17));
  return png;
}

// Gives all six pixels different values, with x in red and alpha and y in green, so a swapped row
// or column would change the data.
Bytes SamplePng() {
  Texture2D t(3, 2, TextureFormat::RGBA32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) t.SetPixel32(x, y, Color32(x * 80, y * 200, 7, 255 - x));
  return t.EncodeToPNG();
}

TEST(Texture2DTest, PixelsAreBottomUpAndSurvivePngBothWays) {
  for (TextureFormat f : {TextureFormat::RGBA32, TextureFormat::RGB24}) {
    Texture2D t(3, 2, f);
    t.SetPixel32(0, 0, Color32(255, 0, 0, 128));  // bottom-left
    t.SetPixel32(2, 1, Color32(0, 0, 255, 255));  // top-right
    Bytes png = t.EncodeToPNG();
    // The file stores the top row first.
    std::optional<PngImage> raw = PngCodec::Decode(png);
    ASSERT_TRUE(raw);
    ASSERT_EQ(raw->channels, t.channels());
    // Pixel offsets scale with the channel count: the blue byte checked first is at 10 for RGBA
    // and 8 for RGB, the red byte at 12 and 9.
    const int c = raw->channels;
    EXPECT_EQ(raw->pixels[2 * c + 2], 255);        // (2, top row) blue
    EXPECT_EQ(raw->pixels[(1 * 3 + 0) * c], 255);  // (0, bottom row) red

    // Starts empty, so size and format can come from nowhere but the PNG.
    Texture2D back(0, 0);
    ASSERT_TRUE(back.LoadImage(png));
    EXPECT_EQ(back.width(), 3);
    EXPECT_EQ(back.height(), 2);
    EXPECT_EQ(back.format(), f);
    EXPECT_EQ(back.GetPixels32(), t.GetPixels32());
    EXPECT_EQ(back.EncodeToPNG(), png);  // the same pixels give the same bytes
  }
  Texture2D rgb(1, 1, TextureFormat::RGB24);
  rgb.SetPixel(0, 0, Color(1, 1, 1, 0.25f));
  EXPECT_EQ(rgb.GetPixel(0, 0), Color::white());  // no alpha channel to keep it
}

TEST(Texture2DTest, ApplyBumpsTheVersionAndIdsAreUnique) {
  Texture2D a(2, 2), b(2, 2);
  EXPECT_NE(a.id(), b.id());
  const auto v = a.version();
  a.SetPixel(1, 1, Color::red());
  EXPECT_EQ(a.version(), v);  // memory only until applied
  a.Apply();
  EXPECT_GT(a.version(), v);
  // A copy takes over the pixels but gets an identity of its own.
  Texture2D copy(a);
  EXPECT_NE(copy.id(), a.id());
  EXPECT_EQ(copy.GetPixel(1, 1), Color::red());
}

TEST(Texture2DTest, RefusesBadSizesAndPixelsOutside) {
  EXPECT_THROW(Texture2D(-1, 2), std::invalid_argument);
  EXPECT_THROW(Texture2D(Texture2D::kMaxDimension + 1, 1), std::invalid_argument);
  Texture2D t(2, 2);
  // Valid coordinates of this texture are 0 and 1 on both axes, so 2 is the first one outside.
  EXPECT_THROW(t.GetPixel(2, 0), std::out_of_range);
  EXPECT_THROW(t.SetPixel(0, -1, Color::red()), std::out_of_range);
  // A 2 × 2 texture needs exactly four pixels.
  std::vector<Color32> three(3);
  EXPECT_THROW(t.SetPixels32(three), std::invalid_argument);
  // Zero size is allowed, unlike a negative one, and encodes to no bytes at all.
  EXPECT_TRUE(Texture2D(0, 0).EncodeToPNG().empty());
}

// Feeds each damaged input to the decoder, which must give a reason, and to a texture, which must
// turn into the placeholder instead of keeping its old size or a half-read image.
TEST(Texture2DTest, ABadImageLeavesThePlaceholderAndReportsFailure) {
  const Bytes good = SamplePng();
  Bytes badCrcHeader = good;
  badCrcHeader[12] = 'X';  // IHDR renamed
  Bytes badData = good;
  // Offset 41 is the 33 bytes of signature and IHDR plus the length and type of the next chunk.
  // The loop stops before the last 12 bytes, the IEND chunk, so the chunk structure stays readable
  // and the contents are what is wrong.
  for (std::size_t i = 41; i + 12 < badData.size(); ++i) badData[i] ^= 0x5a;  // IDAT garbage
  const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
  // Among the cases, 33 bytes are the signature and a complete IHDR with no data after it. 16385
  // is one past the limit per side, while 16384 × 16384 respects it and has to be refused because
  // so little data follows.
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"not an image", text},
      {"truncated", Bytes(good.begin(), good.begin() + good.size() / 2)},
      {"header only", Bytes(good.begin(), good.begin() + 33)},
      {"broken header", badCrcHeader},
      {"broken data", badData},
      {"zero width", WithSize(good, 0, 2)},
      {"over the size limit", WithSize(good, 16385, 2)},
      {"tiny file claiming a huge image", WithSize(good, 16384, 16384)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_FALSE(PngCodec::Decode(c.bytes, &why));
    EXPECT_FALSE(why.empty());
    // Deliberately not 8 × 8, so that the size checks below prove the replacement.
    Texture2D t(4, 4);
    const auto v = t.version();
    EXPECT_FALSE(t.LoadImage(c.bytes));
    EXPECT_EQ(t.width(), 8);
    EXPECT_EQ(t.height(), 8);
    EXPECT_EQ(t.format(), TextureFormat::RGB24);
    // Even a failed load counts as a change of the pixels, with no call to Apply by the caller.
    EXPECT_GT(t.version(), v);
    // Top row: W W R R R R W W; the dot of the question mark is red at the bottom.
    EXPECT_EQ(t.GetPixel32(0, 7), Color32(255, 255, 255, 255));
    // Row 7 is the top one, because rows count from the bottom.
    EXPECT_EQ(t.GetPixel32(2, 7), Color32(255, 0, 0, 255));
    EXPECT_EQ(t.GetPixel32(3, 0), Color32(255, 0, 0, 255));
    EXPECT_EQ(t.GetPixel32(3, 2), Color32(255, 255, 255, 255));
  }
  std::string why;
  // The header alone is enough to refuse the size, and the message must state the limit.
  EXPECT_FALSE(PngCodec::ReadHeader(WithSize(good, 20000, 1), &why));
  EXPECT_NE(why.find("16384"), std::string::npos) << why;
}

// Both ways of getting a placeholder must agree, also when the texture had another size before.
TEST(Texture2DTest, PlaceholderEncodesAlwaysTheSame) {
  auto a = Texture2D::Placeholder();
  Texture2D b(1, 1);
  b.MakePlaceholder();
  EXPECT_EQ(a->EncodeToPNG(), b.EncodeToPNG());
  EXPECT_EQ(a->GetPixels32(), b.GetPixels32());
}

TEST(SpriteTest, RectPivotAndScale) {
  auto tex = Texture2D::Create(200, 100);
  auto s = Sprite::Create(tex, Rect(50, 0, 100, 50), Vector2(0.5f, 0.0f), 50.0f);
  // The rect in pixels divided by the texture size: 50/200, 0/100, 100/200 and 50/100.
  EXPECT_EQ(s->uvRect(), Rect(0.25f, 0.0f, 0.5f, 0.5f));
  // The pivot is a fraction of the sprite's rect, not of the texture: 0.5 × 100 = 50. The world
  // size is the rect divided by pixels per unit: 100/50 by 50/50.
  EXPECT_EQ(s->pivotPixels(), Vector2(50.0f, 0.0f));
  EXPECT_EQ(s->worldSize(), Vector2(2.0f, 1.0f));
  EXPECT_EQ(s->texture(), tex);
  EXPECT_THROW(Sprite::Create(nullptr, Rect(0, 0, 1, 1), {}), std::invalid_argument);
  // 150 + 100 reaches past the texture's width of 200.
  EXPECT_THROW(Sprite::Create(tex, Rect(150, 0, 100, 50), {}), std::invalid_argument);
  EXPECT_THROW(Sprite::Create(tex, Rect(0, 0, 10, 10), {}, 0.0f), std::invalid_argument);
}

class TextureSceneTest : public test::EngineFixture {};

TEST_F(TextureSceneTest, SpriteRendererBoundsFollowThePivot) {
  auto go = GameObject::Create("sprite");
  auto r = go->AddComponent<SpriteRenderer>();
  ASSERT_TRUE(r->sharedMaterial());
  EXPECT_EQ(r->sharedMaterial()->shader()->name(), "Sprites/Default");
  // No scale is given; the bounds below imply 100 pixels per unit, so the sprite is 1 × 2 units.
  // With the pivot at its bottom centre and the object at x = 10, it spans 9.5 to 10.5 across and
  // 0 to 2 up.
  r->sprite = Sprite::Create(Texture2D::Create(100, 200), Rect(0, 0, 100, 200), Vector2(0.5f, 0.0f));
  go->transform()->set_position(Vector3(10, 0, 0));
  const Bounds b = r->bounds();
  EXPECT_FLOAT_EQ(b.min().x, 9.5f);
  EXPECT_FLOAT_EQ(b.max().x, 10.5f);
  EXPECT_FLOAT_EQ(b.min().y, 0.0f);
  EXPECT_FLOAT_EQ(b.max().y, 2.0f);
}

TEST_F(TextureSceneTest, MaterialsHoldTexturesByProperty) {
  auto main = Texture2D::Create(1, 1), sub = Texture2D::Create(1, 1);
  auto m = Material::Create("fade", Shader::Find("Sprites/TexLerp"));
  // One texture is set by name and the other by property id; both are then found by name.
  m->SetTexture("_MainTex", main);
  m->SetTexture(Shader::PropertyToID("_SubTex"), sub);
  m->SetFloat("_TexLerp", 0.25f);
  // The copy refers to the same texture objects; the pixels are not duplicated.
  Material copy(*m);
  EXPECT_EQ(copy.mainTexture(), main);
  EXPECT_EQ(copy.GetTexture("_SubTex"), sub);
  EXPECT_FLOAT_EQ(copy.GetFloat("_TexLerp"), 0.25f);
  EXPECT_EQ(copy.GetTexture("_Other"), nullptr);
}

// Issues four draw calls per pass, of which two must reach the list: the zero-width rect and the
// null texture are dropped. The colour stays in force for later calls in the same pass.
struct OverlayDrawer : MonoBehaviour {
  std::shared_ptr<Texture2D> tex = Texture2D::Solid(2, 2, Color::white());
  int calls = 0;
  void OnGUI() override {
    ++calls;
    GUI::DrawTexture(Rect(0, 0, 10, 20), tex);  // drawn in the starting colour, white
    GUI::SetColor(Color(0, 0, 0, 0.5f));
    GUI::DrawTexture(Rect(1, 2, 3, 4), tex);
    GUI::DrawTexture(Rect(1, 2, 0, 4), tex);  // empty: nothing
    GUI::DrawTexture(Rect(1, 2, 3, 4), nullptr);
  }
};

TEST_F(TextureSceneTest, OverlayPassCollectsEachFrameAndReachesTheCallbacks) {
  auto go = GameObject::Create("gui");
  auto d = go->AddComponent<OverlayDrawer>();
  std::vector<std::vector<GuiDrawCommand>> seen;
  // Copies the list on each call, so that both frames can be compared afterwards.
  const int id = GUI::AddOverlayCallback([&](const std::vector<GuiDrawCommand>& l) { seen.push_back(l); });
  backend.StepFrames(2);
  // The callback refers to a local vector, so it is removed before the test ends.
  GUI::RemoveOverlayCallback(id);
  EXPECT_EQ(d->calls, 2);
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& list : seen) {
    ASSERT_EQ(list.size(), 2u);
    // In the second frame this also shows that the half-transparent black from the first pass did
    // not carry over.
    EXPECT_EQ(list[0].color, Color::white());
    EXPECT_EQ(list[0].position, Rect(0, 0, 10, 20));
    EXPECT_EQ(list[1].color, Color(0, 0, 0, 0.5f));
    EXPECT_EQ(list[1].texture, d->tex);
  }
  EXPECT_EQ(GUI::DrawList().size(), 2u);  // the last pass, readable after the frame
  EXPECT_EQ(GUI::framesDrawn(), 2);
  go->SetActive(false);
  backend.Step();
  // With nobody drawing, the list must come out empty instead of keeping the last pass.
  EXPECT_TRUE(GUI::DrawList().empty());
}

}  // namespace
}  // namespace tl
