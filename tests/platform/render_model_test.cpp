/*
 * Checks the data side of rendering without drawing anything: shaders and their tags, materials,
 * gradients, lines, meshes, primitives and the frame handed to render callbacks. Much of it
 * concerns sharing, that is, when a renderer or filter hands out the common object and when it
 * makes its own copy. Tests that create objects in the scene use a fixture that resets the engine
 * on both sides, so that no renderer, camera or collider of one test shows up in the next. The
 * others work on values or on shaders found by name and need no scene.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"

using namespace tl;

namespace {

class RenderModelTest : public ::testing::Test {
 protected:
  void SetUp() override { Engine::Reset(); }
  void TearDown() override { Engine::Reset(); }
};

TEST(ShaderTest, PropertyIdsAreStablePerName) {
  // The id is kept and compared again after other lookups, since callers may store ids and use
  // them in place of names.
  int v1 = Shader::PropertyToID("_Value1");
  EXPECT_EQ(Shader::PropertyToID("_Value1"), v1);
  EXPECT_NE(Shader::PropertyToID("_Color"), v1);
  EXPECT_EQ(Shader::IDToProperty(v1), "_Value1");
  EXPECT_EQ(Shader::Find("Sprites/Default"), Shader::Find("Sprites/Default"));
  // An empty name is a caller's error and throws, while an unknown name just gives null.
  EXPECT_THROW(Shader::Find(""), std::invalid_argument);
  // Only shaders that exist are found; a registered one is found from then on.
  EXPECT_EQ(Shader::Find("Custom/NotMade"), nullptr);
  auto made = Shader::Register("Custom/Made");
  EXPECT_EQ(Shader::Find("Custom/Made"), made);
  // Registering a name twice returns the first shader, so pointers found earlier stay valid for
  // comparison, built-in names included.
  EXPECT_EQ(Shader::Register("Custom/Made"), made);
  EXPECT_EQ(Shader::Register("Unlit/Color"), Shader::Find("Unlit/Color"));
  EXPECT_NE(Shader::Find("Hidden/POMELOLib/Outline/Halo"), nullptr);
}

TEST(ShaderTest, ReplacementTagPicksThePassOfTheObjectsKind) {
  EXPECT_EQ(Shader::Find("Standard")->GetTag("RenderType"), "Opaque");
  EXPECT_EQ(Shader::Find("Particles/Additive")->GetTag("RenderType"), "Transparent");
  EXPECT_EQ(Shader::Find("Hidden/BlitCopy")->GetTag("RenderType"), "");
  Shader replacement("Test/Replace", {{"RenderType", "Opaque"}});
  // The constructor's tags belong to pass 0, and this adds pass 1. An opaque object is therefore
  // drawn by pass 0, a transparent one by pass 1, and -1 means the object is left out.
  replacement.AddPass({{"RenderType", "Transparent"}, {"Queue", "Overlay"}});
  Shader untagged("Test/Untagged"), cutout("Test/Cutout", {{"RenderType", "Cutout"}});
  Shader blank("Test/Blank", {{"RenderType", ""}});
  struct Case {
    std::string_view tag;
    const Shader* own;
    int pass;
  } cases[] = {
      {"", Shader::Find("Sprites/Default").get(), 0},  // no tag: everything by the first pass
      {"", nullptr, 0},
      {"RenderType", Shader::Find("Unlit/Color").get(), 0},
      {"RenderType", Shader::Find("Sprites/Default").get(), 1},
      {"RenderType", &cutout, -1},    // a value the replacement has no pass for
      {"RenderType", &untagged, -1},  // no such tag
      {"RenderType", &blank, -1},     // an empty value matches nothing
      {"RenderType", nullptr, -1},
      {"Queue", Shader::Find("Standard").get(), -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Shader::ReplacementPass(replacement, c.tag, c.own), c.pass)
        << c.tag << " / " << (c.own ? c.own->name() : "none");
}

TEST(MaterialTest, PropertiesByNameOrIdWithDefaults) {
  Material m(Shader::Find("Sprites/Gauge"), "hp");
  int cutoff = Shader::PropertyToID("_Value1");
  EXPECT_FALSE(m.HasProperty("_Value1"));
  EXPECT_EQ(m.GetFloat(cutoff), 0.0f);
  // Set by id and read by name: both ways must reach the same value.
  m.SetFloat(cutoff, 0.6f);
  EXPECT_EQ(m.GetFloat("_Value1"), 0.6f);
  m.SetInt("_Mode", 3);
  // An int is readable as a float, so the two setters share one value per name.
  EXPECT_EQ(m.GetFloat("_Mode"), 3.0f);
  EXPECT_EQ(m.color(), Color::white());  // main colour until set
  m.SetColor(Color(1, 0, 0, 0.5f));
  // SetColor without a name writes _Color. An unset main colour reads as white, but any other
  // missing colour as transparent black.
  EXPECT_EQ(m.GetColor("_Color"), Color(1, 0, 0, 0.5f));
  EXPECT_EQ(m.GetColor("_Missing"), Color(0, 0, 0, 0));
  EXPECT_EQ(m.mainTextureScale(), Vector2(1, 1));
  m.SetMainTextureOffset({0.25f, 0});
  EXPECT_EQ(m.mainTextureOffset(), Vector2(0.25f, 0));
  EXPECT_EQ(m.mainTextureScale(), Vector2(1, 1));
  m.EnableKeyword("GLOW");
  // Keywords form a set. Enabled twice, the word counts once, and a single disable removes it.
  m.EnableKeyword("GLOW");
  EXPECT_EQ(m.shaderKeywords().size(), 1u);
  m.DisableKeyword("GLOW");
  EXPECT_FALSE(m.IsKeywordEnabled("GLOW"));
}

// sharedMaterials holds what several renderers may use together, while material() and materials()
// replace the slots by copies of the renderer's own. Changes through the copies must not reach the
// other renderer or the original.
TEST_F(RenderModelTest, RendererInstancesAreItsOwnAndSharedMaterialsStayShared) {
  auto body = Material::Create("body");
  auto eyes = Material::Create("eyes");
  auto cloth = Material::Create("cloth");
  Ref<GameObject> enemy = GameObject::Create("enemy");
  Ref<MeshRenderer> r = enemy->AddComponent<MeshRenderer>();
  r->sharedMaterials = {body, eyes, cloth};
  // The copied object refers to the same three materials, which makes r2 the witness that r's
  // changes stay with r.
  Ref<GameObject> other = Object::Instantiate(enemy);
  Ref<MeshRenderer> r2 = other->GetComponent<MeshRenderer>();
  EXPECT_EQ(r2->sharedMaterial(), body);

  std::shared_ptr<Material> own = r->material();
  EXPECT_NE(own, body);
  EXPECT_EQ(own->name, "body (Instance)");
  // The copy takes the place of the original in slot 0, so a second call finds it there and does
  // not copy again.
  EXPECT_EQ(r->material(), own);  // made once
  own->SetFloat("_Value1", 0.3f);
  EXPECT_FALSE(body->HasProperty("_Value1"));
  EXPECT_EQ(r2->sharedMaterial(), body);

  // Slot-wise replacement keeps the ignored slot's own material.
  auto death = Material::Create("death");
  // This call gives the remaining slots their own copies too, which is why slot 1 is later named
  // "eyes (Instance)".
  std::vector<std::shared_ptr<Material>> mats = r->materials();
  ASSERT_EQ(mats.size(), 3u);
  for (std::size_t i = 0; i < mats.size(); ++i)
    if (i != 1) mats[i] = death;
  // SetMaterials stores the given pointers as they are, so slots 0 and 2 hold death itself and not
  // a copy.
  r->SetMaterials(mats);
  EXPECT_EQ(r->sharedMaterials[0], death);
  EXPECT_EQ(r->sharedMaterials[1]->name, "eyes (Instance)");
  EXPECT_EQ(r->sharedMaterials[2], death);
  EXPECT_EQ(r2->sharedMaterials[2], cloth);

  Ref<MeshRenderer> empty = GameObject::Create("empty")->AddComponent<MeshRenderer>();
  // With no material in any slot there is nothing to copy, and the result is null.
  EXPECT_EQ(empty->material(), nullptr);
}

TEST(GradientTest, ColourAndAlphaKeysBlendLinearlyAndHoldBeyondTheEnds) {
  Gradient g;
  // The colour keys are given with the later one first, so they have to be put in order of time.
  // Colour and alpha have separate keys: at 0.125 the colour is still held at the red of 0.5,
  // while alpha is halfway from 0 to 1. At 0.75 the colour is halfway between red and blue.
  g.SetKeys({{Color(0, 0, 1), 1.0f}, {Color(1, 0, 0), 0.5f}}, {{0.0f, 0.0f}, {1.0f, 0.25f}});
  struct Case {
    float t;
    Color want;
  } cases[] = {{-1.0f, Color(1, 0, 0, 0)},  {0.125f, Color(1, 0, 0, 0.5f)},
               {0.5f, Color(1, 0, 0, 1)},    {0.75f, Color(0.5f, 0, 0.5f, 1)},
               {2.0f, Color(0, 0, 1, 1)}};
  for (const Case& c : cases) {
    Color got = g.Evaluate(c.t);
    EXPECT_NEAR(got.r, c.want.r, 1e-5f) << c.t;
    EXPECT_NEAR(got.b, c.want.b, 1e-5f) << c.t;
    EXPECT_NEAR(got.a, c.want.a, 1e-5f) << c.t;
  }
  // A gradient without keys set is white everywhere.
  EXPECT_EQ(Gradient().Evaluate(0.3f), Color::white());
}

TEST_F(RenderModelTest, LineRendererPointsWidthsColoursAndBounds) {
  auto go = GameObject::Create("Line");
  go->transform()->set_position({10, 0, 0});
  auto line = go->AddComponent<LineRenderer>();
  // Raising the count adds points at the origin, so point 0 is valid before it is set. SetPosition
  // never grows the list, hence the exception for index 2.
  line->set_positionCount(2);
  line->SetPosition(1, {0, 4, 0});
  EXPECT_EQ(line->GetPosition(0), Vector3(0, 0, 0));
  EXPECT_THROW(line->SetPosition(2, {}), std::out_of_range);
  EXPECT_THROW(line->GetPosition(-1), std::out_of_range);
  line->set_startWidth(2.0f);
  line->set_endWidth(0.0f);
  line->widthMultiplier = 0.5f;
  // Halfway from 2 to 0 the width is 1, and the multiplier 0.5 makes it 0.5.
  EXPECT_FLOAT_EQ(line->WidthAt(0.5f), 0.5f);
  line->set_startColor(Color(1, 0, 0, 1));
  line->set_endColor(Color(0, 0, 1, 0));
  EXPECT_NEAR(line->ColorAt(0.5f).a, 0.5f, 1e-5f);
  EXPECT_EQ(line->startColor(), Color(1, 0, 0, 1));
  // World points, or the object's when not in world space; widened by half the widest width.
  Bounds b = line->bounds();
  // The points count as world points here, so the object's x of 10 plays no part. The widest width
  // is 2 * 0.5 = 1, half of it on each side, which gives the size 1 in x.
  EXPECT_EQ(b.center, Vector3(0, 2, 0));
  EXPECT_FLOAT_EQ(b.size().x, 1.0f);
  line->useWorldSpace = false;
  // Now the points are local and follow the object: (0, 4, 0) becomes (10, 4, 0).
  EXPECT_EQ(line->WorldPosition(1), Vector3(10, 4, 0));
  EXPECT_EQ(line->bounds().center, Vector3(10, 2, 0));
  // SetPositions replaces the whole list, so the count drops from 2 to 1.
  line->SetPositions({{1, 1, 1}});
  EXPECT_EQ(line->positionCount(), 1);
  // A negative count is taken as 0 instead of failing.
  line->set_positionCount(-3);
  EXPECT_EQ(line->positionCount(), 0);
  // Lines are renderers of the frame like any other.
  bool seen = false;
  // The line has no points left by now, and the frame still lists it.
  for (const Ref<Renderer>& r : Graphics::CollectFrame().renderers) seen |= r.Get() == line.Get();
  EXPECT_TRUE(seen);
}

// For each primitive every index must name a vertex, and the winding of each triangle must agree
// with the stored normals. A triangle wound the wrong way would show its back.
TEST(MeshTest, PrimitivesAreClosedWithOutwardFrontFaces) {
  for (PrimitiveType t : {PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder,
                          PrimitiveType::Cube, PrimitiveType::Plane, PrimitiveType::Quad}) {
    std::shared_ptr<Mesh> m = Mesh::Primitive(t);
    SCOPED_TRACE(m->name);
    ASSERT_FALSE(m->triangles.empty());
    ASSERT_EQ(m->triangles.size() % 3, 0u);
    EXPECT_EQ(m->normals.size(), m->vertices.size());
    EXPECT_EQ(m->uv.size(), m->vertices.size());
    int inward = 0;
    for (std::size_t i = 0; i < m->triangles.size(); i += 3) {
      for (int k = 0; k < 3; ++k) ASSERT_LT(m->triangles[i + k], m->vertexCount());
      Vector3 a = m->vertices[m->triangles[i]], b = m->vertices[m->triangles[i + 1]],
              c = m->vertices[m->triangles[i + 2]];
      Vector3 n = Vector3::Cross(b - a, c - a);  // clockwise front face
      // Triangles of almost no area, which have no usable direction, are skipped. The others are
      // counted rather than asserted one by one, so a bad mesh gives one message.
      if (n.sqrMagnitude() > 1e-12f && Vector3::Dot(n, m->normals[m->triangles[i]]) <= 0.0f) ++inward;
    }
    EXPECT_EQ(inward, 0);
  }
  EXPECT_EQ(Mesh::Cube()->bounds().size(), Vector3(1, 1, 1));
  EXPECT_EQ(Mesh::Capsule()->bounds().size(), Vector3(1, 2, 1));
  EXPECT_EQ(Mesh::Plane()->bounds().size(), Vector3(10, 0, 10));
  EXPECT_EQ(Mesh::Quad()->normals[0], Vector3::back());

  Mesh m;
  m.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  // Index 3 is one past the last of three vertices, and below it two indices do not make a
  // triangle.
  EXPECT_THROW(m.SetTriangles({0, 1, 3}), std::invalid_argument);
  EXPECT_THROW(m.SetTriangles({0, 1}), std::invalid_argument);
  m.SetTriangles({0, 1, 2});
  m.RecalculateNormals();
  // The edges are (0, 1, 0) and (1, 0, 0), and their cross product is (0, 0, -1), which is back.
  EXPECT_EQ(m.normals[0], Vector3::back());  // clockwise seen from -z
}

TEST_F(RenderModelTest, CreatePrimitiveHasMeshRendererAndMatchingCollider) {
  Ref<GameObject> cube = GameObject::CreatePrimitive(PrimitiveType::Cube);
  EXPECT_EQ(cube->name(), "Cube");
  ASSERT_TRUE(cube->GetComponent<MeshFilter>());
  // 24 is four vertices for each of six faces: corners are not shared, so every face keeps its
  // flat normal.
  EXPECT_EQ(cube->GetComponent<MeshFilter>()->sharedMesh->vertexCount(), 24);
  ASSERT_TRUE(cube->GetComponent<MeshRenderer>());
  EXPECT_TRUE(cube->GetComponent<MeshRenderer>()->sharedMaterial());
  EXPECT_TRUE(cube->GetComponent<BoxCollider>());
  EXPECT_TRUE(GameObject::CreatePrimitive(PrimitiveType::Sphere)->GetComponent<SphereCollider>());
  EXPECT_TRUE(GameObject::CreatePrimitive(PrimitiveType::Cylinder)->GetComponent<CapsuleCollider>());

  cube->transform()->set_position({0, 0, 5});
  cube->transform()->set_localScale({2, 2, 2});
  RaycastHit hit;
  // No frame is stepped between moving the cube and casting the ray, so the query must use the
  // current transform.
  ASSERT_TRUE(Physics::Raycast(Vector3::zero(), Vector3::forward(), hit));
  // The cube's centre is at z = 5 and its half size is 1 after scaling, so the near face lies at
  // 4.
  EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
  Bounds b = cube->GetComponent<MeshRenderer>()->bounds();
  EXPECT_EQ(b.size(), Vector3(2, 2, 2));

  // The ground plane primitive is hit from above at y = 0.
  Ref<GameObject> ground = GameObject::CreatePrimitive(PrimitiveType::Plane);
  // x = 3 and z = -3 lie inside the 10 by 10 plane but clear of the cube, which spans -1 to 1 in x
  // and 4 to 6 in z.
  ASSERT_TRUE(Physics::Raycast(Vector3(3, 5, -3), Vector3::down(), hit));
  EXPECT_EQ(hit.collider->gameObject(), ground);
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);

  // The filter's own mesh is a copy; the shared primitive stays as it was.
  Ref<MeshFilter> f = cube->GetComponent<MeshFilter>();
  std::shared_ptr<Mesh> shared = f->sharedMesh;
  f->mesh()->vertices[0] = {9, 9, 9};
  EXPECT_NE(shared->vertices[0], Vector3(9, 9, 9));
  // A new cube gets the very same mesh object. Had mesh() handed out the shared one, the edit
  // above would bend every cube.
  EXPECT_EQ(GameObject::CreatePrimitive(PrimitiveType::Cube)->GetComponent<MeshFilter>()->sharedMesh, shared);
}

TEST_F(RenderModelTest, RenderHookReceivesCamerasByDepthAndVisibleRenderersEachFrame) {
  HeadlessBackend backend;
  std::vector<RenderFrame> frames;
  int id = Graphics::AddRenderCallback([&](const RenderFrame& f) { frames.push_back(f); });
  Ref<GameObject> camGo = GameObject::Create("cam");
  camGo->AddComponent<Camera>()->depth = 1;
  Ref<Camera> ui = GameObject::Create("ui cam")->AddComponent<Camera>();
  // Made after the other camera but with the lower depth, so it must come first in the frame.
  ui->depth = -1;
  Ref<GameObject> a = GameObject::CreatePrimitive(PrimitiveType::Cube);
  Ref<GameObject> b = GameObject::CreatePrimitive(PrimitiveType::Sphere);
  // Two ways to be left out: here the renderer alone is disabled, and for c the whole object is
  // inactive. Only a remains.
  b->GetComponent<MeshRenderer>()->set_enabled(false);
  Ref<GameObject> c = GameObject::CreatePrimitive(PrimitiveType::Quad);
  c->SetActive(false);
  backend.StepFrames(2);
  ASSERT_EQ(frames.size(), 2u);
  ASSERT_EQ(frames[1].cameras.size(), 2u);
  EXPECT_EQ(frames[1].cameras[0], ui);
  ASSERT_EQ(frames[1].renderers.size(), 1u);
  EXPECT_EQ(frames[1].renderers[0]->gameObject(), a);
  Graphics::RemoveRenderCallback(id);
  // One more step after the removal must add no frame.
  backend.Step();
  EXPECT_EQ(frames.size(), 2u);
}

}  // namespace

// Asks the same renderer again after each change to its object's filters. An answer remembered
// from before, whether a filter or null, must not outlive the change.
TEST_F(RenderModelTest, RendererFindsItsFilterAgainAfterTheFilterIsReplaced) {
  Ref<GameObject> go = GameObject::Create("thing");
  Ref<MeshRenderer> r = go->AddComponent<MeshRenderer>();
  EXPECT_EQ(r->meshFilter(), nullptr);
  Ref<MeshFilter> first = go->AddComponent<MeshFilter>();
  EXPECT_EQ(r->meshFilter(), first.Get());  // added after a miss: found
  Ref<MeshFilter> second = go->AddComponent<MeshFilter>();
  EXPECT_EQ(r->meshFilter(), first.Get());  // still the first one
  // DestroyImmediate removes the filter at once, so the next line needs no frame in between.
  Object::DestroyImmediate(first);
  EXPECT_EQ(r->meshFilter(), second.Get());
  Object::DestroyImmediate(second);
  EXPECT_EQ(r->meshFilter(), nullptr);

  // A copy of the object looks at its own filter, not the original's.
  Ref<MeshFilter> third = go->AddComponent<MeshFilter>();
  third->sharedMesh = std::make_shared<Mesh>();
  ASSERT_EQ(r->meshFilter(), third.Get());
  Ref<GameObject> copy = Object::Instantiate(go);
  Ref<MeshRenderer> r2 = copy->GetComponent<MeshRenderer>();
  // A remembered pointer copied along with the renderer would still lead to third, and the copy
  // would then draw the original's mesh.
  EXPECT_EQ(r2->meshFilter(), copy->GetComponent<MeshFilter>().Get());
  EXPECT_NE(r2->meshFilter(), third.Get());
}
