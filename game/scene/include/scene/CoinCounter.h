#pragma once
#include <string>

#include "platform/core/MonoBehaviour.h"
#include "platform/ui/Text.h"
#include "presentation/TextWithCountUpInt.h"

namespace tl {

// The coin number as the player sees it: a count-up text that follows `source` (the exact coin
// text the stage controller writes) and, when the number grows, counts up to it over
// `countSeconds` with a short swell of its font; a smaller number or any other text is shown at
// once.
class CoinCounter : public MonoBehaviour {
 public:
  Ref<Text> source;
  float countSeconds = 0.6f;
  float punch = 0.3f;  // how much larger the font swells, as a fraction

  void Start() override;
  void LateUpdate() override;

 private:
  Ref<TextWithCountUpInt> text_;
  std::string seen_;
  bool numeric_ = false;
  bool primed_ = false;
  float swell_ = 1.0f;  // seconds since the last change, capped
  int baseSize_ = 0;
};

}  // namespace tl
