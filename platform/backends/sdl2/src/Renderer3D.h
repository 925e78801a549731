#pragma once
// Draws the world through the cameras of a render frame on the GPU (after each camera's clear,
// its backdrop: drawBackdrop, e.g. the UI canvases it draws behind its world, left out where the
// opaque ground drawn next covers it): each mesh lives in a vertex
// buffer (uploaded when first drawn and again only when its content changes), drawn instanced,
// one draw call per mesh and shader in each pass (detailed meshes small on screen drawn in a
// coarser version made once by clustering their vertices):
//   1. opaque things flat on the ground (floors, mats, lanes), lowest first, each covering what
//      lies under it;
//   2. opaque upright solids, by the depth buffer;
//   3. translucent things (shadows, glass), far to near, blended, tested against the depth but
//      not writing it;
//   3b. particles and lines (GlEffects.h), by sorting order then far to near;
//   4. the world-space labels (TextMesh), billboard gauges facing the screen and sprites (quads in
//      their object's x-y plane, "_MainTex" of a material that has one, else the sprite's
//      texture), far ones first, through the quad batch.
// Faces are flat-shaded (one normal and one colour per triangle); back faces are culled.
//
// Built-in shaders, picked by the material's shader name:
//   any other name, or none  lit by a sun and the sky, in the material's "_Color";
//   "Unlit/Color"            "_Color" as it is;
//   "Sprites/Gauge"          a bar facing the screen, the object's scale in world units wide and
//                            high, filled from the left by "_Value1" (0 ... 1) in "_Color" over
//                            "_BackColor".
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "FontCache.h"
#include "GlEffects.h"
#include "GlRenderer.h"
#include "TextureUpload.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/render/Graphics.h"

namespace tl {
class Mesh;
class Shader;
class SpriteRenderer;
class TextMesh;
}  // namespace tl

namespace tl::sdl2 {

class Renderer3D {
 public:
  explicit Renderer3D(GlRenderer& gl) : gl_(gl) {}
  ~Renderer3D();
  Renderer3D(const Renderer3D&) = delete;
  Renderer3D& operator=(const Renderer3D&) = delete;

  // Draws the frame into the frame framebuffer of `width` × `height` pixels (bound), and the
  // cameras with a target size into their targets.
  void Draw(const RenderFrame& frame, FontCache& fonts, int width, int height);

  int trianglesDrawn() const { return triangles_; }
  // Where sprite renderers get their GL textures (none: sprites are not drawn).
  void SetTextureUploads(TextureUploads* uploads) { textures_ = uploads; }
  // Meshes held in vertex buffers, and how many uploads there have been (for tests).
  std::size_t meshCount() const { return meshes_.size(); }
  std::uint64_t meshUploads() const { return uploads_; }

  // Draws `camera` once into `target` (cleared first), as in a frame; with `replacement`, every
  // mesh in that shader's flat colour (white) and nothing else (no labels, sprites or effects).
  // The framebuffer bound before is bound again after.
  void RenderInto(const Camera& camera, GlFramebuffer& target, const Shader* replacement,
                  std::string_view replacementTag = {});
  // After RenderInto with a replacement: the pixels (x0, y0, x1, y1, GL order from the
  // bottom-left, x1 and y1 past the end) that hold what was drawn; empty when nothing was.
  const int* covered() const { return covered_; }
  // Cameras with a target texture are drawn by this instead of onto the screen.
  std::function<void(const Camera&)> renderTargetTexture;
  // Before a camera with image effects draws its picture (of that size).
  std::function<void(const Camera&, int width, int height)> prepareImageEffects;
  // Cameras with image effects: drawn into `source`, then this draws into `destination`.
  std::function<void(const Camera&, const GlFramebuffer& source, GlFramebuffer& destination)>
      runImageEffects;
  // Draws behind the camera's world, through the quad batch in the pixels of the bound target of
  // `width` × `height` (clipped to the camera's part of it); everything in the world covers it.
  std::function<void(const Camera&, int width, int height)> drawBackdrop;

  // Direction the light travels (world space).
  Vector3 lightDirection = Vector3(0.35f, -1.0f, 0.55f).normalized();

