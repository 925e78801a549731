/*
 * Gives each RenderTexture a GL framebuffer and carries out what cameras and image effects do with
 * it: rendering, copying, the outline blur and halo, and reading pixels back. A blur is not drawn
 * when asked for but recorded on its destination, and FramebufferOf draws it once something looks
 * that destination up to read it; a halo over such a blur does both in one pass. Whoever changes
 * or forgets a texture must first draw the blurs that still read it, which BeforeWrite and Forget
 * do. Targets also remember which rectangle holds content, so that the outline passes touch few
 * pixels. During RunImageEffects the picture and the screen may be one framebuffer, and
 * pictureState_ tracks whether the picture is still intact there.
 */
#include "GlTargets.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Shader.h"

namespace tl::sdl2 {
namespace {

// A triangle over the whole target, from the vertex number alone.
const char* kFullVertex = R"(
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// With HALO the blurred value is not stored but laid over the destination as the halo below
// does (the blur along the last axis and the halo in one pass).
const char* kBlurFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uStep;   // between taps, in texture coordinates
uniform vec4 uValid;  // where the source holds content (zero outside), in texture coordinates
#ifdef HALO
uniform sampler2D uGlow;
uniform vec4 uColor;
uniform float uCutOut;
#endif
out vec4 outColor;
vec4 Tap(vec2 uv) {
  bool inside = all(greaterThanEqual(uv, uValid.xy)) && all(lessThan(uv, uValid.zw));
  return inside ? texture(uSource, uv) : vec4(0.0);
}
void main() {
  // A tent over nine taps: the glow reaches four taps out, fading evenly.
  const float w[5] = float[5](0.20, 0.16, 0.12, 0.08, 0.04);
  vec4 sum = Tap(vUv) * w[0];
  for (int i = 1; i < 5; ++i) {
    sum += Tap(vUv + uStep * float(i)) * w[i];
    sum += Tap(vUv - uStep * float(i)) * w[i];
  }
#ifdef HALO
  float sharp = texture(uGlow, vUv).r;
  float a = min(1.0, sum.r * 3.0) * (1.0 - uCutOut * sharp) * uColor.a;
  outColor = vec4(uColor.rgb, a);
#else
  outColor = sum;
#endif
}
)";

// The blurred mask is tripled and clamped, so 0.2 gives 0.6 and anything from a third up is solid.
// With uCutOut at 1, a sharp mask of 1 takes the halo away entirely, leaving only the part outside
// the shape.
const char* kHaloFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;  // the blurred mask
uniform sampler2D uGlow;    // the sharp mask
uniform vec4 uColor;
uniform float uCutOut;
out vec4 outColor;
void main() {
  float blurred = texture(uSource, vUv).r;
  float sharp = texture(uGlow, vUv).r;
  float a = min(1.0, blurred * 3.0) * (1.0 - uCutOut * sharp) * uColor.a;
  outColor = vec4(uColor.rgb, a);
}
)";

const int kOffsets = Shader::PropertyToID("_Offsets");
const int kGlowTex = Shader::PropertyToID("_GlowTex");
const int kGlowColor = Shader::PropertyToID("_GlowColor");
const int kCutOut = Shader::PropertyToID("_CutOut");

}  // namespace

// Hooks this object into the world renderer and makes it the current render device. Both
// references are kept, and the destructor still writes to `world`, so `world` has to outlive this
// object.
GlTargets::GlTargets(GlRenderer& gl, Renderer3D& world) : gl_(gl), world_(world) {
  world_.renderTargetTexture = [this](const Camera& c) {
    if (c.targetTexture) Render(c, *c.targetTexture, nullptr, {});
  };
  world_.prepareImageEffects = [this](const Camera& c, int w, int h) {
    // The effects may blit here, which can leave blurs recorded rather than drawn; the call below
    // draws every one that is waiting, whatever its source.
    c.PrepareImageEffects(w, h);
    // Drawn now, before the frame is drawn into, instead of in the middle of it.
    DrawBlursOf(nullptr);
    gl_.BindTarget(nullptr);
  };
  world_.runImageEffects = [this](const Camera& c, const GlFramebuffer& src, GlFramebuffer& dst) {
    RunImageEffects(c, src, dst);
  };
  RenderDevice::SetCurrent(this);
}

