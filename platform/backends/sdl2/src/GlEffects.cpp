#include "GlEffects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/Shader.h"

namespace tl::sdl2 {
namespace {

const char* kQuadVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenter;  // position, size
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec3 p = aCenter.xyz + (uRight * aCorner.x + uUp * aCorner.y) * aCenter.w;
  gl_Position = uViewProj * vec4(p, 1.0);
  vUv = vec2(aCorner.x + 0.5, 0.5 - aCorner.y);
  vColor = aColor;
}
)";

const char* kQuadFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform int uTextured;
uniform sampler2D uTex;
out vec4 outColor;
void main() {
  vec4 c = vColor;
  if (uTextured != 0) {
    c *= texture(uTex, vUv);
  } else {
    // A soft round spot: full in the middle, fading out towards the rim.
    float d = length(vUv - vec2(0.5)) * 2.0;
    c.a *= 1.0 - smoothstep(0.55, 1.0, d);
  }
  if (c.a <= 0.002) discard;
  outColor = c;
}
)";

const char* kStripVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  gl_Position = uViewProj * vec4(aPos, 1.0);
  vUv = aUv;
  vColor = aColor;
}
)";

const char* kStripFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform int uTextured;
uniform sampler2D uTex;
out vec4 outColor;
void main() {
  vec4 c = vColor;
  if (uTextured != 0) c *= texture(uTex, vUv);
  if (c.a <= 0.002) discard;
  outColor = c;
}
)";

const int kColorId = Shader::PropertyToID("_Color");
const int kMainTexId = Shader::PropertyToID("_MainTex");

Color Tint(const Material* m) {
  return m && m->HasProperty(kColorId) ? m->GetColor(kColorId) : Color::white();
}

bool Additive(const Material* m) {
  return m && m->shader() && m->shader()->name() == "Particles/Additive";
}

}  // namespace

GlEffects::GlEffects(GlRenderer& gl) : gl_(gl) {}

GlEffects::~GlEffects() {
  if (!built_) return;
  GLuint buffers[3] = {cornerVbo_, instanceVbo_, stripVbo_};
  glDeleteBuffers(3, buffers);
  GLuint arrays[2] = {quadVao_, stripVao_};
  glDeleteVertexArrays(2, arrays);
  glDeleteTextures(1, &white_);
}

void GlEffects::Build() {
  built_ = true;
  quadProgram_.Build(gl_.es(), kQuadVertex, kQuadFragment);
  quadViewProj_ = quadProgram_.Uniform("uViewProj");
  quadRight_ = quadProgram_.Uniform("uRight");
  quadUp_ = quadProgram_.Uniform("uUp");
  quadTextured_ = quadProgram_.Uniform("uTextured");
  quadTex_ = quadProgram_.Uniform("uTex");
  stripProgram_.Build(gl_.es(), kStripVertex, kStripFragment);
  stripViewProj_ = stripProgram_.Uniform("uViewProj");
  stripTextured_ = stripProgram_.Uniform("uTextured");
  stripTex_ = stripProgram_.Uniform("uTex");

  // The quad's corners as a strip: bottom-left, bottom-right, top-left, top-right.
  const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  glGenVertexArrays(1, &quadVao_);
  glGenBuffers(1, &cornerVbo_);
  glGenBuffers(1, &instanceVbo_);
  glBindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, cornerVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribDivisor(2, 1);

  glGenVertexArrays(1, &stripVao_);
  glGenBuffers(1, &stripVbo_);
  glBindVertexArray(stripVao_);
  glBindBuffer(GL_ARRAY_BUFFER, stripVbo_);
  const GLsizei stride = sizeof(StripVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(StripVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(StripVertex, r)));
  glBindVertexArray(0);
}

void GlEffects::Begin(const Eye& eye) {
  eye_ = eye;
  quads_.clear();
  strips_.clear();
  items_.clear();
}

