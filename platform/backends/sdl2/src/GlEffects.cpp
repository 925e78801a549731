/*
 * Draws particles, their trails and line renderers as blended geometry for one view at a time.
 * Begin stores the eye and empties the lists, Collect turns each renderer into vertices plus items
 * that name a run of them, and Draw sorts the items, uploads the vertices and issues one draw call
 * per item. Particles go out as point sprites where a point can show them and as instanced quads
 * otherwise; trails and lines become camera-facing ribbons built on the CPU. The GL objects are
 * made by the first Draw that has something to show.
 */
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

// The quad is spread in world space along the camera's right and up axes, so it always faces the
// view. The v coordinate is flipped: the upper corners (y = 0.5) read v = 0, the first row of the
// texture.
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

// A soft round spot over q in [-1, 1]²: full in the middle, fading out to nothing at the rim
// (a smooth step over the squared distance, which spares a square root per fragment).
#define TL_SPOT_GLSL                                              \
  "float Spot(vec2 q) {\n"                                        \
  "  float t = clamp((1.0 - dot(q, q)) * 1.4337, 0.0, 1.0);\n"     \
  "  return t * t * (3.0 - 2.0 * t);\n"                           \
  "}\n"

// Build compiles this twice, with and without TEXTURED. The untextured spot is at full strength up
// to a radius of 0.55, since (1 - 0.55²) * 1.4337 is 1, and falls to nothing at radius 1.
const char* kQuadFragment = TL_SPOT_GLSL R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 outColor;
void main() {
#ifdef TEXTURED
  outColor = vColor * texture(uTex, vUv);
#else
  outColor = vec4(vColor.rgb, vColor.a * Spot(vUv * 2.0 - 1.0));
#endif
}
)";

// A point sprite as big as the particle; under a pixel it fades rather than shrinks.
const char* kPointVertex = R"(
layout(location = 0) in vec4 aCenter;  // position, size
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
uniform float uPointScale;
flat out vec4 vColor;
void main() {
  gl_Position = uViewProj * vec4(aCenter.xyz, 1.0);
  float px = aCenter.w * uPointScale / gl_Position.w;
  gl_PointSize = max(px, 1.0);
  vColor = aColor;
  vColor.a *= min(1.0, px * px);
}
)";

// gl_PointCoord starts at the top-left like the quad's vUv, so a particle looks the same whichever
// way it is drawn.
const char* kPointFragment = TL_SPOT_GLSL R"(
flat in vec4 vColor;
uniform sampler2D uTex;
out vec4 outColor;
void main() {
#ifdef TEXTURED
  outColor = vColor * texture(uTex, gl_PointCoord);
#else
  outColor = vec4(vColor.rgb, vColor.a * Spot(gl_PointCoord * 2.0 - 1.0));
#endif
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

// One program serves both cases through uTextured. An alpha of 0.002 is about half a step of an
// 8-bit channel, so the discarded fragments would hardly show.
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

// Looked up once, during static initialization: PropertyToID has to work before main starts.
const int kColorId = Shader::PropertyToID("_Color");
const int kMainTexId = Shader::PropertyToID("_MainTex");

// White leaves the colours it is multiplied with unchanged, so a missing material or one without
// the property means no tint.
Color Tint(const Material* m) {
  return m && m->HasProperty(kColorId) ? m->GetColor(kColorId) : Color::white();
}

// The blend mode hangs on this exact shader name; any other material is drawn with ordinary alpha
// blending.
bool Additive(const Material* m) {
  return m && m->shader() && m->shader()->name() == "Particles/Additive";
}

}  // namespace

// Makes no GL call. The renderer is kept by reference and has to outlive this object.
GlEffects::GlEffects(GlRenderer& gl) : gl_(gl) {}

// Once Build has run, the GL context must still be current here for the deletes to take effect.
GlEffects::~GlEffects() {
  if (!built_) return;
  GLuint buffers[3] = {cornerVbo_, instanceVbo_, stripVbo_};
  glDeleteBuffers(3, buffers);
  GLuint arrays[3] = {quadVao_, pointVao_, stripVao_};
  glDeleteVertexArrays(3, arrays);
}

