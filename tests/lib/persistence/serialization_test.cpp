#include "persistence/Serialization.h"

#include <gtest/gtest.h>

#include <memory>

#include "persistence/LocalCacheManager.h"
#include "platform/storage/JsonUtility.h"

using namespace tl;

namespace {

struct Info {
  int posIndex = 0;
  int tier = 0;
  TL_JSON_FIELDS(Info, posIndex, tier)
  friend bool operator==(const Info&, const Info&) = default;
};

}  // namespace

TEST(SerializationListTest, WrapsTheVeryListAndWritesTarget) {
  std::vector<int> list{1, 2, 3};
  Serialization<int> wrapper(list);
  EXPECT_EQ(&wrapper.ToList(), &list);
  EXPECT_EQ(JsonUtility::ToJson(wrapper), "{\"target\":[1,2,3]}");
  std::vector<int> none;
  EXPECT_EQ(JsonUtility::ToJson(Serialization<int>(none)), "{\"target\":[]}");

  auto back = JsonUtility::FromJson<Serialization<Info>>(
      "{\"target\":[{\"posIndex\":7,\"tier\":0},{\"posIndex\":12,\"tier\":1}]}");
  EXPECT_EQ(back.ToList(), (std::vector<Info>{{7, 0}, {12, 1}}));
  // A copy of a wrapper that owns its list owns a copy; a copy of one that refers to a list
  // refers to the same list.
  auto copy = back;
  copy.ToList().clear();
  EXPECT_EQ(back.ToList().size(), 2u);
  Serialization<int> alias = wrapper;
  EXPECT_EQ(&alias.ToList(), &list);

  // Reading into a wrapper of a list fills that list; a missing member leaves it alone.
  JsonUtility::FromJsonOverwrite("{\"target\":[9]}", wrapper);
  EXPECT_EQ(list, std::vector<int>{9});
  JsonUtility::FromJsonOverwrite("{}", wrapper);
  EXPECT_EQ(list, std::vector<int>{9});
}

TEST(SerializationDictionaryTest, WritesKeysAndValuesAsParallelLists) {
  Dictionary<std::string, int> dict{{"a", 1}, {"b", 2}};
  Serialization<std::string, int> wrapper(dict);
  EXPECT_EQ(&wrapper.ToDictionary(), &dict);
  EXPECT_EQ(JsonUtility::ToJson(wrapper), "{\"keys\":[\"a\",\"b\"],\"values\":[1,2]}");

  // The lists follow the order in which the entries were added, not the order of the keys;
  // a key assigned again keeps its place and a removed one leaves the others in theirs.
  Dictionary<std::string, int> added;
  added["zeta"] = 1;
  added["alpha"] = 2;
  added["mid"] = 3;
  added["zeta"] = 4;
  added.erase("alpha");
  added["beta"] = 5;
  EXPECT_EQ(JsonUtility::ToJson(Serialization<std::string, int>(added)),
            "{\"keys\":[\"zeta\",\"mid\",\"beta\"],\"values\":[4,3,5]}");
  auto back = JsonUtility::FromJson<Serialization<std::string, int>>(
      "{\"keys\":[\"c\",\"a\",\"b\"],\"values\":[1,2,3]}");
  EXPECT_EQ(JsonUtility::ToJson(back), "{\"keys\":[\"c\",\"a\",\"b\"],\"values\":[1,2,3]}");
  EXPECT_EQ(back.ToDictionary().at("a"), 2);

  Dictionary<int, Info> records{{3, {7, 1}}};
  EXPECT_EQ(JsonUtility::ToJson(Serialization<int, Info>(records)),
            "{\"keys\":[3],\"values\":[{\"posIndex\":7,\"tier\":1}]}");
  auto recBack = JsonUtility::FromJson<Serialization<int, Info>>(
      JsonUtility::ToJson(Serialization<int, Info>(records)));
  EXPECT_EQ(recBack.ToDictionary(), records);
}

