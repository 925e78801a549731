/*
 * Draws through OpenGL or OpenGL ES into an off-screen frame and then shows that frame scaled on
 * the window. Quads are gathered on the CPU as vertices and reach GL in a flush, which a change of
 * texture, clip, areas, depth test or target sets off first, so that waiting quads are drawn with
 * the state they were added under. The renderer owns the shader programs, the batch, the texture
 * cache and the per-camera targets, and tracks which framebuffer is bound. A frame runs from
 * BeginFrame through drawing to EndFrame, which flushes what is left, and then to Present, which
 * does no flushing of its own. GL calls run in constructors and destructors too, so the context
 * must be current there as well.
 */
#include "GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace tl::sdl2 {

// Channels outside 0 to 1 are clamped before scaling, so the byte cannot wrap round: 0.5 gives
// 127.5 and becomes 128, while 1.7 becomes 255.
Rgba8 Rgba8::From(Color c) {
  auto byte = [](float v) {
    // Half away from zero like lround (the product is not negative; in double, adding a half is
    // exact).
    return static_cast<std::uint8_t>(static_cast<double>(std::clamp(v, 0.0f, 1.0f) * 255.0f) + 0.5);
  };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// ---------------------------------------------------------------------------------------------
// Programs

namespace {

// Returns a shader the caller must delete. When compiling fails the shader is deleted here and the
// driver's log, cut to fit the buffer, travels in the exception.
GLuint Compile(GLenum stage, const std::string& source) {
  GLuint s = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    glDeleteShader(s);
    throw std::runtime_error(std::string("shader does not compile: ") + log);
  }
  return s;
}

}  // namespace

// An id of 0 marks a program that was not built or did not link, which leaves nothing to delete.
GlProgram::~GlProgram() {
  if (id_) glDeleteProgram(id_);
}

// Both stages get the same head, with the version line first because GLSL allows only comments and
// white space before it. The defines follow it, so one source can be built in several variants, as
// the mesh shader is with and without LIT.
void GlProgram::Build(bool es, const char* vertex, const char* fragment,
                      const std::string& defines) {
  // GLSL ES 3.00 is a subset of GLSL 3.30 apart from the version line and precision defaults.
  std::string head = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                        : "#version 330 core\n";
  head += defines;
  GLuint vs = Compile(GL_VERTEX_SHADER, head + vertex);
  GLuint fs = 0;
  // The vertex shader already exists when the fragment stage is compiled, so a throw from there
  // has to release it on the way out.
  try {
    fs = Compile(GL_FRAGMENT_SHADER, head + fragment);
  } catch (...) {
    glDeleteShader(vs);
    throw;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  glLinkProgram(id_);
  // Deleting an attached shader only marks it: GL frees it together with the program, so both can
  // be let go here whether or not the link worked.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(id_, sizeof log, nullptr, log);
    glDeleteProgram(id_);
    // Clearing the id before the throw keeps the destructor from deleting the same program a
    // second time.
    id_ = 0;
    throw std::runtime_error(std::string("shader program does not link: ") + log);
  }
}

namespace {

// The quad batch: positions in target pixels (origin top-left).
const char* kQuadVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aExtra;
uniform vec2 uTarget;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
flat out vec4 vExtra;
void main() {
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  vExtra = aExtra;
  // Quads other than panels may carry a depth (world sprites tested against the meshes).
  float depth = aExtra.w > 1.5 && aExtra.w < 2.5 ? 0.0 : aShape.x;
  gl_Position = vec4(aPos.x * 2.0 / uTarget.x - 1.0, 1.0 - aPos.y * 2.0 / uTarget.y, depth, 1.0);
}
)";

// The quad batch's fragment stages, one per kind of quad: llvmpipe runs both sides of a branch
// for every pixel, so one shader for all kinds would pay for texturing and panel shaping even
// where a quad is a plain colour.
const char* kQuadSolidFragment = R"(
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor; }
)";

const char* kQuadTexturedFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

// With k below 1 the panel is a face of h - lip rows over a darker copy of itself, whose colour is
// the face's times k. Colours are worked in whole bytes so that the results are exact. For a
// translucent face the two layers are combined into one output: at alpha 0.5 the coverage is 1 -
// 0.5 * 0.5 = 0.75, of which the face gives 0.5 and the lip 0.25.
const char* kQuadPanelFragment = R"(
in vec4 vColor;
in vec4 vShape;
flat in vec4 vExtra;
layout(location = 0) out vec4 fragColor;

