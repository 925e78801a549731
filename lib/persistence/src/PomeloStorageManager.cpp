#include "persistence/PomeloStorageManager.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>

#include "platform/core/Alert.h"
#include "platform/core/Debug.h"
#include "platform/storage/DataPath.h"
#include "platform/storage/FileIO.h"
#include "platform/storage/PlayerPrefs.h"

namespace tl {
namespace {

// What the manager knows about a file on disk, next to its cached entries.
struct FileState {
  // The file on disk holds what the manager last read or wrote successfully: only such a file
  // may become the last good copy.
  bool diskGood = false;
  // The file failed to read and could not be moved aside: it must be moved before any write.
  bool damagedInPlace = false;
};

std::map<std::string, FileState>& States() {
  static std::map<std::string, FileState> states;
  return states;
}

// The data directory whose stale temporary files were last cleared.
std::uint64_t& CleanedGeneration() {
  static std::uint64_t generation = 0;
  return generation;
}
std::string& CleanedDirectory() {
  static std::string dir;
  return dir;
}

// Clears what interrupted writes left behind, once per data directory and run.
void PrepareDirectory() {
  if (CleanedGeneration() == DataPath::Generation() && !CleanedDirectory().empty()) return;
  std::string dir = DataPath::PersistentDataPath();
  CleanedGeneration() = DataPath::Generation();
  if (CleanedDirectory() == dir) return;
  CleanedDirectory() = dir;
  int removed = 0;
  for (auto f : {PomeloStorageFilename::Main_Data, PomeloStorageFilename::Settings_Data,
                 PomeloStorageFilename::Wallet_Data, PomeloStorageFilename::Purchaser_Data})
    removed += FileIO::RemoveStaleTemporaries(
        dir, ToString(f) + std::string(PomeloStorageManager::FileExtension));
  if (removed > 0)
    Debug::Log("Removed " + std::to_string(removed) + " unfinished save file(s) in '" + dir + "'");
}


// A damaged file that could not be moved aside when it was read gets moved before anything is
// written over it; when that still fails, the write fails too.
void KeepDamaged(FileState& state, const std::string& path) {
  if (!state.damagedInPlace) return;
  if (FileIO::Exists(path)) {
    std::string movedTo = FileIO::MoveAside(path);
    Debug::LogError("Damaged save file '" + path + "' kept as '" + movedTo + "'");
  }
  state.damagedInPlace = false;
}

}  // namespace

std::string ToString(PomeloStorageFilename filename) {
  switch (filename) {
    case PomeloStorageFilename::Main_Data:
      return "Main_Data";
    case PomeloStorageFilename::Settings_Data:
      return "Settings_Data";
    case PomeloStorageFilename::Wallet_Data:
      return "Wallet_Data";
    case PomeloStorageFilename::Purchaser_Data:
      return "Purchaser_Data";
  }
  return std::to_string(static_cast<std::int32_t>(filename));
}

std::string PomeloStorageManager::ToPath(PomeloStorageFilename filename) {
  return DataPath::PersistentDataPath() + "/" + ToString(filename) + std::string(FileExtension);
}

std::string PomeloStorageManager::LastGoodPath(PomeloStorageFilename filename) {
  return ToPath(filename) + ".bak";
}

std::string PomeloStorageManager::MissingTagMessage(PomeloStorageFilename filename,
                                                    const std::string& tag) {
  return ToString(filename) + " holds no entry with tag \"" + tag + "\"";
}

std::vector<PomeloStorageManager::DataSet>& PomeloStorageManager::GetDataSetList(
    PomeloStorageFilename filename) {
  const std::string key = ToString(filename);
  if (auto it = dataSetDictionary.find(key); it != dataSetDictionary.end()) return it->second;

  PrepareDirectory();
  const std::string path = ToPath(filename);
  // From here on the file counts as read, whatever happens below.
  auto& list = dataSetDictionary[key];
  auto& state = States()[key];
  state = {};
  if (!FileIO::Exists(path)) return list;

  std::exception_ptr cause;
  std::string reason;
  try {
    list = LoadList(path);
    state.diskGood = true;
    return list;
  } catch (const std::exception& e) {
    cause = std::current_exception();
    reason = e.what();
  }

  std::string movedTo;
  try {
    movedTo = FileIO::MoveAside(path);
    Debug::LogError("Save file '" + path + "' could not be read (" + reason + "); kept as '" +
                    movedTo + "'");
  } catch (const std::exception& e) {
    state.damagedInPlace = true;
    Debug::LogError("Save file '" + path + "' could not be read (" + reason +
                    ") nor moved aside (" + e.what() + ")");
  }

  const bool settings = filename == PomeloStorageFilename::Settings_Data;
  const std::string lastGood = LastGoodPath(filename);
  if (!settings && FileIO::Exists(lastGood)) {
    try {
      list = LoadList(lastGood);
      Debug::LogWarning("Loaded the last good copy of " + key + " from '" + lastGood + "'");
      return list;
    } catch (const std::exception& e) {
      std::string lastGoodAside;
      try {
        lastGoodAside = FileIO::MoveAside(lastGood);
      } catch (const std::exception&) {
      }
      Debug::LogError("The last good copy '" + lastGood + "' could not be read either (" +
                      e.what() + ")" +
                      (lastGoodAside.empty() ? "" : "; kept as '" + lastGoodAside + "'"));
    }
  }
  list.clear();
  if (settings) return list;
  throw SaveFileReadError("cannot read save file '" + path + "': " + reason +
                              (movedTo.empty() ? "" : " (kept as '" + movedTo + "')"),
                          cause, movedTo);
}

PomeloStorageManager::DataSet* PomeloStorageManager::LoadDataSet(PomeloStorageFilename filename,
                                                                 const std::string& tag) {
  for (auto& d : GetDataSetList(filename))
    if (d.tag == tag) return &d;
  return nullptr;
}

bool PomeloStorageManager::ExistsDataSet(PomeloStorageFilename filename, const std::string& tag) {
  return LoadDataSet(filename, tag) != nullptr;
}

bool PomeloStorageManager::Exists(PomeloStorageFilename filename, const std::string& tag) {
  return ExistsDataSet(filename, tag);
}

bool PomeloStorageManager::Exists(PomeloStorageFilename filename) {
  return FileIO::Exists(ToPath(filename));
}

void PomeloStorageManager::Remove(PomeloStorageFilename filename, const std::string& tag) {
  auto& list = GetDataSetList(filename);
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->tag == tag) {
      list.erase(it);
      SaveList(filename, list);
      return;
    }
  }
}

