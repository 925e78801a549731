// The trail limited by age and length, and the wave over a flat-shaded mesh.
#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/MeshFilter.h"
#include "presentation/LimitTrailRenderer.h"
#include "presentation/PolyWave.h"

namespace tl::test {
namespace {

// Feeds positions and times to a trail and to a mesh wave and checks the geometry they produce.
// The trail records a point per step in worldList, oldest first, drops points by age, then builds
// localList from the newest backwards, cut to a length, and hands it to its line renderers. The
// wave takes its own copy of the shared mesh, one vertex per triangle corner, when its object is
// activated, and Wave then sets the heights for a given time. Its mesh and wave length must
// therefore be set while the object is inactive.
float PathLength(const std::vector<Vector3>& line) {
  float sum = 0.0f;
  for (std::size_t i = 1; i < line.size(); ++i) sum += Vector3::Distance(line[i - 1], line[i]);
  return sum;
}

class TrailTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    backend.set_frameDelta(0.1);
    go = GameObject::Create("Shot");
    trail = go->AddComponent<LimitTrailRenderer>();
    for (int i = 0; i < 2; ++i) {
      auto line = GameObject::Create("Line")->AddComponent<LineRenderer>();
      trail->lineRendererArray.push_back(line);
    }
  }
  Ref<GameObject> go;
  Ref<LimitTrailRenderer> trail;
};

TEST_F(TrailTest, AStoppedObjectsTrailShrinksToItsNewestPointsKeepingOneOlder) {
  // 0.35 lies between the ages 0.3 and 0.4, so rounding cannot move a point across the limit. Ages
  // 0 to 0.3 stay, and 0.4 stays as the one older point: five in all.
  trail->time = 0.35f;
  for (int i = 0; i < 10; ++i) {
    go->transform()->set_position(Vector3(0.0f, 0.0f, 0.1f * static_cast<float>(i)));
    backend.Step();
  }
  // Ten points at 0.1 s apart: the second-oldest is at most 0.35 s old.
  ASSERT_EQ(trail->worldList.size(), 5u);
  EXPECT_NEAR(trail->worldList.front().age, 0.4f, 1e-4);
  EXPECT_FLOAT_EQ(trail->worldList.back().age, 0.0f);
  EXPECT_NEAR(trail->localList.front().z, 0.9f, 1e-5) << "newest first";
  EXPECT_NEAR(trail->localList.back().z, 0.5f, 1e-5);
  // Every line renderer gets the same line.
  for (const auto& line : trail->lineRendererArray) EXPECT_EQ(line->positions(), trail->localList);

  // A resting object still adds a point every frame; the old ones age out, and after ten frames
  // the five left all lie at z 0.9.
  backend.StepFrames(10);  // standing still
  ASSERT_EQ(trail->worldList.size(), 5u);
  EXPECT_GT(trail->worldList.front().age, trail->time);
  for (std::size_t i = 1; i < trail->worldList.size(); ++i)
    EXPECT_LE(trail->worldList[i].age, trail->time + 1e-5f);
  EXPECT_NEAR(PathLength(trail->localList), 0.0f, 1e-5) << "all at the resting place";

  // Reactivation starts the trail over.
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_TRUE(trail->worldList.empty());
}

TEST_F(TrailTest, TheLineIsCutToItsLengthAlongThePath) {
  struct Case {
    float length;
    std::size_t points;
    float drawn;
  };
  // Points 0.5 apart along z over a path 4.5 long.
  const Case cases[] = {{10.0f, 10, 4.5f}, {1.2f, 4, 1.2f}, {1.0f, 3, 1.0f}, {0.0f, 1, 0.0f},
                        {-3.0f, 1, 0.0f}};
  for (const Case& c : cases) {
    trail->worldList.clear();
    trail->time = 100.0f;
    trail->length = c.length;
    // Nine points from z 0 to 4, and Step adds the head at 4.5. A length of 1.2 takes 4.5, 4 and
    // 3.5, then a point interpolated at 3.3: four points. A length of 1 ends exactly on 3.5 and
    // needs no extra one; 0 or less leaves the head alone.
    for (int i = 0; i < 9; ++i) trail->InsertPosition(Vector3(0, 0, 0.5f * static_cast<float>(i)), 0.1f);
    trail->Step(0.0f, Vector3(0, 0, 4.5f));
    EXPECT_EQ(trail->localList.size(), c.points) << c.length;
    EXPECT_NEAR(PathLength(trail->localList), c.drawn, 1e-4) << c.length;
    EXPECT_NEAR(trail->localList.front().z, 4.5f, 1e-5) << c.length;
  }
  // A bent path is measured along its bends, not straight back from the head.
  trail->worldList.clear();
  trail->length = 2.5f;
  // Oldest first. Back from the head at the origin the path runs 1 to (0, 0, 1), 1 to (1, 0, 1),
  // and the last 0.5 ends at (1, 0, 0.5). No point is more than 1.42 straight from the head, so a
  // straight measure would cut nothing.
  for (Vector3 p : {Vector3(1, 0, 0), Vector3(1, 0, 1), Vector3(0, 0, 1)}) trail->InsertPosition(p, 0.0f);
  trail->Step(0.0f, Vector3(0, 0, 0));
  EXPECT_NEAR(PathLength(trail->localList), 2.5f, 1e-4);
  EXPECT_NEAR(trail->localList.back().x, 1.0f, 1e-5);
  EXPECT_NEAR(trail->localList.back().z, 0.5f, 1e-5);
}