// Whether the pixel centre p lies in the rounded rectangle of w x h pixels: each row is inset
// at the corners by the circle of radius rad, rounded to whole pixels.
bool Inside(vec2 p, float w, float h, float rad) {
  if (p.x < 0.0 || p.y < 0.0 || p.x > w || p.y > h) return false;
  float r = clamp(rad, 0.0, min(w, h) * 0.5);
  if (r < 2.0) r = 0.0;
  float d = max(0.0, max(r - p.y, p.y - (h - r)));
  float inset = d > 0.0 ? r - sqrt(max(0.0, r * r - d * d)) : 0.0;
  float inner = floor(inset + 0.5);
  return p.x > inner && p.x < w - inner;
}

vec3 Bytes(vec3 c) { return floor(c * 255.0 + 0.5); }

void main() {
  vec2 p = vShape.xy;
  float w = vExtra.x, h = vExtra.y, k = vExtra.z, rad = vShape.z, lip = vShape.w;
  if (k >= 1.0) {
    if (!Inside(p, w, h, rad)) discard;
    fragColor = vColor;
    return;
  }
  // A darker lip along the bottom; the face lies over it.
  vec3 face = Bytes(vColor.rgb);
  vec3 under = floor(face * k);
  float a = vColor.a;
  if (Inside(p, w, h - lip, rad)) {
    if (a >= 1.0) {
      fragColor = vec4(face / 255.0, 1.0);
    } else {
      // The colour and coverage of the face blended over the lip.
      float both = 1.0 - (1.0 - a) * (1.0 - a);
      vec3 mixed = floor(clamp((face * a + under * a * (1.0 - a)) / both, 0.0, 255.0) + 0.5);
      fragColor = vec4(mixed / 255.0, floor(both * 255.0 + 0.5) / 255.0);
    }
  } else if (Inside(p, w, h, rad)) {
    fragColor = vec4(under / 255.0, a);
  } else {
    discard;
  }
}
)";

// Two textures mixed by the factor in vExtra.z (0: the first, 1: the second).
const char* kQuadBlendFragment = R"(
in vec2 vUv;
in vec4 vColor;
flat in vec4 vExtra;
uniform sampler2D uTexture;
uniform sampler2D uSubTexture;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = mix(texture(uTexture, vUv), texture(uSubTexture, vUv), vExtra.z) * vColor; }
)";

// World meshes: per vertex the position, and on the vertex that closes a triangle (the one flat
// outputs are taken from) the triangle's face normal and mean colour; per instance the placement
// (three rows of the model matrix) and the material colour. The normal goes through the
// placement's cofactor matrix (the inverse transpose up to scale), worked out here rather than
// fetched: llvmpipe fetches per-instance attributes again for every vertex.
// Showing the frame on the window: one quad over the viewport sampling the frame's colour.
// (glBlitFramebuffer would do the same, but llvmpipe builds its blit shaders afresh in every
// process, some 60 ms of JIT on the first frame, where this program's code comes from the
// driver's shader cache.)
const char* kPresentVertex = R"(
out vec2 vUv;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  vUv = corner;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The frame's alpha is passed on unchanged, which has no effect on the colour because CopyQuad
// draws with blending off.
const char* kPresentFragment = R"(
in vec2 vUv;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv); }
)";

// Light is worked out per vertex but matters only on the closing one, since the output is flat. A
// face pointing straight up with the sun overhead gets 0.5 + 0.12 + 0.5 = 1.12, so the colour is
// clamped after the multiplication. A normal of length zero is left undivided, which gives the
// plain 0.5 instead of a division by zero. Without LIT the normal is not read and the colour is
// just the instance's times the vertex's.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 iRow0;
layout(location = 4) in vec4 iRow1;
layout(location = 5) in vec4 iRow2;
layout(location = 6) in vec4 iColor;
uniform mat4 uViewProj;
#ifdef LIT
uniform vec3 uUp;
uniform vec3 uToLight;
#endif
flat out vec4 vColor;
void main() {
  vec4 p = vec4(aPos, 1.0);
  vec3 world = vec3(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p));
  gl_Position = uViewProj * vec4(world, 1.0);
  vec4 c = iColor * aColor;
#ifdef LIT
  // Flat light: the sun from one side and the sky from above, by the face's normal.
  vec3 c0 = vec3(iRow0.x, iRow1.x, iRow2.x), c1 = vec3(iRow0.y, iRow1.y, iRow2.y),
       c2 = vec3(iRow0.z, iRow1.z, iRow2.z);
  vec3 n = cross(c1, c2) * aNormal.x + cross(c2, c0) * aNormal.y + cross(c0, c1) * aNormal.z;
  float len = length(n);
  if (len > 0.0) n /= len;
  float k = 0.5 + 0.12 * dot(n, uUp) + 0.5 * max(0.0, dot(n, uToLight));
  c.rgb *= k;
