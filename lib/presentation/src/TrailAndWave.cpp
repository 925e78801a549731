#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/MeshFilter.h"
#include "presentation/LimitTrailRenderer.h"
#include "presentation/PolyWave.h"

namespace tl {

void LimitTrailRenderer::LateUpdate() { Step(Time::deltaTime(), transform()->position()); }

void LimitTrailRenderer::InsertPosition(Vector3 position, float deltaTime) {
  worldList.push_back({deltaTime, position});
}

void LimitTrailRenderer::AddPosition(Vector3 offset) {
  for (TimePosition& p : worldList) p.position = p.position + offset;
}

void LimitTrailRenderer::Step(float deltaTime, Vector3 position) {
  for (TimePosition& p : worldList) p.age += deltaTime;
  worldList.push_back({0.0f, position});
  DropOld();
  BuildLine();
  Apply();
}

void LimitTrailRenderer::DropOld() {
  // While at least three points are left and the second-oldest is older than `time`, the oldest
  // goes: one point older than `time` stays at the tail. Any `time` (0, negative) ends here with
  // at least two points.
  std::size_t drop = 0;
  while (worldList.size() - drop >= 3 && worldList[drop + 1].age > time) ++drop;
  if (drop) worldList.erase(worldList.begin(), worldList.begin() + static_cast<std::ptrdiff_t>(drop));
}

void LimitTrailRenderer::BuildLine() {
  // The newest part of the path, measured along it: points are taken while the path so far is
  // at most `length`; the one that crosses the limit is taken too, moved back onto it, so that
  // the line is exactly `length` long when the path is longer. A length of 0 or less (or not a
  // number) leaves only the newest point.
  localList.clear();
  if (worldList.empty()) return;
  localList.push_back(worldList.back().position);
  if (!(length > 0.0f)) return;
  float taken = 0.0f;
  for (std::size_t i = worldList.size() - 1; i-- > 0;) {
    Vector3 from = localList.back();
    Vector3 to = worldList[i].position;
    float segment = Vector3::Distance(from, to);
    if (taken + segment > length) {
      float keep = length - taken;
      if (keep > 0.0f) localList.push_back(from + (to - from) * (keep / segment));
      break;
    }
    taken += segment;
    localList.push_back(to);
  }
}

void LimitTrailRenderer::Apply() {
  for (const Ref<LineRenderer>& line : lineRendererArray)
    if (line) line->SetPositions(localList);
}

// ---------------------------------------------------------------------------------------------

void PolyWave::SplitForFlatShading(Mesh& m) {
  const std::vector<int> tris = m.triangles;
  auto split = [&tris](auto& values) {
    using V = typename std::decay_t<decltype(values)>;
    if (values.empty()) return;
    V out;
    out.reserve(tris.size());
    for (int i : tris) out.push_back(values[static_cast<std::size_t>(i)]);
    values = std::move(out);
  };
  // Only channels with one entry per vertex can be split; others are dropped.
  auto fits = [&m](std::size_t n) { return n == m.vertices.size(); };
  if (!fits(m.normals.size())) m.normals.clear();
  if (!fits(m.uv.size())) m.uv.clear();
  if (!fits(m.colors.size())) m.colors.clear();
  if (!fits(m.tangents.size())) m.tangents.clear();
  split(m.normals);
  split(m.uv);
  split(m.colors);
  split(m.tangents);
  split(m.vertices);
  std::vector<int> order(tris.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  m.SetTriangles(std::move(order));
}

void PolyWave::Awake() {
  Ref<MeshFilter> filter = GetComponent<MeshFilter>();
  mesh = filter ? filter->mesh() : nullptr;
  if (mesh) {
    mesh->MarkDynamic();
    SplitForFlatShading(*mesh);
    mesh->RecalculateBounds();
    mesh->RecalculateNormals();
    vertices = mesh->vertices;
  }
  waveLength *= waveLength;
}

void PolyWave::Update() { Wave(Time::time()); }

void PolyWave::Wave(float seconds) {
  if (!mesh) return;
  const Vector3 o = waveOriginPosition;
  const float phase = pi2 * waveFrequency * seconds;
  for (Vector3& v : vertices) {
    float d = (v.x - o.x) * (v.x - o.x) + o.y * o.y + (v.z - o.z) * (v.z - o.z);
    // With a wave length of 0 there are no rings (d mod 0 has no value): the surface moves as one.
    float ring = waveLength != 0.0f ? pi2 * std::fmod(d, waveLength) / waveLength : 0.0f;
    v.y = waveHeight * std::sin(phase + ring);
  }
  mesh->SetVertices(vertices);
  mesh->RecalculateNormals();
}

}  // namespace tl
