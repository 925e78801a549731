#pragma once
#include <vector>

namespace tl {
class Renderer;
namespace render {
// Every live renderer, in creation order.
std::vector<Renderer*>& Renderers();
}  // namespace render
}  // namespace tl
