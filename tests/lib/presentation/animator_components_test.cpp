// Saving and restoring animators across deactivation, re-binding shaders by name, drawing order
// driven by an animated value, the parameter asset and the purchase dialog.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Image.h"
#include "presentation/AnimateHierarchyOrder.h"
#include "presentation/AnimatorParameter.h"
#include "presentation/PurchaseInfomationDialog.h"
#include "presentation/ResumeAnimator.h"
#include "presentation/ShaderResetter.h"
#include "platform/storage/JsonUtility.h"

namespace tl::test {
namespace {

// Exercises components that save animator state, swap shaders, reorder siblings and fill a dialog,
// each on small scenes built in code. Controller() supplies a two-layer controller, shared by the
// ResumeAnimator fixture and the parameter asset test; the order of its AddParameter calls fixes
// the indices those records are checked at. The animator tests pose the fighter, save through
// RestoreAnimator, switch the group off and on, then compare. The save has to come while the
// fighter is active, because inactive objects are passed over. The remaining tests set fields by
// hand and mostly step the backend before looking at the result.
std::shared_ptr<AnimatorController> Controller() {
  auto c = std::make_shared<AnimatorController>("fighter");
  c->AddState("Idle", 1.0f, true);
  c->AddState("Run", 0.5f, true);
  int upper = c->AddLayer("Upper");
  c->AddState(upper, "Aim", 1.0f, true);
  c->AddState(upper, "Wave", 2.0f, true);
  c->AddParameter("speed", AnimatorParameterKind::Float, 1.0f);
  c->AddParameter("tier", AnimatorParameterKind::Int, 0);
  c->AddParameter("armed", AnimatorParameterKind::Bool);
  c->AddParameter("hit", AnimatorParameterKind::Trigger);
  return c;
}

class ResumeAnimatorTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // A frame of 0.1 s advances normalized time by 0.1 divided by the state's length: 0.2 for Run
    // (0.5 s) and 0.05 for Wave (2 s).
    backend.set_frameDelta(0.1);
    root = GameObject::Create("Group");
    fighter = GameObject::Create("Fighter");
    fighter->transform()->SetParent(root->transform(), false);
    anim = fighter->AddComponent<Animator>();
    anim->keepAnimatorStateOnDisable = false;  // the animator starts over when switched on
    anim->SetController(controller);
    resume = fighter->AddComponent<ResumeAnimator>();
  }
  // Moves both layers and all four parameters away from their starting values, so a restarted
  // animator cannot pass for a restored one. The trigger stays set because the controller has no
  // transition that would consume it.
  void Pose() {
    anim->Play(Animator::StringToHash("Run"), 0, 0.2f);
    anim->Play(Animator::StringToHash("Wave"), 1, 0.5f);
    anim->SetFloat("speed", 2.5f);
    anim->SetInteger("tier", 3);
    anim->SetBool("armed", true);
    anim->SetTrigger("hit");
    backend.StepFrames(1);  // Run at 0.4, Wave at 0.55
  }
  // Toggles the group and not the fighter, so the fighter goes inactive through its parent. If
  // time kept running during the three frames, Run would gain 0.6; the tests expect it to gain
  // nothing.
  void SwitchOffAndOn() {
    root->SetActive(false);
    backend.StepFrames(3);
    root->SetActive(true);
  }
  std::shared_ptr<AnimatorController> controller = Controller();
  Ref<GameObject> root, fighter;
  Ref<Animator> anim;
  Ref<ResumeAnimator> resume;
};

TEST_F(ResumeAnimatorTest, SavedStatesAndParametersComeBackOnReactivation) {
  // The asset has to be in place before the save. Without it only the layers are recorded, as the
  // next test shows.
  resume->parameter = AnimatorParameter::FromController(controller);
  ASSERT_EQ(resume->layerInfo.size(), 2u);
  Pose();
  // Here this call is the save: it starts at the group and reaches the ResumeAnimator below it.
  // The values come back later, when the fighter is activated again.
  ResumeAnimator::RestoreAnimator(root);
  SwitchOffAndOn();

  AnimatorStateInfo base = anim->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(base.IsName("Run"));
  EXPECT_NEAR(base.normalizedTime, 0.4f, 1e-4);
  AnimatorStateInfo upper = anim->GetCurrentAnimatorStateInfo(1);
  EXPECT_TRUE(upper.IsName("Wave"));
  EXPECT_NEAR(upper.normalizedTime, 0.55f, 1e-4);
  EXPECT_FLOAT_EQ(anim->GetFloat(Animator::StringToHash("speed")), 2.5f);
  EXPECT_EQ(anim->GetInteger(Animator::StringToHash("tier")), 3);
  EXPECT_TRUE(anim->GetBool(Animator::StringToHash("armed")));
  EXPECT_TRUE(anim->GetTrigger(Animator::StringToHash("hit")));
  // It runs on from there.
  backend.StepFrames(1);
  // One more frame adds 0.1 / 0.5 = 0.2 to the restored 0.4, so the state is playing and not just
  // frozen at the saved time.
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.6f, 1e-4);
}

