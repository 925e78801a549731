/*
 * Checks the collection, random, name list and tuple helpers on small literal inputs, with exact
 * expected results wherever the draws can be fixed. Randomised helpers are tested in two ways: a
 * scripted generator replays chosen fractions so that a single pick can be worked out by hand, and
 * seeded generators run many rounds to check properties such as distinct picks, range limits and
 * proportions. Several tests reuse one container from step to step, so their statements depend on
 * the order they stand in. Empty lists, bad indexes, zero weights and null items are covered
 * beside the normal cases.
 */
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "util/ArrayExtensions.h"
#include "util/ChooseData.h"
#include "util/DictionaryExtensions.h"
#include "util/ListExtensions.h"
#include "util/PersonalNameList.h"
#include "util/QueueExtensions.h"
#include "util/RandomExtensions.h"
#include "util/Tuple.h"

namespace tl {
namespace {

// Replays fixed doubles and counts every draw.
class ScriptedRandom : public PseudoRandom {
 public:
  explicit ScriptedRandom(std::vector<double> values = {}) : values_(std::move(values)) {}
  double NextDouble() override {
    ++calls;
    // With no script each draw is 0.0 and still counts, which lets a test assert that no draw was
    // made at all.
    if (values_.empty()) return 0.0;
    // The script wraps around, so a single value such as {0.5} serves any number of draws.
    double v = values_[next_ % values_.size()];
    ++next_;
    return v;
  }
  // Integer draws go through NextDouble, so they use up the same script and the same counter. The
  // fraction is scaled and truncated: 0.99 with a limit of 3 gives 2.97, hence index 2. A limit of
  // 0 or less returns 0 without using a draw.
  int Next(int maxExclusive) override {
    return maxExclusive <= 0 ? 0 : static_cast<int>(NextDouble() * maxExclusive);
  }
  int calls = 0;