#endif
  vColor = clamp(c, 0.0, 1.0);
}
)";

const char* kMeshFragment = R"(
flat in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor; }
)";


}  // namespace

// ---------------------------------------------------------------------------------------------
// Framebuffers

bool GlFramebuffer::Ensure(int w, int h, bool withDepth) {
  // Sizes below 1 are raised to 1 before the comparison, so a request for 0 by 0 matches an
  // existing 1 by 1 target and does not rebuild it. Any other difference in size or depth throws
  // away the old objects together with their pixels.
  w = std::max(w, 1), h = std::max(h, 1);
  if (fbo && width == w && height == h && hasDepth == withDepth) return true;
  Destroy();
  width = w, height = h, hasDepth = withDepth;
  glGenTextures(1, &color);
  glBindTexture(GL_TEXTURE_2D, color);
  // BGRA where the driver has it (llvmpipe's own order: its fast paths need it), else RGBA.
  static const bool bgra = epoxy_is_desktop_gl()
                               ? true
                               : epoxy_has_gl_extension("GL_EXT_texture_format_BGRA8888");
  if (bgra && !epoxy_is_desktop_gl())
    glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, w, h, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
  else if (bgra)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The texture has a single level, while GL's default minifying filter expects mipmaps; without
  // this setting sampling the target would give an incomplete texture.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Depth gets a second framebuffer that shares the colour texture. Drawing can thus move between
  // the two with a plain bind and go on in the same picture, with a depth buffer attached only
  // where it is wanted.
  if (ok && withDepth) {
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &depthFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, depthFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  // After a failure everything is back to zero, so the caller holds no half-built target and the
  // next Ensure tries afresh.
  if (!ok) Destroy();
  return ok;
}

// Zeroing the names makes a repeated call harmless, and the cleared fbo is what makes Ensure build
// again.
void GlFramebuffer::Destroy() {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (depthFbo) glDeleteFramebuffers(1, &depthFbo);
  if (color) glDeleteTextures(1, &color);
  if (depth) glDeleteRenderbuffers(1, &depth);
  fbo = depthFbo = color = depth = 0;
  width = height = 0;
}

// ---------------------------------------------------------------------------------------------
// Quad batch

QuadBatch::QuadBatch(GlRenderer& gl) : gl_(gl) {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The index buffer is bound while the vertex array is bound, so the array records it. Flush
  // relies on this: it binds only the array and can then fill and draw from the index buffer.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  const GLsizei stride = sizeof(Vertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
  glEnableVertexAttribArray(2);
  // Colour bytes are normalised, so 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
  glEnableVertexAttribArray(3);
  // The last two attributes each read four floats in a row, starting at lx and at w. The order of
  // those fields in Vertex must therefore match what the shaders expect: position or depth, radius
  // and lip in the first, then width, height, factor and mode in the second.
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, lx)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, w)));
  glBindVertexArray(0);
}

QuadBatch::~QuadBatch() {
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ibo_);
  glDeleteVertexArrays(1, &vao_);
}

// Positions turn into clip space with the size in force at the flush, so waiting quads must go out
// before the size changes. The minimum of 1 keeps the shader from dividing by zero.
void QuadBatch::SetTarget(int width, int height) {
  Flush();
  targetW_ = std::max(width, 1), targetH_ = std::max(height, 1);
}

// Texture 0 leaves the current one in place, so plain quads can sit between textured ones without
// splitting the batch. While no texture has been set yet the waiting quads sample none, and the
// first texture can join them without a flush.
void QuadBatch::Use(GLuint texture) {
  if (texture == 0 || texture == texture_) return;
  if (texture_ != 0) Flush();
  texture_ = texture;
}

void QuadBatch::UseSub(GLuint texture) {
  if (texture == 0 || texture == subTexture_) return;
  if (subTexture_ != 0) Flush();
  subTexture_ = texture;
}

void QuadBatch::SetDepthTest(bool on) {
  if (on == depthTest_) return;
  Flush();
  depthTest_ = on;
}