 private:
  struct View {
    Vector3 pos;
    Quaternion inv;
    float tanHalfY = 1.0f, tanHalfX = 1.0f, nearZ = 0.3f, farZ = 1000.0f;
    bool ortho = false;
    float orthoHalfY = 5.0f, orthoHalfX = 5.0f;
    float vx = 0, vy = 0, vw = 1, vh = 1;  // viewport in target pixels, top-left origin
    int targetH = 1;
    // Camera space → target pixels (top-left origin).
    void Project(Vector3 c, float& x, float& y) const;
    // Camera space → the depth the meshes' clip space gives it (-1 at the near plane, 1 far).
    float Depth(Vector3 c) const;
  };
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    int vertexCount = 0;  // indices of the full version (0: nothing to draw)
    int fullCount = 0, coarseCount = 0;  // indices of each version, the coarse one after
    float radius = 0.0f;                 // of the mesh's bounds
    // A flat mesh whose triangles tile one rectangle exactly: its corners (local space, in the
    // turn of its triangles), to tell which pixels it covers when opaque.
    bool fillsRect = false;
    Vector3 rect[4];
    std::uint64_t signature = 0;
    std::uint64_t checkedFrame = ~0ull, lastUsed = 0;
    std::weak_ptr<Mesh> owner;
  };
  struct Instance {
    float row[3][4];
    std::uint8_t color[4];
  };
  struct Item {
    GpuMesh* mesh;
    bool lit, translucent, flat, coarse;
    int queue, order;
    float height, depth;
    std::size_t instance;  // in instances_
  };
  struct Overlay {
    float depth;
    int kind;  // 0: label, 1: bar, 2: sprite
    const void* what;
    Vector3 cam;  // camera-space position
  };

  // Whether the camera being drawn has drawn into the depth buffer (else it is not cleared).
  bool depthUsed_ = false;
  void DrawCamera(const RenderFrame& frame, const Camera& camera, FontCache* fonts, int w, int h,
                  bool clear);
  GpuMesh* MeshFor(const std::shared_ptr<Mesh>& mesh);
  // Draws items[begin, end) as instanced runs of the same mesh and shader.
  // `blending`: whether GL_BLEND is on when called (translucent runs blend, opaque ones replace).
  void DrawRuns(const std::vector<Item>& items, const float* viewProj, const View& v, bool blending);
  void DrawLabel(const View& view, const TextMesh& label, Vector3 cam, FontCache& fonts);
  void DrawBar(const View& view, const Renderer& r, Vector3 cam);
  void DrawSprite(const View& view, const SpriteRenderer& r);

  GlRenderer& gl_;
  TextureUploads* textures_ = nullptr;
  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  std::uint64_t uploads_ = 0, frame_ = 0;
  GLuint instanceBuffer_ = 0;
  std::vector<Instance> collected_, instances_;  // in renderer order, in drawing order
  std::vector<Item> flats_, solids_, blended_;
  std::vector<float> upload_;
  std::vector<std::uint32_t> indices_;
  std::vector<char> owned_;
  std::vector<Overlay> overlays_;
  // Scratch of BackdropAreas: the polygons covered (x, y pairs; the count last), the areas.
  std::vector<std::array<float, 16>> coverPolys_;
  std::vector<std::array<int, 4>> backdropAreas_;
  std::vector<std::string> labelLines_;
  std::vector<TextMesh*> labels_;
  GlFramebuffer postSource_;
  std::unique_ptr<GlEffects> effects_;  // particles and lines
  FontCache* fonts_ = nullptr;           // of the last frame drawn
  const RenderFrame* current_ = nullptr;  // while a frame is drawn
  const Shader* replacement_ = nullptr;   // while RenderInto draws with one
  std::string_view replacementTag_;       // and the tag that picks what it draws
  bool intoTexture_ = false;              // while RenderInto draws
  int covered_[4] = {0, 0, 0, 0};
  // Widens covered_ by the target pixels of `box` in the view (viewport gx, gy, gw, gh).
  void Cover(const Bounds& box, const float* viewProj, int gx, int gy, int gw, int gh);
  // The parts of the viewport (gx, gy, gw, gh; GL rows from the bottom, in a target `h` high)
  // where the backdrop can show: outside what the opaque flats of flats_ cover, in bands of
  // rows. In target pixels from the top-left, as the quad batch takes them; empty when
  // everything is covered.
  void BackdropAreas(const float* viewProj, int gx, int gy, int gw, int gh, int h,
                     std::vector<std::array<int, 4>>& areas);
  int triangles_ = 0;
};

}  // namespace tl::sdl2
