#pragma once
// An output group of sources: a gain (0 … 1) and an optional parent group whose gain it is
// multiplied by. Engine assets (Object::CreateInstance).
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace tl {

class AudioMixerGroup : public Object {
 public:
  explicit AudioMixerGroup(std::string name, Ref<AudioMixerGroup> parent = {})
      : Object(std::move(name)), parent_(std::move(parent)) {}

  float volume() const { return volume_; }
  void set_volume(float v);  // clamped to 0 … 1 (NaN: 0)
  const Ref<AudioMixerGroup>& parent() const { return parent_; }
  // This group's gain times its parents'.
  float EffectiveVolume() const;

 private:
  float volume_ = 1.0f;
  Ref<AudioMixerGroup> parent_;
};

}  // namespace tl
