/*
 * Builds the effects of the stage in code: particle bursts, the trail behind a shot and a waving
 * pond. EffectTemplate turns a list of EffectBurst records into a root object with one particle
 * system per record, plus a second one where the record asks for glitter. BuildTierEffects and
 * BuildCommonEffects supply the records and store the finished roots in ActorManager's template
 * lists. Every system gets a fixed seed, and the particle effects and trails share two materials.
 */
#include "scene/EffectTemplates.h"

#include "actors/ActorManager.h"
#include "platform/render/Material.h"
#include "platform/render/Shader.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "presentation/LimitTrailRenderer.h"
#include "presentation/ParticleDestroyer.h"
#include "presentation/ParticleEventReceiver.h"
#include "presentation/PolyWave.h"

namespace tl {

namespace {

// SetParent is told not to keep the world position, so the object sits at `local` relative to its
// parent wherever that stands.
Ref<GameObject> Node(const Ref<Transform>& parent, const std::string& name, Vector3 local) {
  Ref<GameObject> go = GameObject::Create(name);
  go->transform()->SetParent(parent, false);
  go->transform()->set_localPosition(local);
  return go;
}

// A system that plays once: every particle comes from one burst at its start.
Ref<ParticleSystem> OneShot(const Ref<GameObject>& go, int count, std::uint32_t seed) {
  Ref<ParticleSystem> ps = go->AddComponent<ParticleSystem>();
  ps->main.duration = 0.1f;
  ps->main.loop = false;
  ps->main.maxParticles = 200;
  ps->emission.rateOverTime = 0.0f;
  // With a rate of zero this burst at time 0 is the only source. The largest count used here is
  // 30, well under the cap of 200.
  ps->emission.bursts = {{0.0f, count}};
  ps->randomSeed = seed;
  return ps;
}

// Shared by every effect: glowing sparks add light, smoke is blended.
std::shared_ptr<Material> ParticleMaterial(bool additive) {
  // Both live as long as the program, and m refers to one of them, so the first call of each kind
  // fills the slot for later calls. A change to either material shows in every effect that uses
  // it.
  static std::shared_ptr<Material> glow, smoke;
  std::shared_ptr<Material>& m = additive ? glow : smoke;
  if (!m)
    m = Material::Create(additive ? "FxGlow" : "FxSmoke",
                         Shader::Find(additive ? "Particles/Additive" : "Particles/Alpha"));
  return m;
}

// Fades each particle to transparent over its life while its size runs from the start size to
// endSize times that: 0.5 with an endSize of 1.8 ends at 0.9. The white tint leaves the hue of
// startColor alone, and an endSize of 1 leaves the size curve off.
void Fade(ParticleSystem& ps, float endSize) {
  ps.colorOverLifetime.enabled = true;
  ps.colorOverLifetime.from = Color(1, 1, 1, 1);
  ps.colorOverLifetime.to = Color(1, 1, 1, 0);
  ps.sizeOverLifetime.enabled = endSize != 1.0f;
  ps.sizeOverLifetime.size = AnimationCurve::Linear(0, 1, 1, endSize);
}

}  // namespace

Ref<GameObject> EffectTemplate(const Ref<Transform>& parent, const std::string& name,
                               const std::vector<EffectBurst>& bursts, std::uint32_t seed) {
  Ref<GameObject> root = Node(parent, name, Vector3());
  // Each system takes the next seed, and a record with glitter takes two. MergeFx starts at 11:
  // its flash gets 11, its sparks 12 and their glitter 13.
  std::uint32_t s = seed;
  for (const EffectBurst& b : bursts) {
    Ref<GameObject> go = Node(root->transform(), b.name, b.offset);
    Ref<ParticleSystem> ps = OneShot(go, b.count, s++);
    ps->main.startLifetime = b.lifetime;
    ps->main.startSpeed = b.speed;
    ps->main.startSize = b.size;
    ps->main.startColor = b.color;
    ps->main.gravityModifier = b.gravity;
    Fade(*ps, b.endSize);
    Ref<ParticleSystemRenderer> r = go->AddComponent<ParticleSystemRenderer>();
    r->sortingOrder = b.sortingOrder;
    r->set_sharedMaterial(ParticleMaterial(b.additive));
    if (b.deathCount > 0) {
      // Glitter left where each particle dies: a system that only emits when started by its
      // parent's particles.
      Ref<GameObject> sub = Node(go->transform(), b.name + "Glitter", Vector3());
      Ref<ParticleSystem> sp = OneShot(sub, b.deathCount, s++);
      // Without this the glitter would burst as soon as the effect appears, before any particle
      // has died.
      sp->main.playOnAwake = false;
      sp->main.startLifetime = b.deathLifetime;
      sp->main.startSpeed = 0.3f;
      sp->main.startSize = b.deathSize;
      sp->main.startColor = b.deathColor;
      Fade(*sp, 0.2f);
      Ref<ParticleSystemRenderer> sr = sub->AddComponent<ParticleSystemRenderer>();
      // One step above its parent, so the glitter is drawn over the particles that leave it.
      sr->sortingOrder = b.sortingOrder + 1;
      sr->set_sharedMaterial(ParticleMaterial(true));
      ps->subEmitters.enabled = true;
      ps->subEmitters.emitters.push_back({sp, ParticleSystemSubEmitterType::Death});
    }
  }
  // The root has no particle system of its own; they all sit on its children or below.
  root->AddComponent<ParticleDestroyer>();
  return root;
}

void AddShotTrail(const Ref<GameObject>& shot, float scale) {
  Ref<GameObject> go = Node(shot->transform(), "Trail", Vector3());
  Ref<LineRenderer> line = go->AddComponent<LineRenderer>();
  // The points are world positions, so the drawn tail stays where the shot has been instead of
  // moving along with it.
  line->useWorldSpace = true;
  line->widthMultiplier = 0.09f * scale;
  // Tapers to a fifth of the width: at scale 1, from 0.09 at one end to 0.018 at the other.
  line->widthCurve = AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.2f);
  line->colorGradient =
      Gradient::Between(Color(1.0f, 0.92f, 0.5f, 0.9f), Color(1.0f, 0.55f, 0.15f, 0.0f));
  line->set_sharedMaterial(ParticleMaterial(true));
  Ref<LimitTrailRenderer> trail = shot->AddComponent<LimitTrailRenderer>();
  trail->time = 0.15f;
  trail->length = 1.2f;
  trail->lineRendererArray = {line};
}

