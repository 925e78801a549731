#include "scene/MainScene.h"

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
#include "flow/ResultPanel.h"
#include "flow/StageManager.h"
#include "flow/StartPanel.h"
#include "platform/Animator.h"
#include "platform/BoxCollider.h"
#include "platform/Camera.h"
#include "platform/EventSystem.h"
#include "platform/LayerMask.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"
#include "platform/SceneManager.h"
#include "platform/SphereCollider.h"
#include "platform/TextMesh.h"
#include "platform/Mesh.h"
#include "platform/MeshFilter.h"
#include "platform/MeshRenderer.h"
#include "platform/UI.h"
#include "platform/VirtualCamera.h"
#include "scene/SceneFields.h"

namespace tl {

namespace {

Ref<GameObject> Child(const Ref<Transform>& parent, const std::string& name, Vector3 local = {}) {
  Ref<GameObject> go = GameObject::Create(name);
  go->transform()->SetParent(parent, false);
  go->transform()->set_localPosition(local);
  return go;
}

std::shared_ptr<Material> Paint(const std::string& name, Color color) {
  auto m = Material::Create(name);
  m->SetColor(color);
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

// Primitive meshes are plain shared data: built once, used by every build of the scene.
const std::shared_ptr<Mesh>& Shape(PrimitiveType type) {
  static std::shared_ptr<Mesh> cache[6];
  auto& m = cache[static_cast<int>(type)];
  if (!m) m = type == PrimitiveType::Sphere ? Mesh::Sphere(8, 6) : Mesh::Primitive(type);
  return m;
}

Color TierColor(Color base, int tier) {
  float k = 0.45f + 0.55f * static_cast<float>(tier) / static_cast<float>(MainScene::kEnemyTiers);
  return Color(base.r * k, base.g * k, base.b * k, 1.0f);
}

Ref<TextMesh> Label(const Ref<Transform>& parent, float height) {
  Ref<GameObject> go = Child(parent, "Label", Vector3(0.0f, height, 0.0f));
  Ref<TextMesh> t = go->AddComponent<TextMesh>();
  t->anchor = TextAnchor::MiddleCenter;
  t->alignment = TextAlignment::Center;
  t->characterSize = 0.1f;
  t->fontSize = 48;
  return t;
}

std::shared_ptr<AnimatorController> FighterController(bool gunner) {
  auto c = std::make_shared<AnimatorController>(gunner ? "Gunner" : "Warrior");
  if (gunner) {
    c->AddState("gun_MargeIdle", 2.0f, true);
    c->AddState("gun_idle", 1.0f, true);
    c->AddState("gun_shot", 0.3f, false);
    c->AddState("gun_fail", 1.2f, false);
    c->AddState("gun_clear", 2.0f, true);
  } else {
    c->AddState("Sword And Shield Idle", 2.0f, true);
    c->AddState("Sword And Shield Run", 0.8f, true);
    c->AddState("Sword And Shield Death", 1.5f, false);
    c->AddState("Sword And Shield Slash", 0.6f, false);
    c->AddState("Victory", 2.0f, true);
  }
  return c;
}

std::shared_ptr<AnimatorController> EnemyController() {
  auto c = std::make_shared<AnimatorController>("Enemy");
  c->AddState("EnemyIdle", 2.0f, true);
  c->AddState("EnemyAttack", 0.6f, false);
  c->AddState("EnemyHit", 0.4f, false);
  c->AddState("EnemyDying", 1.2f, false);
  return c;
}

std::shared_ptr<AnimatorController> ChestController() {
  auto c = std::make_shared<AnimatorController>("Chest");
  c->AddState("TreasureBox_idle", 1.0f, true);
  c->AddState("TreasureBox_open", 1.0f, false);
  return c;
}

Ref<Player> FighterTemplate(const Ref<Transform>& parent, bool gunner, int tier,
                            const std::shared_ptr<AnimatorController>& controller) {
  std::string name = std::string(gunner ? "Gunner" : "Warrior") + "_T" + std::to_string(tier);
  Ref<GameObject> root = Child(parent, name);
  root->set_layer(MainScene::kPlayerLayer);
  Ref<Player> p = root->AddComponent<Player>();
  p->_trn = root->transform();
  Ref<GameObject> body = Child(root->transform(), "Body");
  float s = 0.8f + 0.05f * static_cast<float>(tier);
  body->transform()->set_localScale(Vector3(s, s, s));
  p->_body = body->transform();
  Model(body->transform(), "Model", Shape(PrimitiveType::Capsule), Vector3(0.0f, 0.5f, 0.0f),
        Vector3(0.5f, 0.5f, 0.5f),
        Paint(name, TierColor(gunner ? Color(0.3f, 0.9f, 0.4f, 1) : Color(0.3f, 0.5f, 1.0f, 1), tier)));
  Ref<BoxCollider> col = root->AddComponent<BoxCollider>();
  col->center = Vector3(0.0f, 0.5f, 0.0f);
  col->size = Vector3(0.8f, 1.0f, 0.8f);
  p->_collider = col;
  p->_shotPos = Child(body->transform(), "ShotPos", Vector3(0.0f, 0.8f, 0.4f))->transform();
  p->shadow = Model(root->transform(), "Shadow", Shape(PrimitiveType::Cylinder), Vector3(0.0f, 0.01f, 0.0f),
                    Vector3(0.6f, 0.005f, 0.6f), Paint("Shadow", Color(0, 0, 0, 0.5f)))
                  ->gameObject();
  p->text_debug = Label(root->transform(), 1.6f);
  Ref<Animator> anim = root->AddComponent<Animator>();
  anim->SetController(controller);
  p->_animator = anim;
  return p;
}

Ref<Enemy> EnemyTemplate(const Ref<Transform>& parent, bool zombie, int tier,
                         const std::shared_ptr<AnimatorController>& controller) {
  std::string name = std::string(zombie ? "Zombie" : "Enemy") + "_T" + std::to_string(tier);
  Ref<GameObject> root = Child(parent, name);
  root->set_layer(MainScene::kEnemyLayer);
  Ref<Enemy> e = root->AddComponent<Enemy>();
  Ref<GameObject> body = Child(root->transform(), "Body");
  e->_meshRenderers.push_back(Model(body->transform(), "Model", Shape(PrimitiveType::Cube),
                                    Vector3(0.0f, 0.5f, 0.0f), Vector3(0.7f, 1.0f, 0.5f),
                                    Paint(name, TierColor(zombie ? Color(0.6f, 0.9f, 0.3f, 1)
                                                                 : Color(1.0f, 0.35f, 0.3f, 1),
                                                          tier))));
  e->mat_death = Paint("Death", Color(0.35f, 0.35f, 0.35f, 1.0f));
  Ref<BoxCollider> col = root->AddComponent<BoxCollider>();
  col->center = Vector3(0.0f, 0.5f, 0.0f);
  col->size = Vector3(0.8f, 1.0f, 0.6f);
  e->_collider = col;
  e->text_debug = Label(root->transform(), 1.7f);
  Ref<GameObject> gauge = Child(root->transform(), "HpGauge", Vector3(0.0f, 1.4f, 0.0f));
  e->_hpGauge = gauge->AddComponent<HpGauge>();
  auto gaugeMat = Paint("HpGauge", Color(0.2f, 1.0f, 0.2f, 1.0f));
  gaugeMat->SetFloat("_Value1", 1.0f);
  e->_hpGauge->_renderer = Model(gauge->transform(), "Bar", Shape(PrimitiveType::Quad), Vector3(),
                                 Vector3(0.8f, 0.1f, 1.0f), gaugeMat);
  gauge->SetActive(false);
  Ref<Animator> anim = root->AddComponent<Animator>();
  anim->SetController(controller);
  e->_animator = anim;
  return e;
}

Ref<GameObject> FxTemplate(const Ref<Transform>& parent, const std::string& name, float lifetime) {
  Ref<GameObject> go = Child(parent, name);
  go->AddComponent<AutoDestroy>()->lifetime = lifetime;
  return go;
}

template <class G>
Ref<G> GroupTemplate(const Ref<Transform>& parent, const std::string& name) {
  Ref<GameObject> root = Child(parent, name);
  root->set_layer(MainScene::kGroupLayer);
  Ref<G> g = root->template AddComponent<G>();
  g->_trn = root->transform();
  g->_container = Child(root->transform(), "Container")->transform();
  g->_rayOrigin = Child(root->transform(), "RayOrigin", Vector3(0.0f, 0.5f, 0.0f))->transform();
  g->layerMask = LayerMask(1 << MainScene::kEnemyLayer);
  Ref<BoxCollider> trigger = root->template AddComponent<BoxCollider>();
  trigger->isTrigger = true;
  trigger->center = Vector3(0.0f, 0.5f, 0.6f);  // just ahead of the leader, clear of the grid
  trigger->size = Vector3(0.6f, 1.0f, 0.3f);
  Ref<Rigidbody> rb = root->template AddComponent<Rigidbody>();
  rb->isKinematic = true;
  rb->useGravity = false;
  return g;
}

Ref<RectTransform> Place(const Ref<RectTransform>& rt, Vector2 anchor, Vector2 size, Vector2 pos) {
  rt->anchorMin = anchor;
  rt->anchorMax = anchor;
  rt->sizeDelta = size;
  rt->anchoredPosition = pos;
  return rt;
}

Ref<Text> UIText(const std::string& name, const Ref<Transform>& parent, Vector2 anchor,
                 Vector2 size, Vector2 pos, int fontSize) {
  Ref<Text> t = UI::Create<Text>(name, parent);
  Place(t->gameObject()->GetComponent<RectTransform>(), anchor, size, pos);
  t->fontSize = fontSize;
  t->alignment = TextAnchor::MiddleCenter;
  t->raycastTarget = false;
  return t;
}

Ref<Button> UIButton(const std::string& name, const Ref<Transform>& parent, const std::string& label,
                     Vector2 anchor, Vector2 size, Vector2 pos) {
  Ref<Button> b = UI::CreateButton(name, parent, label);
  Place(b->gameObject()->GetComponent<RectTransform>(), anchor, size, pos);
  return b;
}

}  // namespace

void MainScene::SetUpPhysicsLayers() {
  LayerMask::SetLayerName(kEnemyLayer, "Enemy");
  LayerMask::SetLayerName(kPlayerLayer, "Player");
  LayerMask::SetLayerName(kGroupLayer, "Group");
  LayerMask::SetLayerName(kChestLayer, "Chest");
  LayerMask::SetLayerName(kShotLayer, "Shot");
  LayerMask::SetLayerName(kCartridgeLayer, "Cartridge");
  Physics::ResetLayerCollisions();
  for (int layer = 0; layer < 32; ++layer)
    if (layer != kChestLayer) Physics::IgnoreLayerCollision(kGroupLayer, layer);
  for (int flying : {kShotLayer, kCartridgeLayer})
    for (int layer : {kPlayerLayer, kGroupLayer, kShotLayer, kCartridgeLayer})
      Physics::IgnoreLayerCollision(flying, layer);
}

std::string MainScene::DefaultDataFile() {
#ifdef TIERLANE_DATA_DIR_DEFAULT
  return std::string(TIERLANE_DATA_DIR_DEFAULT) + "/scenes/Main.json";
#else
  return "data/scenes/Main.json";
#endif
}

SceneData MainScene::LoadData(const std::string& path) {
  SceneData d = SceneData::LoadFile(path);
  d.CheckClasses(SceneFields::MainClasses());
  return d;
}

namespace {
std::optional<SceneDataError>& BuildError() {
  static std::optional<SceneDataError> error;
  return error;
}
}  // namespace

const std::optional<SceneDataError>& MainScene::LastBuildError() { return BuildError(); }

void MainScene::Register(MainSceneOptions options) {
  SceneManager::RegisterScene(kName, [options = std::move(options)] {
    BuildError().reset();
    try {
      Build(options);
    } catch (const SceneDataError& e) {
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
  camGo->transform()->set_position(Vector3(0.0f, 9.0f, -5.0f));
  camGo->transform()->LookAt(Vector3(0.0f, 0.0f, 3.0f));

  Ref<GameObject> vcamMergeWarrior = GameObject::Create("VCam_Merge_Warrior");
  Ref<GameObject> vcamRunWarrior = GameObject::Create("VCam_Run_Warrior");
  Ref<GameObject> vcamMergeGunner = GameObject::Create("VCam_Merge_Gunner");
  Ref<GameObject> vcamRunGunner = GameObject::Create("VCam_Run_Gunner");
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
  // view (higher priority than the merge cameras).
  for (auto& v : {vcamRunWarrior, vcamRunGunner}) {
    Ref<VirtualCamera> vc = v->AddComponent<VirtualCamera>();
    vc->Priority = 20;
    vc->Follow = camTarget;
    vc->LookAt = camTarget;
    vc->followOffset = Vector3(0.0f, 7.0f, -7.0f);
    v->SetActive(false);
  }

  // Templates live under a switched-off root: copies placed elsewhere are active.
  Ref<GameObject> templatesGo = GameObject::Create("Templates");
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

  auto warriorCtl = FighterController(false);
  auto gunnerCtl = FighterController(true);
  auto enemyCtl = EnemyController();
  for (int t = 0; t < kFighterTiers; ++t) {
    actors->warriorTemplateLists.push_back(FighterTemplate(templates, false, t, warriorCtl));
    actors->gunnerTemplateLists.push_back(FighterTemplate(templates, true, t, gunnerCtl));
    std::string tier = "_T" + std::to_string(t);
    Ref<GameObject> shotGo = Child(templates, "Shot" + tier);
    shotGo->set_layer(kShotLayer);
    Ref<Shot> shot = shotGo->AddComponent<Shot>();
    shot->_trn = shotGo->transform();
    Model(shotGo->transform(), "Model", Shape(PrimitiveType::Sphere), Vector3(), Vector3(0.15f, 0.15f, 0.15f),
          Paint("Shot", Color(1.0f, 0.9f, 0.3f, 1.0f)));
    Ref<SphereCollider> sc = shotGo->AddComponent<SphereCollider>();
    sc->isTrigger = true;
    sc->radius = 0.1f;
    Ref<Rigidbody> srb = shotGo->AddComponent<Rigidbody>();
    srb->isKinematic = true;
    srb->useGravity = false;
    actors->shotTemplateLists.push_back(shot);
    actors->fireFxTemplateLists.push_back(FxTemplate(templates, "FireFx" + tier, 0.3f));
    actors->shotHitFxTemplateLists.push_back(FxTemplate(templates, "ShotHitFx" + tier, 0.5f));
    actors->gunDieFxTemplateLists.push_back(FxTemplate(templates, "GunDieFx" + tier, 1.0f));
    actors->slashFxTemplateLists.push_back(FxTemplate(templates, "SlashFx" + tier, 0.5f));
    actors->swordHitFxTemplateLists.push_back(FxTemplate(templates, "SwordHitFx" + tier, 0.5f));
    Ref<GameObject> cartGo = Child(templates, "Cartridge" + tier);
    cartGo->set_layer(kCartridgeLayer);
    Ref<Cartridge> cart = cartGo->AddComponent<Cartridge>();
    Ref<BoxCollider> cc = cartGo->AddComponent<BoxCollider>();
    cc->size = Vector3(0.05f, 0.05f, 0.12f);
    cart->_rb = cartGo->AddComponent<Rigidbody>();
    data.Apply("Cartridge", SceneFields::For(*cart));
    actors->cartridgeFxTemplateLists.push_back(cart);
  }
  for (int t = 0; t < kEnemyTiers; ++t) {
    actors->enemyTemplateLists.push_back(EnemyTemplate(templates, false, t, enemyCtl));
    actors->zombieTemplateLists.push_back(EnemyTemplate(templates, true, t, enemyCtl));
  }
  {
    Ref<GameObject> chestGo = Child(templates, "Chest");
    chestGo->set_layer(kChestLayer);
    Ref<Chest> chest = chestGo->AddComponent<Chest>();
    Model(chestGo->transform(), "Model", Shape(PrimitiveType::Cube), Vector3(0.0f, 0.3f, 0.0f),
          Vector3(0.8f, 0.6f, 0.6f), Paint("Chest", Color(0.95f, 0.75f, 0.2f, 1.0f)));
    Ref<BoxCollider> col = chestGo->AddComponent<BoxCollider>();
    col->center = Vector3(0.0f, 0.4f, 0.0f);
    col->size = Vector3(0.8f, 0.8f, 0.6f);
    Ref<Animator> anim = chestGo->AddComponent<Animator>();
    anim->SetController(ChestController());
    chest->_animator = anim;
    actors->chestTemplateLists.push_back(chest);
  }
  actors->fxTemplateLists.push_back(FxTemplate(templates, "MergeFx", 1.0f));
  actors->fxTemplateLists.push_back(FxTemplate(templates, "RespawnFx", 1.0f));
  {
    Ref<PlayerGroupWarrior> w = GroupTemplate<PlayerGroupWarrior>(templates, "GroupWarrior");
    w->atkRange = 0.6f;
    data.Apply("PlayerGroupWarrior", SceneFields::For(*w));
    Ref<PlayerGroupGunner> g = GroupTemplate<PlayerGroupGunner>(templates, "GroupGunner");
    g->atkRange = 3.0f;
    data.Apply("PlayerGroupGunner", SceneFields::For(*g));
    actors->groupTemplates.push_back(w);
    actors->groupTemplates.push_back(g);
  }
  Ref<GameObject> mat = Child(templates, "Mat");
  Model(mat->transform(), "Model", Shape(PrimitiveType::Plane), Vector3(0.0f, 0.001f, 0.0f),
        Vector3(0.09f, 1.0f, 0.09f), Paint("Mat", Color(0.55f, 0.6f, 0.5f, 1.0f)));
  Model(goal, "Model", Shape(PrimitiveType::Cube), Vector3(), Vector3(5.5f, 0.02f, 0.1f),
        Paint("GoalLine", Color(1.0f, 1.0f, 1.0f, 1.0f)));
  Ref<GameObject> ground = GameObject::Create("Ground");
  Model(ground->transform(), "Model", Shape(PrimitiveType::Plane), Vector3(0.0f, -0.01f, 6.0f),
        Vector3(1.0f, 1.0f, 2.0f), Paint("Ground", Color(0.35f, 0.45f, 0.3f, 1.0f)));

  // UI: coin and stage texts, the start panel and the result panel.
  Ref<Canvas> canvas = UI::CreateCanvas("Canvas", Vector2(1080.0f, 1920.0f), 0.0f, 0);
  Ref<Transform> ui = canvas->transform();
  Ref<Text> coinText = UIText("CoinText", ui, {1.0f, 1.0f}, {300, 100}, {-170, -80}, 60);
  Ref<Text> stageText = UIText("StageText", ui, {0.5f, 1.0f}, {400, 100}, {0, -80}, 60);

  Ref<RectTransform> startRt = UI::CreateRect("StartPanel", ui);
  startRt->anchorMin = {0.0f, 0.0f};
  startRt->anchorMax = {1.0f, 0.3f};
  startRt->sizeDelta = {0.0f, 0.0f};
  Ref<StartPanel> startPanel = startRt->gameObject()->AddComponent<StartPanel>();
  startPanel->button_buy = UIButton("BuyButton", startRt->transform(), "Buy", {0.27f, 0.5f}, {400, 220}, {0, 0});
  startPanel->text_coin = UIText("PriceText", startPanel->button_buy->transform(), {0.5f, 0.0f},
                                 {300, 80}, {0, 50}, 48);
  startPanel->button_start =
      UIButton("StartButton", startRt->transform(), "Start", {0.73f, 0.5f}, {400, 220}, {0, 0});
  startPanel->Icon_sword = Child(startRt->transform(), "Icon_sword");
  startPanel->Icon_gun = Child(startRt->transform(), "Icon_gun");

  Ref<RectTransform> resultRt = UI::CreateRect("ResultPanel", ui);
  resultRt->anchorMin = {0.0f, 0.0f};
  resultRt->anchorMax = {1.0f, 1.0f};
  resultRt->sizeDelta = {0.0f, 0.0f};
  Ref<ResultPanel> resultPanel = resultRt->gameObject()->AddComponent<ResultPanel>();
  resultPanel->button_next =
      UIButton("NextButton", resultRt->transform(), "Next", {0.5f, 0.35f}, {500, 220}, {0, 0});
  resultRt->gameObject()->SetActive(false);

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
  data.Apply("ActorManager", SceneFields::For(*actors));
  if (options.modeOverride) stage->gameMode = *options.modeOverride;
}

}  // namespace tl