GlTargets::~GlTargets() {
  // Another device may have been made current since, and that one is left in place.
  if (&RenderDevice::current() == this) RenderDevice::SetCurrent(nullptr);
  // The three callbacks capture `this`, so they must not stay behind in the renderer.
  world_.renderTargetTexture = nullptr;
  world_.prepareImageEffects = nullptr;
  world_.runImageEffects = nullptr;
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

// Finds the framebuffer behind a texture, making or resizing an own one as needed; null when it
// cannot be created. With `drawPending` a recorded blur is drawn first, so the caller sees
// finished pixels. Passing false leaves the blur recorded, as the halo needs.
GlFramebuffer* GlTargets::FramebufferOf(const RenderTexture& texture, bool drawPending) {
  if (&texture == picture_.get() && pictureState_ == Picture::kDrawnOver && pictureCamera_) {
    // The frame was the picture and has been drawn over since: the camera draws it again.
    pictureState_ = Picture::kOwn;
    // The state has already gone back to kOwn, so lookups of the picture during this redraw do not
    // start another one. Afterwards the picture reads from the copy until RunImageEffects points
    // it at a framebuffer again.
    if (pictureCopy_.Ensure(gl_.frame().width, gl_.frame().height, true)) {
      world_.RenderInto(*pictureCamera_, pictureCopy_, nullptr, {});
      targets_[&texture].external = &pictureCopy_;
    }
  }
  Target& t = targets_[&texture];
  // Borrowed framebuffers are returned without a look at `pending`; this works because Blit draws
  // a blur into such a target at once.
  if (t.external) return t.external;
  if (!t.own) t.own = std::make_unique<GlFramebuffer>();
  if (!t.own->Ensure(texture.width(), texture.height(), texture.depth() > 0)) return nullptr;
  if (drawPending && t.pending) DrawPendingBlur(t);
  return t.own.get();
}

void GlTargets::DrawPendingBlur(Target& t) {
  // Taken out of the target before anything else, so that lookups made while drawing do not find
  // the same blur again. Looking up the source below draws a blur waiting on it first, so a
  // horizontal blur followed by a vertical one comes out in order.
  std::unique_ptr<Blur> b = std::move(t.pending);
  GlFramebuffer* to = t.external ? t.external : t.own.get();
  GlFramebuffer* from = FramebufferOf(*b->source);
  if (!from || !to) return;
  if (!built_) BuildPrograms();
  // Waiting quads belong to the target bound now, so they go out before the binding changes.
  gl_.quads().Flush();
  // This may happen in the middle of a drawing that samples the target: its state comes back.
  const GlRenderer::Binding bound = gl_.bound();
  GLint viewport[4], scissor[4], program = 0, active = 0, tex0 = 0;
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_SCISSOR_BOX, scissor);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &tex0);
  const GLboolean scissorOn = glIsEnabled(GL_SCISSOR_TEST), blend = glIsEnabled(GL_BLEND),
                  depthOn = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE);
  glUseProgram(blur_.id());
  glUniform1i(blurSource_, 0);
  glUniform2f(blurStep_, b->step[0], b->step[1]);
  glUniform4f(blurValid_, b->valid[0], b->valid[1], b->valid[2], b->valid[3]);
  // The blur replaces what the destination held. When scissored, pixels outside the area keep
  // their old values, and the target's content rectangle tells later passes to ignore them.
  glDisable(GL_BLEND);
  Pass(blur_, from->color, *to, b->scissored ? b->area : nullptr);
  // Rebinding comes before the viewport is put back, so that the saved viewport, which may cover
  // just a part of the target, has the last word.
  gl_.Rebind(bound);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
  // Pass leaves scissor, depth test and culling off, and blending was turned off above, so only
  // what was on before needs a call.
  if (scissorOn) glEnable(GL_SCISSOR_TEST);
  if (blend) glEnable(GL_BLEND);
  if (depthOn) glEnable(GL_DEPTH_TEST);
  if (cull) glEnable(GL_CULL_FACE);
  glUseProgram(static_cast<GLuint>(program));
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(tex0));
  glActiveTexture(static_cast<GLenum>(active));
}

// Draws the blurs that read `source`, or all waiting ones when it is null. A recorded blur reads
// its source at drawing time, so this must run before the source's pixels change.
void GlTargets::DrawBlursOf(const RenderTexture* source) {
  // Collected first: drawing may add targets (elements stay where they are, iterators not).
  std::vector<Target*> waiting;
  for (auto& [texture, t] : targets_)
    if (t.pending && (!source || t.pending->source == source)) waiting.push_back(&t);
  for (Target* t : waiting) DrawPendingBlur(*t);
}