 private:
  std::vector<double> values_;
  std::size_t next_ = 0;
};

// A weighted element for the ratio tests. The weight is a member of the base, so it is assigned in
// the constructor body, not in the initialiser list. Equality looks at the name only and ignores
// the weight.
struct Item : ChooseData {
  std::string name;
  Item(std::string n, float r) : name(std::move(n)) { ratio = r; }
  friend bool operator==(const Item& a, const Item& b) { return a.name == b.name; }
};

TEST(ListExtensions, HeadTailAndPops) {
  std::vector<int> list = {1, 2, 3};
  EXPECT_EQ(ListExtensions::Head(list), 1);
  EXPECT_EQ(ListExtensions::Front(list), 1);
  EXPECT_EQ(ListExtensions::Back(list), 3);
  EXPECT_EQ(ListExtensions::Last(list), 3);
  // Tail returns a new list without the first element; the size check after it shows that the
  // source keeps all three.
  EXPECT_EQ(ListExtensions::Tail(list), (std::vector<int>{2, 3}));
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(&ListExtensions::AddHead(list, 0), &list);
  EXPECT_EQ(list, (std::vector<int>{0, 1, 2, 3}));
  // The list is {0, 1, 2, 3} here. Taking index 2 leaves {0, 1, 3}, and the two pops that follow
  // strip both ends down to {1}.
  EXPECT_EQ(ListExtensions::PopAt(list, 2), 2);
  EXPECT_EQ(ListExtensions::PopHead(list), 0);
  EXPECT_EQ(ListExtensions::PopLast(list), 3);
  EXPECT_EQ(list, (std::vector<int>{1}));
  // AddHead returns the list itself, so calls can be nested: {1} becomes {9, 1}, then loses its
  // last element.
  ListExtensions::RemoveLast(ListExtensions::AddHead(list, 9));
  EXPECT_EQ(list, (std::vector<int>{9}));
  ListExtensions::RemoveHead(list);
  EXPECT_TRUE(ListExtensions::Empty(list));

  EXPECT_THROW(ListExtensions::Head(list), std::out_of_range);
  EXPECT_THROW(ListExtensions::Last(list), std::out_of_range);
  // Tail is the exception among these calls on an empty list: it gives an empty list instead of
  // throwing.
  EXPECT_EQ(ListExtensions::Tail(list), std::vector<int>{});
  EXPECT_THROW(ListExtensions::PopHead(list), std::out_of_range);
  EXPECT_THROW(ListExtensions::RemoveLast(list), std::out_of_range);
  EXPECT_THROW(ListExtensions::RandomChoose(list), std::out_of_range);
  list = {1, 2};
  // Index 2 is the first one past the end of a two-element list; negative indexes are rejected in
  // the same way.
  EXPECT_THROW(ListExtensions::PopAt(list, 2), std::out_of_range);
  EXPECT_THROW(ListExtensions::PopAt(list, -1), std::out_of_range);
}

TEST(ListExtensions, ShuffleIsFisherYatesFromTheBack) {
  std::vector<int> one = {7};
  ScriptedRandom rand;
  ListExtensions::Shuffle(one, rand);
  EXPECT_EQ(rand.calls, 0);

  // Draws 0.0 each time: k = 0, so the front element is swapped to the back each round.
  std::vector<int> list = {1, 2, 3, 4};
  ScriptedRandom zeros({0.0});
  EXPECT_EQ(&ListExtensions::Shuffle(list, zeros), &list);
  // Step by step: {4, 2, 3, 1}, then {3, 2, 4, 1}, then {2, 3, 4, 1}. Four elements take three
  // draws, because the last one left has nothing to swap with.
  EXPECT_EQ(list, (std::vector<int>{2, 3, 4, 1}));
  EXPECT_EQ(zeros.calls, 3);

  PseudoRandom seeded(5);
  std::vector<int> big(50);
  for (int i = 0; i < 50; ++i) big[i] = i;
  ListExtensions::Shuffle(big, seeded);
  std::multiset<int> values(big.begin(), big.end());
  EXPECT_EQ(values.size(), 50u);
  EXPECT_EQ(*values.begin(), 0);
  EXPECT_EQ(*values.rbegin(), 49);
  // Fifty distinct integers with minimum 0 and maximum 49 can only be a permutation of the input,
  // so nothing was lost or duplicated.
  EXPECT_EQ(std::set<int>(big.begin(), big.end()).size(), 50u);
}

TEST(ListExtensions, RandomChooseSeveralWithoutReplacement) {
  std::vector<std::string> list = {"a", "b", "c"};
  // Asking for more than the list holds gives the whole list in its original order; zero or a
  // negative count gives an empty one.
  EXPECT_EQ(ListExtensions::RandomChoose(list, 5), list);
  EXPECT_TRUE(ListExtensions::RandomChoose(list, 0).empty());
  EXPECT_TRUE(ListExtensions::RandomChoose(list, -1).empty());
  ScriptedRandom rand({0.99, 0.0});
  // 0.99 x 3 selects index 2, "c"; the second draw of 0.0 then selects the first of the remaining
  // elements, "a".
  EXPECT_EQ(ListExtensions::RandomChoose(list, 2, rand), (std::vector<std::string>{"c", "a"}));
  PseudoRandom seeded(11);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> picked = ListExtensions::RandomChoose(list, 3, seeded);
    EXPECT_EQ(std::set<std::string>(picked.begin(), picked.end()).size(), 3u);
  }
  ScriptedRandom mid({0.5});
  EXPECT_EQ(ListExtensions::RandomChoose(list, mid), "b");
}

TEST(ListExtensions, RandomChooseRatioIsProportionalToRatio) {
  // The weights add up to 4, so "one" owns draws below 0.25 and "three" the rest: 0.24 x 4 = 0.96
  // is still inside the first unit, while 0.25 x 4 = 1.0 already belongs to the next. A draw of
  // exactly 0.0 must skip the leading element of weight 0.
  std::vector<Item> items = {{"zero", 0}, {"one", 1}, {"three", 3}};
  struct Case {
    double draw;
    const char* expected;
  } cases[] = {{0.0, "one"}, {0.24, "one"}, {0.25, "three"}, {0.99, "three"}};
  for (const Case& c : cases) {
    ScriptedRandom rand({c.draw});
    std::optional<Item> pick = ListExtensions::RandomChooseRatio(items, rand);
    ASSERT_TRUE(pick.has_value());
    EXPECT_EQ(pick->name, c.expected) << c.draw;
  }
  PseudoRandom seeded(3);
  std::map<std::string, int> counts;
  for (int i = 0; i < 20000; ++i) ++counts[ListExtensions::RandomChooseRatio(items, seeded)->name];
  EXPECT_EQ(counts["zero"], 0);
  // The standard deviation of this share over 20000 picks is about 0.003, so the 0.02 tolerance
  // leaves ample room while still catching a wrong weighting.
  EXPECT_NEAR(counts["one"] / 20000.0, 0.25, 0.02);
  EXPECT_NEAR(counts["three"] / 20000.0, 0.75, 0.02);

  std::vector<Item> weightless = {{"a", 0}, {"b", 0}};
  // With a total weight of 0 nothing can be picked, and the result is empty just as for an empty
  // list.
  EXPECT_FALSE(ListExtensions::RandomChooseRatio(weightless).has_value());
  EXPECT_FALSE(ListExtensions::RandomChooseRatio(std::vector<Item>{}).has_value());
}

TEST(ListExtensions, RandomChooseRatioSeveral) {
  std::vector<Item> items = {{"a", 1}, {"b", 2}, {"c", 3}};
  PseudoRandom seeded(9);
  for (int round = 0; round < 50; ++round) {
    auto picks = ListExtensions::RandomChooseRatio(items, 2, seeded);
    ASSERT_EQ(picks.size(), 2u);
    ASSERT_TRUE(picks[0] && picks[1]);
    EXPECT_NE(picks[0]->name, picks[1]->name);
  }
  std::vector<Item> single = {{"only", 1}};
  auto whole = ListExtensions::RandomChooseRatio(single, 2);
  // The result is no longer than the list, even when more picks are requested.
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0]->name, "only");
  EXPECT_TRUE(ListExtensions::RandomChooseRatio(items, 0).empty());

  // Pointer elements: none is a null pointer, kept in the result.
  auto a = std::make_shared<Item>("a", 1.0f);
  auto z = std::make_shared<Item>("z", 0.0f);
  std::vector<std::shared_ptr<Item>> ptrs = {a, z};
  PseudoRandom rand(1);
  auto picks = ListExtensions::RandomChooseRatio(ptrs, 2, rand);
  ASSERT_EQ(picks.size(), 2u);
  // The order is certain whatever the seed: "z" has weight 0, so the first pick can only be "a".
  // Callers must check each entry, since the result keeps its requested size.
  EXPECT_EQ(picks[0], a);
  EXPECT_EQ(picks[1], nullptr);  // only weight 0 is left
  std::vector<Item*> raw = {z.get()};
  EXPECT_EQ(ListExtensions::RandomChooseRatio(raw), nullptr);
}

