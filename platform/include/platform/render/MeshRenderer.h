#pragma once
#include "platform/render/Renderer.h"

namespace tl {

// Draws the mesh of the object's MeshFilter with its material slots (one per sub-mesh).
class MeshRenderer : public Renderer {
 public:
  MeshRenderer() = default;
  MeshRenderer(const MeshRenderer&) = default;
  Bounds bounds() const override;
};

}  // namespace tl
