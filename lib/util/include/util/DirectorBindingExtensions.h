#pragma once
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "util/PlayableDirector.h"

namespace tl {

class DirectorBindingExtensions {
 public:
  // Binds `component` to the track of the first timeline output whose stream name is
  // bindName. Throws std::invalid_argument when no output has that name (or the director has
  // no timeline).
  static void Bind(const Ref<PlayableDirector>& director, std::string_view bindName,
                   const Ref<Component>& component);
  // Bind with the component's object name.
  static void BindName(const Ref<PlayableDirector>& director, const Ref<Component>& component);
};

}  // namespace tl
