/*
 * Builds the main scene entirely in code. Register stores the builder under the scene's name; when
 * run, it makes the camera, switched-off actor templates, user interface and stage controller, and
 * links them by pointer. Code defaults are set first and the scene data is applied over them.
 * Whatever depends on the grid, such as lane roads, hint labels and cell glows, is placed only
 * after the actor data is in. A scene data error during the build is kept for LastBuildError and
 * thrown on.
 */
#include "scene/MainScene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "actors/ActorManager.h"
#include "actors/AutoDestroy.h"
#include "actors/Cartridge.h"
#include "actors/Chest.h"
#include "actors/Enemy.h"
#include "actors/HpGauge.h"
#include "actors/Player.h"
#include "actors/PlayerGroupGunner.h"
#include "actors/PlayerGroupWarrior.h"
#include "actors/Shot.h"
#include "flow/ModeChoice.h"
#include "flow/ResultPanel.h"
#include "flow/StageManager.h"
#include "flow/StartPanel.h"
#include "scene/ScenePresentation.h"
#include "platform/anim/Animator.h"
#include "platform/core/LayerMask.h"
#include "platform/core/SceneManager.h"
#include "platform/input/EventSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"
#include "platform/render/VirtualCamera.h"
#include "platform/ui/TextMesh.h"
#include "scene/Palette.h"
#include "platform/ui/UI.h"
#include "scene/CoinCounter.h"
#include "scene/CoinFly.h"
#include "presentation/OutlineFilter.h"
#include "presentation/TextWithCaptionSpeed.h"
#include "presentation/TextWithCountUpInt.h"
#include "scene/EffectTemplates.h"
#include "presentation/ParticleEventReceiver.h"
#include "presentation/ResumeAnimator.h"
#include "scene/LaneHints.h"
#include "actors/DamageNumbers.h"
#include "scene/RunReport.h"
#include "scene/BuyRefusal.h"
#include "scene/DragFeedback.h"
#include "scene/ScreenFit.h"
#include "scene/MainSceneWidgets.h"
#include "scene/ResultCard.h"
#include "scene/SceneSound.h"
#include "scene/ResultTitle.h"
#include "scene/SaveNotice.h"
#include "scene/SceneChecks.h"
#include "scene/SceneFields.h"
#include "scene/HowToPlayPanel.h"
#include "scene/MergeGlow.h"
#include "scene/SmoothFollow.h"
#include "scene/StatePose.h"

