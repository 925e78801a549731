#pragma once
// The window's drawing device: one OpenGL (ES 3.0 subset) context made by the backend, and what
// every drawing part shares on it.
//
//   GlProgram      a linked shader program (sources in GLSL ES 3.00; on a desktop core context
//                  the version line is swapped, nothing else differs).
//   GlFramebuffer  an offscreen colour texture with an optional depth buffer: the frame itself
//                  (drawn at the render size, then scaled to the window), camera render targets
//                  and post-process sources.
//   QuadBatch      screen-space quads in the pixels of the bound framebuffer (origin top-left):
//                  solid rectangles, textured quads (text lines, sprites, images) and rounded
//                  panels, in one vertex stream; each run of one kind is drawn by a small
//                  program of its own. Flushed when the texture, the clip or the framebuffer
//                  changes, or when asked.
//   TextureCache   GL textures for engine-side images, looked up by the image's address and
//                  re-uploaded when its version counter moves on.
//   MeshCache      vertex buffers for meshes, uploaded once per mesh content and again only
//                  when the content changes (see Renderer3D for how meshes are drawn).
//
// Frame order (Sdl2Backend::DrawFrame): BeginFrame binds the frame framebuffer; each camera
// draws its world (flat ground layers in painter's order without depth, then the other opaque
// meshes with the depth buffer, then translucent sorted far to near) and its
// labels and gauges through the quad batch; the UI goes through the quad batch; then the
// overlay passes (AddOverlayPass) draw above everything; EndFrame flushes. Present scales the
// frame onto the window.
//
// Adding a primitive:
//   - a flat thing in screen pixels (a sprite, a fade, a line as a thin quad, a particle as a
//     textured quad): call QuadBatch::Solid / Textured (texture from TextureCache::Get or your
//     own GL texture) from the pass it belongs to: Renderer3D::DrawCamera for world-anchored
//     things, UIRenderer::Draw for UI graphics, AddOverlayPass for above everything. Quads are
//     drawn in the order they are added.
//   - a new world shader: add its program in GlRenderer::Programs (GlRenderer.cpp), map the
//     shader name to it in Renderer3D::KindOf, and give its per-instance data in Renderer3D.
//   - an effect over a camera's picture: SetPostProcess(camera, fn) renders the camera into a
//     source framebuffer and lets fn draw it into the destination (Blit is the plain copy).
// Every draw call goes through GlRenderer::CountDraw so that frames report their draw calls.
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/math/Color.h"

namespace tl {
class Camera;
}

namespace tl::sdl2 {

class GlRenderer;

// Bytes of a colour (rounded half up, clamped).
struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  static Rgba8 From(Color c);
};

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;
  // Compiles and links; throws std::runtime_error with the driver's log on failure. `defines`
  // lines go after the version line of both stages.
  void Build(bool es, const char* vertex, const char* fragment, const std::string& defines = {});
  GLuint id() const { return id_; }
  GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }

 private:
  GLuint id_ = 0;
};

// `fbo` draws into the colour alone; `depthFbo` (with a depth buffer only) into the colour and the
// depth. Mesa's llvmpipe takes its fast paths (whole tiles filled at once, blending without the
// general pixel pipeline) only for a framebuffer without depth in its own BGRA byte order, so
// everything that needs no depth test draws through `fbo`.
struct GlFramebuffer {
  GLuint fbo = 0, depthFbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
  bool hasDepth = false;
  // (Re)creates the buffers when the size or depth need changes; false when the driver refuses.
  bool Ensure(int w, int h, bool withDepth);
  void Destroy();
  ~GlFramebuffer() { Destroy(); }
  GlFramebuffer() = default;
  GlFramebuffer(const GlFramebuffer&) = delete;
  GlFramebuffer& operator=(const GlFramebuffer&) = delete;
};

class QuadBatch {
 public:
  // One corner of a quad: where (target pixels, origin top-left), texture coordinate, and the
  // depth (-1 near ... 1 far, as the meshes' clip space) used while SetDepthTest is on.
  struct Corner {
    float x, y, u, v;
    float z = 0.0f;
  };
  explicit QuadBatch(GlRenderer& gl);
  ~QuadBatch();
  QuadBatch(const QuadBatch&) = delete;
  QuadBatch& operator=(const QuadBatch&) = delete;

