#pragma once
// Registers the rendering systems (camera brain, then the render hook) with the running
// engine, once per engine instance.
namespace tl::render {

void EnsureSystems();
// Hands the overlay pass's draw list to the overlay callbacks (GUI.cpp).
void RunOverlayHook();

}  // namespace tl::render
