#pragma once
// The card of the result panel rises into place and swells to its size each time the panel
// shows.
#include "platform/core/MonoBehaviour.h"
#include "platform/math/Vector3.h"
#include "presentation/LocalScaleTo.h"
#include "presentation/MoveTo.h"

namespace tl {

class ResultCard : public MonoBehaviour {
 public:
  float rise = 420.0f;  // canvas units below its place where the card starts
  float seconds = 0.45f;
  float startScale = 0.7f;

  void Awake() override;
  void OnEnable() override;

 private:
  Ref<MoveTo> move_;
  Ref<LocalScaleTo> scale_;
  Vector3 home_;
};

}  // namespace tl