void PomeloStorageManager::Reset() {
  dataSetDictionary.clear();
  States().clear();
}

void PomeloStorageManager::SaveList(PomeloStorageFilename filename, std::vector<DataSet>& list) {
  const std::string key = ToString(filename);
  const std::string path = ToPath(filename);
  std::string text = JsonUtility::ToJson(Serialization<DataSet>(list));
  auto& state = States()[key];
  KeepDamaged(state, path);
  FileIO::Replace(path, text, state.diskGood ? LastGoodPath(filename) : std::string());
  state.diskGood = true;
}

std::vector<PomeloStorageManager::DataSet> PomeloStorageManager::LoadList(const std::string& path) {
  auto wrapper = Deserialize<Serialization<DataSet>>(LoadJson(path));
  return std::move(SerializationToList(wrapper));
}

std::string PomeloStorageManager::LoadJson(const std::string& file) {
  return FileIO::ReadAllText(file);
}

std::string PomeloStorageManager::BackupKey(PomeloStorageFilename filename,
                                            const std::string& tag) {
  return ToString(filename) + "?tag=" + tag;
}

void PomeloStorageManager::SaveAndBackup(PomeloStorageFilename filename, const std::string& tag,
                                         const std::string& value) {
  try {
    Save(filename, tag, value);
  } catch (const std::exception& e) {
    Debug::LogWarning("Saving tag \"" + tag + "\" of " + ToString(filename) +
                      " failed; keeping the backup only (" + e.what() + ")");
  }
  SaveBackup(filename, tag, value);
}

void PomeloStorageManager::SaveBackup(PomeloStorageFilename filename, const std::string& tag,
                                      const std::string& value) {
  PlayerPrefs::SetString(BackupKey(filename, tag), value);
  PlayerPrefs::Save();
}

bool PomeloStorageManager::ExistsBackup(PomeloStorageFilename filename, const std::string& tag) {
  return PlayerPrefs::HasKey(BackupKey(filename, tag));
}

std::string PomeloStorageManager::LoadBackup(PomeloStorageFilename filename,
                                             const std::string& tag) {
  return PlayerPrefs::GetString(BackupKey(filename, tag), "");
}

void PomeloStorageManager::IsDiskFull(std::exception_ptr error,
                                      const std::function<std::string()>& getDiskFullMessage) {
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const std::system_error& e) {
    const auto& cat = e.code().category();
    const int code = e.code().value() & 0xFFFF;
    const bool posix = cat == std::generic_category() || cat == std::system_category();
    if (posix && (code == ENOSPC || code == EDQUOT)) {
      PlatformAlert::Show(e.what(), getDiskFullMessage ? getDiskFullMessage() : std::string());
      return;
    }
    throw;
  }
}

std::string PomeloStorageManager::LoadRawString(PomeloStorageFilename filename) {
  return LoadJson(ToPath(filename));
}

void PomeloStorageManager::SaveRawString(PomeloStorageFilename filename, const std::string& str) {
  PrepareDirectory();
  const std::string key = ToString(filename);
  auto it = States().find(key);
  if (it != States().end()) KeepDamaged(it->second, ToPath(filename));
  const bool keep = it != States().end() && it->second.diskGood;
  FileIO::Replace(ToPath(filename), str, keep ? LastGoodPath(filename) : std::string());
  // The raw text is the caller's: it is not known to be a readable tag store.
  if (it != States().end()) it->second.diskGood = false;
}

}  // namespace tl
