#pragma once
// Rings of waves over a flat mesh (a pond, say): when created, every triangle gets vertices of
// its own so that each face is shaded flat, then every frame each vertex is lifted by
//   waveHeight × sin(2π × waveFrequency × t + 2π × (d mod L) ÷ L)
// with d its squared distance from the origin on the ground plane and L the squared wave
// length: the rings are equally spaced in squared distance. A wave length of 0 moves the whole
// surface as one.
#include <memory>
#include <vector>

#include "platform/core/MonoBehaviour.h"
#include "platform/math/Vector3.h"
#include "platform/render/Mesh.h"

namespace tl {

class PolyWave : public MonoBehaviour {
 public:
  float waveHeight = 0.5f;
  float waveFrequency = 0.5f;  // cycles per second
  float waveLength = 0.75f;    // squared when created, used squared from then on
  Vector3 waveOriginPosition;  // in the mesh's space
  std::shared_ptr<Mesh> mesh;
  std::vector<Vector3> vertices;
  float pi2 = 6.2831855f;

  void Awake() override;
  void Update() override;

  // Lifts the vertices for `seconds` of scaled time since the start and writes them back.
  void Wave(float seconds);

  // Gives every triangle corner its own vertex (positions, normals, texture coordinates, colours
  // and tangents copied from the vertex it used) and numbers the corners 0, 1, 2, … in order.
  static void SplitForFlatShading(Mesh& mesh);
};

}  // namespace tl