  // A rectangle of one colour (blended when translucent).
  void Solid(float x, float y, float w, float h, Rgba8 color);
  // A textured rectangle tinted by `color`; u0, v0 ... u1, v1 in 0 ... 1 of `texture`.
  void Textured(GLuint texture, float x, float y, float w, float h, float u0, float v0, float u1,
                float v1, Rgba8 color = {});
  // Any four corners (in order around the quad) with a texture (0: none, colour only).
  void Quad(GLuint texture, const Corner (&corners)[4], Rgba8 color);
  // Four corners showing `texture` mixed into `sub` by `lerp` (0 ... 1; both at the same
  // texture coordinates), tinted by `color`: the cross-fade of two pictures in one draw.
  void Blend(GLuint texture, GLuint sub, float lerp, const Corner (&corners)[4], Rgba8 color);
  // Quads added from now on are tested against the bound depth buffer (hidden behind what is
  // nearer) without writing it; off by default.
  void SetDepthTest(bool on);
  // A rounded rectangle in whole pixels with a darker lip `shade` (0 ... 1) along its bottom,
  // the shape worked out per pixel: rows inset by the circle of `radius` at the corners.
  void Panel(int x, int y, int w, int h, int radius, float shade, Rgba8 color);
  // Clip rectangle in target pixels (origin top-left); none when `clip` is null.
  void SetClip(const int* xywh);
  // Quads added from now on are drawn only inside these rectangles (x, y, w, h in target pixels,
  // origin top-left; cut by the clip): once per rectangle. Empty: everywhere.
  void SetAreas(const std::vector<std::array<int, 4>>& areas);
  // Draws what was added into the bound framebuffer of `targetW` × `targetH` pixels.
  void Flush();
  void SetTarget(int width, int height);

 private:
  struct Vertex {
    float x, y, u, v;
    std::uint8_t r, g, b, a;
    float lx, ly, radius, lip;  // panel: pixel in the quad, corner radius, lip height; else lx: depth
    float w, h, shade, mode;    // panel size, lip darkening (blend: the factor); mode 0 solid,
                                // 1 texture, 2 panel, 3 two textures blended, 4 opaque solid
  };
  void Push(const Vertex& v) { vertices_.push_back(v); }
  void Use(GLuint texture);
  void UseSub(GLuint texture);

  GlRenderer& gl_;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
  std::size_t iboQuads_ = 0;
  std::vector<Vertex> vertices_;
  GLuint texture_ = 0, subTexture_ = 0;
  bool depthTest_ = false;
  bool clipped_ = false;
  int clip_[4] = {0, 0, 0, 0};
  std::vector<std::array<int, 4>> areas_;
  int targetW_ = 1, targetH_ = 1;
};

class TextureCache {
 public:
  // The GL texture for `owner`'s RGBA pixels (`width` × `height`, rows from the top), uploaded
  // again when `version` differs from the one uploaded last. `smooth` picks linear filtering,
  // `repeat` a texture that repeats beyond 0 ... 1 (else its edges are stretched).
  GLuint Get(const void* owner, std::uint64_t version, int width, int height,
             const std::uint8_t* rgba, bool smooth = true, bool repeat = false);
  // Forgets a texture whose owner is gone.
  void Drop(const void* owner);
  // Drops textures not asked for in the last `maxAge` frames.
  void EndFrame(std::uint64_t maxAge = 600);
  std::size_t size() const { return textures_.size(); }
  ~TextureCache();

 private:
  struct Entry {
    GLuint id = 0;
    std::uint64_t version = 0, lastUsed = 0;
    int width = 0, height = 0;
  };
  std::unordered_map<const void*, Entry> textures_;
  std::uint64_t frame_ = 0;
};

class GlRenderer {
 public:
  // Needs the context current. `es`: an OpenGL ES context (else desktop core).
  explicit GlRenderer(bool es);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  bool es() const { return es_; }
  // "renderer, version" of the context.
  std::string Describe() const;