bool GlEffects::Collect(Renderer& r) {
  if (auto* pr = dynamic_cast<ParticleSystemRenderer*>(&r)) {
    const GameObject* go = pr->gameObjectPtr();
    if (auto ps = go ? go->GetComponent<ParticleSystem>() : Ref<ParticleSystem>())
      CollectParticles(*pr, *ps);
    return true;
  }
  if (auto* line = dynamic_cast<LineRenderer*>(&r)) {
    CollectLine(*line);
    return true;
  }
  return false;
}

void GlEffects::AddStrip() {
  const std::size_t n = points_.size();
  if (n < 2) return;
  // Per point: the side direction across the line, facing the camera (where the line points at
  // the camera, the last good one).
  Vector3 lastSide = eye_.right;
  auto vertex = [](Vector3 p, float u, float v, Rgba8 c) {
    return StripVertex{p.x, p.y, p.z, u, v, c.r, c.g, c.b, c.a};
  };
  StripVertex prevA{}, prevB{};
  for (std::size_t i = 0; i < n; ++i) {
    const Vector3 p = points_[i];
    const Vector3 tangent = points_[std::min(i + 1, n - 1)] - points_[i == 0 ? 0 : i - 1];
    const Vector3 toEye = eye_.ortho ? -eye_.forward : (eye_.position - p);
    Vector3 side = Vector3::Cross(tangent, toEye);
    if (side.sqrMagnitude() > 1e-12f) lastSide = side.normalized();
    side = lastSide * (0.5f * widths_[i]);
    const float u = static_cast<float>(i) / static_cast<float>(n - 1);
    StripVertex a = vertex(p - side, u, 1.0f, colors_[i]);
    StripVertex b = vertex(p + side, u, 0.0f, colors_[i]);
    if (i > 0) strips_.insert(strips_.end(), {prevA, prevB, a, prevB, b, a});
    prevA = a, prevB = b;
  }
}

void GlEffects::CollectParticles(const ParticleSystemRenderer& r, const ParticleSystem& ps) {
  const Material* mat = r.sharedMaterials.empty() ? nullptr : r.sharedMaterials[0].get();
  const Color tint = Tint(mat);
  auto depthOf = [&](Vector3 p) { return Vector3::Dot(p - eye_.position, eye_.forward); };
  // Particles: one run of instances.
  const auto& particles = ps.particles();
  if (!particles.empty()) {
    Item it{&r, mat, r.sortingOrder, 0.0f, true, quads_.size(), 0};
    Vector3 sum;
    for (const Particle& p : particles) {
      const float size = std::max(p.size, r.minParticleSize);
      const Rgba8 c = Rgba8::From(p.color * tint);
      if (c.a == 0 || !(size > 0.0f)) continue;
      quads_.push_back({p.position.x, p.position.y, p.position.z, size, c.r, c.g, c.b, c.a});
      sum += p.position;
    }
    it.count = quads_.size() - it.first;
    if (it.count) {
      it.depth = depthOf(sum / static_cast<float>(it.count));
      items_.push_back(it);
    }
  }
  // Trails: every trail of the system in one strip batch.
  if (!ps.trails.enabled) return;
  const Material* trailMat = r.trailMaterial ? r.trailMaterial.get() : mat;
  const Color trailTint = Tint(trailMat);
  Item it{&r, trailMat, r.sortingOrder, 0.0f, false, strips_.size(), 0};
  auto add = [&](const std::vector<TrailPoint>& points, const Vector3* head, float width, Color c,
                 float lifetime) {
    points_.clear(), widths_.clear(), colors_.clear();
    for (const TrailPoint& t : points) points_.push_back(t.position);
    if (head) points_.push_back(*head);
    // Narrowing and fading towards the oldest end, by age.
    for (std::size_t i = 0; i < points_.size(); ++i) {
      float age = i < points.size() ? points[i].age : 0.0f;
      float k = lifetime > 0.0f ? std::clamp(1.0f - age / lifetime, 0.0f, 1.0f) : 1.0f;
      widths_.push_back(width * k);
      Color ci = c * trailTint;
      ci.a *= k;
      colors_.push_back(Rgba8::From(ci));
    }
    AddStrip();
  };
  const auto& tm = ps.trails;
  for (const Particle& p : particles) {
    Color c = tm.inheritParticleColor ? p.color * tm.colorOverTrail : tm.colorOverTrail;
    add(p.trail, &p.position, p.size * tm.widthOverTrail, c, p.trailLifetime);
  }
  for (const ParticleTrail& t : ps.orphanTrails()) add(t.points, nullptr, t.width, t.color, t.lifetime);
  it.count = strips_.size() - it.first;
  if (it.count) {
    it.depth = depthOf(r.bounds().center);
    items_.push_back(it);
  }
}