// Corners run clockwise from the top left, the order the index pattern in Flush expects. The shape
// values stay 0, the first of which the vertex shader takes as depth.
void QuadBatch::Solid(float x, float y, float w, float h, Rgba8 c) {
  if (w <= 0.0f || h <= 0.0f || c.a == 0) return;
  const float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
  // Opaque ones replace what is under them without blending (llvmpipe's fast fill).
  const float mode = c.a == 255 ? 4.0f : 0.0f;
  for (int i = 0; i < 4; ++i)
    Push({xs[i], ys[i], 0, 0, c.r, c.g, c.b, c.a, 0, 0, 0, 0, 0, 0, 1, mode});
}

void QuadBatch::Textured(GLuint texture, float x, float y, float w, float h, float u0, float v0,
                         float u1, float v1, Rgba8 c) {
  if (w <= 0.0f || h <= 0.0f || c.a == 0 || !texture) return;
  Use(texture);
  const float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
  const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  for (int i = 0; i < 4; ++i)
    Push({xs[i], ys[i], us[i], vs[i], c.r, c.g, c.b, c.a, 0, 0, 0, 0, 0, 0, 1, 1});
}

// The corners may form any quadrilateral, and each brings its own depth, which travels in the slot
// a panel uses for its local x. Without a texture the quad is drawn as a plain colour that still
// blends, even when opaque.
void QuadBatch::Quad(GLuint texture, const Corner (&k)[4], Rgba8 c) {
  if (c.a == 0) return;
  Use(texture);
  const float mode = texture ? 1.0f : 0.0f;
  for (const Corner& q : k)
    Push({q.x, q.y, q.u, q.v, c.r, c.g, c.b, c.a, q.z, 0, 0, 0, 0, 0, 1, mode});
}

// The mixing factor rides in the slot that holds the shade factor of a panel. Both textures are
// needed, so a missing one drops the quad.
void QuadBatch::Blend(GLuint texture, GLuint sub, float lerp, const Corner (&k)[4], Rgba8 c) {
  if (c.a == 0 || !texture || !sub) return;
  Use(texture);
  UseSub(sub);
  const float l = std::clamp(lerp, 0.0f, 1.0f);
  for (const Corner& q : k)
    Push({q.x, q.y, q.u, q.v, c.r, c.g, c.b, c.a, q.z, 0, 0, 0, 0, 0, l, 3});
}

void QuadBatch::Panel(int x, int y, int w, int h, int radius, float shade, Rgba8 c) {
  if (w <= 0 || h <= 0 || c.a == 0) return;
  // A shade of 0.25 gives a lip at 0.75 of the face's brightness. The lip takes 6% of the height
  // but at least 2 pixels: 6 for a height of 100, 2 for a height of 20. Without shade both values
  // keep the panel in one piece.
  float k = 1.0f, lip = 0.0f;
  if (shade > 0.0f) {
    k = 1.0f - std::clamp(shade, 0.0f, 1.0f);
    lip = std::max(2.0f, std::round(h * 0.06f));
  }
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const float rad = static_cast<float>(radius);
  // Rows [top, bottom) of the panel, shaped per pixel.
  auto shaped = [&](float top, float bottom) {
    const float xs[4] = {0, fw, fw, 0}, ys[4] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; ++i)
      Push({fx + xs[i], fy + ys[i], 0, 0, c.r, c.g, c.b, c.a, xs[i], ys[i], rad, lip, fw, fh, k, 2});
  };
  // Between the rounded corners and above the lip every row is the face across the whole width,
  // in the panel's own colour (unless a translucent face mixes with its lip): those rows are a
  // plain quad, and only the bands with corners or the lip are shaped.
  auto corner = [&](float height) {
    // This repeats the limits of Inside in the panel shader: at most half the shorter side, and
    // nothing below 2 pixels. The two must agree, or the plain middle would cover rows that still
    // have rounded corners.
    const float r = std::clamp(rad, 0.0f, std::min(fw, height) * 0.5f);
    return r < 2.0f ? 0.0f : std::ceil(r);
  };
  // The face and the whole panel have different heights and so perhaps different corner sizes; the
  // larger one serves both. For height 100, radius 12 and a lip of 6 (and enough width) the band
  // is 12: rows 0 to 12 are shaped, 12 to 82 plain and 82 to 100 shaped. A middle of fewer than 8
  // rows is not split off.
  const float band = std::max(corner(fh), corner(fh - lip));
  const float middleTop = band, middleBottom = fh - lip - band;
  if ((k >= 1.0f || c.a == 255) && middleBottom - middleTop >= 8.0f) {
    if (middleTop > 0.0f) shaped(0.0f, middleTop);
    Solid(fx, fy + middleTop, fw, middleBottom - middleTop, c);
    if (middleBottom < fh) shaped(middleBottom, fh);
    return;
  }
  shaped(0.0f, fh);
}

