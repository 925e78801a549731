#pragma once
#include <string>

#include "platform/core/MonoBehaviour.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace tl {

// The notice that progress cannot be saved, as a banner over the game: shown while the save
// store reports a failed write and gone once a save succeeds again. It never stops the game.
class SaveNotice : public MonoBehaviour {
 public:
  Ref<GameObject> banner;  // switched on and off as a whole
  Ref<Text> text;

  void Start() override { Refresh(); }
  void LateUpdate() override { Refresh(); }

 private:
  void Refresh();
};

}  // namespace tl