namespace tl {

namespace {

// The position is set after parenting, so `local` is measured in the parent's frame wherever the
// parent stands.
Ref<GameObject> Child(const Ref<Transform>& parent, const std::string& name, Vector3 local = {}) {
  Ref<GameObject> go = GameObject::Create(name);
  go->transform()->SetParent(parent, false);
  go->transform()->set_localPosition(local);
  return go;
}

// Makes a new material on every call. Parts share one only where the caller passes the same
// pointer on, as the eyes, the horns and the chest's wood and gold do.
std::shared_ptr<Material> Paint(const std::string& name, Color color) {
  auto m = Material::Create(name);
  m->SetColor(color);
  return m;
}

// Glows and flashes: drawn as they are, after the solids.
std::shared_ptr<Material> Glow(const std::string& name, Color color) {
  auto m = Material::Create(name, Shader::Find("Unlit/Color"));
  m->SetColor(color);
  m->renderQueue = 3000;
  return m;
}

// A drawn child: `mesh` at `local`, scaled, in one material.
Ref<MeshRenderer> Model(const Ref<Transform>& parent, const std::string& name,
                        const std::shared_ptr<Mesh>& mesh, Vector3 local, Vector3 scale,
                        std::shared_ptr<Material> material) {
  Ref<GameObject> go = Child(parent, name, local);
  go->transform()->set_localScale(scale);
  go->AddComponent<MeshFilter>()->sharedMesh = mesh;
  Ref<MeshRenderer> r = go->AddComponent<MeshRenderer>();
  r->sharedMaterials = {std::move(material)};
  return r;
}

// A flat disc of radius 0.5 on the XZ plane, facing up (shadows): one flat sheet, cheap to draw.
std::shared_ptr<Mesh> MakeDisc(int segments) {
  auto m = std::make_shared<Mesh>();
  m->name = "Disc";
  // Vertex 0 is the centre and the rim takes 1 to `segments`, so 14 segments give 15 vertices and
  // 14 triangles.
  m->vertices.push_back(Vector3());
  for (int i = 0; i < segments; ++i) {
    float a = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(segments);
    m->vertices.push_back(Vector3(0.5f * std::cos(a), 0.0f, 0.5f * std::sin(a)));
  }
  std::vector<int> tris;
  for (int i = 0; i < segments; ++i) {
    // The modulo closes the ring: with 14 segments the last step has a = 14 and b = 1, joining the
    // last rim point to the first.
    int a = 1 + i, b = 1 + (i + 1) % segments;
    tris.insert(tris.end(), {0, b, a});  // clockwise seen from above
  }
  m->normals.assign(m->vertices.size(), Vector3::up());
  m->SetTriangles(std::move(tris));
  m->RecalculateBounds();
  return m;
}

// Primitive meshes are plain shared data: built once, used by every build of the scene.
const std::shared_ptr<Mesh>& Shape(PrimitiveType type) {
  static std::shared_ptr<Mesh> cache[6];
  // The enum value is the slot, so a type passed here must have a value from 0 to 5. The returned
  // mesh is the shared one: changing it would change every model that uses the shape.
  auto& m = cache[static_cast<int>(type)];
  if (!m) m = type == PrimitiveType::Sphere ? Mesh::Sphere(8, 6) : Mesh::Primitive(type);
  return m;
}

const std::shared_ptr<Mesh>& Disc() {
  static std::shared_ptr<Mesh> disc = MakeDisc(14);
  return disc;
}

// Scales the colour channels and keeps alpha. The lane colour at 0.72 becomes about (0.36, 0.52,
// 0.30, 1).
Color Darker(Color c, float k) { return Color(c.r * k, c.g * k, c.b * k, c.a); }

// Used both for the roads and, darkened, for the shadows that lie on them, so a change here keeps
// the two matched.
const Color kLane(0.5f, 0.72f, 0.42f, 1.0f);

// Enemies and chests stand on the lanes: their shadows are the lane's colour darkened, opaque
// (many blended shadows cost more to draw than they add).
std::shared_ptr<Material> LaneShadow() {
  // One material serves the shadows of all enemies and chests, also after the scene is built
  // again. Recolouring it through one of them would recolour them all.
  static std::shared_ptr<Material> m = Paint("LaneShadow", Darker(kLane, 0.72f));
  return m;
}

Ref<TextMesh> Label(const Ref<Transform>& parent, float height) {
  Ref<GameObject> go = Child(parent, "Label", Vector3(0.0f, height, 0.0f));
  Ref<TextMesh> t = go->AddComponent<TextMesh>();
  t->anchor = TextAnchor::MiddleCenter;
  t->alignment = TextAlignment::Center;
  // A starting size only: enemy labels and lane hints overwrite it with their own.
  t->characterSize = 0.1f;
  t->fontSize = 48;
  t->fontStyle = FontStyle::Bold;
  return t;
}

using PoseKind = StatePose::Kind;

// Gives the state a StatePose of its own, so no two states share a behaviour object. A facing of 1
// is for fighters; enemies pass -1.
void Posed(AnimatorState& state, PoseKind kind, float facing = 1.0f) {
  state.behaviours.push_back(std::make_shared<StatePose>(kind, facing));
}

// Build calls this once for each mode and hands the same controller to every tier, so a state
// added here reaches all fighters of that mode. The two modes use different state names, and only
// the warrior set has a run pose.
std::shared_ptr<AnimatorController> FighterController(bool gunner) {
  auto c = std::make_shared<AnimatorController>(gunner ? "Gunner" : "Warrior");
  if (gunner) {
    Posed(c->AddState("gun_MargeIdle", 2.0f, true), PoseKind::Idle);
    Posed(c->AddState("gun_idle", 1.0f, true), PoseKind::Idle);
    Posed(c->AddState("gun_shot", 0.3f, false), PoseKind::Recoil);
    Posed(c->AddState("gun_fail", 1.2f, false), PoseKind::Fall);
    Posed(c->AddState("gun_clear", 2.0f, true), PoseKind::Cheer);
  } else {
    Posed(c->AddState("Sword And Shield Idle", 2.0f, true), PoseKind::Idle);
    Posed(c->AddState("Sword And Shield Run", 0.8f, true), PoseKind::Run);
    Posed(c->AddState("Sword And Shield Death", 1.5f, false), PoseKind::Fall);
    Posed(c->AddState("Sword And Shield Slash", 0.6f, false), PoseKind::Slash);
    Posed(c->AddState("Victory", 2.0f, true), PoseKind::Cheer);
  }
  return c;
}

// Enemies and zombies of every tier share this controller. The facing is -1 because they are
// modelled looking along negative z, towards the grid, where their eyes are placed.
std::shared_ptr<AnimatorController> EnemyController() {
  auto c = std::make_shared<AnimatorController>("Enemy");
  Posed(c->AddState("EnemyIdle", 2.0f, true), PoseKind::Idle, -1.0f);
  Posed(c->AddState("EnemyAttack", 0.6f, false), PoseKind::Lunge, -1.0f);
  Posed(c->AddState("EnemyHit", 0.4f, false), PoseKind::Flinch, -1.0f);
  Posed(c->AddState("EnemyDying", 1.2f, false), PoseKind::Fall, -1.0f);
  return c;
}

std::shared_ptr<AnimatorController> ChestController() {
  auto c = std::make_shared<AnimatorController>("Chest");
  // The idle state has no pose behaviour; only the open state moves the "Pose" hinge.
  c->AddState("TreasureBox_idle", 1.0f, true);
  Posed(c->AddState("TreasureBox_open", 1.0f, false), PoseKind::Open);
  return c;
}

// Builds the tree root, Body, Pose, parts. The tier's scale is on Body and the animation works on
// Pose, while colliders, shadow and label hang on the root, so an animated pose does not carry
// them along. The fields filled in here point into the template's own tree.
Ref<Player> FighterTemplate(const Ref<Transform>& parent, bool gunner, int tier,
                            const std::shared_ptr<AnimatorController>& controller) {
  std::string name = std::string(gunner ? "Gunner" : "Warrior") + "_T" + std::to_string(tier);
  Ref<GameObject> root = Child(parent, name);
  root->set_layer(MainScene::kPlayerLayer);
  Ref<Player> p = root->AddComponent<Player>();
  p->_trn = root->transform();
  Ref<GameObject> body = Child(root->transform(), "Body");
  // Each tier adds 0.05: tier 0 stands at 0.8 and tier 2 at 0.9.
  float s = 0.8f + 0.05f * static_cast<float>(tier);
  body->transform()->set_localScale(Vector3(s, s, s));
  p->_body = body->transform();
  // The drawn fighter sits under "Pose", which the animation states move.
  Ref<Transform> pose = Child(body->transform(), "Pose")->transform();
  Color c = Palette::FighterTier(tier);
  // The drawn parts: a capsule body and the mode's gear, placed in the body's frame.
  struct Part {
    const char* name;
    PrimitiveType shape;
    Vector3 at, size;
    Color color;
  };
  // The unit capsule is 2 long, so a scale of 0.5 makes it 1 high; centred at 0.5 it stands with
  // its feet at height 0.
  std::vector<Part> parts = {{"Model", PrimitiveType::Capsule, {0.0f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f}, c}};
  if (gunner) {
    parts.push_back({"Gun", PrimitiveType::Cube, {0.18f, 0.62f, 0.28f}, {0.1f, 0.12f, 0.42f}, Color(0.18f, 0.2f, 0.24f, 1)});
    parts.push_back({"Cap", PrimitiveType::Cube, {0.0f, 0.98f, 0.04f}, {0.42f, 0.08f, 0.44f}, Darker(c, 0.55f)});
  } else {
    parts.push_back({"Sword", PrimitiveType::Cube, {0.3f, 0.62f, 0.18f}, {0.06f, 0.62f, 0.09f}, Color(0.85f, 0.88f, 0.95f, 1)});
    parts.push_back({"Shield", PrimitiveType::Cube, {-0.28f, 0.5f, 0.1f}, {0.07f, 0.38f, 0.32f}, Darker(c, 0.6f)});
  }
  // Only the body's material takes the template's name. The comparison goes through std::string so
  // that it compares the characters and not two pointers.
  for (const Part& part : parts)
    Model(pose, part.name, Shape(part.shape), part.at, part.size,
          Paint(part.name == std::string("Model") ? name : part.name, part.color));
  // The pointer grabs the fighter by what is drawn of it: a collider over each part, at the
  // body's scale, so that a fighter standing behind is not covered by an oversized box. They
  // sit on the root (the glow moves the drawn parts to another layer; these keep the fighter's).
  for (const Part& part : parts) {
    // The root is not scaled, so the body scale is multiplied in by hand. For tier 0 the capsule
    // gets centre height 0.4, radius 0.2 and height 0.8.
    Vector3 at = part.at * s, size = part.size * s;
    if (part.shape == PrimitiveType::Capsule) {
      Ref<CapsuleCollider> col = root->AddComponent<CapsuleCollider>();
      col->center = at;
      col->radius = 0.5f * size.x;  // the unit capsule: radius 0.5, length 2
      col->height = 2.0f * size.y;
      // The capsule and the gear boxes are kept in separate fields, so code that switches a
      // fighter's colliders has to reach both.
      p->_collider = col;
    } else {
      Ref<BoxCollider> col = root->AddComponent<BoxCollider>();
      col->center = at;
      col->size = size;
      p->_partColliders.push_back(col);
    }
  }
  // Placed under Body and not under Pose: it grows with the tier but stays still while the
  // animation moves the drawn parts.
  p->_shotPos = Child(body->transform(), "ShotPos", Vector3(0.0f, 0.8f, 0.4f))->transform();
  p->shadow = Model(root->transform(), "Shadow", Disc(), Vector3(0.0f, 0.01f, 0.0f),
                    Vector3(0.6f, 1.0f, 0.6f), Paint("Shadow", Color(0, 0, 0, 0.35f)))
                  ->gameObject();
  p->text_debug = Label(root->transform(), 1.6f);
  Ref<Animator> anim = root->AddComponent<Animator>();
  anim->SetController(controller);
  // Switched off and on (its group leaving the run and coming back), the fighter takes up its
  // pose where it was instead of starting over.
  anim->keepAnimatorStateOnDisable = false;
  Ref<ResumeAnimator> resume = root->AddComponent<ResumeAnimator>();
  // Read from the same controller the animator was given above; the two must be changed together.
  resume->parameter = AnimatorParameter::FromController(controller);
  p->_animator = anim;
  return p;
}

// Here the tier's scale is on Pose, not on Body as for fighters, and the collider on the root
// keeps one size for all tiers. Every drawn part but the shadow and the gauge goes into
// _meshRenderers.
Ref<Enemy> EnemyTemplate(const Ref<Transform>& parent, bool zombie, int tier,
                         const std::shared_ptr<AnimatorController>& controller) {
  std::string name = std::string(zombie ? "Zombie" : "Enemy") + "_T" + std::to_string(tier);
  Ref<GameObject> root = Child(parent, name);
  root->set_layer(MainScene::kEnemyLayer);
  Ref<Enemy> e = root->AddComponent<Enemy>();
  Ref<GameObject> body = Child(root->transform(), "Body");
  Ref<Transform> pose = Child(body->transform(), "Pose")->transform();
  // Tier 0 is drawn at 0.85 and tier 3 at 1.03.
  float s = 0.85f + 0.06f * static_cast<float>(tier);
  pose->set_localScale(Vector3(s, s, s));
  Color c = Palette::EnemyTier(zombie, tier);
  e->_meshRenderers.push_back(Model(pose, "Model", Shape(PrimitiveType::Cube),
                                    Vector3(0.0f, 0.5f, 0.0f), Vector3(0.7f, 1.0f, 0.5f),
                                    Paint(name, c)));
  // Eyes and horns on the side that faces the fighters; they go grey with the body.
  auto eyes = Paint("Eyes", Color(1.0f, 0.95f, 0.6f, 1));
  for (float x : {-0.15f, 0.15f})
    e->_meshRenderers.push_back(Model(pose, "Eye", Shape(PrimitiveType::Cube),
                                      Vector3(x, 0.75f, -0.26f), Vector3(0.13f, 0.1f, 0.03f), eyes));
  // Horns appear from tier 3 up, in half the brightness of the body colour.
  if (tier >= 3) {
    auto horns = Paint("Horns", Darker(c, 0.5f));
    for (float x : {-0.25f, 0.25f})
      e->_meshRenderers.push_back(Model(pose, "Horn", Shape(PrimitiveType::Cube),
                                        Vector3(x, 1.08f, 0.0f), Vector3(0.1f, 0.18f, 0.1f), horns));
  }
  // The shadow sits on the unscaled root, so its width and depth are multiplied by the tier's
  // scale here. It is left out of _meshRenderers because its material is shared by all enemies and
  // chests.
  Model(root->transform(), "Shadow", Disc(), Vector3(0.0f, 0.01f, 0.0f),
        Vector3(0.85f * s, 1.0f, 0.65f * s), LaneShadow());
  // Stored on the enemy only; no renderer wears it yet.
  e->mat_death = Paint("Death", Color(0.42f, 0.42f, 0.45f, 1.0f));
  Ref<BoxCollider> col = root->AddComponent<BoxCollider>();
  col->center = Vector3(0.0f, 0.5f, 0.0f);
  col->size = Vector3(0.8f, 1.0f, 0.6f);
  e->_collider = col;
  // Height of the head, never below 1, from which label and gauge are stacked. Tier 0 would give
  // 0.98 and is raised to 1; tier 3 gives about 1.18, which puts its gauge near 1.40 and its label
  // near 1.68.
  float top = std::max(1.0f, 1.15f * s);
  // Small enough that four digits fit the lane, so neighbouring labels never run together.
  e->text_debug = Label(root->transform(), top + 0.5f);
  e->text_debug->characterSize = 0.072f;
  Ref<GameObject> gauge = Child(root->transform(), "HpGauge", Vector3(0.0f, top + 0.22f, 0.0f));
  e->_hpGauge = gauge->AddComponent<HpGauge>();
  auto gaugeMat = Material::Create("HpGauge", Shader::Find("Sprites/Gauge"));
  gaugeMat->SetColor(Color(0.35f, 0.95f, 0.3f, 1.0f));
  gaugeMat->SetColor("_BackColor", Color(0.1f, 0.05f, 0.05f, 0.85f));
  gaugeMat->SetFloat("_Value1", 1.0f);
  e->_hpGauge->_renderer = Model(gauge->transform(), "Bar", Shape(PrimitiveType::Quad), Vector3(),
                                 Vector3(0.8f, 0.1f, 1.0f), gaugeMat);
  // Starts switched off, so a fresh copy shows no bar until something turns it on.
  gauge->SetActive(false);
  Ref<Animator> anim = root->AddComponent<Animator>();
  anim->SetController(controller);
  e->_animator = anim;
  return e;
}

// Builds the empty shell of a group: a container, a ray origin half a unit up and a trigger box. G
// must offer _trn, _container, _rayOrigin and layerMask. Values that differ between the modes are
// set by the caller.
template <class G>
Ref<G> GroupTemplate(const Ref<Transform>& parent, const std::string& name) {
  Ref<GameObject> root = Child(parent, name);
  root->set_layer(MainScene::kGroupLayer);
  Ref<G> g = root->template AddComponent<G>();
  g->_trn = root->transform();
  g->_container = Child(root->transform(), "Container")->transform();
  g->_rayOrigin = Child(root->transform(), "RayOrigin", Vector3(0.0f, 0.5f, 0.0f))->transform();
  // The mask holds one bit per layer, so the layer number is shifted into place; passing the
  // number itself would select other layers.
  g->layerMask = LayerMask(1 << MainScene::kEnemyLayer);
  Ref<BoxCollider> trigger = root->template AddComponent<BoxCollider>();
  trigger->isTrigger = true;
  // With a depth of 0.3 the box covers z from 0.45 to 0.75 in front of the group's origin.
  trigger->center = Vector3(0.0f, 0.5f, 0.6f);  // just ahead of the leader, clear of the grid
  trigger->size = Vector3(0.6f, 1.0f, 0.3f);
  Ref<Rigidbody> rb = root->template AddComponent<Rigidbody>();
  // Kinematic and without gravity, so the group goes where code puts it and is not pushed or
  // pulled down by the simulation.
  rb->isKinematic = true;
  rb->useGravity = false;
  return g;
}

// With both anchors on one point, sizeDelta is the real size and pos is the offset from that
// point. Anchor (0.5, 1) with pos (0, -80) puts the pivot 80 below the middle of the parent's top
// edge.
Ref<RectTransform> Place(const Ref<RectTransform>& rt, Vector2 anchor, Vector2 size, Vector2 pos) {
  rt->anchorMin = anchor;
  rt->anchorMax = anchor;
  rt->sizeDelta = size;
  rt->anchoredPosition = pos;
  return rt;
}

template <class T = Text>
Ref<T> UIText(const std::string& name, const Ref<Transform>& parent, Vector2 anchor,
              Vector2 size, Vector2 pos, int fontSize) {
  Ref<T> t = UI::Create<T>(name, parent);
  Place(t->gameObject()->template GetComponent<RectTransform>(), anchor, size, pos);
  t->fontSize = fontSize;
  t->alignment = TextAnchor::MiddleCenter;
  // Labels lie on top of buttons; if they took pointer events they could catch presses meant for
  // what is behind them.
  t->raycastTarget = false;
  return t;
}

Ref<Button> UIButton(const std::string& name, const Ref<Transform>& parent, const std::string& label,
                     Vector2 anchor, Vector2 size, Vector2 pos) {
  Ref<Button> b = UI::CreateButton(name, parent, label);
  Place(b->gameObject()->GetComponent<RectTransform>(), anchor, size, pos);
  return b;
}

const Color kGold(1.0f, 0.8f, 0.15f, 1.0f);

// A plain rounded panel that takes no pointer events.
Ref<Image> UIImage(const std::string& name, const Ref<Transform>& parent, Vector2 anchor,
                   Vector2 size, Vector2 pos, Color color) {
  Ref<Image> i = UI::Create<Image>(name, parent);
  Place(i->gameObject()->GetComponent<RectTransform>(), anchor, size, pos);
  i->color = color;
  i->raycastTarget = false;
  return i;
}

// A symbol drawn with the font (coins, stars).
Ref<Text> UIGlyph(const std::string& name, const Ref<Transform>& parent, const std::string& glyph,
                  Vector2 anchor, Vector2 pos, int fontSize, Color color) {
  // The box grows with the font, so the glyph keeps room around it: size 72 gives 288 by about
  // 101.
  Ref<Text> t = UIText(name, parent, anchor, {fontSize * 4.0f, fontSize * 1.4f}, pos, fontSize);
  t->text = glyph;
  t->color = color;
  return t;
}

// Colours a button's plate and its label, skipping either one if it is missing. The label is the
// first Text found below the button, so call this and PlaceLabel before adding further texts, as
// is done for the price on the Buy button.
void StyleButton(const Ref<Button>& b, Color face, Color ink, int fontSize) {
  if (Ref<Image> img = b->GetComponent<Image>()) img->color = face;
  if (Ref<Text> label = b->GetComponentInChildren<Text>()) {
    label->fontSize = fontSize;
    label->fontStyle = FontStyle::Bold;
    label->color = ink;
  }
}

void PlaceLabel(const Ref<Button>& b, Vector2 anchor, Vector2 size, Vector2 pos) {
  if (Ref<Text> label = b->GetComponentInChildren<Text>())
    Place(label->gameObject()->GetComponent<RectTransform>(), anchor, size, pos);
}

// The badge of the game mode above the buttons: a coloured plate with a sword or a pistol made
// of bars, and the mode's name.
Ref<GameObject> ModeBadge(const Ref<Transform>& panel, const std::string& name, bool gunner) {
  // Both badges are built at the same spot and size, so they would cover each other if shown
  // together. The bars of the symbol are anchored to the plate's left edge, and the word is
  // shifted 45 to the right to leave them room.
  Ref<Image> plate = UIImage(name, panel, {0.5f, 1.0f}, {420, 84}, {0, -128},
                             gunner ? Color(0.2f, 0.5f, 0.85f, 1.0f) : Color(0.85f, 0.3f, 0.25f, 1.0f));
  Ref<Transform> t = plate->transform();
  const Color metal(0.92f, 0.94f, 1.0f, 1.0f), dark(0.2f, 0.16f, 0.14f, 1.0f);
  if (gunner) {
    UIImage("Barrel", t, {0.0f, 0.5f}, {70, 18}, {82, 10}, metal);
    UIImage("Grip", t, {0.0f, 0.5f}, {18, 34}, {58, -14}, dark);
  } else {
    UIImage("Blade", t, {0.0f, 0.5f}, {14, 54}, {70, 12}, metal);
    UIImage("Guard", t, {0.0f, 0.5f}, {42, 10}, {70, -18}, dark);
    UIImage("Hilt", t, {0.0f, 0.5f}, {12, 20}, {70, -32}, dark);
  }
  Ref<Text> word = UIText("Name", t, {0.5f, 0.5f}, {300, 90}, {45, 0}, 52);
  word->text = gunner ? "GUNNER" : "WARRIOR";
  word->fontStyle = FontStyle::Bold;
  return plate->gameObject();
}

}  // namespace

void MainScene::SetUpPhysicsLayers() {
  LayerMask::SetLayerName(kEnemyLayer, "Enemy");
  LayerMask::SetLayerName(kPlayerLayer, "Player");
  LayerMask::SetLayerName(kGroupLayer, "Group");
  LayerMask::SetLayerName(kChestLayer, "Chest");
  LayerMask::SetLayerName(kShotLayer, "Shot");
  LayerMask::SetLayerName(kCartridgeLayer, "Cartridge");
  // Has to come before the rules below, or it would wipe them. It also gives a rebuilt scene the
  // same starting point as the first one.
  Physics::ResetLayerCollisions();
  // Groups touch chests and nothing else, not even other groups. Fighters and enemies are
  // therefore met through their own colliders or the group's ray, not through its trigger.
  for (int layer = 0; layer < 32; ++layer)
    if (layer != kChestLayer) Physics::IgnoreLayerCollision(kGroupLayer, layer);
  // Shots and cartridges pass through fighters, groups and one another. Pairs not named here, such
  // as shot and enemy, still collide.
  for (int flying : {kShotLayer, kCartridgeLayer})
    for (int layer : {kPlayerLayer, kGroupLayer, kShotLayer, kCartridgeLayer})
      Physics::IgnoreLayerCollision(flying, layer);
}

// The build may fix the data folder; otherwise the path is relative to the working directory.
std::string MainScene::DefaultDataFile() {
#ifdef TIERLANE_DATA_DIR_DEFAULT
  return std::string(TIERLANE_DATA_DIR_DEFAULT) + "/scenes/Main.json";
#else
  return "data/scenes/Main.json";
#endif
}

SceneData MainScene::LoadData(const std::string& path) {
  SceneData d = SceneData::LoadFile(path);
  // Class names are checked against the known list before the data gets as far as Build.
  d.CheckClasses(SceneFields::MainClasses());
  return d;
}

namespace {
std::optional<SceneDataError>& BuildError() {
  // Created on first use, so it does not depend on the order in which global objects are
  // initialised.
  static std::optional<SceneDataError> error;
  return error;
}
}  // namespace

const std::optional<SceneDataError>& MainScene::LastBuildError() { return BuildError(); }

void MainScene::Register(MainSceneOptions options) {
  // The builder owns its options, so they outlive the caller's copy and are there each time the
  // scene is loaded.
  SceneManager::RegisterScene(kName, [options = std::move(options)] {
    // Cleared first, so that an error from an earlier load does not linger after a good one.
    BuildError().reset();
    try {
      Build(options);
    } catch (const SceneDataError& e) {
      // Only scene data errors are recorded. Other exceptions pass through and leave
      // LastBuildError empty.
      BuildError() = e;
      throw;
    }
  });
}

void MainScene::Build(const MainSceneOptions& options) {
  const SceneData& data = options.data;
  // Only fighters take pointer events.
  EventSystem::physicsEventMask = 1 << kPlayerLayer;
  SetUpPhysicsLayers();

  // Camera: looks down at the grid from behind it, the enemy rows in view.
  Ref<GameObject> camGo = GameObject::Create("Main Camera");
  camGo->set_tag("MainCamera");
  Ref<Camera> cam = camGo->AddComponent<Camera>();
  cam->fieldOfView = 60.0f;
  cam->backgroundColor = Color(0.55f, 0.78f, 0.95f, 0.0f);
  camGo->transform()->set_position(Vector3(0.0f, 9.0f, -5.0f));
  // From height 9 at z -5 to the ground at z 3 is 9 down and 8 forward, a view about 48 degrees
  // below the horizon.
  camGo->transform()->LookAt(Vector3(0.0f, 0.0f, 3.0f));
  // The held fighter and the fighters it could merge with glow on the merge view.
  Ref<OutlineFilter> outline = camGo->AddComponent<OutlineFilter>();
  outline->outlineLayer = 1 << kOutlineLayer;
  outline->width = 3.0f;
  outline->color = Color(1.0f, 0.93f, 0.45f, 1.0f);
  outline->cutOut = 1.0f;
  // MergeGlow takes the layer's number, while the filter above takes a mask with that layer's bit.
  // Both must name the same layer, or glowing parts would be moved to one the filter does not
  // draw.
  camGo->AddComponent<MergeGlow>()->outlineLayer = kOutlineLayer;

  Ref<GameObject> vcamMergeWarrior = GameObject::Create("VCam_Merge_Warrior");
  Ref<GameObject> vcamRunWarrior = GameObject::Create("VCam_Run_Warrior");
  Ref<GameObject> vcamMergeGunner = GameObject::Create("VCam_Merge_Gunner");
  Ref<GameObject> vcamRunGunner = GameObject::Create("VCam_Run_Gunner");
  // The merge cameras copy the main camera's pose, so it must be placed and aimed before this
  // loop.
  for (auto& v : {vcamMergeWarrior, vcamMergeGunner}) {
    v->transform()->set_position(camGo->transform()->position());
    v->transform()->set_rotation(camGo->transform()->rotation());
    v->AddComponent<VirtualCamera>()->Priority = 10;
  }

  // Containers and markers.
  Ref<Transform> players = GameObject::Create("Players")->transform();
  Ref<Transform> enemies = GameObject::Create("Enemies")->transform();
  Ref<Transform> chests = GameObject::Create("Chests")->transform();
  Ref<Transform> fx = GameObject::Create("Fx")->transform();
  Ref<Transform> mats = GameObject::Create("Mats")->transform();
  Ref<Transform> goal = GameObject::Create("GoalLine")->transform();
  Ref<Transform> camTarget = GameObject::Create("RunCamTarget")->transform();
  // The run cameras follow the camera target from behind and above; while one is on it is in
  // view (higher priority than the merge cameras). They follow a point that glides after the
  // target, starting from the merge view, so the view moves smoothly with the lead group.
  const Vector3 runOffset(0.0f, 7.0f, -7.0f);
  Ref<GameObject> runView = GameObject::Create("RunCamView");
  Ref<SmoothFollow> glide = runView->AddComponent<SmoothFollow>();
  glide->target = camTarget;
  glide->cameras = {vcamRunWarrior, vcamRunGunner};
  // The same offset goes to the glide object and to both run cameras below; keep it one value, so
  // that the glide starts from where the cameras really stand.
  glide->followOffset = runOffset;
  glide->sharpness = 4.0f;
  for (auto& v : {vcamRunWarrior, vcamRunGunner}) {
    Ref<VirtualCamera> vc = v->AddComponent<VirtualCamera>();
    vc->Priority = 20;
    // The cameras follow and look at the same point. With 7 up and 7 back, the view is tilted 45
    // degrees down.
    vc->Follow = runView->transform();
    vc->LookAt = runView->transform();
    vc->followOffset = runOffset;
    // Off at first, so the merge view shows. Switching one on is enough to take over, because 20
    // beats 10.
    v->SetActive(false);
  }

  // Templates live under a switched-off root: copies placed elsewhere are active.
  Ref<GameObject> templatesGo = GameObject::Create("Templates");
  // Turned off while still empty, so each template gets its components under an inactive parent.
  templatesGo->SetActive(false);
  Ref<Transform> templates = templatesGo->transform();

  Ref<GameObject> actorsGo = GameObject::Create("ActorManager");
  Ref<ActorManager> actors = actorsGo->AddComponent<ActorManager>();
  actors->playerContainer = players;
  actors->enemyContainer = enemies;
  actors->chestContainer = chests;
  actors->fxContainer = fx;
  actors->goalLine = goal;
  actors->runCamTarget = camTarget;

  // Made once, shared by all templates of their kind, and handed to SceneSound at the end. A
  // change to one of them therefore shows in every tier.
  auto warriorCtl = FighterController(false);
  auto gunnerCtl = FighterController(true);
  auto enemyCtl = EnemyController();
  auto chestCtl = ChestController();
  // The tier is the index in each of the lists filled here. One entry per pass goes into the
  // fighter, shot and cartridge lists, which keeps them in step.
  for (int t = 0; t < kFighterTiers; ++t) {
    actors->warriorTemplateLists.push_back(FighterTemplate(templates, false, t, warriorCtl));
    actors->gunnerTemplateLists.push_back(FighterTemplate(templates, true, t, gunnerCtl));
    std::string tier = "_T" + std::to_string(t);
    Ref<GameObject> shotGo = Child(templates, "Shot" + tier);
    shotGo->set_layer(kShotLayer);
    Ref<Shot> shot = shotGo->AddComponent<Shot>();
    shot->_trn = shotGo->transform();
    // A glowing slug, longer along its flight.
    float g = 1.0f + 0.08f * static_cast<float>(t);
    Model(shotGo->transform(), "Model", Shape(PrimitiveType::Sphere), Vector3(),
          Vector3(0.13f, 0.13f, 0.32f) * g, Glow("Shot", Color(1.0f, 0.9f, 0.35f, 1.0f)));
    AddShotTrail(shotGo, g);
    Ref<SphereCollider> sc = shotGo->AddComponent<SphereCollider>();
    sc->isTrigger = true;
    // The hit radius is the same for every tier; only the drawn slug grows.
    sc->radius = 0.1f;
    Ref<Rigidbody> srb = shotGo->AddComponent<Rigidbody>();
    // Moved by code and not by forces. The trigger reports hits without pushing what it meets.
    srb->isKinematic = true;
    srb->useGravity = false;
    actors->shotTemplateLists.push_back(shot);
    BuildTierEffects(templates, *actors, t);
    Ref<GameObject> cartGo = Child(templates, "Cartridge" + tier);
    cartGo->set_layer(kCartridgeLayer);
    Ref<Cartridge> cart = cartGo->AddComponent<Cartridge>();
    Ref<BoxCollider> cc = cartGo->AddComponent<BoxCollider>();
    cc->size = Vector3(0.05f, 0.05f, 0.12f);
    // Unlike the shot's body, this one keeps the Rigidbody defaults.
    cart->_rb = cartGo->AddComponent<Rigidbody>();
    Model(cartGo->transform(), "Model", Shape(PrimitiveType::Cube), Vector3(),
          Vector3(0.06f, 0.06f, 0.14f), Paint("Brass", Color(0.95f, 0.7f, 0.25f, 1.0f)));
    // Inside the loop, so the casings of all tiers get the same values from the file.
    data.Apply("Cartridge", SceneFields::For(*cart));
    actors->cartridgeFxTemplateLists.push_back(cart);
  }
  // Enemies and zombies are added in pairs, so one tier index fits both lists.
  for (int t = 0; t < kEnemyTiers; ++t) {
    actors->enemyTemplateLists.push_back(EnemyTemplate(templates, false, t, enemyCtl));
    actors->zombieTemplateLists.push_back(EnemyTemplate(templates, true, t, enemyCtl));
  }
  {
    Ref<GameObject> chestGo = Child(templates, "Chest");
    chestGo->set_layer(kChestLayer);
    Ref<Chest> chest = chestGo->AddComponent<Chest>();
    // A wooden box with gold bands; its lid hangs on a hinge at the back ("Pose", which the
    // open state swings up) over the treasure that rises when it opens.
    auto wood = Paint("Chest", Color(0.62f, 0.36f, 0.16f, 1.0f));
    auto gold = Paint("ChestGold", Color(1.0f, 0.8f, 0.2f, 1.0f));
    Ref<Transform> ct = chestGo->transform();
    Model(ct, "Shadow", Disc(), Vector3(0.0f, 0.01f, 0.0f), Vector3(1.1f, 1.0f, 0.85f),
          LaneShadow());
    Model(ct, "Model", Shape(PrimitiveType::Cube), Vector3(0.0f, 0.22f, 0.0f),
          Vector3(0.8f, 0.44f, 0.6f), wood);
    for (float x : {-0.28f, 0.28f})
      Model(ct, "Band", Shape(PrimitiveType::Cube), Vector3(x, 0.22f, 0.0f),
            Vector3(0.08f, 0.46f, 0.62f), gold);
    Ref<Transform> treasure = Child(ct, "Treasure", Vector3(0.0f, 0.45f, 0.0f))->transform();
    Model(treasure, "Coins", Shape(PrimitiveType::Sphere), Vector3(), Vector3(0.62f, 0.3f, 0.45f),
          Glow("Treasure", Color(1.0f, 0.88f, 0.3f, 1.0f)));
    // Hidden until the chest opens; the closed lid lies over it.
    treasure->gameObject()->SetActive(false);
    // The hinge is on the top back edge of the box, which is 0.44 high and 0.6 deep. The lid is
    // shifted back by -0.3 to lie centred over the box, and its underside meets the top at 0.44.
    // The lock at -0.63 ends up at z -0.33, just proud of the front face at -0.3.
    Ref<Transform> hinge = Child(ct, "Pose", Vector3(0.0f, 0.44f, 0.3f))->transform();
    Model(hinge, "Lid", Shape(PrimitiveType::Cube), Vector3(0.0f, 0.08f, -0.3f),
          Vector3(0.84f, 0.16f, 0.64f), wood);
    Model(hinge, "LidBand", Shape(PrimitiveType::Cube), Vector3(0.0f, 0.09f, -0.3f),
          Vector3(0.1f, 0.18f, 0.66f), gold);
    Model(hinge, "Lock", Shape(PrimitiveType::Cube), Vector3(0.0f, 0.0f, -0.63f),
          Vector3(0.14f, 0.16f, 0.05f), gold);
    Ref<BoxCollider> col = chestGo->AddComponent<BoxCollider>();
    col->center = Vector3(0.0f, 0.4f, 0.0f);
    col->size = Vector3(0.8f, 0.8f, 0.6f);
    Ref<Animator> anim = chestGo->AddComponent<Animator>();
    anim->SetController(chestCtl);
    chest->_animator = anim;
    actors->chestTemplateLists.push_back(chest);
  }
  BuildCommonEffects(templates, *actors);
  // The effect list is indexed directly, so BuildCommonEffects must have filled the kChestOpenFx
  // entry by now. An effect without a receiver is simply left alone.
  if (auto end = actors->fxTemplateLists[ActorManager::kChestOpenFx]
                     ->GetComponent<ParticleEventReceiver>())
    data.Apply("ParticleEventReceiver", SceneFields::For(*end));
  {
    Ref<PlayerGroupWarrior> w = GroupTemplate<PlayerGroupWarrior>(templates, "GroupWarrior");
    // Set before Apply, so a range in the file replaces this default. The same holds for the
    // gunner below.
    w->atkRange = 0.6f;
    data.Apply("PlayerGroupWarrior", SceneFields::For(*w));
    Ref<PlayerGroupGunner> g = GroupTemplate<PlayerGroupGunner>(templates, "GroupGunner");
    g->atkRange = 3.0f;
    data.Apply("PlayerGroupGunner", SceneFields::For(*g));
    actors->groupTemplates.push_back(w);
    actors->groupTemplates.push_back(g);
  }
  Ref<GameObject> mat = Child(templates, "Mat");
  // The unit plane is 10 wide, so a scale of 0.09 gives a mat 0.9 across. The small lift keeps it
  // from lying level with the ground.
  Model(mat->transform(), "Model", Shape(PrimitiveType::Plane), Vector3(0.0f, 0.001f, 0.0f),
        Vector3(0.09f, 1.0f, 0.09f), Paint("Mat", Color(0.62f, 0.72f, 0.82f, 1.0f)));
  Model(goal, "Model", Shape(PrimitiveType::Cube), Vector3(), Vector3(5.5f, 0.02f, 0.1f),
        Paint("GoalLine", Color(1.0f, 1.0f, 1.0f, 1.0f)));
  // The field from the front of the grid onwards (placed below, once the grid's place is known);
  // the grid itself stands on the scrolling backdrop.
  Ref<GameObject> ground = GameObject::Create("Ground");
  Ref<MeshRenderer> field = Model(ground->transform(), "Model", Shape(PrimitiveType::Plane),
                                  Vector3(0.0f, -0.01f, 16.0f), Vector3(1.2f, 1.0f, 4.2f),
                                  Paint("Ground", Color(0.36f, 0.6f, 0.32f, 1.0f)));
  MainSceneWidgets::BuildBackdrop(cam);
  WavingPond(ground->transform(), Vector3(3.7f, 0.0f, 11.0f), 2.2f, 6.0f);

  // UI: coin and stage texts, the start panel and the result panel.
  Ref<Canvas> canvas = UI::CreateCanvas("Canvas", Vector2(1080.0f, 1920.0f), 0.0f, 0);
  Ref<Transform> ui = canvas->transform();
  const Color shade(0.05f, 0.1f, 0.2f, 0.35f);
  UIImage("StageBadge", ui, {0.5f, 1.0f}, {320, 96}, {0, -80}, shade);
  Ref<Text> stageText = UIText("StageText", ui, {0.5f, 1.0f}, {400, 100}, {0, -80}, 60);
  stageText->fontStyle = FontStyle::Bold;
  UIImage("CoinBadge", ui, {1.0f, 1.0f}, {290, 96}, {-175, -80}, shade);
  Ref<Text> coinIcon = UIGlyph("CoinIcon", ui, "\u25CF", {1.0f, 1.0f}, {-272, -80}, 72, kGold);
  {
    Ref<CoinFly> fly = GameObject::Create("CoinFly")->AddComponent<CoinFly>();
    fly->canvas = canvas;
    fly->target = coinIcon->rectTransform();
  }
  // The exact coin text stays as the stage controller writes it (undrawn); what the player sees
  // counts up to it.
  Ref<Text> coinText = UIText("CoinText", ui, {1.0f, 1.0f}, {300, 100}, {-170, -80}, 60);
  coinText->color = Color(1, 1, 1, 0);
  Ref<Text> coinShown = UIText<TextWithCountUpInt>("CoinDisplay", ui, {1.0f, 1.0f}, {210, 100}, {-135, -80}, 56);
  coinShown->alignment = TextAnchor::MiddleLeft;
  coinShown->fontStyle = FontStyle::Bold;
  coinShown->gameObject()->AddComponent<CoinCounter>()->source = coinText;

  Ref<RectTransform> startRt = UI::CreateRect("StartPanel", ui);
  startRt->anchorMin = {0.0f, 0.0f};
  // The panel fills the bottom 30 percent of the screen: 576 of 1920 units. With spread anchors, a
  // zero sizeDelta means exactly the anchored area.
  startRt->anchorMax = {1.0f, 0.3f};
  startRt->sizeDelta = {0.0f, 0.0f};
  Ref<StartPanel> startPanel = startRt->gameObject()->AddComponent<StartPanel>();
  // Buy: a light gold button with the price beside a coin under its name.
  startPanel->button_buy = UIButton("BuyButton", startRt->transform(), "Buy", {0.27f, 0.5f}, {400, 220}, {0, 0});
  StyleButton(startPanel->button_buy, Color(1.0f, 0.93f, 0.58f, 1.0f), Color(0.45f, 0.24f, 0.05f, 1), 64);
  PlaceLabel(startPanel->button_buy, {0.5f, 1.0f}, {380, 100}, {0, -62});
  UIGlyph("PriceCoin", startPanel->button_buy->transform(), "\u25CF", {0.5f, 0.0f}, {-62, 62}, 56, kGold);
  startPanel->text_coin = UIText("PriceText", startPanel->button_buy->transform(), {0.5f, 0.0f},
                                 {240, 80}, {85, 62}, 56);
  startPanel->text_coin->alignment = TextAnchor::MiddleLeft;
  startPanel->text_coin->fontStyle = FontStyle::Bold;
  startPanel->text_coin->color = Color(0.45f, 0.24f, 0.05f, 1);
  startPanel->button_start =
      UIButton("StartButton", startRt->transform(), "Start", {0.73f, 0.5f}, {400, 220}, {0, 0});
  StyleButton(startPanel->button_start, Color(0.25f, 0.78f, 0.35f, 1.0f), Color::white(), 76);
  {
    // A refused purchase: the reason on a plate under the Buy button.
    Ref<BuyRefusal> refusal = startPanel->button_buy->gameObject()->AddComponent<BuyRefusal>();
    refusal->button_buy = startPanel->button_buy;
    // The plate's top is 120 below the panel's middle and the button's bottom 110 below it, so 10
    // units separate them.
    Ref<Image> plate = UIImage("BuyRefusal", startRt->transform(), {0.27f, 0.5f}, {480, 80}, {0, -160},
                               Color(0.1f, 0.05f, 0.05f, 0.8f));
    refusal->messagePlate = plate->gameObject();
    refusal->message = UIText("BuyRefusalText", plate->transform(), {0.5f, 0.5f}, {480, 80}, {0, 0}, 46);
    refusal->message->fontStyle = FontStyle::Bold;
    refusal->message->color = Color(1.0f, 0.45f, 0.4f, 1.0f);
  }
  startPanel->Icon_sword = ModeBadge(startRt->transform(), "Icon_sword", false);
  startPanel->Icon_gun = ModeBadge(startRt->transform(), "Icon_gun", true);

  Ref<RectTransform> resultRt = UI::CreateRect("ResultPanel", ui);
  resultRt->anchorMin = {0.0f, 0.0f};
  resultRt->anchorMax = {1.0f, 1.0f};
  resultRt->sizeDelta = {0.0f, 0.0f};
  Ref<ResultPanel> resultPanel = resultRt->gameObject()->AddComponent<ResultPanel>();
  // The panel itself is only the first value; once the card exists below, it becomes the parent
  // for the title, stars and button.
  Ref<Transform> resultCard = resultRt->transform();
  {
    Ref<RawImage> dim = UI::Create<RawImage>("Backdrop", resultRt->transform());
    dim->rectTransform()->StretchToParent();
    dim->color = Color(0.04f, 0.06f, 0.14f, 0.5f);
    // The dimming sheet covers the whole screen but lets presses through.
    dim->raycastTarget = false;
    // The card rises into place with its headline, stars and button each time it shows.
    Ref<RectTransform> cardRt = UI::CreateRect("ResultCard", resultRt->transform());
    cardRt->StretchToParent();
    cardRt->gameObject()->AddComponent<ResultCard>();
    resultCard = cardRt->transform();
    // Made before the stars, title and button, because later siblings are drawn over earlier ones.
    UIImage("Card", resultCard, {0.5f, 0.47f}, {820, 720}, {0, 0},
            Color(1.0f, 0.98f, 0.92f, 0.97f));
    UIGlyph("Stars", resultCard, "\u2605 \u2605 \u2605", {0.5f, 0.47f}, {0, 90}, 110, kGold);
    Ref<Text> title = UIText<TextWithCaptionSpeed>("ResultTitle", resultCard, {0.5f, 0.47f},
                                                   {780, 140}, {0, 250}, 84);
    title->fontStyle = FontStyle::Bold;
    title->color = Color(1.0f, 0.62f, 0.1f, 1.0f);
    title->gameObject()->AddComponent<ResultTitle>();
  }
  // The card covers heights from about 542 to 1262 of 1920, and the button from 562 to 782, so it
  // sits just inside the card's lower edge.
  resultPanel->button_next =
      UIButton("NextButton", resultCard, "Next", {0.5f, 0.35f}, {500, 220}, {0, 0});
  StyleButton(resultPanel->button_next, Color(0.25f, 0.78f, 0.35f, 1.0f), Color::white(), 84);
  // Switched off only after its children are in place; the card's entrance belongs to the moment
  // the panel is turned on.
  resultRt->gameObject()->SetActive(false);
  GameObject::Create("DamageNumbers")->AddComponent<DamageNumbers>();
  // The lane hints get their labels once the layout values are in (below).
  Ref<LaneHints> hints = GameObject::Create("LaneHints")->AddComponent<LaneHints>();
  RunReport::Build(canvas, hints);
  MainSceneWidgets::Build(canvas, startPanel, resultPanel, options.openHelpOnFirstStart);
  // The widgets builder hands back no pointer, so the panel is looked up by name. If it was not
  // built, its values in the file go unused.
  if (Ref<Transform> t = canvas->transform()->Find(HowToPlayPanel::kObjectName))
    if (Ref<HowToPlayPanel> help = t->GetComponent<HowToPlayPanel>())
      data.Apply("HowToPlay", SceneFields::For(*help));
  {
    // Over everything else: the notice that progress cannot be saved.
    Ref<RectTransform> area = UI::CreateRect("SaveNotice", ui);
    area->anchorMin = {0.0f, 0.0f};
    area->anchorMax = {1.0f, 1.0f};
    area->sizeDelta = {0.0f, 0.0f};
    Ref<SaveNotice> notice = area->gameObject()->AddComponent<SaveNotice>();
    Ref<Image> banner = UIImage("Banner", notice->transform(), {0.5f, 1.0f}, {1000, 150}, {0, -220},
                                Color(0.55f, 0.08f, 0.06f, 0.92f));
    notice->banner = banner->gameObject();
    notice->text = UIText("Text", banner->transform(), {0.5f, 0.5f}, {960, 140}, {0, 0}, 40);
    notice->text->color = Color(1, 1, 1, 1);
    // A long message is shrunk, down to size 20, instead of running out of the banner.
    notice->text->resizeTextForBestFit = true;
    notice->text->resizeTextMinSize = 20;
    banner->gameObject()->SetActive(false);
  }

  // The stage controller last: it starts the stage from all of the above.
  Ref<GameObject> stageGo = GameObject::Create("StageManager");
  Ref<StageManager> stage = stageGo->AddComponent<StageManager>();
  stage->matTemplate = mat;
  stage->matContainer = mats;
  stage->mainCam = cam;
  stage->text_coin = coinText;
  stage->text_stage = stageText;
  stage->startPanel = startPanel;
  stage->resultPanel = resultPanel;
  stage->vcam_merge_warrior = vcamMergeWarrior;
  stage->vcam_run_warrior = vcamRunWarrior;
  stage->vcam_merge_gunner = vcamMergeGunner;
  stage->vcam_run_gunner = vcamRunGunner;

  data.Apply("StageManager", SceneFields::For(*stage));
  // Must run before anything below asks for grid positions or intervals, or those parts would be
  // laid out with the defaults.
  data.Apply("ActorManager", SceneFields::For(*actors));
  // Set after the file's values, so the option replaces the mode given there.
  if (options.modeOverride) stage->gameMode = *options.modeOverride;
  // A mode picked on the title screen wins over the file and the command line.
  if (ModeChoice::Current()) stage->gameMode = *ModeChoice::Current();
  // Checks the values as they will be played, so it has to follow both Apply calls and the mode
  // choice.
  SceneChecks::Validate(data.file(), *stage, *actors, kEnemyTiers);
  {
    Ref<ScreenFit> fit = GameObject::Create("ScreenFit")->AddComponent<ScreenFit>();
    fit->scaler = canvas->GetComponent<CanvasScaler>();
    for (auto& v : {vcamMergeWarrior, vcamMergeGunner, vcamRunWarrior, vcamRunGunner})
      fit->cameras.push_back(v->GetComponent<VirtualCamera>());
    // Found by the name given when the badge was made above; renaming one without the other leaves
    // the badge out of the fit.
    if (Ref<Transform> badge = ui->Find("StageBadge")) fit->stageBadge = badge->GetComponent<RectTransform>();
    fit->stageText = stageText;
  }
  // Attached after the overrides above, so it is given the final game mode.
  SceneSound::Attach({warriorCtl, gunnerCtl, enemyCtl, chestCtl, actors, startPanel, resultPanel, ui,
                      stage->gameMode});
  // Looked up by name like the help panel, and skipped in the same way when absent.
  if (Ref<Transform> t = ui->Find("SettingsPanel"))
    if (Ref<SettingsPanel> settings = t->GetComponent<SettingsPanel>())
      data.Apply("Settings", SceneFields::For(*settings));
  ScenePresentation::Attach({canvas, cam, resultPanel, stage});

  // The cells light up under a held fighter.
  {
    Ref<DragFeedback> drag = GameObject::Create("DragFeedback")->AddComponent<DragFeedback>();
    // One glow per cell, added in order, so an index in drag->cells is also a position index.
    for (int i = 0; i < StageManager::PlayerPosIndexCount(); ++i) {
      Vector3 p = actors->GetPlayerPosByPosIndex(i);
      // Flat things are stacked by tiny height steps: field -0.01, lanes -0.005, mats 0.001,
      // shadows 0.01 and this glow 0.012. A new layer needs a height of its own, or it will
      // flicker against its neighbour. The factor 0.094 on a 10-wide plane covers 94 percent of
      // the cell spacing, leaving a thin gap between cells.
      Ref<MeshRenderer> r = Model(drag->transform(), "CellGlow", Shape(PrimitiveType::Plane),
                                  Vector3(p.x, 0.012f, p.z),
                                  Vector3(0.094f * actors->playerInterval_x, 1.0f, 0.094f * actors->playerInterval_z),
                                  Glow("CellGlow", Color(1.0f, 1.0f, 1.0f, 0.5f)));
      r->gameObject()->SetActive(false);
      drag->cells.push_back(r);
    }
  }

  // Each lane's strength beside its first enemy's HP, on the road just ahead of the grid.
  {
    // Halfway between the grid's front row and the first enemy row, clear of both labels.
    const float z = 0.5f * (actors->GetPlayerPosByPosIndex(10).z + actors->enemyStartPos_z) - 0.3f;
    // Positions 0 to 4 give the x of the five lanes, and position 10 stands for the front row.
    // With that row at z 1 and the first enemies at z 5, the labels lie at 2.7.
    for (int c = 0; c < 5; ++c) {
      Vector3 p = actors->GetPlayerPosByPosIndex(c);
      Ref<TextMesh> t = Label(hints->transform(), 0.0f);
      // A world position, set after parenting, so the place of the LaneHints object does not
      // matter.
      t->transform()->set_position(Vector3(p.x, 0.1f, z));
      t->characterSize = hints->characterSize;
      t->gameObject()->set_name("LaneHint" + std::to_string(c));
      // LaneHints pairs labels and forecasts by index, so they must be added in lane order.
      hints->labels.push_back(t);
    }
  }

  // A light road down each lane, from the front of the grid to beyond the chests.
  auto road = Paint("Lane", kLane);
  for (int c = 0; c < 5; ++c) {
    Vector3 p = actors->GetPlayerPosByPosIndex(c);
    // The road starts 0.7 of a row spacing beyond the front row's centre. With front 2 and back 40
    // its middle is at z 21 and its scale 3.8, which is 38 units on a 10-long plane. It is 0.75 of
    // the lane spacing wide, so strips of the field show between roads.
    float front = actors->GetPlayerPosByPosIndex(10).z + 0.7f * actors->playerInterval_z;
    const float back = 40.0f;
    Model(ground->transform(), "Lane", Shape(PrimitiveType::Plane),
          Vector3(p.x, -0.005f, 0.5f * (front + back)),
          Vector3(0.075f * actors->playerInterval_x, 1.0f, 0.1f * (back - front)), road);
  }
  {
    // Keep front and back equal to the values used for the roads, so that field and roads begin
    // and end together. This replaces the provisional place and size the field was given when it
    // was made.
    const float front = actors->GetPlayerPosByPosIndex(10).z + 0.7f * actors->playerInterval_z;
    const float back = 40.0f;
    field->transform()->set_localPosition(Vector3(0.0f, -0.01f, 0.5f * (front + back)));
    field->transform()->set_localScale(Vector3(1.2f, 1.0f, 0.1f * (back - front)));
  }
}

}  // namespace tl
