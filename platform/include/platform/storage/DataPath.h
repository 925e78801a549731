#pragma once
// The app's private data directory: where save files, preferences and other per-user files live.
//
// Resolution order: the programmatic override (set from --data-dir), the TIERLANE_DATA_DIR
// environment variable, $XDG_DATA_HOME/tierlane, ~/.local/share/tierlane. The directory is
// created (with its parents) the first time it is asked for.
#include <cstdint>
#include <string>

namespace tl {

class DataPath {
 public:
  // The directory, without a trailing separator; created on demand. Throws std::system_error
  // when it does not exist and cannot be created.
  static std::string PersistentDataPath();

  // Points the data directory somewhere else (the --data-dir option, tests). An empty text
  // removes the override.
  static void SetOverride(const std::string& directory);
  static void ClearOverride() { SetOverride(""); }

  // Changes whenever the override changes, so caches tied to one directory can notice.
  static std::uint64_t Generation();

 private:
  static std::string Resolve();
};

}  // namespace tl