// A null pointer turns clipping off. The four numbers are compared and copied, so the caller's
// array need not outlive the call, and setting the same clip again does not break the batch.
void QuadBatch::SetClip(const int* xywh) {
  bool want = xywh != nullptr;
  if (want == clipped_ && (!want || std::equal(xywh, xywh + 4, clip_))) return;
  Flush();
  clipped_ = want;
  if (want) std::copy(xywh, xywh + 4, clip_);
}

// With areas set, each flush draws its quads once for every area, so overlapping areas blend
// translucent quads twice where they overlap. An empty list means one pass over the whole target
// or clip.
void QuadBatch::SetAreas(const std::vector<std::array<int, 4>>& areas) {
  if (areas == areas_) return;
  Flush();
  areas_ = areas;
}

void QuadBatch::Flush() {
  if (vertices_.empty()) return;
  const std::size_t quads = vertices_.size() / 4;
  const auto& p = gl_.programs();
  // The second texture is bound first, so that unit 0 is the active one afterwards.
  if (subTexture_) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, subTexture_);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Fresh storage each time: the driver need not wait for draws that still read the old data.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
               vertices_.data(), GL_STREAM_DRAW);
  // The indices depend only on the quad's number, so the buffer is refilled only when a batch
  // outgrows it, and then at least doubles. Quad 1, for example, uses vertices 4, 5, 6 and 4, 6,
  // 7.
  if (quads > iboQuads_) {
    iboQuads_ = std::max(quads, iboQuads_ * 2);
    std::vector<std::uint32_t> idx;
    idx.reserve(iboQuads_ * 6);
    for (std::uint32_t q = 0; q < iboQuads_; ++q)
      for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(q * 4 + k);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(),
                 GL_STATIC_DRAW);
  }
  // SwitchDepth is used here because UseDepth would call Flush again while the vertices are still
  // waiting, and so recurse.
  if (depthTest_) gl_.SwitchDepth(true);
  if (depthTest_) {
    // Behind the meshes already drawn, hidden; the quads themselves leave no depth.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that the target gathers coverage: 0.5 drawn over 0.5 leaves 0.5 +
  // 0.5 * 0.5 = 0.75. With the colour's factors it would be 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // One draw per run of quads of the same kind, each with its own program, in the order added;
  // all of them once per area (each area cut by the clip).
  // Mode 4 is an opaque solid quad: the solid program without blending.
  int bound = -1;
  bool blending = true;
  const int whole[4] = {0, 0, targetW_, targetH_};
  const int* clip = clipped_ ? clip_ : whole;
  const std::size_t passes = areas_.empty() ? 1 : areas_.size();
  for (std::size_t pass = 0; pass < passes; ++pass) {
    int box[4] = {clip[0], clip[1], clip[2], clip[3]};
    if (!areas_.empty()) {
      const std::array<int, 4>& area = areas_[pass];
      // The clip and the area are cut to their common part. Clip 10, 10, 100, 100 with area 50, 0,
      // 100, 40 gives x from 50 to 110 and y from 10 to 40, so the box is 50, 10, 60, 30. An empty
      // overlap skips the pass.
      const int x0 = std::max(clip[0], area[0]), y0 = std::max(clip[1], area[1]);
      const int x1 = std::min(clip[0] + clip[2], area[0] + area[2]);
      const int y1 = std::min(clip[1] + clip[3], area[1] + area[3]);
      if (x1 <= x0 || y1 <= y0) continue;
      box[0] = x0, box[1] = y0, box[2] = x1 - x0, box[3] = y1 - y0;
    }
    if (clipped_ || !areas_.empty()) {
      glEnable(GL_SCISSOR_TEST);
      // Scissor boxes count rows from the bottom.
      glScissor(box[0], targetH_ - (box[1] + box[3]), std::max(box[2], 0), std::max(box[3], 0));
    }
    for (std::size_t q = 0; q < quads;) {
      // The mode is stored as a float in every vertex; reading the first vertex of a quad is
      // enough because all four carry the same one.
      const int mode = std::clamp(static_cast<int>(vertices_[q * 4].mode + 0.5f), 0, 4);
      std::size_t end = q + 1;
      while (end < quads && static_cast<int>(vertices_[end * 4].mode + 0.5f) == mode) ++end;
      // Opaque and translucent solid quads share a program, so going from one to the other changes
      // only the blending and not the program or its uniforms.
      const int kind = mode == 4 ? 0 : mode;
      if ((mode != 4) != blending) {
        blending = mode != 4;
        if (blending) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
      }
      if (kind != bound) {
        bound = kind;
        glUseProgram(p.quad[kind].id());
        glUniform2f(p.quadTarget[kind], static_cast<float>(targetW_), static_cast<float>(targetH_));
        if (kind == 1) glUniform1i(p.quadTexture[1], 0);
        if (kind == 3) {
          glUniform1i(p.quadTexture[3], 0);
          glUniform1i(p.quadSubTexture, 1);
        }
      }
      // The offset is in bytes into the index buffer: six 32-bit indices, or 24 bytes, for each
      // quad before the run.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((end - q) * 6), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(q * 6 * sizeof(std::uint32_t)));
      gl_.CountDraw();
      q = end;
    }
  }
  // A batch ending in opaque quads would otherwise leave blending off for whatever is drawn next.
  if (!blending) glEnable(GL_BLEND);
  if (clipped_ || !areas_.empty()) glDisable(GL_SCISSOR_TEST);
  if (depthTest_) glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
  vertices_.clear();
}