// Runs three cases on one animator without ever assigning a parameter asset. The last case relies
// on the save made in the second.
TEST_F(ResumeAnimatorTest, WithoutASaveOrAParameterAssetLessComesBack) {
  // No save: the animator starts over (the zeroed records name no state).
  Pose();
  SwitchOffAndOn();
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(1).IsName("Aim"));
  // Reactivation with nothing saved is a normal case and must stay silent in the log.
  EXPECT_EQ(Errors(), 0u);
  EXPECT_EQ(logs.Count(LogLevel::Warning), 0u);

  // A save without a parameter asset restores the layers only.
  Pose();
  ResumeAnimator::RestoreAnimator(root);
  SwitchOffAndOn();
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Run"));
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(1).IsName("Wave"));
  // speed is back at the 1.0 given in Controller(), not the 2.5 that Pose() set, although the
  // layers were restored.
  EXPECT_FLOAT_EQ(anim->GetFloat(Animator::StringToHash("speed")), 1.0f);
  EXPECT_FALSE(anim->GetBool(Animator::StringToHash("armed")));
  EXPECT_TRUE(resume->parameters.empty());

  // A save reaches only active objects under the target.
  Pose();
  fighter->SetActive(false);
  ResumeAnimator::RestoreAnimator(root);
  // Idle at time 0 is requested after the save that passed the fighter by, so a reading of 0.4
  // comes from a stored record and not from this call.
  anim->Play(Animator::StringToHash("Idle"), 0, 0.0f);
  fighter->SetActive(true);
  EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.4f, 1e-4);  // the older save
}

TEST(AnimatorParameterTest, RecordsComeFromTheControllerAndFromStoredJson) {
  auto asset = AnimatorParameter::FromController(Controller());
  ASSERT_EQ(asset->parameterInfos.size(), 4u);
  EXPECT_EQ(asset->parameterInfos[0].type, ParameterType::FLOAT);
  EXPECT_EQ(asset->parameterInfos[3].type, ParameterType::TRIGGER);
  // The record stores the same hash that the animator's getters take, so a value can be looked up
  // without the name.
  EXPECT_EQ(asset->parameterInfos[1].hashName, Animator::StringToHash("tier"));
  EXPECT_EQ(asset->animatorController->name(), "fighter");

  // The round trip through text must keep count, order, name, kind and hash; index 2 is still the
  // Bool added third.
  auto back = AnimatorParameter::FromJson(asset->ToJson());
  ASSERT_EQ(back->parameterInfos.size(), 4u);
  EXPECT_EQ(back->parameterInfos[2].name, "armed");
  EXPECT_EQ(back->parameterInfos[2].type, ParameterType::BOOL);
  EXPECT_EQ(back->parameterInfos[2].hashName, Animator::StringToHash("armed"));
  // An entry with type 7, or a number where the list belongs, throws JsonError, so the caller gets
  // no partly filled asset.
  EXPECT_THROW(AnimatorParameter::FromJson(R"({"parameterInfos":[{"type":7}]})"), JsonError);
  EXPECT_THROW(AnimatorParameter::FromJson(R"({"parameterInfos":5})"), JsonError);
}