  // Starts a frame drawn at `width` × `height` pixels into the frame framebuffer.
  void BeginFrame(int width, int height);
  void EndFrame();
  // Scales the last frame onto the window's framebuffer of `windowW` × `windowH` pixels,
  // keeping its proportions (bars of black around it).
  void Present(int windowW, int windowH);
  // The last frame's pixels, RGBA rows from the top.
  bool ReadFrame(int& width, int& height, std::vector<std::uint8_t>& rgba);
  int frameWidth() const { return frame_.width; }
  int frameHeight() const { return frame_.height; }
  // Binds `fb` (null: the frame) for drawing, with its whole area as the viewport, without its
  // depth buffer.
  void BindTarget(GlFramebuffer* fb);
  // Draws into the bound target with (true) or without its depth buffer; quads waiting in the
  // batch are drawn first.
  void UseDepth(bool on);
  // What is bound for drawing (the frame when nothing else), to bind again later. Kept as GL
  // names, not as the framebuffer: a target may be let go while another is bound.
  struct Binding {
    GLuint fbo = 0, depthFbo = 0;
    int width = 1, height = 1;
    bool depth = false;
  };
  const Binding& bound() const { return bound_; }
  void Rebind(const Binding& binding);
  GlFramebuffer& frame() { return frame_; }

  // Copies `src`'s colour into `dst` (null: the frame), scaled to fit.
  void Blit(const GlFramebuffer& src, GlFramebuffer* dst);

  // Effects over a camera's picture: the camera is drawn into `source`, then `fn` draws into
  // `destination` (bound, viewport set to the camera's part of it).
  using PostProcess = std::function<void(GlRenderer&, const GlFramebuffer& source,
                                         GlFramebuffer* destination)>;
  void SetPostProcess(const Camera* camera, PostProcess fn);
  const PostProcess* PostProcessOf(const Camera* camera) const;

  // Drawing above everything else (after the UI), in frame pixels.
  using OverlayPass = std::function<void(QuadBatch&, int frameW, int frameH)>;
  int AddOverlayPass(OverlayPass pass);
  void RemoveOverlayPass(int id);
  void RunOverlayPasses();

  // A camera's render target (cameras with a target size draw there, not on the screen).
  GlFramebuffer& TargetOf(const Camera* camera);
  const GlFramebuffer* FindTarget(const Camera* camera) const;

  QuadBatch& quads() { return *quads_; }
  TextureCache& textures() { return textures_; }

  // Counts a draw call of this frame, and a scene when it draws into another framebuffer than
  // the draw before it (each such change hands llvmpipe's work so far to its raster threads).
  void CountDraw() {
    ++drawCalls_;
    if (drawFbo_ != sceneFbo_) sceneFbo_ = drawFbo_, ++scenes_;
  }
  int drawCalls() const { return lastDrawCalls_; }
  // Runs of drawing into one framebuffer in the last frame.
  int scenes() const { return lastScenes_; }
  // Binds `fbo` for drawing outside BindTarget (passes that set their own viewport).
  void BindFramebuffer(GLuint fbo) {
    drawFbo_ = fbo;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  }

  // Programs shared by the drawing parts.
  struct Programs {
    GlProgram quad[4];      // the quad batch: solid, textured, panel, two-texture quads
    GlProgram lit, unlit;   // world meshes
    GLint quadTarget[4] = {-1, -1, -1, -1}, quadTexture[4] = {-1, -1, -1, -1};
    GLint quadSubTexture = -1;
    GLint litViewProj = -1, litUp = -1, litLight = -1;
    GLint unlitViewProj = -1;
  };
  const Programs& programs() const { return programs_; }

 private:
  friend class QuadBatch;
  // UseDepth without drawing the batch first (the batch's own flush).
  void SwitchDepth(bool on);
  // Draws `src`'s colour over the viewport (x, y, w, h) of the bound framebuffer, replacing it.
  void DrawCopy(const GlFramebuffer& src, int x, int y, int w, int h);
  // The same draw, not counted among the frame's draw calls (the window's present).
  void CopyQuad(const GlFramebuffer& src, int x, int y, int w, int h);
  bool es_;
  Programs programs_;
  GlProgram present_;  // the frame onto the window
  GLuint presentVao_ = 0, presentSamplers_[2] = {0, 0};  // samplers: nearest, linear
  GlFramebuffer frame_;
  Binding bound_;
  std::unique_ptr<QuadBatch> quads_;
  TextureCache textures_;
  std::unordered_map<const Camera*, PostProcess> post_;
  std::unordered_map<const Camera*, std::unique_ptr<GlFramebuffer>> targets_;
  std::vector<std::pair<int, OverlayPass>> overlays_;
  int nextOverlay_ = 1;
  int drawCalls_ = 0, lastDrawCalls_ = 0;
  GLuint drawFbo_ = 0, sceneFbo_ = ~0u;  // bound for drawing; drawn into by the last draw
  int scenes_ = 0, lastScenes_ = 0;
};

}  // namespace tl::sdl2