TEST(SerializationDictionaryTest, ReadingDropsSurplusAndRefusesDuplicateKeys) {
  struct Case {
    const char* json;
    Dictionary<std::string, int> expected;
  };
  for (auto& c : {Case{"{\"keys\":[\"a\",\"b\",\"c\"],\"values\":[1,2]}", {{"a", 1}, {"b", 2}}},
                  Case{"{\"keys\":[\"a\"],\"values\":[1,2,3]}", {{"a", 1}}},
                  Case{"{\"values\":[1]}", {}}, Case{"{}", {}}}) {
    auto w = JsonUtility::FromJson<Serialization<std::string, int>>(c.json);
    EXPECT_EQ(w.ToDictionary(), c.expected) << c.json;
  }
  try {
    JsonUtility::FromJson<Serialization<std::string, int>>(
        "{\"keys\":[\"a\",\"b\",\"a\"],\"values\":[1,2,3]}");
    ADD_FAILURE() << "duplicate key accepted";
  } catch (const JsonError& e) {
    EXPECT_STREQ(e.what(), "key \"a\" occurs twice");
  }
  // Reading into a wrapper of a caller's dictionary gives the wrapper a new one and leaves the
  // caller's alone.
  Dictionary<std::string, int> mine{{"z", 26}};
  Serialization<std::string, int> w(mine);
  JsonUtility::FromJsonOverwrite("{\"keys\":[\"a\"],\"values\":[1]}", w);
  EXPECT_EQ(w.ToDictionary(), (Dictionary<std::string, int>{{"a", 1}}));
  EXPECT_EQ(mine, (Dictionary<std::string, int>{{"z", 26}}));
}

class LocalCacheManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { LocalCacheManager::Clear(); }
  void TearDown() override { LocalCacheManager::Clear(); }
};

TEST_F(LocalCacheManagerTest, SaveLoadRemove) {
  LocalCacheManager::Save("DefaultScreenHalfHeight", 960);
  LocalCacheManager::Save("DefaultScreenHalfHeight", 540);
  EXPECT_EQ(LocalCacheManager::Load<int>("DefaultScreenHalfHeight"), 540);
  LocalCacheManager::Save("name", "text");
  EXPECT_EQ(LocalCacheManager::Load<std::string>("name"), "text");

  EXPECT_EQ(LocalCacheManager::Load<int>("absent", 5), 5);
  EXPECT_FALSE(LocalCacheManager::Exists("absent"));

  EXPECT_TRUE(LocalCacheManager::Remove("DefaultScreenHalfHeight"));
  EXPECT_FALSE(LocalCacheManager::Remove("DefaultScreenHalfHeight"));
  EXPECT_FALSE(LocalCacheManager::Exists("DefaultScreenHalfHeight"));

  LocalCacheManager::Clear();
  EXPECT_FALSE(LocalCacheManager::Exists("name"));
}

TEST_F(LocalCacheManagerTest, AbsentOrMistypedValuesAreErrors) {
  LocalCacheManager::Save("i", 3);
  EXPECT_THROW(LocalCacheManager::Load<int>("absent"), std::out_of_range);
  EXPECT_THROW(LocalCacheManager::Load<float>("i"), std::invalid_argument);
  EXPECT_THROW(LocalCacheManager::Load<float>("i", 1.0f), std::invalid_argument);
}

TEST_F(LocalCacheManagerTest, RecordsAreSharedWithTheCaller) {
  auto rec = std::make_shared<Info>(Info{1, 2});
  LocalCacheManager::Save("rec", rec);
  rec->tier = 9;
  EXPECT_EQ(LocalCacheManager::Load<Info>("rec"), (Info{1, 9}));
  EXPECT_EQ(LocalCacheManager::Load<std::shared_ptr<Info>>("rec"), rec);

  // A record saved by value is held by reference too: a change through a loaded handle is
  // seen by the next Load, while plain values stay copies.
  LocalCacheManager::Save("byValue", Info{3, 4});
  LocalCacheManager::Load<std::shared_ptr<Info>>("byValue")->posIndex = 8;
  EXPECT_EQ(LocalCacheManager::Load<Info>("byValue"), (Info{8, 4}));
  EXPECT_EQ(LocalCacheManager::Load<Info>("absent", Info{5, 5}), (Info{5, 5}));
  EXPECT_THROW(LocalCacheManager::Load<Info>("i-absent"), std::out_of_range);
  LocalCacheManager::Save("n", 1);
  EXPECT_THROW(LocalCacheManager::Load<Info>("n"), std::invalid_argument);
}
