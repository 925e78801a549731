// Scene singletons: lazy lookup, the missing-instance error, duplicate removal, forgetting.
#include "EngineFixture.h"
#include "platform/GameObject.h"
#include "util/SceneSingleton.h"

namespace tl {

// Calls CheckInstance first in its creation hook, like the managers that must stay unique.
class UniqueManager : public SceneSingleton<UniqueManager> {
 public:
  bool built = false;
  void Awake() override {
    if (CheckInstance()) return;
    built = true;
  }
};

// Never calls CheckInstance: copies live on beside each other.
class PlainManager : public SceneSingleton<PlainManager> {};

namespace test {
namespace {

using SceneSingletonTest = EngineFixture;

TEST_F(SceneSingletonTest, MissingInstanceLogsOncePerAccessAndExistsNeverLogs) {
  EXPECT_FALSE(PlainManager::Instance());
  EXPECT_FALSE(PlainManager::Instance());
  EXPECT_EQ(logs.Count(LogLevel::Error, "PlainManager is nothing."), 2u);
  EXPECT_EQ(logs.Entries().size(), 2u);
  EXPECT_FALSE(PlainManager::ExistsInstance());
  EXPECT_EQ(logs.Entries().size(), 2u);
}

TEST_F(SceneSingletonTest, FindsLazilyAndSearchesAgainAfterDestruction) {
  auto first = GameObject::Create("first")->AddComponent<PlainManager>();
  auto second = GameObject::Create("second")->AddComponent<PlainManager>();
  EXPECT_EQ(PlainManager::Instance(), first);
  EXPECT_TRUE(second);  // no CheckInstance: the copy lives on
  Object::DestroyImmediate(first);
  EXPECT_TRUE(PlainManager::ExistsInstance());
  EXPECT_EQ(PlainManager::Instance(), second);
  Object::DestroyImmediate(second->gameObject());
  EXPECT_FALSE(PlainManager::ExistsInstance());
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(SceneSingletonTest, SurplusCopyRemovesItselfButNotItsObject) {
  auto a = GameObject::Create("a")->AddComponent<UniqueManager>();
  auto hostB = GameObject::Create("b");
  auto b = hostB->AddComponent<UniqueManager>();
  EXPECT_TRUE(a->built);
  EXPECT_FALSE(b->built);
  backend.Step();  // the removal takes effect at the end of the frame
  EXPECT_FALSE(b);
  EXPECT_TRUE(hostB);
  EXPECT_EQ(UniqueManager::Instance(), a);
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(SceneSingletonTest, DestroyingAnUnregisteredCopyLeavesTheSlot) {
  auto a = GameObject::Create("a")->AddComponent<PlainManager>();
  auto b = GameObject::Create("b")->AddComponent<PlainManager>();
  ASSERT_EQ(PlainManager::Instance(), a);
  Object::DestroyImmediate(b);
  // Still the same instance; with `a` hidden the search could only find nothing.
  a->gameObject()->SetActive(false);
  EXPECT_EQ(PlainManager::Instance(), a);
}

TEST_F(SceneSingletonTest, InactiveComponentsAreNeverFoundAndSlotsAreSeparate) {
  auto host = GameObject::Create("hidden");
  host->SetActive(false);
  host->AddComponent<PlainManager>();
  EXPECT_FALSE(PlainManager::ExistsInstance());
  auto u = GameObject::Create("u")->AddComponent<UniqueManager>();
  EXPECT_TRUE(UniqueManager::ExistsInstance());
  EXPECT_FALSE(PlainManager::ExistsInstance());
  host->SetActive(true);
  EXPECT_TRUE(PlainManager::ExistsInstance());
  EXPECT_EQ(UniqueManager::Instance(), u);
}

}  // namespace
}  // namespace test
}  // namespace tl
