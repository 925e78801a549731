#pragma once
// Draws the world through the cameras of a render frame with SDL's geometry call: the meshes of
// mesh renderers as flat-shaded triangles (Lambert light from above, back faces culled, clipped at
// the near plane), ordered by material queue, then flat things on the ground (floors, mats,
// shadows: lowest first) before upright solids, each back to front; then the world-space labels
// (TextMesh) and billboard bars facing the screen.
//
// Built-in shaders, picked by the material's shader name:
//   any other name, or none  lit by a sun and the sky, in the material's "_Color";
//   "Unlit/Color"            "_Color" as it is;
//   "Sprites/Gauge"          a bar facing the screen, the object's scale in world units wide and
//                            high, filled from the left by "_Value1" (0 ... 1) in "_Color" over
//                            "_BackColor".
#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "FontCache.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/render/Graphics.h"

namespace tl {
class Mesh;
class TextMesh;
}  // namespace tl

namespace tl::sdl2 {

class Renderer3D {
 public:
  explicit Renderer3D(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~Renderer3D();
  Renderer3D(const Renderer3D&) = delete;
  Renderer3D& operator=(const Renderer3D&) = delete;

  // Draws the frame onto the current target of `outputWidth` × `outputHeight` pixels.
  void Draw(const RenderFrame& frame, FontCache& fonts, int outputWidth, int outputHeight);

  int trianglesDrawn() const { return triangles_; }

  // Direction the light travels (world space).
  Vector3 lightDirection = Vector3(0.35f, -1.0f, 0.55f).normalized();

 private:
  struct View {
    Vector3 pos;
    Quaternion inv;
    float tanHalfY = 1.0f, tanHalfX = 1.0f, nearZ = 0.3f, farZ = 1000.0f;
    bool ortho = false;
    float orthoHalfY = 5.0f, orthoHalfX = 5.0f;
    float vx = 0, vy = 0, vw = 1, vh = 1;  // viewport in output pixels, top-left origin
    Vector3 light, up;                     // in camera space, towards the light / the sky
    // Camera space → output pixels.
    SDL_FPoint Project(Vector3 c) const;
  };
  struct Batch {
    int queue = 2000;
    int order = 0;
    bool flat = false;    // lies on the ground: drawn before upright solids, lowest first
    float height = 0.0f;  // world y of a flat batch
    float depth = 0.0f;
    std::size_t first = 0, count = 0;  // in scratch_
    bool convex = false;   // its triangles tile one convex polygon
    bool uniform = false;  // every triangle in one colour
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bounds on screen
  };
  struct Overlay {
    float depth;
    int kind;  // 0: label, 1: bar
    const void* what;
    Vector3 cam;  // camera-space position
  };

  // Fills the whole output of `w` × `h` pixels with `color` (opaque).
  void Clear(SDL_Color color, int w, int h);
  bool InOutputPixels(int w, int h, SDL_Rect& viewport) const;
  // Draws one camera's view; `clear` (when set) is the colour the frame still has to be cleared
  // with before anything is drawn.
  void DrawCamera(const RenderFrame& frame, const Camera& camera, FontCache& fonts, int w, int h,
                  const SDL_Color* clear);
  // When the first triangles drawn are one opaque convex polygon of one colour, clears the
  // frame with that colour and covers only the rest of the view with `clear`; returns how many
  // vertices at the start of out_ that replaces (0 when it does not apply).
  std::size_t ClearUnderFirstPolygon(std::size_t count, SDL_Color clear, int w, int h);
  // Returns whether the triangles drawn tile one convex polygon (a flat mesh drawn as its
  // outline).
  // `position`, `rotation` and `scale` place the mesh in the world.
  bool AddMesh(const View& view, Vector3 position, Quaternion rotation, Vector3 scale,
               const Mesh& mesh, Color base, bool lit);
  // A translucent flat thing of one colour (a shadow) that lies wholly on one opaque flat thing
  // of one colour (a mat, a lane, the ground) is given the colour blending would give and drawn
  // opaque: blended triangles cost several times as much to fill.
  void FlattenTranslucentOnOpaque();
  // Translucent flats of one colour that overlap each other (the shadows of fighters close
  // together) and lie wholly on one opaque flat of one colour are drawn opaque too: each in the
  // colour one layer gives, then where two overlap in the colour two layers give, and so on.
  void LayerOverlappingTranslucent();
  // The colour SDL's blending gives `color` over the opaque `under` on the output (worked out
  // once by blending one pixel the way a blended fill does).
  SDL_Color Blend(SDL_Color color, SDL_Color under);
  void EmitTriangle(const View& view, const Vector3* c, SDL_Color color);
  void Submit(std::size_t first);
  // Fills `count` vertices (whole triangles) in order, blended or not. SDL's fill visits every
  // pixel of a triangle's bounding box; a large triangle that leaves most of its box empty (a
  // long slanted lane in perspective) is drawn band by band, each under a clip rectangle that
  // hugs the band's part of it. Clipping leaves the pixels filled exactly as they were.
  void Fill(const SDL_Vertex* v, std::size_t count, bool blend);
  void DrawLabel(const View& view, const TextMesh& label, Vector3 cam, FontCache& fonts);
  void DrawBar(const View& view, const Renderer& r, Vector3 cam);

  // A flat, convex mesh (a plane, a quad, a grid of cells) is drawn as its outline polygon:
  // the same pixels with far fewer triangles.
  struct Shape {
    std::size_t vertexCount = 0, indexCount = 0;
    double checksum = 0.0;
    std::vector<int> triangles;  // what to draw: the outline as a fan, or the mesh's own
    std::vector<int> coarse;     // fewer triangles for small on-screen sizes (empty: none)
    bool outline = false;        // `triangles` is the outline of a flat convex mesh
    // The vertices each list uses (only those are placed in the view).
    std::vector<int> used, coarseUsed;
  };
  const Shape& ShapeOf(const Mesh& mesh);

  SDL_Renderer* renderer_;
  // One pixel wider than the output, in one colour: clearing copies it from its second column.
  SDL_Texture* fill_ = nullptr;
  int fillW_ = 0, fillH_ = 0;
  SDL_Color fillColor_{};
  std::unordered_map<const Mesh*, Shape> shapes_;
  std::vector<SDL_Vertex> scratch_;
  std::vector<SDL_Vertex> out_;
  std::vector<SDL_Vertex> run_;
  std::vector<SDL_Vertex> plain_;
  std::unordered_map<std::uint64_t, SDL_Color> blends_;
  bool bands_ = false;  // clip rectangles are in output pixels and free to use
  std::vector<Batch> batches_;
  std::vector<std::pair<float, std::size_t>> triOrder_;
  std::vector<Overlay> overlays_;
  std::vector<std::string> labelLines_;
  std::vector<TextMesh*> labels_;
  int triangles_ = 0;
};

}  // namespace tl::sdl2