void GlEffects::Build() {
  built_ = true;
  // Index 0 holds the plain spot programs and index 1 the textured ones; Draw picks by whether the
  // item has a texture.
  for (int textured = 0; textured < 2; ++textured) {
    const std::string defines = textured ? "#define TEXTURED 1\n" : "";
    for (ParticleProgram* p : {&pointPrograms_[textured], &quadPrograms_[textured]}) {
      const bool points = p == &pointPrograms_[textured];
      p->program.Build(gl_.es(), points ? kPointVertex : kQuadVertex,
                       points ? kPointFragment : kQuadFragment, defines);
      p->viewProj = p->program.Uniform("uViewProj");
      p->right = p->program.Uniform("uRight");
      p->up = p->program.Uniform("uUp");
      p->pointScale = p->program.Uniform("uPointScale");
      p->tex = p->program.Uniform("uTex");
    }
  }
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
  // Corners advance per vertex, while attributes 1 and 2 advance once per instance. Their pointers
  // are left to Draw, because each run starts at another offset in the buffer.
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribDivisor(2, 1);

  // Points read the same instances, one vertex each.
  glGenVertexArrays(1, &pointVao_);
  glBindVertexArray(pointVao_);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  glEnableVertexAttribArray(0);
  // These pointers can stay fixed at the buffer's start, since glDrawArrays takes the first point
  // of a run as an argument. Refilling the buffer in Draw keeps its name, so the vertex array
  // remains valid.
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(QuadInstance), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadInstance),
                        reinterpret_cast<void*>(offsetof(QuadInstance, r)));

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

// Must come before the Collect calls of each view. The matrix behind eye.viewProj is read while
// collecting, so it has to stay valid until then.
void GlEffects::Begin(const Eye& eye) {
  eye_ = eye;
  quads_.clear();
  strips_.clear();
  items_.clear();
}

// True means the renderer is of a kind handled here, even if it added nothing to draw; false
// leaves it to the caller.
bool GlEffects::Collect(Renderer& r) {
  // The component casts remember each type's answer: no dynamic_cast per renderer and frame.
  if (auto* pr = detail::ComponentCast<ParticleSystemRenderer>(&r)) {
    const GameObject* go = pr->gameObjectPtr();
    if (auto ps = go ? go->GetComponent<ParticleSystem>() : Ref<ParticleSystem>())
      CollectParticles(*pr, *ps);
    return true;
  }
  if (auto* line = detail::ComponentCast<LineRenderer>(&r)) {
    CollectLine(*line);
    return true;
  }
  return false;
}

// Turns points_, widths_ and colors_, which must be equally long, into a ribbon appended to
// strips_. Each pair of neighbouring points gives two triangles, so 4 points add 18 vertices;
// fewer than two points add nothing.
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
    // Taken between the two neighbours, which smooths the bend at a joint; the end points have
    // only one neighbour and use the segment next to them.
    const Vector3 tangent = points_[std::min(i + 1, n - 1)] - points_[i == 0 ? 0 : i - 1];
    // In an orthographic view all sight lines are parallel, so the direction does not depend on
    // the point.
    const Vector3 toEye = eye_.ortho ? -eye_.forward : (eye_.position - p);
    Vector3 side = Vector3::Cross(tangent, toEye);
    // Coincident points also give a near-zero product, which has no usable direction to normalize.
    if (side.sqrMagnitude() > 1e-12f) lastSide = side.normalized();
    side = lastSide * (0.5f * widths_[i]);
    // Runs from 0 to 1 by point index, not by length: 5 points get 0, 0.25, 0.5, 0.75 and 1
    // however far apart they are.
    const float u = static_cast<float>(i) / static_cast<float>(n - 1);
    StripVertex a = vertex(p - side, u, 1.0f, colors_[i]);
    StripVertex b = vertex(p + side, u, 0.0f, colors_[i]);
    // Separate triangles rather than a GL strip, so that many trails can share one draw call
    // without being joined to each other.
    if (i > 0) strips_.insert(strips_.end(), {prevA, prevB, a, prevB, b, a});
    prevA = a, prevB = b;
  }
}

