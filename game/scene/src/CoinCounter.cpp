#include "scene/CoinCounter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"

namespace tl {

namespace {
bool ParseCount(const std::string& s, long long& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}
}  // namespace

void CoinCounter::Start() {
  text_ = GetComponent<Text>();
  if (text_) baseSize_ = text_->fontSize;
  swell_ = 1.0f;
}

void CoinCounter::Show(long long value) {
  shown_ = value;
  if (text_) text_->text = std::to_string(value);
}

void CoinCounter::LateUpdate() {
  if (!source || !text_) return;
  float dt = Time::unscaledDeltaTime();
  if (!primed_) {
    // The first value is shown as it is, without counting or swelling.
    primed_ = true;
    seen_ = source->text;
    numeric_ = ParseCount(seen_, to_);
    from_ = shown_ = to_;
    text_->text = seen_;
    return;
  }
  if (source->text != seen_) {
    seen_ = source->text;
    long long target = 0;
    bool numeric = ParseCount(seen_, target);
    if (numeric && numeric_ && target > shown_) {
      from_ = shown_;
      to_ = target;
      elapsed_ = 0.0f;
    } else {
      from_ = to_ = target;
      elapsed_ = countSeconds;
      if (numeric)
        Show(target);
      else
        text_->text = seen_;
    }
    numeric_ = numeric;
    swell_ = 0.0f;
  }
  if (numeric_ && shown_ != to_) {
    elapsed_ += dt;
    float u = countSeconds > 0.0f ? std::min(1.0f, elapsed_ / countSeconds) : 1.0f;
    float eased = 1.0f - (1.0f - u) * (1.0f - u);
    long long v = from_ + static_cast<long long>(std::llround(static_cast<double>(to_ - from_) * eased));
    Show(u >= 1.0f ? to_ : v);
  }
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
