#include "scene/CoinCounter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"

#include "flow/CountText.h"

namespace tl {

namespace {
bool ParseCount(const std::string& s, int& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}
constexpr const char* kFormat = "{0}";
}  // namespace

void CoinCounter::Start() {
  text_ = GetComponent<TextWithCountUpInt>();
  if (text_) baseSize_ = text_->fontSize;
  swell_ = 1.0f;
}

void CoinCounter::LateUpdate() {
  if (!source || !text_) return;
  float dt = Time::unscaledDeltaTime();
  if (!primed_) {
    // The first value is shown as it is, without counting or swelling.
    primed_ = true;
    seen_ = source->text;
    int value = 0;
    numeric_ = ParseCount(seen_, value);
    if (numeric_)
      text_->ChangeValue(kFormat, value);
    else
      text_->text = seen_;
    return;
  }
  if (source->text != seen_) {
    seen_ = source->text;
    int target = 0;
    bool numeric = ParseCount(seen_, target);
    if (numeric && numeric_ && target > text_->value)
      text_->CountUpAnimation(kFormat, target, countSeconds);
    else if (numeric)
      text_->ChangeValue(kFormat, target);
    else
      text_->text = seen_;
    numeric_ = numeric;
    swell_ = 0.0f;
  }
  // Large counts in the short scale, so that they fit the badge.
  if (numeric_) text_->text = CountText(text_->value);
  // A swell of the font that peaks early and settles back over 0.35 s.
  if (swell_ < 0.35f) {
    swell_ += dt;
    float k = std::sin(Mathf::PI * std::min(1.0f, swell_ / 0.35f));
    text_->fontSize = static_cast<int>(std::lround(baseSize_ * (1.0f + punch * k)));
  } else if (text_->fontSize != baseSize_) {
    text_->fontSize = baseSize_;
  }
}

}  // namespace tl
