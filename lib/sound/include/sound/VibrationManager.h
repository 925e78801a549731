#pragma once
// The player's vibration switch in front of the vibrator: plays go through only while it is on.
// The switch is kept in Settings_Data under "Vibration".
#include "sound/VibrationType.h"
#include "util/SceneSingleton.h"

namespace tl {

class VibrationManager : public SceneSingleton<VibrationManager> {
 public:
  void Awake() override;

  bool IsEnable() const { return isEnable; }
  // Not saved: lasts until the next start.
  void IsEnable(bool value) { isEnable = value; }
  void SaveEnable(bool enable);

  void PlayVibrationOnce();
  void PlayVibrationOnceStrong();
  void PlayVibrationOnceWeak();
  void PlayVibrationDoubleStrong();
  void PlayVibrationDoubleWeak();
  void PlayVibrationTriple();
  void PlayVibration(VibrationType type);

 private:
  bool isEnable = true;
};

}  // namespace tl