TEST(ListExtensions, LengthAndLerpOverPoints) {
  std::vector<Vector3> line = {{0, 0, 0}, {2, 0, 0}};
  EXPECT_FLOAT_EQ(ListExtensions::Length(line), 2.0f);
  Vector3 quarter = ListExtensions::Lerp(line, 0.25f);
  EXPECT_FLOAT_EQ(quarter.x, 0.5f);
  // t = 1 returns the last point without walking the segments, even with a wrong length.
  EXPECT_EQ(ListExtensions::Lerp(line, 100.0f, 1.0f), Vector3(2, 0, 0));
  // At t = 0 the wrong length does no harm either, because the distance to walk is 0.
  EXPECT_EQ(ListExtensions::Lerp(line, 100.0f, 0.0f), Vector3(0, 0, 0));
  EXPECT_EQ(ListExtensions::Lerp(std::vector<Vector3>{}, 0.5f), Vector3::zero());
  EXPECT_EQ(ListExtensions::Lerp(std::vector<Vector3>{{3, 3, 3}}, 0.5f), Vector3(3, 3, 3));
  std::vector<Vector3> corner = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  // The path is 2 long, so 0.75 means a distance of 1.5: the whole first segment, then half of the
  // second, which ends at (1, 0.5).
  Vector3 p = ListExtensions::Lerp(corner, 0.75f);
  EXPECT_FLOAT_EQ(p.x, 1.0f);
  EXPECT_FLOAT_EQ(p.y, 0.5f);
  // Half of the claimed length is 50, but the line ends after 2, so the walk runs out of segments
  // and throws.
  EXPECT_THROW(ListExtensions::Lerp(line, 100.0f, 0.5f), std::runtime_error);
}

