#pragma once
// The colours of the units: one per fighter tier and one per enemy tier of each mode. Fighters
// are bright and take the hues from blue through yellow and orange to pink and white; enemies
// keep to darker reds (warrior mode) and violets (zombies), apart from every fighter tier.
#include "platform/math/Color.h"

namespace tl {

struct Palette {
  // Clamped to the tiers there are.
  static Color FighterTier(int tier);
  // Lighter for the low tiers, darker as the tier grows.
  static Color EnemyTier(bool zombie, int tier);
};

}  // namespace tl
