#pragma once
// Particles and lines in the world, drawn after the translucent things of a camera's view.
//   - particles: squares facing the camera (the particle's size and colour, "_MainTex" of the
//     material or a soft round spot), one draw per particle system: each particle one point
//     sprite, which costs the rasteriser a quarter of the vertices and half the primitives of a
//     quad. Points are discarded whole once their centre leaves the view and cannot exceed the
//     driver's largest point size, so the particles of a system straddling the view's edge or
//     too big for a point go to a second, instanced draw of true quads;
//   - strips facing the camera through a list of points with a width and colour along them:
//     line renderers (one draw each) and the trails of a particle system (one draw for all).
// The camera's items are drawn by sorting order, then far to near, depth-tested against the
// world but not writing depth; "Particles/Additive" adds light, anything else blends by alpha.
#include <cstdint>
#include <memory>
#include <vector>

#include "GlRenderer.h"
#include "TextureUpload.h"
#include "platform/math/Vector3.h"

namespace tl {
class Material;
class Renderer;
class LineRenderer;
class ParticleSystem;
class ParticleSystemRenderer;
}  // namespace tl

namespace tl::sdl2 {

class GlEffects {
 public:
  explicit GlEffects(GlRenderer& gl);
  ~GlEffects();
  GlEffects(const GlEffects&) = delete;
  GlEffects& operator=(const GlEffects&) = delete;

  // Where the camera is: position, right, up and forward in world space.
  struct Eye {
    Vector3 position, right, up, forward;
    bool ortho = false;
    const float* viewProj = nullptr;  // world → clip space, column-major
    float viewportWidth = 0, viewportHeight = 0;  // pixels
  };
  // Starts a camera's view.
  void Begin(const Eye& eye);
  // Takes `r` when it is a particle system or a line (true), to draw it in Draw.
  bool Collect(Renderer& r);
  // Draws what was collected with `viewProj` (column-major) into the bound target; GL state as
  // the translucent pass leaves it (depth test on, depth writes off), blending set here.
  void Draw(const float* viewProj, TextureUploads* textures);
  // Particles and strip segments of the last Draw.
  int particlesDrawn() const { return particlesDrawn_; }

 private:
  struct QuadInstance {
    float x, y, z, size;
    std::uint8_t r, g, b, a;
  };
  struct StripVertex {
    float x, y, z, u, v;
    std::uint8_t r, g, b, a;
  };
  struct Item {
    const Renderer* renderer;
    const Material* material;
    int order;
    float depth;
    enum Kind { kPoints, kQuads, kStrips } kind;
    std::size_t first, count;
  };
  // Adds the strip through points_ with widths_ and colours_ (two vertices per point, two
  // triangles per segment).
  void AddStrip();
  void CollectParticles(const ParticleSystemRenderer& r, const ParticleSystem& ps);
  void CollectLine(const LineRenderer& r);
  void Build();

  GlRenderer& gl_;
  Eye eye_;
  // Particle programs: [0] the soft spot, [1] "_MainTex" (two programs rather than a branch
  // on a uniform in every fragment).
  struct ParticleProgram {
    GlProgram program;
    GLint viewProj = -1, right = -1, up = -1, pointScale = -1, tex = -1;
  };
  ParticleProgram pointPrograms_[2], quadPrograms_[2];
  GlProgram stripProgram_;
  GLint stripViewProj_ = -1, stripTextured_ = -1, stripTex_ = -1;
  GLuint quadVao_ = 0, pointVao_ = 0, cornerVbo_ = 0, instanceVbo_ = 0, stripVao_ = 0,
         stripVbo_ = 0;
  float maxPointSize_ = 0;  // pixels, from the driver
  std::vector<QuadInstance> edgeQuads_;
  GLuint white_ = 0;
  bool built_ = false;
  std::vector<QuadInstance> quads_;
  std::vector<StripVertex> strips_;
  std::vector<Item> items_;
  std::vector<Vector3> points_;
  std::vector<float> widths_;
  std::vector<Rgba8> colors_;
  int particlesDrawn_ = 0;
};

}  // namespace tl::sdl2
