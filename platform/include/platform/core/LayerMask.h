#pragma once
// Layers 0 ... 31 with names, and masks of layers. The names are project settings: they stay
// when the engine is reset.
#include <initializer_list>
#include <string>
#include <string_view>

namespace tl {

struct LayerMask {
  int value = 0;

  constexpr LayerMask() = default;
  constexpr LayerMask(int v) : value(v) {}  // NOLINT: converts like the engine's mask
  constexpr operator int() const { return value; }  // NOLINT

  // Layer index of a name, or -1 when no layer has it.
  static int NameToLayer(std::string_view name);
  // Name of a layer, or "" for an unnamed layer or an index outside 0 ... 31.
  static std::string LayerToName(int layer);
  // Mask with the bits of the named layers; unknown names add nothing.
  static int GetMask(std::initializer_list<std::string_view> names);
  template <class... Names>
  static int GetMask(Names... names) {
    return GetMask({std::string_view(names)...});
  }
  // Names a layer (index 0 ... 31; the built-in names of layers 0, 1, 2, 4 and 5 can be
  // replaced too). An empty name clears it.
  static void SetLayerName(int layer, std::string name);
};

}  // namespace tl
