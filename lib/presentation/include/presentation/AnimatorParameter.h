#pragma once
// A designer-made record of which animator parameters matter (ResumeAnimator saves these): the
// controller it was made from and one entry per parameter with its type, hashed name and name.
// Stored as JSON: {"parameterInfos": [{"type": 2, "hashName": …, "name": "speed"}, …]}.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Object.h"
#include "platform/storage/JsonUtility.h"

namespace tl {

enum class ParameterType { NONE = 0, BOOL = 1, FLOAT = 2, INT = 3, TRIGGER = 4 };

struct AnimatorParameterInfo {
  ParameterType type = ParameterType::NONE;
  int hashName = 0;
  std::string name;
  TL_JSON_FIELDS(AnimatorParameterInfo, type, hashName, name)
};

class AnimatorParameter : public Object {
 public:
  explicit AnimatorParameter(std::string name = "AnimatorParameter") : Object(std::move(name)) {}

  std::shared_ptr<RuntimeAnimatorController> animatorController;
  std::vector<AnimatorParameterInfo> parameterInfos;

  // One entry per parameter the controller declares, in its order.
  static std::shared_ptr<AnimatorParameter> FromController(
      const std::shared_ptr<AnimatorController>& controller);
  // The records of a stored asset; a type outside 0 … 4 or malformed JSON is a JsonError.
  static std::shared_ptr<AnimatorParameter> FromJson(std::string_view json);
  std::string ToJson() const;
};

}  // namespace tl