// Drops a recorded blur without drawing it, for contents nobody will read; the framebuffer itself
// stays.
void GlTargets::Discard(const RenderTexture& texture) {
  auto it = targets_.find(&texture);
  if (it != targets_.end()) it->second.pending.reset();
}

// Gives 0 for a texture that is not a render texture or has no framebuffer. The lookup can draw a
// recorded blur, and with it change GL state such as the texture on unit 1.
GLuint GlTargets::TextureOf(const Texture& texture) {
  const auto* rt = dynamic_cast<const RenderTexture*>(&texture);
  if (!rt) return 0;
  GlFramebuffer* fb = FramebufferOf(*rt);
  return fb ? fb->color : 0;
}

// Recorded blurs hold the texture's address, so they are drawn while it is still valid. Erasing
// the entry then frees its own framebuffer along with any blur recorded into it.
void GlTargets::Forget(const RenderTexture& texture) {
  DrawBlursOf(&texture);
  targets_.erase(&texture);
}

// Drawing onto the screen while the frame doubles as the picture spoils the picture. That is
// merely noted here: the redraw costs a whole camera pass and happens only if the picture is
// looked up again.
void GlTargets::BeforeWrite(const RenderTexture& texture) {
  if (&texture == screen_.get() && pictureState_ == Picture::kInFrame)
    pictureState_ = Picture::kDrawnOver;
  DrawBlursOf(&texture);
}

void GlTargets::Render(const Camera& camera, RenderTexture& target, const Shader* replacement,
                       std::string_view replacementTag) {
  BeforeWrite(target);
  GlFramebuffer* fb = FramebufferOf(target);
  if (!fb) return;
  world_.RenderInto(camera, *fb, replacement, replacementTag);
  Target& t = targets_[&target];
  // A normal render counts as filling the target. A replacement render fills just the rectangle
  // the world reports as covered, and later blurs and halos are scissored to it; while `full` is
  // set, `rect` is not used to limit them.
  t.full = !replacement;
  if (replacement) std::copy(world_.covered(), world_.covered() + 4, t.rect);
  target.MarkChanged();
}

void GlTargets::BuildPrograms() {
  built_ = true;
  // The passes have no vertex attributes, but a core context still needs a vertex array bound to
  // draw.
  glGenVertexArrays(1, &vao_);
  blur_.Build(gl_.es(), kFullVertex, kBlurFragment);
  blurSource_ = blur_.Uniform("uSource");
  blurStep_ = blur_.Uniform("uStep");
  blurValid_ = blur_.Uniform("uValid");
  // The same blur source with HALO defined, so its uniforms have locations of their own.
  blurHalo_.Build(gl_.es(), kFullVertex, kBlurFragment, "#define HALO 1\n");
  bhSource_ = blurHalo_.Uniform("uSource");
  bhStep_ = blurHalo_.Uniform("uStep");
  bhValid_ = blurHalo_.Uniform("uValid");
  bhGlow_ = blurHalo_.Uniform("uGlow");
  bhColor_ = blurHalo_.Uniform("uColor");
  bhCutOut_ = blurHalo_.Uniform("uCutOut");
  halo_.Build(gl_.es(), kFullVertex, kHaloFragment);
  haloSource_ = halo_.Uniform("uSource");
  haloGlow_ = halo_.Uniform("uGlow");
  haloColor_ = halo_.Uniform("uColor");
  haloCutOut_ = halo_.Uniform("uCutOut");
}

// Draws one full-target pass with `source` on unit 0. The caller sets the uniforms, the blending
// and anything on unit 1 beforehand. `scissor` holds two corners, not a size: {10, 20, 110, 70}
// becomes a box of 100 × 50 at (10, 20), and an inverted pair becomes an empty box, since GL
// rejects negative sizes.
void GlTargets::Pass(const GlProgram& program, GLuint source, GlFramebuffer& destination,
                     const int* scissor) {
  gl_.BindFramebuffer(destination.fbo);
  glViewport(0, 0, destination.width, destination.height);
  if (scissor) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(scissor[0], scissor[1], std::max(0, scissor[2] - scissor[0]),
              std::max(0, scissor[3] - scissor[1]));
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, source);
  glUseProgram(program.id());
  glBindVertexArray(vao_);
  // Vertex numbers 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3) in clip space, one triangle
  // that covers the whole target.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  gl_.CountDraw();
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  // Both units are emptied and unit 0 is left active, which DrawPendingBlur relies on when it puts
  // back the texture of unit 0.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Takes one of three ways by the material's shader name: the blur is recorded, the halo is blended
