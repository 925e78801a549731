#pragma once
// The least timeline-player model that output binding needs: a timeline asset made of named
// tracks, whose outputs are one binding per track (stream name = track name), and a director
// component that plays a timeline and keeps which scene object each track drives.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace tl {

class TrackAsset {
 public:
  explicit TrackAsset(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// One output of a timeline: its stream name and the track it comes from.
struct PlayableBinding {
  std::string streamName;
  std::shared_ptr<TrackAsset> sourceObject;
};

class TimelineAsset {
 public:
  explicit TimelineAsset(std::string name = "") : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  std::shared_ptr<TrackAsset> CreateTrack(std::string name);
  const std::vector<std::shared_ptr<TrackAsset>>& GetOutputTracks() const { return tracks_; }
  // The outputs in track order.
  std::vector<PlayableBinding> outputs() const;

 private:
  std::string name_;
  std::vector<std::shared_ptr<TrackAsset>> tracks_;
};

class PlayableDirector : public Behaviour {
 public:
  std::shared_ptr<TimelineAsset> playableAsset;

  PlayableDirector() = default;
  PlayableDirector(const PlayableDirector&) = default;

  // Binds (or, with an empty value, unbinds) the scene object a track drives.
  void SetGenericBinding(const std::shared_ptr<TrackAsset>& key, Ref<Object> value);
  // The bound object, or none.
  Ref<Object> GetGenericBinding(const std::shared_ptr<TrackAsset>& key) const;
  void ClearGenericBinding(const std::shared_ptr<TrackAsset>& key) { SetGenericBinding(key, {}); }

 private:
  std::vector<std::pair<std::shared_ptr<TrackAsset>, Ref<Object>>> bindings_;
};

}  // namespace tl
