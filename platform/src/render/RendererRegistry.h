#pragma once
#include <cstddef>
#include <vector>

namespace tl {
class Renderer;
namespace render {
// Every live renderer, in creation order. A destroyed renderer leaves a null slot (skip them)
// until the list is compacted, so that destroying one costs nothing per other renderer.
std::vector<Renderer*>& Renderers();
std::size_t LiveRendererCount();
void AddRenderer(Renderer* r);
void RemoveRenderer(Renderer* r);
}  // namespace render
}  // namespace tl