void GlEffects::CollectParticles(const ParticleSystemRenderer& r, const ParticleSystem& ps) {
  const Material* mat = r.sharedMaterials.empty() ? nullptr : r.sharedMaterials[0].get();
  const Color tint = Tint(mat);
  // Depth along the view direction, not the distance to the eye.
  auto depthOf = [&](Vector3 p) { return Vector3::Dot(p - eye_.position, eye_.forward); };
  // Particles: a run of points, and one of quads for those that a point cannot show.
  const auto& particles = ps.particles();
  if (!particles.empty()) {
    // Asked of GL once and then kept, so the context must already be current while collecting.
    if (maxPointSize_ <= 0.0f) {
      GLfloat range[2] = {1.0f, 1.0f};
      glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
      maxPointSize_ = std::max(1.0f, range[1]);
    }
    // Column-major: clip x is made from elements 0, 4, 8 and 12, clip y from 1, 5, 9 and 13, and w
    // from 3, 7, 11 and 15.
    const float* m = eye_.viewProj;
    // Pixels per unit of size at clip w = 1: the length of the clip-y row (the view's rotation
    // keeps it the projection's scale) over half the viewport.
    const float scale =
        m ? std::sqrt(m[1] * m[1] + m[5] * m[5] + m[9] * m[9]) * 0.5f * eye_.viewportHeight : 0.0f;
    Item it{&r, mat, r.sortingOrder, 0.0f, Item::kPoints, quads_.size(), 0};
    // Held apart while the points are gathered, because an item can only name one unbroken run of
    // quads_.
    edgeQuads_.clear();
    Vector3 sum;
    for (const Particle& p : particles) {
      const float size = std::max(p.size, r.minParticleSize);
      const Rgba8 c = Rgba8::From(p.color * tint);
      // The negated comparison drops NaN sizes as well. Skipped particles do not count towards the
      // mean position either.
      if (c.a == 0 || !(size > 0.0f)) continue;
      const QuadInstance q{p.position.x, p.position.y, p.position.z, size, c.r, c.g, c.b, c.a};
      sum += p.position;
      // Without a matrix or a viewport size the pixel size is unknown, so the particle becomes a
      // quad, which needs neither.
      bool point = m != nullptr && eye_.viewportWidth > 0.0f;
      if (point) {
        const Vector3 v = p.position;
        const float w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15];
        if (w > 1e-6f) {
          // With size 0.5, scale 1000 and w = 10 the point is 50 pixels wide.
          const float px = size * scale / w;
          const float x = std::fabs((m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12]) / w);
          const float y = std::fabs((m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13]) / w);
          // Half the point in clip units: on the view's edge, partly in sight but centre out.
          const float hx = px / eye_.viewportWidth, hy = px / eye_.viewportHeight;
          // GL clips a point by its centre, so a big one would vanish whole while part of it is
          // still in sight. In a view 540 wide, a 54 pixel point has hx = 0.1; at x = 1.05 its
          // inner edge is at 0.95, so it is drawn as a quad.
          const bool straddles = (x > 1.0f || y > 1.0f) && x - hx < 1.0f && y - hy < 1.0f;
          point = px <= maxPointSize_ && !straddles;
            }
        // Behind the eye: clipped away either way.
      }
      (point ? quads_ : edgeQuads_).push_back(q);
    }
    it.count = quads_.size() - it.first;
    const std::size_t total = it.count + edgeQuads_.size();
    // The mean position of the points and quads together, so both items get the same depth. The
    // check avoids dividing by zero when every particle was skipped.
    if (total) it.depth = depthOf(sum / static_cast<float>(total));
    if (it.count) items_.push_back(it);
    if (!edgeQuads_.empty()) {
      // The start is taken before the quads are appended, right behind the points.
      Item quads{&r, mat, r.sortingOrder, it.depth, Item::kQuads, quads_.size(),
                 edgeQuads_.size()};
      quads_.insert(quads_.end(), edgeQuads_.begin(), edgeQuads_.end());
      items_.push_back(quads);
    }
  }
  // Trails: every trail of the system in one strip batch.
  if (!ps.trails.enabled) return;
  const Material* trailMat = r.trailMaterial ? r.trailMaterial.get() : mat;
  const Color trailTint = Tint(trailMat);
  Item it{&r, trailMat, r.sortingOrder, 0.0f, Item::kStrips, strips_.size(), 0};
  // Builds one trail from its stored points and, if given, the particle's current position as the
  // newest end. The scratch lists are refilled for each trail, while the vertices collect in
  // strips_.
  auto add = [&](const std::vector<TrailPoint>& points, const Vector3* head, float width, Color c,
                 float lifetime) {
    points_.clear(), widths_.clear(), colors_.clear();
    for (const TrailPoint& t : points) points_.push_back(t.position);
    if (head) points_.push_back(*head);
    // Narrowing and fading towards the oldest end, by age.
    for (std::size_t i = 0; i < points_.size(); ++i) {
      float age = i < points.size() ? points[i].age : 0.0f;
      // With a lifetime of 2, a point aged 0.5 keeps 0.75 of its width and alpha. The head has age
      // 0 and keeps both in full, as does every point when the lifetime is not positive.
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
  // These have no particle to lead them, so they end at their last stored point and bring their
  // own width, colour and lifetime.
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
  // A loop repeats its first point to close the ring: 4 positions give 5 points, with t at 0,
  // 0.25, 0.5, 0.75 and 1. At least two positions are certain here, so total - 1 is never 0.
  const int total = r.loop ? n + 1 : n;
  for (int i = 0; i < total; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(total - 1);
    points_.push_back(r.WorldPosition(i % n));
    widths_.push_back(r.WidthAt(t));
    colors_.push_back(Rgba8::From(r.ColorAt(t) * tint));
  }
  Item it{&r, mat, r.sortingOrder, 0.0f, Item::kStrips, strips_.size(), 0};
  AddStrip();
  it.count = strips_.size() - it.first;
  if (!it.count) return;
  it.depth = Vector3::Dot(r.bounds().center - eye_.position, eye_.forward);
  items_.push_back(it);
}

// Expects the matrix of the view given to Begin: the choice between points and quads was made with
// that one.
void GlEffects::Draw(const float* viewProj, TextureUploads* textures) {
  particlesDrawn_ = 0;
  // Leaving before Build means the shaders are not compiled until there is an effect to draw.
  if (items_.empty()) return;
  if (!built_) Build();
  // The sorting order decides first, then the farther item goes first, as alpha blending needs.
  // Ties keep the order of collection, so a system's points stay ahead of its quads. Particles
  // within one item are not sorted.
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    if (a.order != b.order) return a.order < b.order;
    return a.depth > b.depth;
  });
  // Fresh storage for this view's data, both kinds uploaded once.
  if (!quads_.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // New storage each time spares the driver from waiting for draws that still read the previous
    // contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads_.size() * sizeof(QuadInstance)),
                 quads_.data(), GL_STREAM_DRAW);
  }
  if (!strips_.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, stripVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(strips_.size() * sizeof(StripVertex)),
                 strips_.data(), GL_STREAM_DRAW);
  }
  // Sprites and ribbons are flat and have to show whichever way their triangles wind.
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Desktop GL takes the point size from the vertex shader only when asked (ES always does).
  if (!gl_.es()) glEnable(GL_PROGRAM_POINT_SIZE);
  glActiveTexture(GL_TEXTURE0);
  // The program in use: 1 for strips, 2 and 3 for plain and textured points, 4 and 5 for quads, -1
  // for none yet. Uniforms shared by all items of a program are set only when it changes.
  int program = -1;
  for (const Item& it : items_) {
    GLuint tex = 0;
    if (it.material && textures)
      if (auto t = it.material->GetTexture(kMainTexId)) tex = textures->Get(*t);
    // Additive drawing leaves the target's alpha as it was; ordinary blending adds the item's
    // coverage to it.
    if (Additive(it.material))
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, tex);
    if (it.kind != Item::kStrips) {
      const bool points = it.kind == Item::kPoints;
      const ParticleProgram& pp = (points ? pointPrograms_ : quadPrograms_)[tex ? 1 : 0];
      const int id = (points ? 2 : 4) + (tex ? 1 : 0);
      if (program != id) {
        program = id;
        glUseProgram(pp.program.id());
        glUniformMatrix4fv(pp.viewProj, 1, GL_FALSE, viewProj);
        glUniform1i(pp.tex, 0);
        if (points) {
          // The same formula as in CollectParticles, so that the size tested there is the size
          // drawn here.
          const float scale = std::sqrt(viewProj[1] * viewProj[1] + viewProj[5] * viewProj[5] +
                                        viewProj[9] * viewProj[9]) *
                              0.5f * eye_.viewportHeight;
          glUniform1f(pp.pointScale, scale);
        } else {
          glUniform3f(pp.right, eye_.right.x, eye_.right.y, eye_.right.z);
          glUniform3f(pp.up, eye_.up.x, eye_.up.y, eye_.up.z);
        }
      }
      if (points) {
        glBindVertexArray(pointVao_);
        glDrawArrays(GL_POINTS, static_cast<GLint>(it.first), static_cast<GLsizei>(it.count));
      } else {
        glBindVertexArray(quadVao_);
        // glVertexAttribPointer records the buffer bound at the time, and that may be the strips'
        // one after the uploads.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        // An instanced draw cannot name its first instance in ES 3.0, so the attribute pointers
        // are moved to the start of the run instead.
        const std::size_t base = it.first * sizeof(QuadInstance);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(QuadInstance),
                              reinterpret_cast<void*>(base));
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadInstance),
                              reinterpret_cast<void*>(base + offsetof(QuadInstance, r)));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(it.count));
      }
      particlesDrawn_ += static_cast<int>(it.count);
    } else {
      if (program != 1) {
        program = 1;
        glUseProgram(stripProgram_.id());
        glUniformMatrix4fv(stripViewProj_, 1, GL_FALSE, viewProj);
        glUniform1i(stripTex_, 0);
        // Binding only on a program change is enough: points and quads, which bind other vertex
        // arrays, also set another program number.
        glBindVertexArray(stripVao_);
      }
      // Set for each item, because neighbouring strips may share the program but differ in having
      // a texture.
      glUniform1i(stripTextured_, tex ? 1 : 0);
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(it.first), static_cast<GLsizei>(it.count));
    }
    gl_.CountDraw();
  }
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Puts ordinary blending back after a possible additive item. Blending stays enabled and face
  // culling disabled for whatever is drawn next.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace tl::sdl2