TEST(ArrayExtensions, RandomChooseAndSearches) {
  std::array<int, 5> values = {4, 7, 8, 7, 1};
  Random::InitState(42);
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) seen.insert(ArrayExtensions::RandomChoose(values));
  // Five slots but four distinct values, because 7 occurs twice.
  EXPECT_EQ(seen, (std::set<int>{1, 4, 7, 8}));
  ScriptedRandom last({0.999});
  EXPECT_EQ(ArrayExtensions::RandomChoose(values, last), 1);
  EXPECT_THROW(ArrayExtensions::RandomChoose(std::vector<int>{}), std::out_of_range);

  auto is7 = [](int v) { return v == 7; };
  auto is9 = [](int v) { return v == 9; };
  EXPECT_TRUE(ArrayExtensions::Exists(values, is7));
  EXPECT_FALSE(ArrayExtensions::Exists(values, is9));
  EXPECT_EQ(ArrayExtensions::FindIndex(values, is7), 1);
  EXPECT_EQ(ArrayExtensions::FindLastIndex(values, is7), 3);
  EXPECT_EQ(ArrayExtensions::FindIndex(values, is9), -1);
  EXPECT_EQ(ArrayExtensions::FindLastIndex(values, is9), -1);
  EXPECT_EQ(ArrayExtensions::Find(values, [](int v) { return v > 5; }), 7);
  EXPECT_EQ(ArrayExtensions::FindLast(values, [](int v) { return v > 5; }), 7);
  // The previous search matches 7 from either end and so cannot tell the directions apart. Here 4
  // comes first and 1 last, so only a search from the back gives 1.
  EXPECT_EQ(ArrayExtensions::FindLast(values, [](int v) { return v < 5; }), 1);
  EXPECT_FALSE(ArrayExtensions::Find(values, is9).has_value());
  EXPECT_EQ(ArrayExtensions::FindAll(values, [](int v) { return v % 2 == 1; }),
            (std::vector<int>{7, 7, 1}));
}

TEST(QueueAndDictionaryExtensions, EnqueueEndAndGetOrDefault) {
  std::queue<std::string> q;
  q.push("a");
  q.push("b");
  // The new element goes to the front, ahead of those already waiting, which keep their order.
  QueueExtensions::EnqueueEnd(q, "x");
  std::vector<std::string> order;
  while (!q.empty()) {
    order.push_back(q.front());
    q.pop();
  }
  EXPECT_EQ(order, (std::vector<std::string>{"x", "a", "b"}));
  // The loop above has drained the queue, so this covers insertion into an empty one.
  QueueExtensions::EnqueueEnd(q, "only");
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q.front(), "only");

  std::map<std::string, int> m = {{"a", 1}};
  EXPECT_EQ(DictionaryExtensions::GetOrDefault(m, "a", 5), 1);
  EXPECT_EQ(DictionaryExtensions::GetOrDefault(m, "b", 5), 5);
  // Looking up the missing key must not insert it, as operator[] would.
  EXPECT_EQ(m.size(), 1u);
  std::unordered_map<int, std::string> u = {{1, "one"}};
  EXPECT_EQ(DictionaryExtensions::GetOrDefault(u, 2, "none"), "none");
}

TEST(RandomExtensions, RangesFromTheGenerator) {
  ScriptedRandom rand({0.5});
  EXPECT_FLOAT_EQ(RandomExtensions::NextFloat(rand), 0.5f);
  // 2 + 0.5 x (4 - 2) = 3. Both Range overloads include the lower bound and exclude the upper one,
  // as the seeded loop checks.
  EXPECT_FLOAT_EQ(RandomExtensions::Range(rand, 2.0f, 4.0f), 3.0f);
  PseudoRandom seeded(2);
  for (int i = 0; i < 100; ++i) {
    int v = RandomExtensions::Range(seeded, -2, 3);
    EXPECT_GE(v, -2);
    EXPECT_LT(v, 3);
    float f = RandomExtensions::Range(seeded, -1.0f, 1.0f);
    EXPECT_GE(f, -1.0f);
    EXPECT_LT(f, 1.0f);
  }
}

