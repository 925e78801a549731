#pragma once
// The standard easing family. Each function maps progress t in [0, 1] to an eased value,
// 0 at t = 0 and 1 at t = 1 (elastic and back overshoot in between).

namespace tl {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

// A curve as a plain function of t: 0 at or below 0, 1 at or above 1.
using EaseFunction = float (*)(float t);
EaseFunction EaseFunctionOf(Ease ease);

float Evaluate(Ease ease, float t);

}  // namespace tl