TEST_F(TrailTest, NegativeOrZeroTimeKeepsTwoPointsAndOffsetsMoveTheRecord) {
  for (float time : {0.0f, -1.0f}) {
    trail->worldList.clear();
    trail->time = time;
    // Whatever the age limit, the newest point and one behind it stay: x 3 and 4 out of 0 to 4.
    for (int i = 0; i < 5; ++i) trail->Step(0.1f, Vector3(static_cast<float>(i), 0, 0));
    ASSERT_EQ(trail->worldList.size(), 2u) << time;
    EXPECT_FLOAT_EQ(trail->worldList[0].position.x, 3.0f);
  }
  float age = trail->worldList[0].age;
  trail->AddPosition(Vector3(0, 2, 0));
  EXPECT_FLOAT_EQ(trail->worldList[0].position.y, 2.0f);
  EXPECT_FLOAT_EQ(trail->worldList[1].position.y, 2.0f);
  EXPECT_FLOAT_EQ(trail->worldList[0].age, age);
}

// Two triangles sharing an edge: 4 vertices, 6 indices.
std::shared_ptr<Mesh> TwoTriangles() {
  auto m = std::make_shared<Mesh>();
  m->vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {3, 0, 0}};
  m->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m->SetTriangles({0, 2, 1, 1, 2, 3});
  m->RecalculateNormals();
  return m;
}

class WaveTest : public EngineFixture {};

TEST_F(WaveTest, EveryCornerGetsItsOwnVertexAndTheSharedMeshStaysAsItWas) {
  auto shared = TwoTriangles();
  auto go = GameObject::Create("Pond");
  go->SetActive(false);
  go->AddComponent<MeshFilter>()->sharedMesh = shared;
  auto wave = go->AddComponent<PolyWave>();
  go->SetActive(true);
  ASSERT_TRUE(wave->mesh);
  EXPECT_NE(wave->mesh, shared);
  EXPECT_EQ(shared->vertexCount(), 4);
  const Mesh& m = *wave->mesh;
  ASSERT_EQ(m.vertexCount(), 6);
  EXPECT_EQ(m.triangles, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // Source index of each corner, in the order of the triangle list; 1 and 2 occur twice because
  // they lie on the shared edge.
  const int was[] = {0, 2, 1, 1, 2, 3};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(m.vertices[i], shared->vertices[was[i]]) << i;
    EXPECT_EQ(m.uv[i], shared->uv[was[i]]) << i;
  }
  EXPECT_EQ(m.normals.size(), 6u);
  EXPECT_TRUE(m.isDynamic());
  EXPECT_EQ(wave->vertices.size(), 6u);
}

TEST_F(WaveTest, RingsFollowTheSquaredDistanceAndTheSquaredWaveLength) {
  auto go = GameObject::Create("Pond");
  go->SetActive(false);
  auto filter = go->AddComponent<MeshFilter>();
  filter->sharedMesh = TwoTriangles();
  auto wave = go->AddComponent<PolyWave>();
  wave->waveHeight = 0.5f;
  wave->waveFrequency = 0.25f;
  wave->waveLength = 2.0f;
  go->SetActive(true);
  // Activation replaces the length with its square, 2 to 4, so that it can be set against squared
  // distances.
  EXPECT_FLOAT_EQ(wave->waveLength, 4.0f);

  wave->Wave(0.0f);
  // Corners in order: (0,0,0) d 0, (1,0,1) d 2, (1,0,0) d 1, …, (3,0,0) d 9 ≡ 1 (mod 4).
  const Mesh& m = *wave->mesh;
  EXPECT_NEAR(m.vertices[0].y, 0.0f, 1e-5);
  EXPECT_NEAR(m.vertices[1].y, 0.5f * std::sin(6.2831855f * 2.0f / 4.0f), 1e-5);
  EXPECT_NEAR(m.vertices[2].y, 0.5f, 1e-5);
  EXPECT_NEAR(m.vertices[5].y, 0.5f, 1e-5) << "rings equally spaced in squared distance";
  // One second later the phase has moved a quarter cycle.
  wave->Wave(1.0f);
  EXPECT_NEAR(m.vertices[0].y, 0.5f, 1e-5);
  EXPECT_NEAR(m.vertices[2].y, 0.0f, 1e-5);
  EXPECT_FALSE(m.normals.empty());

  // A wave length of 0 moves the whole surface as one, with no NaN.
  auto flat = GameObject::Create("Flat");
  flat->SetActive(false);
  flat->AddComponent<MeshFilter>()->sharedMesh = TwoTriangles();
  auto still = flat->AddComponent<PolyWave>();
  still->waveLength = 0.0f;
  still->waveFrequency = 0.25f;
  flat->SetActive(true);
  // With distance out of the phase only time counts: 0.25 cycles a second for 1 s is a quarter
  // cycle, the crest, at the default height of 0.5.
  still->Wave(1.0f);
  for (const Vector3& v : still->mesh->vertices) EXPECT_NEAR(v.y, 0.5f, 1e-5);
  // One sum covers three components, as a NaN or infinity in any of them makes it non-finite.
  for (const Vector3& n : still->mesh->normals) EXPECT_TRUE(std::isfinite(n.x + n.y + n.z));
}

}  // namespace
}  // namespace tl::test