// over the destination, and anything else, including no material, is a plain copy.
void GlTargets::Blit(const RenderTexture& source, RenderTexture& destination,
                     const Material* material) {
  const std::string* shader =
      material && material->shader() ? &material->shader()->name() : nullptr;
  const bool plain = !shader || (*shader != "Hidden/POMELOLib/Outline/Blur" &&
                                 *shader != "Hidden/POMELOLib/Outline/Halo");
  // The picture copied onto the frame it was drawn in: nothing to do.
  if (plain && &source == picture_.get() && &destination == screen_.get() &&
      pictureState_ == Picture::kInFrame) {
    destination.MarkChanged();
    return;
  }
  const bool halo = shader && *shader == "Hidden/POMELOLib/Outline/Halo";
  // The halo over a blur not drawn yet does that blur itself.
  GlFramebuffer* src = FramebufferOf(source, !halo);
  if (&source != &destination) BeforeWrite(destination);
  GlFramebuffer* dst = FramebufferOf(destination);
  if (!src || !dst) return;
  gl_.quads().Flush();
  Target& from = targets_[&source];
  Target& to = targets_[&destination];
  // Only borrowed: the blur stays recorded on the source, so a later reader still gets it drawn.
  const Blur* fused = halo ? from.pending.get() : nullptr;
  GlFramebuffer* fusedSource = fused ? FramebufferOf(*fused->source) : nullptr;
  if (fused && !fusedSource) return;
  // The source's content rectangle in the destination's pixels, widened by `grow` pixels.
  int area[4] = {0, 0, 0, 0};
  auto scaled = [&](float growX, float growY) {
    // For example, from 100 to 50 pixels wide with content from x = 20 to 60 and a growth of 5:
    // the left edge is floor(7.5) - 1 = 6 and the right edge ceil(32.5) + 1 = 34. Rounding goes
    // outward with a spare pixel, then the edges are cut to the destination.
    const float kx = static_cast<float>(dst->width) / static_cast<float>(src->width);
    const float ky = static_cast<float>(dst->height) / static_cast<float>(src->height);
    area[0] = std::max(0, static_cast<int>(std::floor((from.rect[0] - growX) * kx)) - 1);
    area[1] = std::max(0, static_cast<int>(std::floor((from.rect[1] - growY) * ky)) - 1);
    area[2] = std::min(dst->width, static_cast<int>(std::ceil((from.rect[2] + growX) * kx)) + 1);
    area[3] = std::min(dst->height, static_cast<int>(std::ceil((from.rect[3] + growY) * ky)) + 1);
  };
  const bool empty = !from.full && (from.rect[2] <= from.rect[0] || from.rect[3] <= from.rect[1]);
  if (shader && (*shader == "Hidden/POMELOLib/Outline/Blur" ||
                 *shader == "Hidden/POMELOLib/Outline/Halo")) {
    if (!built_) BuildPrograms();
    if (*shader == "Hidden/POMELOLib/Outline/Blur") {
      const Vector4 o = material->GetVector(kOffsets);
      to.full = from.full;
      to.pending.reset();
      // Nothing to blur: no pass is recorded and the destination's old pixels stay. Its empty
      // rectangle makes a following halo return early.
      if (empty) {
        to.rect[0] = to.rect[1] = to.rect[2] = to.rect[3] = 0;
        destination.MarkChanged();
        return;
      }
      // Recorded, drawn when something reads the destination (or by the halo itself).
      auto blur = std::make_unique<Blur>();
      // A bare pointer, valid because BeforeWrite and Forget draw this blur before the source
      // changes or goes away.
      blur->source = &source;
      const float sw = static_cast<float>(src->width), sh = static_cast<float>(src->height);
      // Offsets are in source pixels: 2 on a source 400 wide is a step of 0.005.
      blur->step[0] = o.x / sw;
      blur->step[1] = o.y / sh;
      // A full source accepts taps somewhat beyond 0 ... 1, where the texture's own wrapping
      // applies. A partly filled one counts as zero outside its content, since those pixels may
      // hold leftovers.
      const float all[4] = {-1.0f, -1.0f, 2.0f, 2.0f};
      const float part[4] = {from.rect[0] / sw, from.rect[1] / sh, from.rect[2] / sw, from.rect[3] / sh};
      std::copy(from.full ? all : part, (from.full ? all : part) + 4, blur->valid);
      // Four taps each way: the content spreads that far.
      scaled(4.0f * std::fabs(o.x) + 1.0f, 4.0f * std::fabs(o.y) + 1.0f);
      blur->scissored = !from.full;
      std::copy(area, area + 4, blur->area);
      if (!from.full) std::copy(area, area + 4, to.rect);
      to.pending = std::move(blur);
      // The frame or the picture is drawn into at once.
      if (to.external) DrawPendingBlur(to);
    } else {
      // The halo, over the blur it does itself when that blur was not drawn yet.
      if (empty) return;
      // No growth here: the blur already widened the source's rectangle when it was recorded.
      scaled(0.0f, 0.0f);
      GLuint glow = 0;
      // Must come before the program, unit 1 and the blending are set up: looking up the glow may
      // draw a recorded blur, whose pass uses another program and empties unit 1.
      if (auto t = material->GetTexture(kGlowTex)) glow = TextureOf(*t);
      const Color c = material->GetColor(kGlowColor);
      const GlProgram& program = fused ? blurHalo_ : halo_;
      glUseProgram(program.id());
      glUniform1i(fused ? bhSource_ : haloSource_, 0);
      glUniform1i(fused ? bhGlow_ : haloGlow_, 1);
      if (fused) {
        glUniform2f(bhStep_, fused->step[0], fused->step[1]);
        glUniform4f(bhValid_, fused->valid[0], fused->valid[1], fused->valid[2], fused->valid[3]);
      }
      glUniform4f(fused ? bhColor_ : haloColor_, c.r, c.g, c.b, c.a);
      glUniform1f(fused ? bhCutOut_ : haloCutOut_, material->GetFloat(kCutOut));
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, glow);
      glEnable(GL_BLEND);
      // Colour is mixed by the halo's alpha while alpha itself adds up as coverage: 0.5 over 0.5
      // gives 0.75.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      Pass(program, fused ? fusedSource->color : src->color, *dst, from.full ? nullptr : area);
      glDisable(GL_BLEND);
    }
  } else {
    gl_.Blit(*src, dst);
    to.full = from.full;
    std::copy(from.rect, from.rect + 4, to.rect);
  }
  destination.MarkChanged();
}

