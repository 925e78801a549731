/*
 * Keeps a timeline's tracks in creation order and links tracks to objects for a director. Tracks
 * are matched by pointer, not by name, so two tracks with the same name have separate bindings.
 */
#include "util/PlayableDirector.h"

#include <algorithm>

namespace tl {

std::shared_ptr<TrackAsset> TimelineAsset::CreateTrack(std::string name) {
  tracks_.push_back(std::make_shared<TrackAsset>(std::move(name)));
  return tracks_.back();
}

std::vector<PlayableBinding> TimelineAsset::outputs() const {
  std::vector<PlayableBinding> out;
  out.reserve(tracks_.size());
  for (const auto& track : tracks_) out.push_back({track->name(), track});
  return out;
}

// Holds at most one entry for a key: a new value replaces the old one, and a null value removes
// the entry.
void PlayableDirector::SetGenericBinding(const std::shared_ptr<TrackAsset>& key,
                                         Ref<Object> value) {
  auto it = std::find_if(bindings_.begin(), bindings_.end(),
                         [&key](const auto& b) { return b.first == key; });
  if (!value) {
    if (it != bindings_.end()) bindings_.erase(it);
    return;
  }
  if (it != bindings_.end()) {
    it->second = std::move(value);
  } else {
    bindings_.emplace_back(key, std::move(value));
  }
}

Ref<Object> PlayableDirector::GetGenericBinding(const std::shared_ptr<TrackAsset>& key) const {
  for (const auto& b : bindings_) {
    if (b.first == key) return b.second;
  }
  return {};
}

}  // namespace tl
