#pragma once

namespace tl {

// Base of the elements of a weighted random choice: `ratio` is the element's weight.
struct ChooseData {
  float ratio = 0.0f;

  virtual ~ChooseData() = 0;
};

inline ChooseData::~ChooseData() = default;

}  // namespace tl
