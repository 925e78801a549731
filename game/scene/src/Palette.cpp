/*
 * Maps tiers to colours: fighters pick from a fixed table, enemies blend between two shades by
 * tier. Out-of-range tiers are clamped to the nearest end.
 */
#include "scene/Palette.h"

#include <algorithm>

#include "scene/MainScene.h"

namespace tl {

Color Palette::FighterTier(int tier) {
  static const Color palette[] = {
      {0.30f, 0.55f, 1.00f, 1}, {0.20f, 0.85f, 0.85f, 1}, {0.55f, 0.90f, 0.25f, 1},
      {1.00f, 0.85f, 0.20f, 1}, {1.00f, 0.55f, 0.15f, 1}, {1.00f, 0.55f, 0.85f, 1},
      {0.92f, 0.95f, 1.00f, 1}, {1.00f, 0.95f, 0.70f, 1}};
  // Stops the build when the number of tiers changes without a matching change to the table, which
  // keeps the clamped index valid.
  static_assert(sizeof(palette) / sizeof(palette[0]) == MainScene::kFighterTiers);
  constexpr int n = MainScene::kFighterTiers;
  return palette[std::clamp(tier, 0, n - 1)];
}

Color Palette::EnemyTier(bool zombie, int tier) {
  constexpr int n = MainScene::kEnemyTiers;
  // Runs from 0 at tier 0 to 1 at the last tier, so the lowest enemy gets low and the highest gets
  // high; this needs at least two tiers.
  const float k = static_cast<float>(std::clamp(tier, 0, n - 1)) / static_cast<float>(n - 1);
  const Color low = zombie ? Color(0.58f, 0.38f, 0.72f, 1) : Color(0.85f, 0.32f, 0.25f, 1);
  const Color high = zombie ? Color(0.25f, 0.12f, 0.38f, 1) : Color(0.35f, 0.06f, 0.08f, 1);
  return Color::Lerp(low, high, k);
}

}  // namespace tl