// Reads the part of the rectangle that lies inside the framebuffer, as tightly packed RGBA. Asking
// for x = -10 and width 50 gives at most 40 columns starting at 0, so the caller has to allow for
// the cut when working out the row length. Returns false, with `rgba` untouched, when nothing is
// left or there is no framebuffer.
bool GlTargets::Read(const RenderTexture& source, int x, int y, int width, int height,
                     std::vector<std::uint8_t>& rgba) {
  GlFramebuffer* fb = FramebufferOf(source);
  if (!fb) return false;
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(fb->width, x + width), y1 = std::min(fb->height, y + height);
  if (x1 <= x0 || y1 <= y0) return false;
  // Quads still waiting may belong to this framebuffer and would be absent from the pixels.
  gl_.quads().Flush();
  GLint bound = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fb->fbo);
  rgba.resize(static_cast<std::size_t>(x1 - x0) * (y1 - y0) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(bound));
  return true;
}

// Wraps the two framebuffers as render textures and lets the camera's effects blit between them.
// The camera pointer and the picture state hold for the length of this call.
void GlTargets::RunImageEffects(const Camera& camera, const GlFramebuffer& source,
                                GlFramebuffer& destination) {
  auto wrap = [this](std::shared_ptr<RenderTexture>& rt, const GlFramebuffer& fb) {
    // The wrappers are kept between calls and replaced when the size changes. The framebuffer
    // pointer is set every time, as the last run may have left the picture pointing at its redrawn
    // copy.
    if (!rt || rt->width() != fb.width || rt->height() != fb.height)
      rt = std::make_shared<RenderTexture>(std::max(1, fb.width), std::max(1, fb.height), 24);
    targets_[rt.get()].external = const_cast<GlFramebuffer*>(&fb);
    rt->MarkChanged();
  };
  wrap(picture_, source);
  wrap(screen_, destination);
  // Drawn straight into the frame: the frame is the picture until something is drawn over it.
  pictureState_ = &source == &destination ? Picture::kInFrame : Picture::kOwn;
  pictureCamera_ = &camera;
  camera.RunImageEffects(picture_, screen_);
  // Blurs of this frame's picture are drawn while it still is.
  DrawBlursOf(picture_.get());
  DrawBlursOf(screen_.get());
  pictureState_ = Picture::kOwn;
  pictureCamera_ = nullptr;
  // The frame is bound again for whatever is drawn next.
  gl_.BindTarget(&destination == &gl_.frame() ? nullptr : &destination);
}

}  // namespace tl::sdl2