TEST_F(EngineFixture, ShaderResetterRebindsByNameWarnsOnMissingShadersAndRemovesItself) {
  auto old = Shader::Find("Sprites/Default");
  ASSERT_TRUE(old);
  auto shared = Material::Create("shared", old);
  auto r = GameObject::Create("Model")->AddComponent<MeshRenderer>();
  r->set_sharedMaterial(shared);
  auto image = GameObject::Create("Icon")->AddComponent<Image>();
  image->material = Material::Create("ui", old);
  // Used only by the two entries whose shader cannot be bound. It must keep its old shader.
  auto untouched = Material::Create("kept", old);
  auto r2 = GameObject::Create("Other")->AddComponent<MeshRenderer>();
  r2->set_sharedMaterial(untouched);

  auto holder = GameObject::Create("Resetter");
  holder->SetActive(false);  // fields are set before it wakes, as the scene reader does
  auto resetter = holder->AddComponent<ShaderResetter>();
  // Each entry holds a shader name, then renderers, then images. The valid entry stands last, so
  // the test also shows that a bad name does not end the pass.
  resetter->resetTargets = {
      {"Custom/Missing", {r2}, {}}, {"", {r2}, {}}, {"Unlit/Color", {r}, {image}}};
  holder->SetActive(true);

  EXPECT_EQ(logs.Count(LogLevel::Warning, "Custom/Missing not exists shader."), 1u);
  EXPECT_EQ(logs.Count(LogLevel::Warning, " not exists shader."), 1u);
  EXPECT_EQ(untouched->shader(), old);
  // The shader is changed on the material object itself, so everything that shares this material
  // sees the new one.
  EXPECT_EQ(shared->shader(), Shader::Find("Unlit/Color"));
  EXPECT_EQ(image->material->shader(), Shader::Find("Unlit/Color"));
  backend.Step();
  EXPECT_FALSE(holder->GetComponent<ShaderResetter>());

  // A resetter saved after its reset does nothing.
  auto again = GameObject::Create("Again");
  again->SetActive(false);
  auto done = again->AddComponent<ShaderResetter>();
  done->reseted = true;
  // The target would put the shared material back on Sprites/Default, so finding Unlit/Color
  // afterwards proves that the flag stopped the reset.
  done->resetTargets = {{"Sprites/Default", {r}, {}}};
  // Drops the warnings of the first resetter, which would otherwise break the zero count below.
  logs.Clear();
  again->SetActive(true);
  EXPECT_EQ(shared->shader(), Shader::Find("Unlit/Color"));
  EXPECT_EQ(logs.Count(LogLevel::Warning), 0u);
}

TEST_F(EngineFixture, AnimateHierarchyOrderRoundsTiesToEvenAndClampsTheMove) {
  struct Case {
    float animated;
    int index;
  };
  // Ties go to the even neighbour: 2.5 gives 2 where rounding half up would give 3, and 3.5 gives
  // 4. -0.5 rounds to zero, and 12 is held to 5, the last index among six children.
  const Case cases[] = {{2.5f, 2}, {3.5f, 4}, {1.4f, 1}, {0.6f, 1}, {-0.5f, 0}, {12.0f, 5}};
  for (const Case& c : cases) {
    Engine::Reset();
    auto parent = GameObject::Create("Canvas");
    std::vector<Ref<GameObject>> kids;
    for (int i = 0; i < 6; ++i) {
      kids.push_back(GameObject::Create("Item" + std::to_string(i)));
      kids.back()->transform()->SetParent(parent->transform(), false);
    }
    auto order = kids[1]->AddComponent<AnimateHierarchyOrder>();
    // The field starts at the object's current sibling index, so adding the component does not
    // move anything by itself.
    EXPECT_FLOAT_EQ(order->siblingOrder, 1.0f);
    order->siblingOrder = c.animated;  // as the animation writes it
    backend.Step();
    EXPECT_EQ(kids[1]->transform()->GetSiblingIndex(), c.index) << c.animated;
    // The index really reached is written back to the field: 12.0 becomes 5 and -0.5 becomes 0.
    EXPECT_FLOAT_EQ(order->siblingOrder, static_cast<float>(c.index)) << c.animated;
  }
  auto parent = GameObject::Create("Canvas");
  auto a = GameObject::Create("A"), b = GameObject::Create("B");
  a->transform()->SetParent(parent->transform(), false);
  b->transform()->SetParent(parent->transform(), false);
  auto order = a->AddComponent<AnimateHierarchyOrder>();
  // Called directly, the move takes effect at once, without a frame, and B slides down to index 0.
  order->UpdateOrder(1);
  EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
  EXPECT_EQ(b->transform()->GetSiblingIndex(), 0);
}

TEST_F(EngineFixture, PurchaseInfomationDialogShowsItselfWithBothTexts) {
  auto go = GameObject::Create("PurchaseInfo");
  auto dialog = go->AddComponent<PurchaseInfomationDialog>();
  dialog->titleText = GameObject::Create("Title")->AddComponent<Text>();
  dialog->explanationText = GameObject::Create("Body")->AddComponent<Text>();
  // Hidden first, so the active flag checked below can only have been set by the update call.
  go->SetActive(false);
  dialog->OnUpdateInfomation("No ads", "Removes every advert.");
  EXPECT_TRUE(go->activeSelf());
  EXPECT_EQ(dialog->titleText->text, "No ads");
  EXPECT_EQ(dialog->explanationText->text, "Removes every advert.");
}

}  // namespace
}  // namespace tl::test
