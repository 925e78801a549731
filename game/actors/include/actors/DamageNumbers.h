#pragma once
// Floating damage numbers: each blow or hit shows the damage dealt as a short-lived world label
// that rises from the struck unit and fades out. The labels are made once (a fixed pool); when
// every one is in the air, the oldest is taken for the next blow. Only looks: nothing here is
// read by the game's rules, and no random numbers are drawn.
#include <vector>

#include "platform/core/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/ui/TextMesh.h"
#include "util/SceneSingleton.h"

namespace tl {

class DamageNumbers : public SceneSingleton<DamageNumbers> {
 public:
  static constexpr int kPoolSize = 48;

  float life = 0.8f;           // seconds of game time from the blow until the number is gone
  float rise = 0.4f;           // world units it climbs over its life
  float characterSize = 0.055f;  // "12.3K" fits a lane, beside its neighbours'
  Color toEnemyColor = Color(1.0f, 0.95f, 0.55f, 1.0f);   // blows and shots on enemies
  Color toFighterColor = Color(1.0f, 0.5f, 0.5f, 1.0f);    // enemies' answers on fighters
  // Hits on a unit within this long of its number's start add up in that number (a row of
  // gunners firing at one enemy), instead of piling numbers on one spot.
  float mergeSeconds = 0.25f;

  struct Number {
    Ref<TextMesh> label;
    Vector3 from;
    float age = 0.0f;
    bool live = false;
    const void* struck = nullptr;  // the unit it is shown for (only compared, never used)
    long long damage = 0;
  };

  // A number for `damage` dealt to `struck` at `at` (over the struck body, where it starts
  // rising), through the scene's instance when there is one.
  static void Pop(const void* struck, Vector3 at, int damage, bool toFighter);

  void Awake() override;
  void Show(const void* struck, Vector3 at, int damage, bool toFighter);
  void Update() override;

  const std::vector<Number>& Numbers() const { return pool_; }
  int LiveCount() const { return live_; }

 private:
  void Build();
  void Place(Number& n);

  std::vector<Number> pool_;
  int next_ = 0;      // the slot the next number takes (oldest first once all are in use)
  int live_ = 0;
};

}  // namespace tl
