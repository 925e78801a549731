/*
 * Keeps string, int and float settings in one process-wide map that mirrors a JSON file. The file
 * is read on first access, and again once DataPath::Generation() has changed. Setters and
 * deletions touch only the map, and nothing reaches the disk until Save writes the whole map.
 * Functions that use the map lock the store's mutex first and, except for Reload, then call
 * EnsureLoaded.
 */
#include "platform/storage/PlayerPrefs.h"

#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <variant>

#include "platform/core/Debug.h"
#include "platform/storage/DataPath.h"
#include "platform/storage/FileIO.h"
#include "platform/storage/JsonUtility.h"

namespace tl {
namespace {

using Value = std::variant<std::string, int, float>;

struct Store {
  std::mutex mutex;
  bool loaded = false;
  // The DataPath::Generation() value seen at the last load; a different current value makes the
  // map stale.
  std::uint64_t generation = 0;
  std::map<std::string, Value> values;
};

Store& TheStore() {
  static Store store;
  return store;
}

// Throws at the first null, boolean, array or object, by which time out may already hold earlier
// entries.
void Parse(const std::string& text, std::map<std::string, Value>& out) {
  Json j = JsonUtility::Parse(text);
  if (!j.is_object()) throw JsonError("the preferences file does not hold a JSON object");
  for (auto& [key, v] : j.items()) {
    if (v.is_string()) {
      out[key] = v.get<std::string>();
    } else if (v.is_number_integer()) {
      // The JSON spelling decides the stored type: 3 becomes an int and 3.0 a float.
      int i = 0;
      JsonUtility::FromJsonValue(v, i);
      out[key] = i;
    } else if (v.is_number_float()) {
      float f = 0;
      JsonUtility::FromJsonValue(v, f);
      out[key] = f;
    } else {
      throw JsonError("preference \"" + key + "\" holds an unsupported value");
    }
  }
}

// Caller holds the mutex.
void EnsureLoaded(Store& s) {
  auto gen = DataPath::Generation();
  if (s.loaded && s.generation == gen) return;
  // Unsaved changes made under the former generation are dropped here. Both marks are set before
  // reading, so an unreadable file gives an empty store instead of a new attempt on each access.
  s.values.clear();
  s.loaded = true;
  s.generation = gen;
  const std::string path = PlayerPrefs::FilePath();
  FileIO::RemoveStaleTemporaries(DataPath::PersistentDataPath(), "PlayerPrefs.json");
  if (!FileIO::Exists(path)) return;
  try {
    // Filled separately, so a parse error halfway leaves s.values empty, not half loaded.
    std::map<std::string, Value> values;
    Parse(FileIO::ReadAllText(path), values);
    s.values = std::move(values);
  } catch (const std::exception& e) {
    try {
      // With the unreadable file out of the way, the next Save does not overwrite its contents.
      std::string aside = FileIO::MoveAside(path);
      Debug::LogError("Preferences file '" + path + "' could not be read (" + e.what() +
                      "); moved aside as '" + aside + "'");
    } catch (const std::exception& e2) {
      Debug::LogError("Preferences file '" + path + "' could not be read (" + e.what() +
                      ") nor moved aside (" + e2.what() + ")");
    }
  }
}

// Returns a copy, which stays valid after the lock is released. A value of another type counts as
// absent, without conversion: after SetInt("a", 1), GetFloat("a", 2) yields 2.
template <class T>
std::optional<T> Get(const std::string& key) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s);
  auto it = s.values.find(key);
  if (it == s.values.end()) return std::nullopt;
  if (auto* v = std::get_if<T>(&it->second)) return *v;
  return std::nullopt;
}

// A key or text that is not UTF-8 could never be written: refused here, it would otherwise make
// every later Save fail.
void CheckText(const std::string& text, const char* what) {
  if (!FileIO::IsValidUtf8(text))
    throw JsonError(std::string("cannot store a preference ") + what + " that is not UTF-8 text");
}

// Checks the text before taking the lock, so a refused call leaves the store unchanged. Setting an
// existing key may also change its type.
void Set(const std::string& key, Value v) {
  CheckText(key, "key");
  if (auto* text = std::get_if<std::string>(&v)) CheckText(*text, "value");
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s);
  s.values[key] = std::move(v);
}

}  // namespace

std::string PlayerPrefs::FilePath() {
  return DataPath::PersistentDataPath() + "/PlayerPrefs.json";
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
  Set(key, value);
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  return Get<std::string>(key).value_or(defaultValue);
}
void PlayerPrefs::SetInt(const std::string& key, int value) {
  Set(key, value);
}
int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
  return Get<int>(key).value_or(defaultValue);
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
  // JSON has no spelling for NaN or infinity, so they are refused here, not at the next Save.
  if (!std::isfinite(value))
    throw JsonError("cannot store the non-finite number " + std::to_string(value));
  Set(key, value);
}
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
  return Get<float>(key).value_or(defaultValue);
}

// Ignores the type, so a getter can still return its default for a key reported here.
bool PlayerPrefs::HasKey(const std::string& key) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s);
  return s.values.count(key) != 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s);
  s.values.erase(key);
}

void PlayerPrefs::DeleteAll() {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  // Loading comes first even though the values are then discarded; otherwise the next access would
  // read the file and bring them back.
  EnsureLoaded(s);
  s.values.clear();
}

void PlayerPrefs::Save() {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  // Without this, a Save before any other access would replace the file with an empty object.
  EnsureLoaded(s);
  Json j = Json::object();
  for (auto& [key, v] : s.values) {
    Json& slot = j[key];
    std::visit([&slot](const auto& x) { slot = JsonUtility::ToJsonValue(x); }, v);
  }
  // The text is complete before the write begins, so a failing Dump leaves the old file alone.
  FileIO::WriteAllText(FilePath(), JsonUtility::Dump(j));
}

// Discards unsaved changes; the file is read at the next access, not here.
void PlayerPrefs::Reload() {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.loaded = false;
  s.values.clear();
}

}  // namespace tl