TEST(PersonalNameList, HoldsTheNameData) {
  const std::vector<std::string>& names = PersonalNameList::USNameList();
  ASSERT_EQ(names.size(), 2000u);
  std::map<std::string, int> counts;
  for (const std::string& n : names) ++counts[n];
  // 1928 distinct names plus 72 that occur a second time make up the 2000 entries. The duplicates
  // belong to the data, and they double the chance of drawing those names.
  EXPECT_EQ(counts.size(), 1928u);
  int twice = 0;
  for (const auto& [name, count] : counts) {
    EXPECT_LE(count, 2) << name;
    twice += count == 2;
  }
  EXPECT_EQ(twice, 72);
  for (const char* n : {"Ashton", "Addison", "Casey", "Kelly"}) EXPECT_EQ(counts[n], 2) << n;
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
            (std::vector<std::string>{"Irving", "Ashlynn", "Aric", "Autumn", "Arthur"}));
  EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
            (std::vector<std::string>{"Rory", "Lorenzo", "London", "Wyatt"}));
  // Each call returns the same vector, not a fresh copy.
  EXPECT_EQ(&PersonalNameList::USNameList(), &names);

  Random::InitState(8);
  std::set<std::string> drawn;
  for (int i = 0; i < 500; ++i) {
    const std::string& n = PersonalNameList::RandomName();
    EXPECT_TRUE(counts.count(n)) << n;
    drawn.insert(n);
  }
  // About 440 distinct names are expected from 500 draws, so 300 is a loose lower limit that still
  // exposes a generator stuck on a small part of the list.
  EXPECT_GT(drawn.size(), 300u);
}

TEST(Tuple, EqualityHashTextAndUnpack) {
  auto t = Tuple<>::Create(1, std::string("a"));
  EXPECT_EQ(t.Item1(), 1);
  EXPECT_EQ(t.Item2(), "a");
  EXPECT_EQ(t, Tuple<>::Create(1, std::string("a")));
  EXPECT_NE(t, Tuple<>::Create(2, std::string("a")));
  EXPECT_EQ(t.ToString(), "Tuple(1, a)");
  EXPECT_EQ(Tuple<>::Create(1.5f, true).ToString(), "Tuple(1.5, True)");

  // 8993 + 23 * h1 + h2 for a pair.
  auto ints = Tuple<>::Create(3, 4);
  // Hashes are combined as unsigned 32-bit values, where overflow wraps; the same sums in int
  // would be undefined on overflow.
  std::uint32_t h3 = static_cast<std::uint32_t>(std::hash<int>{}(3));
  std::uint32_t h4 = static_cast<std::uint32_t>(std::hash<int>{}(4));
  EXPECT_EQ(ints.GetHashCode(), static_cast<int>(8993u + 23u * h3 + h4));
  auto four = Tuple<>::Create(1, 2, 3, 4);
  // The general form of the pair formula: start at 17, then multiply by 23 and add for each item.
  // For two items the constant part is 17 x 23 x 23 = 8993.
  std::uint32_t expected = 17;
  for (int v : {1, 2, 3, 4})
    expected = expected * 23 + static_cast<std::uint32_t>(std::hash<int>{}(v));
  EXPECT_EQ(four.GetHashCode(), static_cast<int>(expected));
  EXPECT_EQ(four.Item4(), 4);

  // Missing items hash to 0 and compare equal.
  int* none = nullptr;
  auto withNull = Tuple<>::Create(none, 5);
  EXPECT_EQ(withNull, Tuple<>::Create(static_cast<int*>(nullptr), 5));
  // The null item contributes 23 x 0, leaving only the hash of 5 on top of the constant.
  EXPECT_EQ(withNull.GetHashCode(),
            static_cast<int>(8993u + static_cast<std::uint32_t>(std::hash<int>{}(5))));
  // An empty optional prints as empty text, but its separator stays.
  EXPECT_EQ(Tuple<>::Create(std::optional<int>{}, 1).ToString(), "Tuple(, 1)");

  // Uses the tuple as a hashed key: two equal tuples built separately collapse into one entry.
  std::unordered_set<Tuple<int, int>> set = {ints, Tuple<>::Create(3, 4)};
  EXPECT_EQ(set.size(), 1u);

  int a = 0;
  std::string b;
  char c = 0;
  Tuple<>::Unpack(Tuple<>::Create(7, std::string("s"), 'c'), a, b, c);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, "s");
  EXPECT_EQ(c, 'c');
  int sum = 0;
  // The other way to unpack passes the items to a callable. Giving each one its own decimal place
  // makes a swapped argument visible in the sum.
  four.Unpack([&sum](int w, int x, int y, int z) { sum = w * 1000 + x * 100 + y * 10 + z; });
  EXPECT_EQ(sum, 1234);
}

}  // namespace
}  // namespace tl
