// Scene singletons: lazy lookup, the missing-instance error, duplicate removal, forgetting.
#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "util/SceneSingleton.h"

namespace tl {

// Calls CheckInstance first in its creation hook, like the managers that must stay unique.
class UniqueManager : public SceneSingleton<UniqueManager> {
 public:
  bool built = false;
  int starts = 0, updates = 0;
  inline static int surplusCalls = 0;  // Start or Update reaching a copy that removed itself
  void Awake() override {
    if (CheckInstance()) return;
    built = true;
  }
  void Start() override {
    ++starts;
    if (!built) ++surplusCalls;
  }
  void Update() override {
    ++updates;
    if (!built) ++surplusCalls;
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

// A copy that removes itself in its creation hook never starts nor updates, whether it was made
// between frames or by a scene load at the end of a frame.
TEST_F(SceneSingletonTest, SurplusCopyNeverStartsNorUpdates) {
  auto keeper = GameObject::Create("keeper");
  Object::DontDestroyOnLoad(keeper);
  auto first = keeper->AddComponent<UniqueManager>();
  UniqueManager::surplusCalls = 0;
  std::vector<Ref<UniqueManager>> copies;
  SceneManager::RegisterScene("Stage", [&] {
    copies.push_back(GameObject::Create("copy")->AddComponent<UniqueManager>());
  });
  SceneManager::LoadScene("Stage");  // outside a frame: built at once
  ASSERT_EQ(copies.size(), 1u);
  backend.Step();
  EXPECT_FALSE(copies[0]);
  copies.clear();
  keeper->AddComponent<PlainManager>();  // any frame work; then reload inside a frame
  struct Reloader : MonoBehaviour {
    void Update() override {
      if (!done) SceneManager::LoadScene("Stage");
      done = true;
    }
    bool done = false;
  };
  keeper->AddComponent<Reloader>();
  backend.StepFrames(3);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_FALSE(copies[0]);
  EXPECT_EQ(UniqueManager::surplusCalls, 0);
  EXPECT_EQ(first->starts, 1);
  EXPECT_GT(first->updates, 0);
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
