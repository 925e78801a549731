// The units' colours: no fighter tier may be taken for an enemy of either mode, and no two
// fighter tiers for each other. Distances are CIEDE2000 in CIELAB (sRGB, D65), the measure of how
// different two colours look rather than how far apart their channels are.
//
// Thresholds: the lit bodies change lightness by about ten to fifteen units from their lit to
// their shaded side and are seen small and apart, not side by side; a fighter and an enemy must
// stay more than that apart, so 20 (colours a player names differently). Fighter tiers are told
// apart next to each other on the grid, with their level labels to help: 10.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene/MainScene.h"
#include "scene/Palette.h"

namespace tl {
namespace {

struct Lab {
  double L, a, b;
};

Lab ToLab(Color c) {
  auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  const double r = lin(c.r), g = lin(c.g), b = lin(c.b);
  const double X = 0.4124 * r + 0.3576 * g + 0.1805 * b;
  const double Y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double Z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
  auto f = [](double t) {
    constexpr double d = 6.0 / 29.0;
    return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
  };
  const double fx = f(X / 0.95047), fy = f(Y), fz = f(Z / 1.08883);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double Deg(double rad) { return rad * 180.0 / M_PI; }
double Rad(double deg) { return deg * M_PI / 180.0; }

double DeltaE2000(Lab p, Lab q) {
  const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b), cm = (c1 + c2) / 2;
  const double g = 0.5 * (1 - std::sqrt(std::pow(cm, 7) / (std::pow(cm, 7) + std::pow(25.0, 7))));
  const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
  const double c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
  auto hue = [](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    double h = Deg(std::atan2(b, a));
    return h < 0 ? h + 360 : h;
  };
  const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
  const double dL = q.L - p.L, dC = c2p - c1p;
  double dh = 0;
  if (c1p * c2p != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(Rad(dh / 2));
  const double lm = (p.L + q.L) / 2, cmp = (c1p + c2p) / 2;
  double hm = h1 + h2;
  if (c1p * c2p != 0) {
    if (std::fabs(h1 - h2) <= 180) hm = (h1 + h2) / 2;
    else hm = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
  }
  const double t = 1 - 0.17 * std::cos(Rad(hm - 30)) + 0.24 * std::cos(Rad(2 * hm)) +
                   0.32 * std::cos(Rad(3 * hm + 6)) - 0.20 * std::cos(Rad(4 * hm - 63));
  const double dTheta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
  const double rc = 2 * std::sqrt(std::pow(cmp, 7) / (std::pow(cmp, 7) + std::pow(25.0, 7)));
  const double sl = 1 + 0.015 * (lm - 50) * (lm - 50) / std::sqrt(20 + (lm - 50) * (lm - 50));
  const double sc = 1 + 0.045 * cmp, sh = 1 + 0.015 * cmp * t;
  const double rt = -std::sin(Rad(2 * dTheta)) * rc;
  return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) +
                   rt * (dC / sc) * (dH / sh));
}

TEST(Palette, TheColourDistanceMatchesPublishedValues) {
  // Pairs from the published CIEDE2000 test data (Sharma, Wu and Dalal), covering the hue
  // wrap-around and the blue region's rotation term, and sRGB white.
  struct Case {
    Lab p, q;
    double expected;
  } cases[] = {
      {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
      {{50, 0, 0}, {50, -1, 2}, 2.3669},
      {{50, 2.49, -0.001}, {50, -2.49, 0.0011}, 7.2195},
      {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
      {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
      {{2.0776, 0.0795, -1.135}, {0.9033, -0.0636, -0.5514}, 0.9082},
  };
  for (const Case& c : cases) EXPECT_NEAR(DeltaE2000(c.p, c.q), c.expected, 1e-4);
  Lab white = ToLab(Color(1, 1, 1, 1));
  EXPECT_NEAR(white.L, 100.0, 0.01);
  EXPECT_NEAR(white.a, 0.0, 0.05);
  EXPECT_NEAR(white.b, 0.0, 0.05);
}

TEST(Palette, NoFighterTierLooksLikeAnEnemyOfEitherMode) {
  for (int f = 0; f < MainScene::kFighterTiers; ++f) {
    const Lab fighter = ToLab(Palette::FighterTier(f));
    for (bool zombie : {false, true})
      for (int e = 0; e < MainScene::kEnemyTiers; ++e) {
        const double d = DeltaE2000(fighter, ToLab(Palette::EnemyTier(zombie, e)));
        EXPECT_GE(d, 20.0) << "fighter tier " << f << " vs " << (zombie ? "zombie" : "enemy")
                           << " tier " << e;
      }
  }
}

TEST(Palette, FighterTiersDifferFromEachOther) {
  for (int i = 0; i < MainScene::kFighterTiers; ++i)
    for (int j = i + 1; j < MainScene::kFighterTiers; ++j)
      EXPECT_GE(DeltaE2000(ToLab(Palette::FighterTier(i)), ToLab(Palette::FighterTier(j))), 10.0)
          << "tiers " << i << " and " << j;
}

}  // namespace
}  // namespace tl
