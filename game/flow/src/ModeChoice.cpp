/*
 * Keeps the chosen mode in two places: the settings file, which outlives the process, and a static
 * optional that starts empty. Neither one updates the other here, so a caller that wants both sets
 * both.
 */
#include "flow/ModeChoice.h"

#include <string>

#include "persistence/PomeloStorageManager.h"
#include "platform/core/Debug.h"

namespace tl {

std::optional<GameMode> ModeChoice::Saved() {
  constexpr auto file = PomeloStorageFilename::Settings_Data;
  // A failed read is logged and ends as no choice, like an unknown text.
  try {
    if (!PomeloStorageManager::Exists(file, kTag)) return std::nullopt;
    const std::string v = PomeloStorageManager::Load<std::string>(file, kTag);
    if (v == "Warrior") return GameMode::Warrior;
    if (v == "Gunner") return GameMode::Gunner;
  } catch (const std::exception& e) {
    Debug::LogWarning(std::string("Settings_Data: the saved game mode cannot be read: ") + e.what());
  }
  return std::nullopt;
}

void ModeChoice::Save(GameMode mode) {
  PomeloStorageManager::Save(PomeloStorageFilename::Settings_Data, kTag, Name(mode));
}

std::optional<GameMode>& ModeChoice::Current() {
  static std::optional<GameMode> current;
  return current;
}

}  // namespace tl