// ---------------------------------------------------------------------------------------------
// Textures

GLuint TextureCache::Get(const void* owner, std::uint64_t version, int width, int height,
                         const std::uint8_t* rgba, bool smooth, bool repeat) {
  // The owner's address is the key and is not followed. Looking it up marks the entry as used even
  // on a hit, which is what keeps it from ageing out in EndFrame.
  Entry& e = textures_[owner];
  e.lastUsed = frame_;
  // Pixels are uploaded again only when the version or size differs, so an owner must change its
  // version when its pixels change. Filter and wrap belong to the upload: a hit returns the
  // texture with those it was last uploaded with.
  if (e.id && e.version == version && e.width == width && e.height == height) return e.id;
  if (!e.id) glGenTextures(1, &e.id);
  glBindTexture(GL_TEXTURE_2D, e.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  e.version = version, e.width = width, e.height = height;
  return e.id;
}

// Forgets the owner's texture at once instead of waiting for it to age; an unknown owner is
// ignored.
void TextureCache::Drop(const void* owner) {
  auto it = textures_.find(owner);
  if (it == textures_.end()) return;
  glDeleteTextures(1, &it->second.id);
  textures_.erase(it);
}

void TextureCache::EndFrame(std::uint64_t maxAge) {
  // Frames are counted on every call but the sweep runs on each 60th. With a maxAge of 100, a
  // texture last used in frame 10 outlives the sweep at 60 and goes at 120, when its age is 110.
  if (++frame_ % 60 != 0) return;
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (frame_ - it->second.lastUsed > maxAge) {
      glDeleteTextures(1, &it->second.id);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

TextureCache::~TextureCache() {
  for (auto& [owner, e] : textures_) glDeleteTextures(1, &e.id);
}

// ---------------------------------------------------------------------------------------------
// The renderer

GlRenderer::GlRenderer(bool es) : es_(es) {
  const char* quadFragments[4] = {kQuadSolidFragment, kQuadTexturedFragment, kQuadPanelFragment,
                                  kQuadBlendFragment};
  // The place in this array is the kind that Flush works out from a quad's mode, so the order of
  // the fragment sources must match the mode numbers. Uniforms a kind does not use have no
  // location, and Flush sets the texture ones only for kinds 1 and 3.
  for (int k = 0; k < 4; ++k) {
    programs_.quad[k].Build(es, kQuadVertex, quadFragments[k]);
    programs_.quadTarget[k] = programs_.quad[k].Uniform("uTarget");
    programs_.quadTexture[k] = programs_.quad[k].Uniform("uTexture");
  }
  programs_.quadSubTexture = programs_.quad[3].Uniform("uSubTexture");
  programs_.lit.Build(es, kMeshVertex, kMeshFragment, "#define LIT 1\n");
  programs_.litViewProj = programs_.lit.Uniform("uViewProj");
  programs_.litUp = programs_.lit.Uniform("uUp");
  programs_.litLight = programs_.lit.Uniform("uToLight");

  programs_.unlit.Build(es, kMeshVertex, kMeshFragment);
  programs_.unlitViewProj = programs_.unlit.Uniform("uViewProj");
  quads_ = std::make_unique<QuadBatch>(*this);

  present_.Build(es, kPresentVertex, kPresentFragment);
  // A sampler uniform is kept by the program, so setting it once here spares each copy from doing
  // so.
  glUseProgram(present_.id());
  glUniform1i(present_.Uniform("uTexture"), 0);
  glUseProgram(0);
  glGenVertexArrays(1, &presentVao_);  // the quad's corners come from gl_VertexID
  // Sampler objects override the filter and wrap of the texture bound to their unit, so a copy can
  // choose between sharp and smooth without altering the source texture.
  glGenSamplers(2, presentSamplers_);
  for (int i = 0; i < 2; ++i) {
    const GLint filter = i == 0 ? GL_NEAREST : GL_LINEAR;
    glSamplerParameteri(presentSamplers_[i], GL_TEXTURE_MIN_FILTER, filter);
    glSamplerParameteri(presentSamplers_[i], GL_TEXTURE_MAG_FILTER, filter);
    glSamplerParameteri(presentSamplers_[i], GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(presentSamplers_[i], GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
}

GlRenderer::~GlRenderer() {
  if (presentVao_) glDeleteVertexArrays(1, &presentVao_);
  if (presentSamplers_[0]) glDeleteSamplers(2, presentSamplers_);
}

std::string GlRenderer::Describe() const {
  auto str = [](GLenum e) {
    const GLubyte* s = glGetString(e);
    // glGetString may return null, for example after an error, and a std::string must not be built
    // from that.
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  return str(GL_RENDERER) + ", " + str(GL_VERSION);
}

// Null stands for the frame itself.
void GlRenderer::BindTarget(GlFramebuffer* fb) {
  const GlFramebuffer& t = fb ? *fb : frame_;
  Binding b;
  b.fbo = t.fbo, b.depthFbo = t.depthFbo, b.width = t.width, b.height = t.height;
  Rebind(b);
}

void GlRenderer::Rebind(const Binding& binding) {
  // Waiting quads belong to the target still bound, so they are drawn before anything about the
  // binding changes.
  quads_->Flush();
  bound_ = binding;
  // A request for depth holds only where the target has a depth framebuffer; otherwise the plain
  // one is bound.
  bound_.depth = bound_.depth && bound_.depthFbo;
  BindFramebuffer(bound_.depth ? bound_.depthFbo : bound_.fbo);
  glViewport(0, 0, bound_.width, bound_.height);
  quads_->SetTarget(bound_.width, bound_.height);
}

// The test comes before the flush, so asking for the current state, or for depth on a target
// without it, does not split the batch.
void GlRenderer::UseDepth(bool on) {
  if ((on && bound_.depthFbo) == bound_.depth) return;
  quads_->Flush();
  SwitchDepth(on);
}

// Changes the framebuffer without flushing, so that Flush itself can call it. The viewport stays
// as it is because both framebuffers of a target have the same size.
void GlRenderer::SwitchDepth(bool on) {
  on = on && bound_.depthFbo;
  if (on == bound_.depth) return;
  bound_.depth = on;
  BindFramebuffer(on ? bound_.depthFbo : bound_.fbo);
}

void GlRenderer::BeginFrame(int width, int height) {
  drawCalls_ = 0;
  scenes_ = 0;
  sceneFbo_ = ~0u;
  frame_.Ensure(width, height, true);
  BindTarget(nullptr);
}

// The flush must come before the cache ages its textures, as waiting quads may still refer to one
// that is about to be deleted. The counters are copied last so that they include the draws of that
// flush.
void GlRenderer::EndFrame() {
  quads_->Flush();
  textures_.EndFrame();
  lastDrawCalls_ = drawCalls_;
  lastScenes_ = scenes_;
}

void GlRenderer::Present(int windowW, int windowH) {
  if (!frame_.fbo || windowW < 1 || windowH < 1) return;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // This bind goes straight to GL, so the record of the bound framebuffer is brought up to date by
  // hand.
  drawFbo_ = 0;
  // glClear obeys the scissor box, so a leftover one would keep part of the window from being
  // cleared.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, windowW, windowH);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The smaller ratio fits the whole frame in the window and the cleared black shows as bars. A
  // 1600 by 900 frame in a 1000 by 1000 window gets k = 0.625, so 1000 by 563 pixels starting at y
  // 218.
  double k = std::min(static_cast<double>(windowW) / frame_.width,
                      static_cast<double>(windowH) / frame_.height);
  int w = static_cast<int>(std::lround(frame_.width * k)),
      h = static_cast<int>(std::lround(frame_.height * k));
  int x = (windowW - w) / 2, y = (windowH - h) / 2;
  // CopyQuad is called directly, so showing the frame does not add to the count of draw calls.
  CopyQuad(frame_, x, y, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GlRenderer::ReadFrame(int& width, int& height, std::vector<std::uint8_t>& rgba) {
  if (!frame_.fbo) return false;
  quads_->Flush();
  width = frame_.width, height = frame_.height;
  // Mesa's llvmpipe has been seen to hand back the previous frame's pixels unless the drawing
  // is finished first (captures are rare: screenshots and tests).
  glFinish();
  // Errors left by earlier calls are cleared first, so that the check after the read tells only
  // whether this read worked.
  while (glGetError() != GL_NO_ERROR) {
  }
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  if (glGetError() != GL_NO_ERROR) return false;
  // GL rows go from the bottom.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> tmp(row);
  // Rows are swapped in pairs from the outside in. With an odd height the middle row stays: for 5
  // rows, 0 swaps with 4 and 1 with 3.
  for (int y = 0; y < height / 2; ++y) {
    std::uint8_t* a = rgba.data() + y * row;
    std::uint8_t* b = rgba.data() + (height - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  // The frame's alpha is only what blending left behind, so the picture is handed out fully
  // opaque.
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return true;
}

// Fills the whole of dst, stretching when the sizes differ. Binding the target first flushes
// waiting quads and sets the size that the next line reads.
void GlRenderer::Blit(const GlFramebuffer& src, GlFramebuffer* dst) {
  BindTarget(dst);
  DrawCopy(src, 0, 0, bound_.width, bound_.height);
}

// The rectangle is passed on as a viewport, so y counts from the bottom, unlike the quad batch.
void GlRenderer::DrawCopy(const GlFramebuffer& src, int x, int y, int w, int h) {
  CopyQuad(src, x, y, w, h);
  CountDraw();
}

// The shader's quad covers the whole viewport, so the viewport alone places the copy. It stays on
// that rectangle until something sets it again, as Rebind does.
void GlRenderer::CopyQuad(const GlFramebuffer& src, int x, int y, int w, int h) {
  // A textured draw rather than a framebuffer blit: llvmpipe does a same-sized blit on the CPU
  // after waiting for all drawing so far, while a draw joins the others on its raster threads.
  glViewport(x, y, w, h);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(present_.id());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, src.color);
  // Pixel for pixel when the sizes match, smoothed when scaled.
  glBindSampler(0, presentSamplers_[w == src.width && h == src.height ? 0 : 1]);
  glBindVertexArray(presentVao_);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  // A sampler left on unit 0 would override the filter and wrap of every texture bound there
  // later.
  glBindSampler(0, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
}

// An empty function removes the camera's entry, so PostProcessOf then returns null and need not
// test for an empty function.
void GlRenderer::SetPostProcess(const Camera* camera, PostProcess fn) {
  if (fn)
    post_[camera] = std::move(fn);
  else
    post_.erase(camera);
}

const GlRenderer::PostProcess* GlRenderer::PostProcessOf(const Camera* camera) const {
  auto it = post_.find(camera);
  return it == post_.end() ? nullptr : &it->second;
}

// Ids count upwards and are not handed out again after a removal, so an old id cannot remove a
// newer pass. Passes run in the order they were added.
int GlRenderer::AddOverlayPass(OverlayPass pass) {
  overlays_.emplace_back(nextOverlay_, std::move(pass));
  return nextOverlay_++;
}

void GlRenderer::RemoveOverlayPass(int id) {
  overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(),
                                 [id](const auto& p) { return p.first == id; }),
                  overlays_.end());
}

void GlRenderer::RunOverlayPasses() {
  // The passes share the frame's batch and get its size in pixels. A clip set by one stays for the
  // next unless that one changes it; the last is cleared afterwards so that later quads are not
  // cut.
  for (auto& [id, pass] : overlays_) pass(*quads_, frame_.width, frame_.height);
  quads_->SetClip(nullptr);
}

// The first request for a camera creates an empty framebuffer, with no GL objects until Ensure is
// called on it. Holding it by pointer keeps the returned reference valid when other cameras are
// added.
GlFramebuffer& GlRenderer::TargetOf(const Camera* camera) {
  auto& t = targets_[camera];
  if (!t) t = std::make_unique<GlFramebuffer>();
  return *t;
}

// Looks without creating, so null means that no target has been asked for with this camera.
const GlFramebuffer* GlRenderer::FindTarget(const Camera* camera) const {
  auto it = targets_.find(camera);
  return it == targets_.end() ? nullptr : it->second.get();
}

}  // namespace tl::sdl2
