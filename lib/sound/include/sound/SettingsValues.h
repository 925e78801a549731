#pragma once
// Reading the sound and vibration settings from Settings_Data so that a bad stored value never
// stops the game: a value of the wrong type gives the default, and the file as it was is kept
// aside once ("Settings_Data.pomelo.damaged-<UTC time>") before anything rewrites it; volumes
// outside 0 … 1 (or NaN) are clamped. Each such repair is written to the log as a warning.
#include <string>

namespace tl {

class SettingsValues {
 public:
  static bool LoadBool(const std::string& tag, bool defaultValue);
  // The stored volume clamped to 0 … 1 (NaN: the default).
  static float LoadVolume(const std::string& tag, float defaultValue);
  // 0 … 1; NaN gives `fallback`.
  static float ClampVolume(float volume, float fallback = 0.0f);
};

}  // namespace tl
