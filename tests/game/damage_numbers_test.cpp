// Floating damage numbers: a blow, a shot that hits and an enemy's answer each show the damage
// dealt over the struck unit, rising and fading, gone after their life; many blows at once reuse
// a fixed pool of labels.
#include <algorithm>
#include <vector>

#include "RunFixture.h"
#include "actors/DamageNumbers.h"
#include "flow/CountText.h"

namespace tl::test {
namespace {

class DamageNumbersTest : public RunFixture {
 protected:
  Ref<DamageNumbers> Numbers() { return DamageNumbers::Instance(); }
  // The live numbers showing `text`.
  std::vector<const DamageNumbers::Number*> Showing(const std::string& text) {
    std::vector<const DamageNumbers::Number*> out;
    for (const auto& n : Numbers()->Numbers())
      if (n.live && n.label->text == text && n.label->gameObject()->activeInHierarchy())
        out.push_back(&n);
    return out;
  }
};

TEST_F(DamageNumbersTest, ABlowShowsTheDamageDealtRisingAndFadingOverTheStruckEnemy) {
  BootRun({{12, 0}, {7, 2}, {2, 1}}, kDuel);
  Ref<Enemy> enemy = EnemyAt(0, 2);
  ASSERT_TRUE(Numbers());
  EXPECT_EQ(Numbers()->LiveCount(), 0);
  StartRun();
  ASSERT_GT(Until([&] { return enemy->currentHp != 100; }), 0);
  ASSERT_EQ(enemy->currentHp, 40);
  auto blow = Showing("60");
  ASSERT_EQ(blow.size(), 1u) << "one number with the group's blow";
  EXPECT_EQ(Numbers()->LiveCount(), 1);
  const Ref<TextMesh> label = blow[0]->label;
  EXPECT_EQ(label->color.r, Numbers()->toEnemyColor.r);
  EXPECT_EQ(label->color.b, Numbers()->toEnemyColor.b);
  const Vector3 at = label->transform()->position(), foe = enemy->transform()->position();
  EXPECT_NEAR(at.x, foe.x, 0.3f);
  EXPECT_NEAR(at.z, foe.z, 0.6f);
  EXPECT_GT(at.y, foe.y + 0.5f);

  // It rises, fades in its second half, and is gone after its life.
  backend.StepSeconds(0.3);
  const Vector3 later = label->transform()->position();
  EXPECT_GT(later.y, at.y + 0.15f);
  EXPECT_FLOAT_EQ(later.x, at.x);
  EXPECT_FLOAT_EQ(label->color.a, 1.0f);
  backend.StepSeconds(0.35);
  EXPECT_GT(label->transform()->position().y, later.y);
  EXPECT_LT(label->color.a, 0.5f);
  EXPECT_GT(label->color.a, 0.0f);
  backend.StepSeconds(0.2);
  EXPECT_FALSE(label->gameObject()->activeSelf());
  EXPECT_TRUE(Showing("60").empty());

}

TEST_F(DamageNumbersTest, AnEnemysAnswerShowsOneNumberOverTheFightersItStrikes) {
  // The answer strikes each of the three fighters for 15: one number in the middle of them, on
  // the camera's side, in the fighters' colour.
  BootRun({{12, 0}, {7, 2}, {2, 1}}, kDuel);
  StartRun();
  Ref<Player> fighters[] = {At(12), At(7), At(2)};
  // Where they stood when struck (the front one falls, the others close up).
  Vector3 middle;
  float nearest = 0.0f;
  ASSERT_GT(Until([&] {
              if (fighters[0]->currentHp != 10) return true;
              middle = Vector3();
              nearest = 1e9f;
              for (const Ref<Player>& f : fighters) {
                middle += f->transform()->position() / 3.0f;
                nearest = std::min(nearest, f->transform()->position().z);
              }
              return false;
            }),
            0);
  auto answers = Showing("15");
  ASSERT_EQ(answers.size(), 1u);
  const Vector3 q = answers[0]->label->transform()->position();
  EXPECT_NEAR(q.x, middle.x, 0.1f);
  EXPECT_LT(q.z, nearest);
  EXPECT_GT(q.z, nearest - 0.5f);
  EXPECT_GT(q.y, middle.y + 0.5f);
  EXPECT_EQ(answers[0]->label->color.g, Numbers()->toFighterColor.g);
  EXPECT_EQ(answers[0]->label->color.b, Numbers()->toFighterColor.b);
}

TEST_F(DamageNumbersTest, AGunnerShotThatHitsShowsItsDamage) {
  BootRun({{12, 0}}, R"({"StageManager": {
    "GUNNER_PARAMS": [{"hp": 10, "atk": 7, "interval": 0.5, "withCartridge": false}],
    "GUNNER_ENEMY_PARAMS": [{"hp": 100000, "atk": 0, "coin": 1}],
    "GUNNER_STAGE_DATA": [{"stageName": "gun", "LvInRowData": ["1,1,1,1,1"]}]}})",
          GameMode::Gunner);
  Ref<Enemy> enemy = EnemyAt(0, 2);
  StartRun();
  ASSERT_GT(Until([&] { return enemy->currentHp != 100000; }), 0);
  EXPECT_EQ(enemy->currentHp, 100000 - 7);
  EXPECT_EQ(Showing("7").size(), 1u);
}

TEST_F(DamageNumbersTest, QuickHitsOnOneUnitAddUpInOneNumber) {
  BootRun({{12, 0}}, kDuel);
  Ref<Enemy> enemy = EnemyAt(0, 2), other = EnemyAt(0, 3);
  enemy->currentHp = other->currentHp = 1000000;
  for (int i = 0; i < 4; ++i) enemy->TakeDamage(7);
  other->TakeDamage(7);
  backend.StepSeconds(Numbers()->mergeSeconds * 0.5);
  enemy->TakeDamage(7);
  EXPECT_EQ(Showing("35").size(), 1u);
  EXPECT_EQ(Showing("7").size(), 1u) << "the other enemy's own number";
  // Later hits start a number of their own.
  backend.StepSeconds(Numbers()->mergeSeconds);
  enemy->TakeDamage(7);
  EXPECT_EQ(Showing("35").size(), 1u);
  EXPECT_EQ(Showing("7").size(), 2u);
  EXPECT_EQ(Numbers()->LiveCount(), 3);
}

TEST_F(DamageNumbersTest, ManyHitsAtOnceReuseTheLabelsOfTheirPool) {
  BootRun({{12, 0}}, kDuel);
  auto labels = [] {
    int n = 0;
    for (const auto& t : Object::FindObjectsOfType<TextMesh>(true))
      n += t->gameObject()->name() == "DamageNumber";
    return n;
  };
  const int before = labels();
  EXPECT_EQ(before, DamageNumbers::kPoolSize);
  // 300 units struck in one frame (stand-ins: only their addresses tell them apart).
  std::vector<int> units(300);
  for (int& u : units) Numbers()->Show(&u, Vector3(0, 1, 5), 1234567, false);
  EXPECT_EQ(Numbers()->LiveCount(), DamageNumbers::kPoolSize);
  EXPECT_EQ(labels(), before);
  EXPECT_EQ(Showing(CountText(1234567)).size(), static_cast<std::size_t>(DamageNumbers::kPoolSize));
  backend.StepSeconds(1.0);
  EXPECT_EQ(Numbers()->LiveCount(), 0);
}

}  // namespace
}  // namespace tl::test