void GlEffects::CollectLine(const LineRenderer& r) {
  const int n = r.positionCount();
  if (n < 2) return;
  const Material* mat = r.sharedMaterials.empty() ? nullptr : r.sharedMaterials[0].get();
  const Color tint = Tint(mat);
  points_.clear(), widths_.clear(), colors_.clear();
  const int total = r.loop ? n + 1 : n;
  for (int i = 0; i < total; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(total - 1);
    points_.push_back(r.WorldPosition(i % n));
    widths_.push_back(r.WidthAt(t));
    colors_.push_back(Rgba8::From(r.ColorAt(t) * tint));
  }
  Item it{&r, mat, r.sortingOrder, 0.0f, false, strips_.size(), 0};
  AddStrip();
  it.count = strips_.size() - it.first;
  if (!it.count) return;
  it.depth = Vector3::Dot(r.bounds().center - eye_.position, eye_.forward);
  items_.push_back(it);
}

void GlEffects::Draw(const float* viewProj, TextureUploads* textures) {
  particlesDrawn_ = 0;
  if (items_.empty()) return;
  if (!built_) Build();
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    if (a.order != b.order) return a.order < b.order;
    return a.depth > b.depth;
  });
  // Fresh storage for this view's data, both kinds uploaded once.
  if (!quads_.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads_.size() * sizeof(QuadInstance)),
                 quads_.data(), GL_STREAM_DRAW);
  }
  if (!strips_.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, stripVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(strips_.size() * sizeof(StripVertex)),
                 strips_.data(), GL_STREAM_DRAW);
  }
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glActiveTexture(GL_TEXTURE0);
  int program = -1;
  for (const Item& it : items_) {
    GLuint tex = 0;
    if (it.material && textures)
      if (auto t = it.material->GetTexture(kMainTexId)) tex = textures->Get(*t);
    if (Additive(it.material))
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, tex);
    if (it.quads) {
      if (program != 0) {
        program = 0;
        glUseProgram(quadProgram_.id());
        glUniformMatrix4fv(quadViewProj_, 1, GL_FALSE, viewProj);
        glUniform3f(quadRight_, eye_.right.x, eye_.right.y, eye_.right.z);
        glUniform3f(quadUp_, eye_.up.x, eye_.up.y, eye_.up.z);
        glUniform1i(quadTex_, 0);
        glBindVertexArray(quadVao_);
      }
      glUniform1i(quadTextured_, tex ? 1 : 0);
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
      const std::size_t base = it.first * sizeof(QuadInstance);
      glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(QuadInstance),
                            reinterpret_cast<void*>(base));
      glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadInstance),
                            reinterpret_cast<void*>(base + offsetof(QuadInstance, r)));
      glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(it.count));
      particlesDrawn_ += static_cast<int>(it.count);
    } else {
      if (program != 1) {
        program = 1;
        glUseProgram(stripProgram_.id());
        glUniformMatrix4fv(stripViewProj_, 1, GL_FALSE, viewProj);
        glUniform1i(stripTex_, 0);
        glBindVertexArray(stripVao_);
      }
      glUniform1i(stripTextured_, tex ? 1 : 0);
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(it.first), static_cast<GLsizei>(it.count));
    }
    gl_.CountDraw();
  }
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace tl::sdl2