Ref<GameObject> WavingPond(const Ref<Transform>& parent, Vector3 position, float sizeX,
                           float sizeZ) {
  Ref<GameObject> go = Node(parent, "Pond", position);
  // The plane is 10 x 10 in its own space; the rings are laid out there.
  go->transform()->set_localScale(Vector3(sizeX / 10.0f, 1.0f, sizeZ / 10.0f));
  go->SetActive(false);  // the wave takes its mesh when it wakes
  go->AddComponent<MeshFilter>()->sharedMesh = Mesh::Plane();
  // Made anew for each pond, so recolouring one leaves the others as they are.
  auto water = Material::Create("Pond", Shader::Find("Standard"));
  water->SetColor(Color(0.3f, 0.62f, 0.9f, 1.0f));
  go->AddComponent<MeshRenderer>()->set_sharedMaterial(water);
  Ref<PolyWave> wave = go->AddComponent<PolyWave>();
  wave->waveHeight = 0.08f;
  wave->waveFrequency = 0.4f;
  // Measured in the plane's own space, so it stretches with the pond: at a sizeX of 20 the scale
  // is 2 and 2.2 becomes 4.4 along x. The height is not stretched, since the y scale stays 1.
  wave->waveLength = 2.2f;
  // Comes last, so that the mesh, the material and the wave's values are all in place when it
  // wakes.
  go->SetActive(true);
  return go;
}

// Adds one entry to each of the five tier lists. The place in a list follows the order of the
// calls, not t, so tiers must be built in ascending order from 0 for index and tier to agree.
void BuildTierEffects(const Ref<Transform>& templates, ActorManager& actors, int t) {
  std::string tier = "_T" + std::to_string(t);
  // Tier 5 gives 1.4, so a flash of 0.35 becomes 0.49. It scales sizes only, and the gun smoke and
  // the slash arc do not use it.
  float g = 1.0f + 0.08f * static_cast<float>(t);  // stronger tiers, bigger effects
  // Tiers lie 100 apart and the effects within a tier 10 apart, so an effect can hold up to ten
  // systems before its seeds run into the next one's.
  std::uint32_t seed = 1000u + 100u * static_cast<std::uint32_t>(t);
  const Color flash(1.0f, 0.95f, 0.6f, 0.9f);
  // The records are filled by position: name, count, lifetime, speed, size, colour, gravity, end
  // size, then offset, sorting order and additive where given. Reordering the fields of
  // EffectBurst would change these values' meaning.
  actors.fireFxTemplateLists.push_back(EffectTemplate(
      templates, "FireFx" + tier,
      {{"Flash", 1, 0.08f, 0.0f, 0.35f * g, flash, 0.0f, 1.6f},
       {"Sparks", 6, MinMaxCurve::Between(0.08f, 0.14f), MinMaxCurve::Between(2.0f, 3.0f),
        0.05f * g, Color(1.0f, 0.85f, 0.4f, 1.0f), 0.0f, 0.5f}},
      seed + 1));
  actors.shotHitFxTemplateLists.push_back(EffectTemplate(
      templates, "ShotHitFx" + tier,
      {{"Flash", 1, 0.12f, 0.0f, 0.45f * g, Color(1.0f, 0.6f, 0.2f, 0.8f), 0.0f, 1.8f},
       {"Sparks", 10, MinMaxCurve::Between(0.2f, 0.35f), MinMaxCurve::Between(1.5f, 3.0f),
        0.07f * g, Color(1.0f, 0.9f, 0.4f, 1.0f), 0.4f, 0.3f}},
      seed + 11));
  // The negative gravity makes the smoke rise, and the closing false picks the blended material
  // instead of the glowing one.
  actors.gunDieFxTemplateLists.push_back(EffectTemplate(
      templates, "GunDieFx" + tier,
      {{"Smoke", 12, MinMaxCurve::Between(0.6f, 0.9f), MinMaxCurve::Between(0.3f, 0.8f),
        MinMaxCurve::Between(0.3f, 0.5f), Color(0.35f, 0.35f, 0.4f, 0.7f), -0.15f, 1.8f,
        Vector3(0.0f, 0.4f, 0.0f), 0, false}},
      seed + 21));
  actors.slashFxTemplateLists.push_back(EffectTemplate(
      templates, "SlashFx" + tier,
      {{"Arc", 16, MinMaxCurve::Between(0.15f, 0.25f), MinMaxCurve::Between(1.5f, 2.5f),
        MinMaxCurve::Between(0.06f, 0.1f) , Color(1.0f, 1.0f, 1.0f, 0.85f), 0.0f, 0.4f,
        Vector3(0.0f, 0.75f, 0.3f)}},
      seed + 31));
  actors.swordHitFxTemplateLists.push_back(EffectTemplate(
      templates, "SwordHitFx" + tier,
      {{"Core", 1, 0.12f, 0.0f, 0.35f * g, Color(1.0f, 1.0f, 0.85f, 0.9f), 0.0f, 1.5f},
       {"Star", 12, MinMaxCurve::Between(0.15f, 0.3f), MinMaxCurve::Between(2.0f, 4.0f),
        0.07f * g, Color(1.0f, 0.85f, 0.3f, 0.95f), 0.0f, 0.3f}},
      seed + 41));
}

