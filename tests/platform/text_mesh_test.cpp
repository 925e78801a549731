// The list of live labels that the window's drawing walks instead of the whole scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/ui/TextMesh.h"

using namespace tl;

namespace {

class TextMeshListTest : public ::testing::Test {
 protected:
  void SetUp() override { Engine::Reset(); }
  void TearDown() override { Engine::Reset(); }

  // What the list holds must be what a scan of the scene finds.
  static void ExpectSameAsScan() {
    std::vector<TextMesh*> listed;
    TextMesh::CollectActive(listed);
    std::vector<TextMesh*> scanned;
    for (const Ref<TextMesh>& t : Object::FindObjectsOfType<TextMesh>()) scanned.push_back(t.Get());
    std::sort(listed.begin(), listed.end());
    std::sort(scanned.begin(), scanned.end());
    EXPECT_EQ(listed, scanned);
  }
};

TEST_F(TextMeshListTest, HoldsWhatTheSceneScanFindsAsObjectsComeAndGo) {
  Ref<GameObject> a = GameObject::Create("a");
  Ref<GameObject> b = GameObject::Create("b");
  Ref<GameObject> c = GameObject::Create("c");
  Ref<TextMesh> ta = a->AddComponent<TextMesh>();
  ta->text = "12";
  ta->fontSize = 20;
  b->AddComponent<TextMesh>();
  Ref<TextMesh> tc = c->AddComponent<TextMesh>();
  tc->set_enabled(false);  // a disabled label is still found; the drawing skips it itself
  std::vector<TextMesh*> listed;
  TextMesh::CollectActive(listed);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0], ta.Get());  // creation order
  ExpectSameAsScan();

  b->SetActive(false);
  ExpectSameAsScan();
  b->SetActive(true);

  // A copy is listed with the original's settings.
  Ref<GameObject> copy = Object::Instantiate(a);
  Ref<TextMesh> tcopy = copy->GetComponent<TextMesh>();
  ASSERT_TRUE(tcopy);
  EXPECT_EQ(tcopy->text, "12");
  EXPECT_EQ(tcopy->fontSize, 20);
  TextMesh::CollectActive(listed);
  EXPECT_EQ(listed.size(), 4u);
  ExpectSameAsScan();

  Object::Destroy(a);
  Engine::Instance().Step(1.0f / 60.0f);
  ExpectSameAsScan();
  Object::DestroyImmediate(c);
  ExpectSameAsScan();
  TextMesh::CollectActive(listed);
  EXPECT_EQ(listed.size(), 2u);

  Engine::Reset();
  TextMesh::CollectActive(listed);
  EXPECT_TRUE(listed.empty());
}

}  // namespace
