/*
 * Attaches a component to a named output of the timeline that a director plays, with a shortcut
 * that uses the component's own name as the output name.
 */
#include "util/DirectorBindingExtensions.h"

#include <stdexcept>
#include <string>

namespace tl {

void DirectorBindingExtensions::Bind(const Ref<PlayableDirector>& director,
                                     std::string_view bindName, const Ref<Component>& component) {
  if (director->playableAsset) {
    for (const PlayableBinding& output : director->playableAsset->outputs()) {
      // The comparison is exact and the first match wins; later outputs with the same name are
      // left alone.
      if (output.streamName == bindName) {
        director->SetGenericBinding(output.sourceObject, Ref<Object>(component.Get()));
        return;
      }
    }
  }
  // A director without an asset ends here too.
  throw std::invalid_argument("Bind: the timeline of \"" + director->name() +
                              "\" has no output named \"" + std::string(bindName) + "\"");
}

void DirectorBindingExtensions::BindName(const Ref<PlayableDirector>& director,
                                         const Ref<Component>& component) {
  Bind(director, component->name(), component);
}

}  // namespace tl
