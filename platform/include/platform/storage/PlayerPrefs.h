#pragma once
// The preferences store: small values by key, kept in "PlayerPrefs.json" in the data directory.
//
// Values live in memory until Save() writes the whole store at once (atomically). The file is
// read on first use and again whenever the data directory changes. A store file that cannot be
// read is moved aside ("PlayerPrefs.json.damaged-<time>"), logged, and the store starts empty.
// Each key holds one value of one kind; a getter of another kind returns its default. A key or
// text that is not UTF-8, or a non-finite float, is refused with JsonError.
#include <string>

namespace tl {

class PlayerPrefs {
 public:
  static void SetString(const std::string& key, const std::string& value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetInt(const std::string& key, int value);
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetFloat(const std::string& key, float value);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);

  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();

  // Writes the store to disk; throws std::system_error when the write fails (the store in
  // memory keeps the values, so a later Save can still write them).
  static void Save();

  // Forgets the in-memory store; the next access reads the file again.
  static void Reload();

  static std::string FilePath();
};

}  // namespace tl
