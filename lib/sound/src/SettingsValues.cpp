/*
 * Reads switches and volumes from the settings store and turns a failed read into the caller's
 * default. LoadOr catches the failure, warns and has KeepAside copy the file; LoadVolume then also
 * brings the number into range.
 */
#include "sound/SettingsValues.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"
#include "platform/storage/FileIO.h"

namespace tl {

namespace {
// The settings file as it was, copied beside it the first time one of its values is unusable.
void KeepAside() {
  static std::string keptFrom;
  std::string path = PomeloStorageManager::ToPath(PomeloStorageFilename::Settings_Data);
  if (keptFrom == path || !FileIO::Exists(path)) return;
  // Marked before the copy is tried, so a second bad value from the same path only warns, even
  // when the copy failed.
  keptFrom = path;
  try {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    std::string aside = path + ".damaged-" + stamp;
    // A name already taken gets -2, then -3, so an earlier copy is kept.
    for (int n = 2; FileIO::Exists(aside); ++n) aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
    auto bytes = FileIO::ReadAllBytes(path);
    FileIO::WriteAllBytes(aside, bytes);
    Debug::LogWarning("Settings_Data: the file as it was is kept as " + aside);
  } catch (const std::exception& e) {
    Debug::LogWarning(std::string("Settings_Data: could not keep a copy: ") + e.what());
  }
}

template <class T>
T LoadOr(const std::string& tag, T defaultValue) {
  try {
    return PomeloStorageManager::LoadOrDefault<T>(PomeloStorageFilename::Settings_Data, tag, defaultValue);
  } catch (const std::exception& e) {
    Debug::LogWarning("Settings_Data: \"" + tag + "\" is unusable (" + e.what() + "); using the default");
    KeepAside();
    return defaultValue;
  }
}
}  // namespace

bool SettingsValues::LoadBool(const std::string& tag, bool defaultValue) {
  return LoadOr<bool>(tag, defaultValue);
}

float SettingsValues::LoadVolume(const std::string& tag, float defaultValue) {
  float v = LoadOr<float>(tag, defaultValue);
  float clamped = ClampVolume(v, ClampVolume(defaultValue, 1.0f));
  // Written as a negated equality so that NaN, which equals nothing, also warns; 1.5 becomes 1 and
  // warns, 0.7 passes silently.
  if (!(clamped == v)) {
    Debug::LogWarning("Settings_Data: \"" + tag + "\" = " + std::to_string(v) +
                      " is outside 0 ... 1; using " + std::to_string(clamped));
  }
  return clamped;
}

float SettingsValues::ClampVolume(float volume, float fallback) {
  // Tested first because std::clamp hands NaN back unchanged.
  if (std::isnan(volume)) return fallback;
  return std::clamp(volume, 0.0f, 1.0f);
}

}  // namespace tl