void BuildCommonEffects(const Ref<Transform>& templates, ActorManager& actors) {
  // The effects below are stored by index, so the list must have its full length first.
  actors.fxTemplateLists.resize(ActorManager::kCommonFxCount);
  // The merge pop: a golden flash and sparks that leave glitter where they fade.
  EffectBurst sparks{"Sparks", 24, MinMaxCurve::Between(0.35f, 0.6f),
                     MinMaxCurve::Between(2.0f, 3.5f), MinMaxCurve::Between(0.08f, 0.14f),
                     Color(1.0f, 0.8f, 0.2f, 1.0f), 0.3f, 0.4f};
  // A count above zero is what makes EffectTemplate add the glitter system; its lifetime and size
  // keep the defaults of EffectBurst.
  sparks.deathCount = 1;
  sparks.deathColor = Color(1.0f, 1.0f, 0.7f, 1.0f);
  actors.fxTemplateLists[ActorManager::kMergeFx] = EffectTemplate(
      templates, "MergeFx",
      {{"Flash", 1, 0.3f, 0.0f, 1.0f, Color(1.0f, 0.95f, 0.55f, 0.75f), 0.0f, 1.8f}, sparks},
      11);
  // The revival: light rising around the fighter.
  actors.fxTemplateLists[ActorManager::kRespawnFx] = EffectTemplate(
      templates, "RespawnFx",
      {{"Light", 30, MinMaxCurve::Between(0.5f, 0.8f), MinMaxCurve::Between(0.2f, 0.6f),
        MinMaxCurve::Between(0.1f, 0.2f), Color(0.6f, 0.9f, 1.0f, 0.8f), -0.25f, 0.5f,
        Vector3(0.0f, -0.4f, 0.0f)}},
      21);
  // Coins spilling from a defeated enemy.
  actors.fxTemplateLists[ActorManager::kCoinFx] = EffectTemplate(
      templates, "CoinFx",
      {{"Coins", 12, MinMaxCurve::Between(0.5f, 0.7f), MinMaxCurve::Between(2.0f, 3.0f), 0.12f,
        Color(1.0f, 0.82f, 0.2f, 1.0f), 1.0f, 0.8f}},
      31);
  // The chest bursting open: gold thrown up with a glow.
  EffectBurst gold{"Gold", 30, MinMaxCurve::Between(0.7f, 1.0f), MinMaxCurve::Between(1.5f, 3.0f),
                   MinMaxCurve::Between(0.08f, 0.14f), Color(1.0f, 0.85f, 0.25f, 1.0f), 0.5f,
                   0.6f, Vector3(0.0f, 0.5f, 0.0f)};
  gold.deathCount = 1;
  gold.deathColor = Color(1.0f, 1.0f, 0.8f, 1.0f);
  // Held in a variable because the root still needs its event receiver, which the other common
  // effects do without.
  Ref<GameObject> chest = EffectTemplate(
      templates, "ChestOpenFx",
      {{"Glow", 1, 0.5f, 0.0f, 1.4f, Color(1.0f, 0.9f, 0.5f, 0.6f), 0.0f, 1.5f,
        Vector3(0.0f, 0.6f, 0.0f)},
       gold},
      41);
  // Its end is an event the scene data may wire calls to (what happens once the gold has
  // fallen: nothing unless wired).
  chest->AddComponent<ParticleEventReceiver>();
  actors.fxTemplateLists[ActorManager::kChestOpenFx] = chest;
}

}  // namespace tl
