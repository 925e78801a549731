#pragma once
// Registers the rendering systems (camera brain, then the render hook) with the running
// engine, once per engine instance.
namespace tl::render {

void EnsureSystems();

}  // namespace tl::render
