// The placeholder test and sprites from textures.
#include <gtest/gtest.h>

#include "platform/texture/Texture2D.h"
#include "presentation/TextureExtensions.h"
#include "presentation/TextureSpriteExtensions.h"

namespace tl {
namespace {

// Checks how the placeholder picture is recognised, how byte arrays are compared and how a texture
// becomes a sprite. A failed load supplies the placeholder, and its pixels are copied into a
// second texture to show that recognition goes by content and not by object.
TEST(TextureExtensionsTest, BogusMeansMissingOrThePlaceholderPicture) {
  EXPECT_TRUE(TextureExtensions::isBogus(nullptr));
  auto failed = Texture2D::Create(2, 2);
  const std::vector<std::uint8_t> junk = {1, 2, 3};
  EXPECT_FALSE(failed->LoadImage(junk));
  EXPECT_TRUE(TextureExtensions::isBogus(failed));
  EXPECT_EQ(failed->EncodeToPNG(), TextureExtensions::BogusTextureBytes());

  // The same picture drawn by hand is the placeholder too; one pixel off is not.
  auto copy = Texture2D::Create(8, 8, TextureFormat::RGB24);
  copy->SetPixels32(failed->GetPixels32());
  EXPECT_TRUE(TextureExtensions::isBogus(copy));
  copy->SetPixel32(0, 0, Color32(255, 0, 0, 255));
  EXPECT_FALSE(TextureExtensions::isBogus(copy));
  EXPECT_FALSE(TextureExtensions::isBogus(Texture2D::Solid(8, 8, Color::white(), TextureFormat::RGB24)));
  // An empty texture is neither missing nor the placeholder, so the answer is false.
  EXPECT_FALSE(TextureExtensions::isBogus(Texture2D::Create(0, 0)));
}

TEST(TextureExtensionsTest, Equivalent) {
  using B = std::vector<std::uint8_t>;
  EXPECT_TRUE(TextureExtensions::Equivalent(B{}, B{}));
  EXPECT_TRUE(TextureExtensions::Equivalent(B{1, 2}, B{1, 2}));
  EXPECT_FALSE(TextureExtensions::Equivalent(B{1, 2}, B{1, 3}));
  // Length counts as well as content: a shared prefix is not enough, even when the extra byte is
  // 0.
  EXPECT_FALSE(TextureExtensions::Equivalent(B{1, 2}, B{1, 2, 0}));
  EXPECT_FALSE(TextureExtensions::Equivalent(B{}, B{0}));
}

TEST(TextureExtensionsTest, ToSpriteCoversTheTextureFromTheBottomLeft) {
  auto t = Texture2D::Create(30, 20);
  auto s = TextureSpriteExtensions::ToSprite(t);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->rect(), Rect(0, 0, 30, 20));
  EXPECT_EQ(s->pivot(), Vector2(0, 0));
  EXPECT_EQ(s->pixelsPerUnit(), Sprite::kDefaultPixelsPerUnit);
  EXPECT_EQ(s->texture(), t);
  // A missing texture gives a missing sprite, not an empty one.
  EXPECT_EQ(TextureSpriteExtensions::ToSprite(nullptr), nullptr);
}

}  // namespace
}  // namespace tl
